#include "delivery/ftp/TClientFTP.h"

#include "files/EcritureAtomique.h"
#include "platform/Dialogues.h"

#include <QElapsedTimer>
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

// Note la faute de la session quand l'opération a échoué.
bool TClientFTP::Resultat(bool Reussi) {
    if (!Reussi && PConnexionFTP)
        FDetailFaute = PConnexionFTP->derniereErreur();
    return Reussi;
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
    const quint16 portContacte = FAiguillage ? FAiguillage(FServeur, FPort) : FPort;
    // Le composant n'a pas de compte distinct : un serveur qui réclame ACCT reçoit l'identifiant.
    const bool reussi = session->connecter(FServeur, portContacte, FLogin, FMotDePasse, FLogin);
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
        PConnexionFTP->quitter();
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
    if (!Resultat(PConnexionFTP->repertoireCourant(Result))) {
        Result.clear();
        AfficherErreur(FDetailFaute);
    }
    return Result;
}

bool TClientFTP::ListerRepertoireEtFichiers(QStringList *Repertoires, QStringList *Fichiers) {
    if (!PConnexionFTP || (!Repertoires && !Fichiers))
        return false;
    OperationEnCours operation(this);
    if (Repertoires)
        Repertoires->clear();
    if (Fichiers)
        Fichiers->clear();
    QList<EntreeFTP> entrees;
    if (!Resultat(PConnexionFTP->lister(entrees)))
        return false;
    for (const EntreeFTP &entree : std::as_const(entrees)) {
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
    if (!SessionFTP::nomAcceptable(FichierFTP)) {
        FDetailFaute =
            QStringLiteral("Nom distant refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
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

    SessionFTP *session = PConnexionFTP.get();
    if (!Resultat(session->debuterEnvoi(FichierFTP)))
        return false;

    qint64 total = 0;
    qint64 mesure = 0;
    QElapsedTimer horloge;
    horloge.start();
    bool reussi = true;
    bool finFichier = false;
    while (reussi && !finFichier) {
        // Un bloc neuf à chaque lecture : le précédent appartient encore à la connexion.
        QByteArray lecture(TailleLecture, Qt::Uninitialized);
        const qint64 lus = local.read(lecture.data(), TailleLecture);
        if (lus < 0) {
            FDetailFaute = QStringLiteral("Lecture du fichier %1 impossible : %2.")
                               .arg(FichierLocal, local.errorString());
            reussi = false;
            break;
        }
        if (lus == 0)
            break;
        lecture.resize(lus);
        finFichier = local.atEnd();
        for (qint64 debut = 0; debut < lus; debut += TailleBloc) {
            const qint64 taille = qMin(TailleBloc, lus - debut);
            // Seul le temps passé à écrire sur le réseau compte, en millisecondes d'horloge ; il
            // tombe sur le bloc qui termine la lecture, celui qui part réellement.
            const qint64 top = horloge.elapsed();
            if (debut + taille == lus && !session->ecrire(lecture, finFichier)) {
                Resultat(false);
                reussi = false;
                break;
            }
            total += taille;
            mesure += horloge.elapsed() - top;
            qCDebug(lcFTP) << "bloc envoyé" << taille;
            if (Suivi)
                emit OnFTPUploadProgression(this, Pourcentage(total, Taille), Vitesse(total, mesure));
        }
    }
    if (!reussi) {
        session->abandonnerTransfert();
        return false;
    }
    if (!Resultat(session->terminerEnvoi()))
        return false;
    qint64 distante = 0;
    if (session->taille(FichierFTP, distante) && distante != total) {
        FDetailFaute = QStringLiteral("Le fichier %1 fait %2 octets sur le serveur au lieu de %3.")
                           .arg(FichierFTP, QString::number(distante), QString::number(total));
        return false;
    }
    return true;
}

// Le fichier local n'est remplacé qu'une fois la réception confirmée par le serveur.
bool TClientFTP::Recevoir(const QString &FichierFTP, const QString &FichierLocal, bool Suivi) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    if (!SessionFTP::nomAcceptable(FichierFTP)) {
        FDetailFaute =
            QStringLiteral("Nom distant refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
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

    SessionFTP *session = PConnexionFTP.get();
    if (!Resultat(session->debuterReception(FichierFTP)))
        return false;

    QByteArray bloc(TailleBloc, Qt::Uninitialized);
    qint64 total = 0;
    qint64 mesure = 0;
    QElapsedTimer horloge;
    horloge.start();
    bool reussi = true;
    for (;;) {
        const qint64 top = horloge.elapsed();
        const qint64 lus = session->lire(bloc.data(), TailleBloc);
        if (lus < 0) {
            Resultat(false);
            reussi = false;
            break;
        }
        if (lus == 0)
            break;
        total += lus;
        mesure += horloge.elapsed() - top;
        if (!local.ecrire(QByteArrayView(bloc.constData(), lus), &raison)) {
            FDetailFaute = QStringLiteral("Écriture du fichier %1 impossible : %2").arg(FichierLocal, raison);
            reussi = false;
            break;
        }
        if (Suivi)
            emit OnFTPDownloadProgression(this, Pourcentage(total, Taille), Vitesse(total, mesure));
    }
    if (!reussi) {
        session->abandonnerTransfert();
        return false;
    }
    if (!Resultat(session->terminerReception()))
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
    return Resultat(PConnexionFTP->supprimerFichier(FichierFTP));
}

bool TClientFTP::SupprimeRepertoireFTP(const QString &CheminFTP) {
    if (!PConnexionFTP)
        return false;
    OperationEnCours operation(this);
    return Resultat(PConnexionFTP->supprimerRepertoire(CheminFTP));
}

bool TClientFTP::RenameFichierFTP(const QString &AncienNom, const QString &NouveauNom) {
    if (!PConnexionFTP || RogneFTP(NouveauNom).isEmpty())
        return false;
    OperationEnCours operation(this);
    return Resultat(PConnexionFTP->renommer(AncienNom, NouveauNom));
}

bool TClientFTP::CreerRepertoireFTP(const QString &NouveauRepertoire) {
    if (!PConnexionFTP || RogneFTP(NouveauRepertoire).isEmpty())
        return false;
    OperationEnCours operation(this);
    return Resultat(PConnexionFTP->creerRepertoire(NouveauRepertoire));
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
    const bool reussi = Resultat(PConnexionFTP->changerRepertoire(cible));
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
    return Resultat(PConnexionFTP->changerRepertoire(Repertoire));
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
    SessionFTP *session = PConnexionFTP.get();
    if (session->taille(Fichier, Taille))
        return true;
    const int code = session->dernierCode();
    if (!session->estOuverte() || (code != 500 && code != 501 && code != 502 && code != 504)) {
        Resultat(false);
        return false;
    }
    QList<EntreeFTP> entrees;
    if (!Resultat(session->lister(entrees, Fichier, true)) || entrees.isEmpty())
        return false;
    Taille = entrees.constFirst().taille;
    return true;
}
