#include "delivery/ftp/TClientFTP.h"

#include "files/EcritureAtomique.h"
#include "platform/Dialogues.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

QString RogneFTP(const QString &Texte) {
    qsizetype debut = 0;
    qsizetype fin = Texte.size();
    while (debut < fin && Texte[debut].unicode() <= 32)
        ++debut;
    while (fin > debut && Texte[fin - 1].unicode() <= 32)
        --fin;
    return Texte.mid(debut, fin - debut);
}

QString AjouteSlashFinal(const QString &Chemin) {
    if (Chemin.endsWith(QLatin1Char('/')))
        return RogneFTP(Chemin);
    return RogneFTP(Chemin) + QLatin1Char('/');
}

QString ExtraitCheminFTP(const QString &Chemin) {
    const qsizetype dernier = Chemin.lastIndexOf(QLatin1Char('/'));
    return dernier < 0 ? QString() : Chemin.left(dernier + 1);
}

qint64 TailleFichierLocal(const QString &Fichier) {
    const QFileInfo info(Fichier);
    return info.exists() ? info.size() : 0;
}

// Compte les opérations en cours (voir FOperations).
class TClientFTP::OperationEnCours {
public:
    explicit OperationEnCours(TClientFTP *client)
        : m_client(client) {
        ++m_client->FOperations;
    }
    ~OperationEnCours() { --m_client->FOperations; }
    OperationEnCours(const OperationEnCours &) = delete;
    OperationEnCours &operator=(const OperationEnCours &) = delete;

private:
    TClientFTP *m_client;
};

TClientFTP::TClientFTP(QObject *Owner)
    : QObject(Owner) {}

// La connexion n'est pas fermée poliment ici : le propriétaire appelle FermeConnexion avant.
TClientFTP::~TClientFTP() = default;

