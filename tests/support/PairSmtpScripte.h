#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QTcpServer>
#include <QTcpSocket>

// Pair SMTP scripté sur 127.0.0.1 : il envoie l'accueil puis une réponse prévue par ligne de
// commande reçue, et note les lignes exactes. Après un 354 répondu à DATA, il lit les octets du
// message jusqu'à la ligne « . » avant la réponse suivante. QUIT reçoit toujours 221 et ferme.
// Sert aux échanges et aux fautes qu'aucun serveur réel n'offre.
class PairSmtpScripte : public QObject {
    Q_OBJECT

public:
    explicit PairSmtpScripte(QObject *parent = nullptr);

    // Écoute sur un port libre de 127.0.0.1.
    bool ecouter();
    quint16 port() const { return m_serveur.serverPort(); }

    // Accueil envoyé à la connexion (vide : aucun accueil, le pair reste muet).
    void setAccueil(const QByteArray &accueil) { m_accueil = accueil; }
    // Réponse suivante du script (une ou plusieurs lignes, chacune finie par CR LF) ; quand
    // fermerApres est vrai, le pair ferme la connexion après l'avoir envoyée.
    void ajouterReponse(const QByteArray &reponse, bool fermerApres = false);
    // Faux : après son 221, le pair garde la connexion ouverte (le client doit la fermer).
    void setFermerApresQuit(bool fermer) { m_fermerApresQuit = fermer; }
    // Vrai : une fois le script épuisé, le pair garde la connexion et ne répond plus rien, QUIT
    // compris (relais bloqué en cours d'échange). Avec un accueil vide, il est muet dès le début.
    void setMuetApresScript(bool muet) { m_muetApresScript = muet; }

    // Lignes de commande reçues, sans leur CR LF (les octets du message n'y sont pas).
    QList<QByteArray> lignesRecues() const { return m_lignes; }
    // Octets reçus après le 354, ligne « . » finale comprise.
    QByteArray donneesRecues() const { return m_donnees; }
    int nombreConnexions() const { return m_connexions; }
    bool clientConnecte() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

private:
    struct Reponse {
        QByteArray texte;
        bool fermerApres = false;
    };

    void nouvelleConnexion();
    void lire();
    void repondre(const QByteArray &ligne);

    QTcpServer m_serveur;
    QPointer<QTcpSocket> m_client;
    QByteArray m_accueil = QByteArrayLiteral("220 pair.test ESMTP pret\r\n");
    QQueue<Reponse> m_script;
    QList<QByteArray> m_lignes;
    QByteArray m_tampon;
    QByteArray m_donnees;
    bool m_dansDonnees = false;
    bool m_fermerApresQuit = true;
    bool m_muetApresScript = false;
    int m_connexions = 0;
};
