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
// la connexion, progression, légende, verdict de l'avis, verdict de l'envoi) et n'affiche rien. La
// fenêtre de transfert le montre, la ligne de commande l'imprime.
//
// Le paquet part sous un nom temporaire (clé + « .zip.envoi ») dans le dossier de la région ; sa
// taille vérifiée, il prend le nom final par RNFR/RNTO. Le dossier de la fédération ne contient donc
// jamais de fichier partiel sous le nom de l'inscription, et un envoi précédent complet reste en
// place tant que le nouveau n'est pas entier. Après un échec, le fichier temporaire est supprimé
// autant que possible (le verdict dit quand il n'a pas pu l'être).
//
// Déroulement : demarrer() ; etatConnexion(), progression(), legende()... ; pour le national,
// verdictAvis() ; verdict(). Celui qui l'a lancé appelle alors fermer() quand il a fini de montrer
// le verdict (ou renvoyerAvis() quand l'avis a manqué) ; la connexion FTP se ferme poliment et
// termine() suit. annuler() arrête la connexion ou l'envoi en moins d'une seconde.
class EnvoiInscription : public QObject {
    Q_OBJECT

public:
    // Ce que l'automate attend ; seul changerEtape() la modifie.
    enum class Etape {
        Pret,
        Connexion,      // connexion et identification sur le serveur FTP
        DossierRegion,  // réponse au changement de dossier « /UR » + région
        Envoi,          // envoi du paquet sous le nom temporaire et confirmation du serveur
        ControleTaille, // taille du fichier temporaire sur le serveur
        Renommage,      // RNFR/RNTO du nom temporaire vers le nom final
        // Pour un serveur qui ne renomme pas par-dessus un fichier existant : l'envoi précédent est
        // mis de côté, le nouveau prend sa place, puis l'ancien est supprimé (ou remis en place si
        // le nouveau n'a pas pu la prendre).
        MiseDeCote,
        RenommageFinal,
        SuppressionAncien,
        Restauration,
        Nettoyage,         // suppression du fichier temporaire après un échec ou une annulation
        ControleNettoyage, // la suppression refusée : le fichier temporaire est-il encore là ?
        Avis,              // échange de l'avis par courriel (au plus attenteAvisMs)
        Verdict,           // verdict rendu : on attend fermer() ou renvoyerAvis()
        Fermeture,         // réponse à QUIT
        Termine
    };
    Q_ENUM(Etape)

    // État de la connexion FTP, pour le libellé et le voyant de la fenêtre.
    enum class Connexion { EnCours, Etablie, Fermee };
    Q_ENUM(Connexion)

    struct VerdictAvis {
        enum class Issue {
            Remis,                 // le relais a accepté le message
            Injoignable,           // pas de relais, connexion refusée ou coupée, accueil refusé
            IdentificationRefusee, // compte ou mot de passe du relais refusé
            DestinataireRefuse,    // une adresse de l'enveloppe refusée
            Refuse,                // une autre commande refusée
            SansReponse            // rien de conclu dans le délai d'attente
        };
        Issue issue = Issue::SansReponse;
        QString detail; // la réponse du relais, ou la faute relevée par le client

        bool accepte() const { return issue == Issue::Remis; }
        // Pourquoi l'avis n'est pas parti, en fin de phrase (« le relais de courrier est injoignable »).
        QString raison() const;
        // Une phrase française qui dit ce qu'il en est, avec le détail sur une ligne à part.
        QString texte() const;
    };

    struct Verdict {
        enum class Issue {
            Transfere,             // paquet sur le serveur sous son nom, avis remis s'il en fallait un
            TransfereSansAvis,     // paquet sur le serveur, mais l'avis du national n'est pas parti
            ServeurInjoignable,    // pas de connexion au serveur FTP
            IdentificationRefusee, // le serveur a refusé le compte
            DossierInaccessible,   // dossier de la région absent ou fermé
            EnvoiImpossible,       // envoi refusé, interrompu ou non confirmé
            Annule                 // arrêté par l'utilisateur
        };
        Issue issue = Issue::EnvoiImpossible;
        QString message; // le message de la fenêtre, tel quel
        QString detail;  // la faute relevée, pour le diagnostic (vide après une réussite)
        VerdictAvis avis;
        bool avisDemande = false;       // national : un avis devait partir
        bool temporaireRestant = false; // le fichier temporaire n'a pas pu être supprimé

