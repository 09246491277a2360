#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

class QTcpServer;
class QTcpSocket;

// Petit serveur FTP scripté, dans le fil des tests (il vit de la boucle d'événements que le
// client fait tourner pendant ses attentes). Il note chaque ligne de commande reçue telle
// quelle et sait jouer les fautes qu'aucun vrai serveur n'offre à la demande.
class PairFTPScripte : public QObject {
    Q_OBJECT

public:
    enum class Faute {
        Aucune,
        Muet,                 // accepte la connexion et ne dit jamais rien
        Pass332,              // réclame un compte (ACCT) après PASS
        Stor550,              // STOR refusé : permission
        Stor553,              // STOR refusé : nom
        Stor452,              // STOR refusé : espace insuffisant
        Stor552ApresDonnees,  // reçoit tout puis refuse : quota dépassé
        Stor426Apres150,      // 150 puis 426 sans jamais ouvrir les données
        CoupeDonneesMiChemin, // coupe la connexion de données après le premier bloc, puis 426
        CoupeEtConfirme,      // coupe après le premier bloc et répond quand même 226
        NOuvrePasDonnees,     // 150 puis plus rien, jamais de connexion de données
        MuetSurStor,          // aucune réponse à STOR
        TailleFausse,         // SIZE annonce un octet de moins que reçu
        DonneesAutreAdresse,  // ouvre la connexion de données depuis 127.0.0.2
        RntoSurExistant,      // refuse de renommer par-dessus un fichier existant (550), comme IIS
        RntoRefuse,           // refuse de renommer un fichier qui vient d'être envoyé (553)
    };
    Q_ENUM(Faute)

    explicit PairFTPScripte(QObject *parent = nullptr);
    ~PairFTPScripte() override;

    bool ecouter(const QHostAddress &adresse = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    quint16 port() const;

    // Réglages du scénario.
    Faute faute = Faute::Aucune;
    QByteArray accueil = "220 Pair de test prêt.\r\n";
    QByteArray reponseFeat = "211-Extensions :\r\n SIZE\r\n UTF8\r\n211 Fin\r\n";
    QByteArray reponseConnexion = "230 Connecté.\r\n"; // peut être multiligne
    QString utilisateur = QStringLiteral("tetravue");
    QString motDePasse = QStringLiteral("Secret42");
    QString repertoireInitial = QStringLiteral("/");
    QSet<QString> repertoires = {QStringLiteral("/"), QStringLiteral("/UR00"), QStringLiteral("/UR12")};

    // Ce qui s'est passé.
    QStringList lignes;                  // lignes de commande reçues, sans CRLF
    QHash<QString, QByteArray> fichiers; // chemin absolu → contenu reçu (STOR) ou servi (RETR)
    int connexions = 0;
    int connexionsDonnees = 0; // connexions de données établies par le pair

    void oublierLignes() { lignes.clear(); }

private:
    void nouvelleConnexion();
    void lireCommandes();
    void traiter(const QString &ligne);
    void repondre(const QByteArray &reponse);
    QString cheminAbsolu(const QString &nom) const;
    void ouvrirDonnees(std::function<void()> quandOuverte);
    void commencerStor(const QString &chemin);
    void commencerRetr(const QString &chemin);
    void finirReception();

    QTcpServer *m_serveur = nullptr;
    QPointer<QTcpSocket> m_controle;
    QPointer<QTcpSocket> m_donnees;
    QByteArray m_tampon;
    QString m_repertoire;
    QString m_aRenommer;
    QHostAddress m_adresseDonnees;
    quint16 m_portDonnees = 0;
    QString m_fichierEnCours;
    QByteArray m_recu;
    bool m_transfertFini = false;
};
