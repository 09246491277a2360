#pragma once

#include "delivery/ftp/AnalyseListeFTP.h"
#include "delivery/ftp/DelaisFTP.h"
#include "delivery/ftp/LecteurReponsesFTP.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <initializer_list>
#include <optional>

class QIODevice;
class QTcpServer;
class QTcpSocket;

Q_DECLARE_LOGGING_CATEGORY(lcFTP)

// Une session FTP asynchrone sur QtNetwork : connexion de commande, identification, commandes de
// dossier et de fichier, et transferts binaires par connexions de données en mode actif (PORT en
// IPv4, EPRT en IPv6), le serveur se connectant à un port que nous ouvrons sur l'adresse locale de
// la connexion de commande.
//
// Chaque opération rend la main aussitôt : faux, sans rien envoyer, quand elle ne peut pas partir
// (derniereErreur() dit pourquoi) ; sinon exactement un signal termine() suivra, jamais pendant
// l'appel lui-même. Les délais sont des délais d'inactivité, relancés tant que le serveur avance.
// Un gestionnaire de ses signaux peut lancer l'opération suivante, mais ne détruit pas la session
// directement (deleteLater).
// Une session sert une seule connexion ; après une rupture (délai dépassé, réponse illisible,
// connexion fermée), elle reste fermée et il faut en ouvrir une nouvelle.
class SessionFTP : public QObject {
    Q_OBJECT

public:
    // Réponse ou événement attendu du serveur. Aucune : la session est libre.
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
        OuvertureTransfert, // réponse préliminaire et connexion de données
        Donnees,            // les octets passent sur la connexion de données
        FermetureDonnees,   // fin de la connexion de données après le dernier octet envoyé
        FinTransfert,       // réponse finale du transfert
        Abor,               // réponses à la commande de transfert abandonnée puis à ABOR
        Quit
    };
    Q_ENUM(Attente)

    // Les blocs annoncés, et la mesure du temps, vont par 4096 octets ; le fichier local est lu
    // par lectures plus grandes, découpées en blocs.
    static constexpr qint64 TailleBloc = 4096;
    static constexpr qint64 TailleLecture = 64 * TailleBloc;
    // Au-delà de ce qui attend dans notre tampon d'envoi, on laisse le système le vider.
    static constexpr qint64 SeuilTamponEnvoi = TailleLecture;
    // Tampon d'envoi du système pour la connexion de données : borné, pour que la progression
    // suive ce que le serveur reçoit vraiment et que la fin des données ne tarde pas après 100 %.
    static constexpr int TailleTamponSysteme = 256 * 1024;
    // Cadence la plus lente à laquelle on regarde le système vider ce qu'il garde encore, une fois
    // tout écrit.
    static constexpr int IntervalleVidageMs = 50;
    // Ce que le système du serveur peut avoir acquitté sans que le serveur l'ait encore lu, et le
    // plus long temps qu'on lui laisse pour le lire avant sa confirmation.
    static constexpr qint64 MargeReceptionServeur = 8 * 1024 * 1024;
    static constexpr qint64 DelaiLectureMaxMs = 10 * 60 * 1000;
    static constexpr qint64 TailleMaxListe = 16 * 1024 * 1024;
    static constexpr qint64 TailleTamponReception = 1024 * 1024;

    explicit SessionFTP(const DelaisFTP &delais = DelaisFTP(), QObject *parent = nullptr);
    ~SessionFTP() override;

    // Un nom qui porte CR, LF ou NUL injecterait une commande : il n'est jamais envoyé.
    static bool nomAcceptable(const QString &nom);
    inline static const QString TexteNomRefuse =
        QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");

    // Connexion, accueil, USER/PASS (ACCT si demandé), FEAT, TYPE I.
    bool connecter(const QString &hote, quint16 port, const QString &utilisateur, const QString &motDePasse,
                   const QString &compte);
    // QUIT poli quand la session est saine et libre, puis fermeture ; finit toujours par un succès.
    bool quitter();

    bool repertoireCourant(); // résultat : chemin()
    bool changerRepertoire(const QString &chemin);
    bool creerRepertoire(const QString &chemin);
    bool supprimerRepertoire(const QString &chemin);
    bool supprimerFichier(const QString &nom);
    bool renommer(const QString &ancien, const QString &nouveau);
    // SIZE ; échoue quand le serveur ne donne pas de taille (dernierCode() dit pourquoi).
    bool taille(const QString &nom); // résultat : tailleDistante()
    // MLSD quand le serveur l'offre, LIST sinon ; `chemin` vide : le dossier courant.
    bool lister(const QString &chemin = QString(), bool forcerList = false); // résultat : entrees()

    // Envoie tout ce que `source` (ouverte en lecture, gardée par l'appelant jusqu'à la fin) donne
    // encore, sous `nom`. Réussit quand le serveur a confirmé après la fin des données.
    bool envoyer(QIODevice *source, const QString &nom);
    // Reçoit `nom` : les octets arrivent par blocRecu.
    bool recevoir(const QString &nom);

    // Arrête l'opération en cours, qui finit en échec avec `raison`. Un transfert commencé coupe sa
    // connexion de données par une remise à zéro (le serveur ne peut pas prendre le fichier tronqué
    // pour complet), envoie ABOR et attend les réponses du serveur pour rester synchronisé ; une
    // autre commande ne peut pas être rattrapée : la session est alors fermée.
    void abandonner(const QString &raison);
    // Ferme tout de suite, sans attendre le serveur : l'opération en cours finit en échec avec
    // `raison` (après l'appel), et la session ne sert plus.
    void couper(const QString &raison);

    bool estOuverte() const;
    bool estLibre() const { return m_attente == Attente::Aucune && !m_finEnAttente; }
    QString derniereErreur() const { return m_erreur; }
    // Code de la dernière réponse reçue (0 si aucune).
    int dernierCode() const { return m_dernierCode; }
    // La dernière connexion a échoué parce que le serveur a refusé le compte ou le mot de passe
    // (et non parce qu'il était injoignable).
    bool identificationRefusee() const { return m_identificationRefusee; }
    // La dernière commande de transfert est partie et le serveur ne l'a pas refusée d'emblée : un
    // envoi manqué a pu laisser un fichier partiel sous son nom.
    bool fichierPeutExister() const { return m_transfertDemande && !m_refusSansPreliminaire; }
    // Le dernier renommage a été refusé au nouveau nom (RNTO), l'ancien ayant été accepté : souvent
    // un serveur qui ne remplace pas un fichier existant.
    bool cibleRefusee() const { return m_cibleRefusee; }

    QString chemin() const { return m_chemin; }
    qint64 tailleDistante() const { return m_taille; }
    // Contrôle d'un envoi par la taille() de `nom`, finie par `reussi` : la faute quand le serveur
    // donne une autre taille que `attendue`, vide sinon. Un serveur qui ne connaît pas SIZE
    // n'empêche pas la réussite ; une taille fausse, si.
    QString fauteTailleEnvoi(bool reussi, const QString &nom, qint64 attendue) const;
    QList<EntreeFTP> entrees() const { return m_entrees; }