quint32 TClientFTP::Pourcentage(qint64 Transferes, qint64 Taille) {
    if (Taille <= 0)
        return 0;
    const long double valeur =
        static_cast<long double>(Transferes) / static_cast<long double>(Taille) * 100.0L;
    if (!(valeur > 0.0L))
        return 0;
    if (valeur >= static_cast<long double>(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(valeur);
}

quint32 TClientFTP::Vitesse(qint64 Transferes, qint64 Millisecondes) {
    if (Millisecondes <= 0)
        return 0;
    const long double valeur =
        static_cast<long double>(Transferes) / (static_cast<long double>(Millisecondes) / 1000.0L);
    if (!(valeur > 0.0L))
        return 0;
    if (valeur >= static_cast<long double>(std::numeric_limits<quint32>::max()))
        return std::numeric_limits<quint32>::max();
    return static_cast<quint32>(valeur);
}

// Les opérations du composant sont bloquantes : la session, elle, est asynchrone. C'est ici, et
// seulement ici, qu'on attend sa fin, en laissant passer les événements du réseau (sans les entrées
// de l'utilisateur) ; la session borne elle-même chaque attente.
bool TClientFTP::Attendre(SessionFTP &session, bool demarree) {
    if (!demarree)
        return false;
    bool reussi = false;
    QEventLoop boucle;
    // La session ne finit jamais pendant l'appel qui a lancé l'opération : le signal vient forcément
    // de la boucle.
    const auto lien = connect(&session, &SessionFTP::termine, &boucle, [&](bool ok) {
        reussi = ok;
        boucle.quit();
    });
    boucle.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(lien);
    return reussi;
}

// Note la faute de la session quand l'opération a échoué.
bool TClientFTP::Resultat(bool Reussi) {
    if (!Reussi && PConnexionFTP)
        FDetailFaute = PConnexionFTP->derniereErreur();
    return Reussi;
}

// Le nom distant est vérifié avant que le fichier local soit ouvert ou créé.
bool TClientFTP::NomDistantAcceptable(const QString &FichierFTP) {
    if (SessionFTP::nomAcceptable(FichierFTP))
        return true;
    FDetailFaute = SessionFTP::TexteNomRefuse;
    return false;
}

void TClientFTP::AfficherErreur(const QString &Texte) {
    if (FFTPAfficherErreurs && HandleMain)
        HandleMain->afficherMessage(Texte, QStringLiteral("Erreur"), Dialogues::Icone::Question);
}

bool TClientFTP::Connexion(Dialogues *Handle) {
    // Un appel imbriqué (depuis un événement pendant une opération) ne remplace pas la session.
    if (FOperations > 0)
        return false;
    OperationEnCours operation(this);
    FConnected = false;
    HandleMain = Handle;
    if (FPort == 0)
        FPort = 21;
    PConnexionFTP.reset();
    FDetailFaute.clear();

    auto session = std::make_unique<SessionFTP>(FDelais);
    // Le composant n'a pas de compte distinct : un serveur qui réclame ACCT reçoit l'identifiant.
    const bool reussi = Attendre(*session, session->connecter(FServeur, FPort, FLogin, FMotDePasse, FLogin));
    if (reussi) {
        PConnexionFTP = std::move(session);
        FConnected = true;
        emit OnConnecte(this);
    } else {
        FDetailFaute = session->derniereErreur();
        session.reset();
        AfficherErreur(QStringLiteral("Mot de passe ou hote \"%1\" incorrect !").arg(FLogin));
    }
    FTransfertEnCours = false;
    return reussi;
}

void TClientFTP::FermeConnexion() {
    if (FTransfertEnCours || FOperations > 0)
        return;
    OperationEnCours operation(this);
    if (PConnexionFTP) {
        Attendre(*PConnexionFTP, PConnexionFTP->quitter());
        PConnexionFTP.reset();
    }
    FConnected = false;
    emit OnDeconnecte(this);
}

QString TClientFTP::GetCurrentDirectory() {
    QString Result;
    if (!PConnexionFTP)
        return Result;
    OperationEnCours operation(this);
    if (!Resultat(Attendre(*PConnexionFTP, PConnexionFTP->repertoireCourant()))) {
        AfficherErreur(FDetailFaute);
        return Result;
    }
    return PConnexionFTP->chemin();
}

bool TClientFTP::ListerRepertoireEtFichiers(QStringList *Repertoires, QStringList *Fichiers) {
    if (!PConnexionFTP || (!Repertoires && !Fichiers))
        return false;
    OperationEnCours operation(this);
    if (Repertoires)
        Repertoires->clear();
    if (Fichiers)
        Fichiers->clear();
    if (!Resultat(Attendre(*PConnexionFTP, PConnexionFTP->lister())))
        return false;
    const QList<EntreeFTP> entrees = PConnexionFTP->entrees();
    for (const EntreeFTP &entree : entrees) {
        const QString rogne = RogneFTP(entree.nom);
        if (rogne == QLatin1String(".") || rogne == QLatin1String(".."))
            continue;
        // Seul un dossier sans autre attribut va parmi les dossiers ; un dossier caché non.
        QStringList *liste = entree.attributs == AnalyseListeFTP::AttributRepertoire ? Repertoires : Fichiers;
        if (liste)
            liste->append(entree.nom);
    }
    // Vrai dès qu'une entrée a été trouvée, même si toutes ont été écartées.
    return !entrees.isEmpty();
}

bool TClientFTP::DownLoadFichier(const QString &FichierFTP, const QString &FichierLocal) {
    return Recevoir(FichierFTP, FichierLocal, false);
}

bool TClientFTP::DownLoadFichierSuivi(const QString &FichierFTP, const QString &FichierLocal) {
    return Recevoir(FichierFTP, FichierLocal, true);
}

bool TClientFTP::UpLoadFichier(const QString &FichierLocal, const QString &FichierFTP) {
    return Envoyer(FichierLocal, FichierFTP, false);
}

bool TClientFTP::UpLoadFichierSuivi(const QString &FichierFTP, const QString &FichierLocal) {
    return Envoyer(FichierLocal, FichierFTP, true);
}

// Vrai seulement quand chaque octet du fichier local est parti, que le serveur a confirmé
// le transfert après la fin des données et que la taille distante, quand il la donne, est
// la bonne.
bool TClientFTP::Envoyer(const QString &FichierLocal, const QString &FichierFTP, bool Suivi) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    if (!NomDistantAcceptable(FichierFTP))
        return false;
    // Le fichier local d'abord : sans lui, rien ne doit être créé sur le serveur.
    QFile local(FichierLocal);
    // Sans tampon : les grandes lectures vont droit dans les blocs confiés au réseau.
    if (QFileInfo(FichierLocal).isDir() || !local.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        FDetailFaute = QStringLiteral("Impossible de lire le fichier %1.").arg(FichierLocal);
        return false;
    }
    const qint64 Taille = local.size();

    struct FinTransfert {
        bool &drapeau;
        ~FinTransfert() { drapeau = false; }
    } fin{FTransfertEnCours};
    FTransfertEnCours = Suivi;

    SessionFTP &session = *PConnexionFTP;
    qint64 total = 0;
    const auto lien = connect(&session, &SessionFTP::blocEnvoye, this, [&](qint64 envoyes, qint64 mesureMs) {
        total = envoyes;
        if (Suivi)
            emit OnFTPUploadProgression(this, Pourcentage(envoyes, Taille), Vitesse(envoyes, mesureMs));
    });
    const bool envoye = Attendre(session, session.envoyer(&local, FichierFTP));
    disconnect(lien);
    if (!Resultat(envoye))
        return false;
    const QString fauteTaille =
        session.fauteTailleEnvoi(Attendre(session, session.taille(FichierFTP)), FichierFTP, total);
    if (!fauteTaille.isEmpty()) {
        FDetailFaute = fauteTaille;
        return false;
    }
    return true;
}

// Le fichier local n'est remplacé qu'une fois la réception confirmée par le serveur.
bool TClientFTP::Recevoir(const QString &FichierFTP, const QString &FichierLocal, bool Suivi) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    if (!NomDistantAcceptable(FichierFTP))
        return false;
    qint64 Taille = 0;
    if (Suivi && !TailleDistante(FichierFTP, Taille))
        return false;
    EcritureAtomique local(FichierLocal);
    QString raison;
    if (!local.ouvrir(&raison)) {
        FDetailFaute = QStringLiteral("Impossible de créer le fichier %1 : %2").arg(FichierLocal, raison);
        return false;
    }

    struct FinTransfert {
        bool &drapeau;
        ~FinTransfert() { drapeau = false; }
    } fin{FTransfertEnCours};
    FTransfertEnCours = Suivi;

    SessionFTP &session = *PConnexionFTP;
    qint64 total = 0;
    QElapsedTimer horloge;
    horloge.start();
    QString fauteLocale;
    const auto lien = connect(&session, &SessionFTP::blocRecu, this, [&](const QByteArray &octets) {
        if (!fauteLocale.isEmpty())
            return;
        if (!local.ecrire(octets, &raison)) {
            fauteLocale = QStringLiteral("Écriture du fichier %1 impossible : %2").arg(FichierLocal, raison);
            session.abandonner(fauteLocale);
            return;
        }
        // Un événement par bloc de 4096 octets, comme la lecture du réseau les découpe.
        for (qsizetype debut = 0; debut < octets.size(); debut += TailleBloc) {
            total += qMin<qint64>(TailleBloc, octets.size() - debut);
            if (Suivi)
                emit OnFTPDownloadProgression(this, Pourcentage(total, Taille),
                                              Vitesse(total, horloge.elapsed()));
        }
    });
    const bool recu = Attendre(session, session.recevoir(FichierFTP));
    disconnect(lien);
    if (!Resultat(recu))
        return false;
    if (!local.valider(&raison)) {
        FDetailFaute =
            QStringLiteral("Enregistrement du fichier %1 impossible : %2").arg(FichierLocal, raison);
        return false;
    }
    return true;
}

