#pragma once

#include "delivery/ftp/AnalyseListeFTP.h"
#include "delivery/ftp/LecteurReponsesFTP.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

Q_DECLARE_LOGGING_CATEGORY(lcFTP)

// Délais d'attente, en millisecondes ; les tests les raccourcissent.
struct DelaisFTP {
    int connexionMs = 15000;        // joindre le serveur
    int reponseMs = 30000;          // chaque réponse sur la connexion de commande
    int ouvertureDonneesMs = 60000; // le serveur ouvre la connexion de données (mode actif)
    int donneesMs = 30000;          // inactivité de la connexion de données
    int fermetureMs = 5000;         // réponse à QUIT
};

// Une session FTP bloquante sur QtNetwork : connexion de commande, identification, commandes
// de dossier et de fichier, et transferts binaires par connexions de données en mode actif
// (PORT en IPv4, EPRT en IPv6), le serveur se connectant à un port que nous ouvrons sur
// l'adresse locale de la connexion de commande.
//
// Les attentes font tourner la boucle d'événements sans les entrées de l'utilisateur : les
// fenêtres se redessinent, mais on ne peut pas relancer une commande au milieu d'une autre.
// Une session sert une seule connexion ; après une rupture (délai dépassé, réponse illisible,
// connexion fermée), elle reste fermée et il faut en ouvrir une nouvelle.
class SessionFTP : public QObject {
    Q_OBJECT

public:
    // Réponse attendue du serveur. Aucune : la session est libre pour une nouvelle commande.
    enum class Attente {
        Aucune,
        Connexion,
        Accueil,
        User,
        Pass,
        Acct,
        Feat,
        Opts,
        Type,
        Pwd,
        Cwd,
        Mkd,
        Rmd,
        Dele,
        Rnfr,
        Rnto,
        Size,
        Port,
        OuvertureTransfert,
        FinTransfert,
        Quit
    };
    Q_ENUM(Attente)

    // Au-delà de ce qui attend dans notre tampon d'envoi, on laisse le système le vider.
    static constexpr qint64 SeuilTamponEnvoi = 1024 * 1024;
    static constexpr qint64 TailleMaxListe = 16 * 1024 * 1024;
    static constexpr qint64 TailleTamponReception = 1024 * 1024;

    explicit SessionFTP(const DelaisFTP &delais = DelaisFTP(), QObject *parent = nullptr);
    ~SessionFTP() override;

    // Un nom qui porte CR, LF ou NUL injecterait une commande : il n'est jamais envoyé.
    static bool nomAcceptable(const QString &nom);

    // Connexion, accueil, USER/PASS (ACCT si demandé), FEAT, TYPE I.
    bool connecter(const QString &hote, quint16 port, const QString &utilisateur, const QString &motDePasse,
                   const QString &compte);
    // QUIT poli quand la session est saine, puis fermeture ; la session reste fermée.
    void quitter();

    bool estOuverte() const;
    bool estLibre() const { return m_attente == Attente::Aucune; }
    Attente attente() const { return m_attente; }
    QString derniereErreur() const { return m_erreur; }
    // Code de la dernière réponse reçue (0 si aucune).
    int dernierCode() const { return m_dernierCode; }
    bool offreMlsd() const { return m_mlsd; }

    bool repertoireCourant(QString &chemin);
    bool changerRepertoire(const QString &chemin);
    bool creerRepertoire(const QString &chemin);
    bool supprimerRepertoire(const QString &chemin);
    bool supprimerFichier(const QString &nom);
    bool renommer(const QString &ancien, const QString &nouveau);
    // SIZE ; faux quand le serveur ne donne pas de taille (dernierCode() dit pourquoi).
    bool taille(const QString &nom, qint64 &taille);
    // MLSD quand le serveur l'offre, LIST sinon ; `chemin` vide : le dossier courant.
    bool lister(QList<EntreeFTP> &entrees, const QString &chemin = QString(), bool forcerList = false);

    // Envoi en flux : debuterEnvoi, ecrire autant de blocs que voulu, puis terminerEnvoi, ou
    // abandonnerTransfert après une faute. Le bloc est partagé avec la connexion, sans copie
    // (l'appelant ne doit plus le modifier) ; `dernier` attend en plus que tout soit parti.
    bool debuterEnvoi(const QString &nom);
    bool ecrire(const QByteArray &bloc, bool dernier);
    bool terminerEnvoi();

    // Réception en flux : lire rend le nombre d'octets lus, 0 à la fin du fichier, -1 en faute.
    bool debuterReception(const QString &nom);
    qint64 lire(char *tampon, qint64 maximum);
    bool terminerReception();

    // Abandon d'un transfert commencé : la connexion de données est coupée et on attend la
    // réponse finale du serveur pour rester synchronisé ; sinon la session est fermée.
    void abandonnerTransfert();

private:
    bool debuterOperation();
    void changerAttente(Attente attente);
    void liberer() { changerAttente(Attente::Aucune); }
    bool envoyer(const QString &verbe, const QString &argument, Attente attente);
    std::optional<ReponseFTP> attendreReponse(int delaiMs);
    std::optional<ReponseFTP> attendreReponseFinale(int delaiMs);
    std::optional<ReponseFTP> commande(const QString &verbe, const QString &argument, Attente attente);
    bool commandeSimple(const QString &verbe, const QString &argument, Attente attente, const QString &quoi);
    bool accepter(const std::optional<ReponseFTP> &reponse, int classe, const QString &quoi);
    bool attendre(QDeadlineTimer &echeance, const std::function<bool()> &fini);
    bool controleConnecte() const;
    void lireControle();
    void rompre(const QString &raison);

    bool preparerDonnees();
    bool ouvrirTransfert(const QString &verbe, const QString &nom);
    void accepterDonnees();
    void fermerDonnees();
    bool pousser(qint64 seuil);
    bool conclureTransfert(const QString &quoi);

    DelaisFTP m_delais;
    QTcpSocket *m_controle = nullptr;
    QTcpServer *m_ecoute = nullptr;
    QTcpSocket *m_donnees = nullptr;
    LecteurReponsesFTP m_lecteur;
    Attente m_attente = Attente::Aucune;
    QString m_erreur;
    int m_dernierCode = 0;
    bool m_rompue = false;
    bool m_mlsd = false;
    bool m_utf8 = false;
    // Réponse finale arrivée pendant le transfert (refus ou coupure en cours de route).
    std::optional<ReponseFTP> m_reponseFinale;
};