signals:
    // Fin de l'opération lancée en dernier.
    void termine(bool reussi);
    // Un bloc pris par le réseau (acquitté par le serveur quand le système sait le dire) : le
    // total envoyé, et le temps passé hors de la lecture du fichier local depuis l'ouverture des
    // données, en millisecondes.
    void blocEnvoye(qint64 total, qint64 mesureMs);
    // Octets reçus sur la connexion de données (recevoir).
    void blocRecu(const QByteArray &octets);

private:
    enum class Operation {
        Aucune,
        Connexion,
        RepertoireCourant,
        Commande,
        Renommage,
        Taille,
        Liste,
        Envoi,
        Reception,
        Quitter
    };

    // `noms` : les noms que l'opération enverra, tous vérifiés avant qu'elle commence.
    bool debuterOperation(Operation operation, std::initializer_list<QString> noms = {});
    void changerAttente(Attente attente, int delaiMs);
    bool envoyerCommande(const QString &verbe, const QString &argument, Attente attente);
    void finir(bool reussi);
    void finirQuit();
    void finirPlusTard(bool reussi);
    void echouer(const QString &raison);
    void rompre(const QString &raison);

    void surConnecte();
    void surErreurControle();
    void surDeconnexionControle();
    void lireControle();
    void traiterReponse(const ReponseFTP &reponse);
    void surDelaiDepasse();

    void repondreConnexion(const ReponseFTP &reponse);
    void repondreCommande(const ReponseFTP &reponse);
    void repondreTransfert(const ReponseFTP &reponse);
    void commandeSimple(const QString &verbe, const QString &argument, Attente attente, const QString &quoi);
    bool commandeSurNom(const QString &verbe, const QString &nom, Attente attente, const QString &quoi);

    bool ouvrirTransfert(const QString &verbe, const QString &nom);
    void accepterDonnees();
    void debuterDonnees();
    void pousser();
    void remplirTamponEnvoi();
    void annoncerPris();
    void verifierFinEnvoi();
    void lireDonnees();
    void surFinDonnees();
    void conclureTransfert(const ReponseFTP &reponse);
    int delaiConfirmation() const;
    void interrompreTransfert(const QString &raison);
    void fermerDonnees(bool brutal = false);

    DelaisFTP m_delais;
    QTcpSocket *m_controle = nullptr;
    QTcpServer *m_ecoute = nullptr;
    QTcpSocket *m_donnees = nullptr;
    LecteurReponsesFTP m_lecteur;
    QTimer m_delai;
    QTimer m_vidage;
    Attente m_attente = Attente::Aucune;
    Operation m_operation = Operation::Aucune;
    QString m_erreur;
    int m_dernierCode = 0;
    bool m_rompue = false;
    bool m_mlsd = false;
    bool m_identificationRefusee = false;
    bool m_finEnAttente = false;
    bool m_dansAppel = false;   // dans l'appel qui lance une opération
    bool m_dansPousser = false; // pousser() en cours (le vidage peut le rappeler)
    int m_preliminaires = 0;

    // Identification en cours.
    QString m_hote;
    quint16 m_port = 0;
    QString m_utilisateur;
    QString m_motDePasse;
    QString m_compte;

    // Commande en cours.
    QString m_quoi;
    QString m_verbe;
    QString m_nom;
    QString m_nouveauNom;
    bool m_cibleRefusee = false;

    // Transfert en cours.
    QPointer<QIODevice> m_source;
    bool m_preliminaireRecu = false;
    bool m_transfertDemande = false;      // la commande de transfert est partie
    bool m_refusSansPreliminaire = false; // refusée sans réponse préliminaire : rien de créé
    bool m_finSource = false;
    bool m_abandonne = false;
    int m_reponsesAbor = 0;
    int m_intervalleVidage = 0;
    qint64 m_ecrits = 0; // confiés à la connexion de données (envoi)
    qint64 m_prisVu = 0; // pris par le réseau au dernier coup d'œil
    qint64 m_total = 0;  // annoncés pris par le réseau (envoi)
    qint64 m_tempsLecture = 0;
    QElapsedTimer m_horloge;
    QByteArray m_liste;
    std::optional<ReponseFTP> m_reponseFinale;

    // Résultats.
    QString m_chemin;
    qint64 m_taille = 0;
    QList<EntreeFTP> m_entrees;
};