        bool reussi() const { return issue == Issue::Transfere; }
        // Le paquet est sur le serveur sous son nom final.
        bool surLeServeur() const { return issue == Issue::Transfere || issue == Issue::TransfereSansAvis; }
    };

    // Messages de la fenêtre.
    inline static const QString TexteConnexionEnCours = QStringLiteral("Connexion en cours...");
    inline static const QString TexteConnecte = QStringLiteral("Connecté au serveur");
    inline static const QString TexteDeconnecte = QStringLiteral("En attente de connexion");
    inline static const QString MessageServeurInjoignable = QStringLiteral(
        "Il n'a pas été possible de joindre le Serveur LNA. \nVérifiez que votre ordinateur est "
        "bien relié à Internet, puis recommencez ; s'il l'est, le serveur est peut-être "
        "momentanément arrêté : réessayez plus tard.");
    inline static const QString MessageIdentificationRefusee = QStringLiteral(
        "Le Serveur LNA a refusé l'identification de l'Outil Tetravue. \nCette version de l'outil "
        "n'est sans doute plus à jour : procurez-vous la dernière version auprès de la LNA.");
    inline static const QString MessageDossierInaccessible =
        QStringLiteral("Il n'a pas été possible d'atteindre les répertoires dédiés sur le Serveur LNA. ");
    inline static const QString MessageEnvoiImpossible =
        QStringLiteral("Il n'a pas été possible de transférer votre tetravue sur le Serveur LNA. ");
    inline static const QString MessageAnnule =
        QStringLiteral("Le transfert a été annulé : votre tetravue n'a pas été envoyé, et rien n'a été "
                       "remplacé sur le Serveur LNA.");
    inline static const QString SujetAvis = QStringLiteral("Inscription d'un tetravue pour le National");
    inline static const QString LegendeVerification = QStringLiteral("Vérification par le serveur…");
    inline static const QString LegendeAvis = QStringLiteral("Envoi de l'avis par courriel…");
    inline static const QString LegendeAnnulation = QStringLiteral("Annulation…");
    // Suffixes, après la clé et « .zip », du nom temporaire et de l'envoi précédent mis de côté.
    inline static const QString SuffixeTemporaire = QStringLiteral(".envoi");
    inline static const QString SuffixeAncien = QStringLiteral(".ancien");

    // Le plus long temps entre annuler() et le verdict.
    static constexpr int DelaiAnnulationMs = 700;

    explicit EnvoiInscription(const ConstantesDeploiement &constantes, QObject *parent = nullptr);
    ~EnvoiInscription() override;

    // Le code de région du national, tel que l'inscription le donne.
    inline static const QString CodeNational = Inscription::CodeRegion(true, QString());
    // Le dossier de la région sur le serveur : « /UR » + code.
    static QString CheminRegion(const QString &codeRegion) { return QStringLiteral("/UR") + codeRegion; }
    // Le message de réussite, selon la région.
    static QString MessageReussite(const QString &codeRegion);
    // Le message d'un paquet arrivé dont l'avis n'est pas parti.
    static QString MessageAvisNonEnvoye(const QString &codeRegion, const VerdictAvis &avis);
    // La ligne de l'avis : nom, prénom, numéro et titre.
    static QString LigneAvis(const Inscription &inscription);
    // Réglages fixes du client SMTP de l'avis (jeu de caractères, encodage, en-têtes...).
    static void ReglerClientAvis(TSmtpCli &client);
    // Ce que chaque avis règle sur le client : message, relais, expéditeur, destinataires, compte.
    static void PreparerAvis(TSmtpCli &client, const ConstantesDeploiement &constantes,
                             const Inscription &inscription);

    // Journal des envois où chaque tentative ajoute sa ligne ; vide : aucun journal.
    void setJournal(const QString &chemin) { m_journal = chemin; }