bool TClientFTP::RemoveFichierFTP(const QString &FichierFTP) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    return Resultat(Attendre(*PConnexionFTP, PConnexionFTP->supprimerFichier(FichierFTP)));
}

bool TClientFTP::SupprimeRepertoireFTP(const QString &CheminFTP) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    return Resultat(Attendre(*PConnexionFTP, PConnexionFTP->supprimerRepertoire(CheminFTP)));
}

bool TClientFTP::RenameFichierFTP(const QString &AncienNom, const QString &NouveauNom) {
    if (!PConnexionFTP || RogneFTP(NouveauNom).isEmpty())
        return false;
    OperationEnCours operation(this);
    return Resultat(Attendre(*PConnexionFTP, PConnexionFTP->renommer(AncienNom, NouveauNom)));
}

bool TClientFTP::CreerRepertoireFTP(const QString &NouveauRepertoire) {
    if (!PConnexionFTP || RogneFTP(NouveauRepertoire).isEmpty())
        return false;
    OperationEnCours operation(this);
    return Resultat(Attendre(*PConnexionFTP, PConnexionFTP->creerRepertoire(NouveauRepertoire)));
}

bool TClientFTP::EntrerDansRepertoire(const QString &Repertoire) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    const QString courant = GetCurrentDirectory();
    if (!PConnexionFTP)
        return false;
    const QString cible = Repertoire == QLatin1String("..") ? ExtraitCheminFTP(courant)
                                                            : AjouteSlashFinal(courant) + Repertoire;
    const bool reussi = Resultat(Attendre(*PConnexionFTP, PConnexionFTP->changerRepertoire(cible)));
    if (reussi) {
        FFTPDerniereErreur.clear();
    } else {
        FFTPDerniereErreur = QStringLiteral("N'a pas pu ouvrir %1.").arg(cible);
        AfficherErreur(QStringLiteral("Impossible ouvrir répertoire %1.").arg(cible));
    }
    return reussi;
}

bool TClientFTP::AllerDansRepertoire(const QString &Repertoire) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    return Resultat(Attendre(*PConnexionFTP, PConnexionFTP->changerRepertoire(Repertoire)));
}

bool TClientFTP::FichierExiste(const QString &Fichier, quint32 &Taille) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    qint64 taille = 0;
    if (!TailleDistante(Fichier, taille))
        return false;
    Taille = static_cast<quint32>(taille);
    return true;
}

// SIZE d'abord ; un serveur qui ne la connaît pas montre l'entrée dans une liste.
bool TClientFTP::TailleDistante(const QString &Fichier, qint64 &Taille) {
    SessionFTP &session = *PConnexionFTP;
    if (Attendre(session, session.taille(Fichier))) {
        Taille = session.tailleDistante();
        return true;
    }
    const int code = session.dernierCode();
    if (!session.estOuverte() || (code != 500 && code != 501 && code != 502 && code != 504)) {
        Resultat(false);
        return false;
    }
    if (!Resultat(Attendre(session, session.lister(Fichier, true))) || session.entrees().isEmpty())
        return false;
    Taille = session.entrees().constFirst().taille;
    return true;
}
