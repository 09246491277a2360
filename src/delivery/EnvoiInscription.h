#pragma once

#include "delivery/ConstantesDeploiement.h"
#include "delivery/PaquetZip.h"
#include "delivery/smtp/TypesSmtp.h"
#include "inscription/Inscription.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class SessionFTP;
class TSmtpCli;

// La livraison d'une inscription : son paquet ZIP, l'envoi par FTP dans le dossier « /UR » + code de
// région du serveur de la fédération, puis, pour le national (« 00 »), l'avis par courriel. Un seul
// automate asynchrone, sans boucle d'événements imbriquée : il rend compte par ses signaux (état de
// la connexion, progression, messages et verdict de l'avis, verdict de l'envoi) et n'affiche rien.
// La fenêtre de transfert le montre, la ligne de commande l'imprime.
//
// Déroulement : demarrer() ; etatConnexion(), progression()... ; pour le national, messageAvis()
// puis verdictAvis() ; verdict(). Celui qui l'a lancé appelle alors fermer() quand il a fini de
// montrer le verdict ; la connexion FTP se ferme poliment et termine() suit.
class EnvoiInscription : public QObject {
    Q_OBJECT

public:
    // Ce que l'automate attend ; seul changerEtape() la modifie.
    enum class Etape {
        Pret,
        Connexion,      // connexion et identification sur le serveur FTP
        DossierRegion,  // réponse au changement de dossier « /UR » + région
        Envoi,          // envoi du paquet et confirmation du serveur
        ControleTaille, // taille du paquet sur le serveur
        Avis,           // échange de l'avis par courriel (au plus attenteAvisMs)
        Verdict,        // verdict rendu : on attend fermer()
        Fermeture,      // réponse à QUIT
        Termine
    };
    Q_ENUM(Etape)

    // État de la connexion FTP, pour le libellé et le voyant de la fenêtre.
    enum class Connexion { EnCours, Etablie, Fermee };
    Q_ENUM(Connexion)

    struct Verdict {
        enum class Issue { Transfere, ConnexionImpossible, DossierInaccessible, EnvoiImpossible };
        Issue issue = Issue::EnvoiImpossible;
        QString message; // le message de la fenêtre, tel quel
        QString detail;  // la faute relevée, pour le diagnostic (vide après une réussite)

        bool reussi() const { return issue == Issue::Transfere; }
    };

    struct VerdictAvis {
        enum class Issue {
            Remis,       // le relais a accepté le message
            Refuse,      // le relais a refusé une commande (sa réponse est le détail)
            Injoignable, // pas de relais, connexion refusée ou coupée, accueil refusé
            SansReponse  // rien de conclu dans le délai d'attente
        };
        Issue issue = Issue::SansReponse;
        QString detail;

        bool accepte() const { return issue == Issue::Remis; }
        // Une phrase française qui dit ce qu'il en est.
        QString texte() const;
    };

    // Messages de la fenêtre.
    inline static const QString TexteConnexionEnCours = QStringLiteral("Connexion en cours...");
    inline static const QString TexteConnecte = QStringLiteral("Connecté au serveur");
    inline static const QString TexteDeconnecte = QStringLiteral("En attente de connexion");
    inline static const QString MessageConnexionImpossible =
        QStringLiteral("Il n'a pas été possible de se connecter au Serveur LNA. ");
    inline static const QString MessageDossierInaccessible =
        QStringLiteral("Il n'a pas été possible d'atteindre les répertoires dédiés sur le Serveur LNA. ");
    inline static const QString MessageEnvoiImpossible =
        QStringLiteral("Il n'a pas été possible de transférer votre tetravue sur le Serveur LNA. ");
    inline static const QString MessageErreurAvis =
        QStringLiteral("Erreur à l'envoi du Mail.\nOpération annulée");
    inline static const QString SujetAvis = QStringLiteral("Inscription d'un tetravue pour le National");

    explicit EnvoiInscription(const ConstantesDeploiement &constantes, QObject *parent = nullptr);
    ~EnvoiInscription() override;

    // Le message de réussite, selon la région.
    static QString MessageReussite(const QString &codeRegion);
    // La ligne de l'avis : nom, prénom, numéro et titre.
    static QString LigneAvis(const Inscription &inscription);
    // Réglages fixes du client SMTP de l'avis (jeu de caractères, encodage, en-têtes...).
    static void ReglerClientAvis(TSmtpCli &client);
    // Ce que chaque avis règle sur le client : message, relais, expéditeur, destinataires, compte.
    static void PreparerAvis(TSmtpCli &client, const ConstantesDeploiement &constantes,
                             const Inscription &inscription);

    // Le paquet de l'inscription dans le dossier de travail, avec les textes d'état de l'emballage.
    static PaquetZip::Resultat PreparerPaquet(const QString &dossierTravail, const Inscription &inscription,
                                              const PaquetZip::Progression &progression = {});

    // Lance l'envoi du paquet ; faux quand un envoi a déjà été lancé par cet objet.
    bool demarrer(const Inscription &inscription, const QString &cheminPaquet, const QString &codeRegion);
    // Après le verdict : ferme la connexion FTP, puis termine().
    void fermer();
    // L'avis seul, pour une inscription déjà sur le serveur.
    void envoyerAvis(const Inscription &inscription);

    Etape etape() const { return m_etape; }
    // Vrai tant qu'un échange d'avis est en cours.
    bool MailRunning() const { return m_mailRunning; }

signals:
    void etatConnexion(EnvoiInscription::Connexion etat, const QString &texte);
    // Après chaque bloc de 4096 octets confié au réseau : pourcentage, débit moyen (octets/s).
    void progression(quint32 pourcentage, quint32 vitesse, qint64 envoyes, qint64 taille);
    // Chaque message de l'échange d'avis à montrer (réponse refusée, abandon).
    void messageAvis(const QString &texte);
    void verdictAvis(const EnvoiInscription::VerdictAvis &verdict);
    void verdict(const EnvoiInscription::Verdict &verdict);
    void termine();

private:
    void changerEtape(Etape etape);
    void surFinFTP(bool reussi);
    void surBlocEnvoye(qint64 taille, qint64 total, qint64 mesureMs);
    void rendreVerdict(Verdict::Issue issue, const QString &detail);
    void envoyerPaquet();
    void terminer();

    void EnvoyerMail();
    void finirAvis(VerdictAvis::Issue issue, const QString &detail);
    bool lancer(bool requetePartie);
    void HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode);
    void HtmlSmtpClientSessionConnected(TSmtpCli *Sender, quint16 ErrCode);
    void HtmlSmtpClientSessionClosed(TSmtpCli *Sender, quint16 ErrCode);

    ConstantesDeploiement m_constantes;
    Inscription m_inscription;
    QString m_codeRegion;
    QString m_cheminPaquet;
    QFile m_paquet;
    qint64 m_taille = 0;
    qint64 m_envoyes = 0;
    Etape m_etape = Etape::Pret;
    bool m_connecte = false;
    Verdict m_verdict;
    QPointer<SessionFTP> m_session;

    QPointer<TSmtpCli> SmtpCli1;
    QTimer m_attenteAvis;
    bool m_mailRunning = false;
    bool m_avisRendu = true;
};

Q_DECLARE_METATYPE(EnvoiInscription::Verdict)
Q_DECLARE_METATYPE(EnvoiInscription::VerdictAvis)