    // Lance l'envoi du paquet ; faux quand un envoi a déjà été lancé par cet objet. Un numéro
    // d'adhérent mal formé n'est jamais envoyé : le verdict le dit.
    bool demarrer(const Inscription &inscription, const QString &cheminPaquet, const QString &codeRegion);
    // Arrête la connexion ou l'envoi ; faux quand il n'y a plus rien à annuler (le paquet prend déjà
    // son nom final, ou le verdict est rendu).
    bool annuler();
    // Après un verdict « transféré sans avis » : renvoie l'avis, puis rend un nouveau verdict.
    bool renvoyerAvis();
    // Après le verdict : ferme la connexion FTP, puis termine().
    void fermer();
    // L'avis seul, pour une inscription déjà sur le serveur : verdictAvis() seulement.
    void envoyerAvis(const Inscription &inscription);

    Etape etape() const { return m_etape; }
    // Vrai tant qu'un échange d'avis est en cours.
    bool MailRunning() const { return m_mailRunning; }

    // Nom du fichier temporaire d'un paquet sur le serveur.
    static QString NomTemporaire(const QString &nomPaquet) { return nomPaquet + SuffixeTemporaire; }

signals:
    void etatConnexion(EnvoiInscription::Connexion etat, const QString &texte);
    // À chaque bloc de 4096 octets pris par le réseau : pourcentage, débit moyen (octets/s).
    void progression(quint32 pourcentage, quint32 vitesse, qint64 envoyes);
    // Ce qui se passe quand la progression ne dit plus rien (vérification, avis, annulation).
    void legende(const QString &texte);
    // L'envoi peut, ou ne peut plus, être annulé.
    void annulableChange(bool annulable);
    void verdictAvis(const EnvoiInscription::VerdictAvis &verdict);
    void verdict(const EnvoiInscription::Verdict &verdict);
    void termine();

private:
    void changerEtape(Etape etape);
    void setAnnulable(bool annulable);
    void annoncer(const QString &texte);
    void surFinFTP(bool reussi);
    void finirAnnulation();
    void surBlocEnvoye(qint64 total, qint64 mesureMs);
    void envoyerPaquet();
    void controlerTaille();
    void renommer(Etape etape);
    void echecEnvoi(const QString &detail);
    void nettoyer();
    void conclureEchec();
    void envoiTermine();
    void rendreVerdict(Verdict::Issue issue, const QString &detail);
    void noterAuJournal();
    void surDelaiAnnulation();
    void terminer();
    QString nomFinal() const;
    QString nomTemporaire() const { return NomTemporaire(nomFinal()); }
    QString nomAncien() const { return nomFinal() + SuffixeAncien; }

    void EnvoyerMail();
    void finirAvis(VerdictAvis::Issue issue, const QString &detail);
    void lancer(bool requetePartie, TSmtpRequest requete);
    void HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode);
    void HtmlSmtpClientSessionConnected(TSmtpCli *Sender, quint16 ErrCode);
    void HtmlSmtpClientSessionClosed(TSmtpCli *Sender, quint16 ErrCode);

    ConstantesDeploiement m_constantes;
    Inscription m_inscription;
    QString m_codeRegion;
    QString m_cheminPaquet;
    QString m_journal;
    QFile m_paquet;
    qint64 m_taille = -1;
    QByteArray m_empreinte; // SHA-256 du paquet envoyé
    Etape m_etape = Etape::Pret;
    bool m_connecte = false;
    bool m_annulable = false;
    bool m_annule = false;
    bool m_temporairePossible = false; // le fichier temporaire a pu être créé sur le serveur
    bool m_avisRenvoye = false;
    bool m_ancienPerdu = false; // l'envoi précédent, mis de côté, n'a pas pu être remis en place
    QString m_detailEchec;
    QString m_legende;
    Verdict m_verdict;
    QPointer<SessionFTP> m_session;
    QTimer m_delaiAnnulation;

    QPointer<TSmtpCli> SmtpCli1;
    QTimer m_attenteAvis;
    bool m_mailRunning = false;
    bool m_avisRendu = true;
};

Q_DECLARE_METATYPE(EnvoiInscription::Verdict)
Q_DECLARE_METATYPE(EnvoiInscription::VerdictAvis)
