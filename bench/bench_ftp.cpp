// Débit d'envoi FTP : notre client (mode actif, tampon d'envoi du système borné, événements de
// progression par bloc de 4096 octets acquittés par le serveur) face à curl en mode actif
// (--ftp-port -), vers le même serveur pyftpdlib sur la boucle locale, dans la même exécution.
// Objectif : au moins 0,8 fois le débit de curl, avec un événement par bloc.
// Puis la latence d'« Annuler » : un envoi vers un pair FTP qui se tait (dès la connexion, sur STOR,
// ou sans jamais ouvrir les données), avec les délais de l'outil, est annulé ; on mesure le temps
// jusqu'au verdict. Objectif : médiane sous 1000 ms pour chaque faute.
//
// bench_ftp [taille en Mio = 50] [nombre de passes = 3]
#include "delivery/EnvoiInscription.h"
#include "delivery/ftp/TClientFTP.h"
#include "inscription/Inscription.h"
#include "support/DeploiementDeTest.h"
#include "support/PairFTPScripte.h"
#include "support/ServeurFTPTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

QString mioParSeconde(qint64 octets, qint64 ns) {
    return QString::number(double(octets) / (1024.0 * 1024.0) / (double(ns) / 1e9), 'f', 1);
}

// Durée en nanosecondes de l'envoi par curl, ou -1.
qint64 envoiCurl(const ServeurFTPTest &serveur, const QString &fichier, const QString &nomDistant) {
    QProcess curl;
    const QString url =
        QStringLiteral("ftp://%1:%2/UR00/%3").arg(serveur.hote()).arg(serveur.port()).arg(nomDistant);
    QElapsedTimer chrono;
    chrono.start();
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("-T"), fichier, QStringLiteral("--ftp-port"),
                QStringLiteral("-"), QStringLiteral("-u"),
                serveur.utilisateur() + QLatin1Char(':') + serveur.motDePasse(), url});
    if (!curl.waitForFinished(300000) || curl.exitCode() != 0) {
        std::fprintf(stderr, "curl a échoué : %s\n", curl.readAllStandardError().constData());
        return -1;
    }
    return chrono.nsecsElapsed();
}

// Durée en nanosecondes de notre envoi (connexion comprise, comme pour curl), ou -1.
qint64 envoiClient(const ServeurFTPTest &serveur, const QString &fichier, const QString &nomDistant,
                   qint64 &evenements) {
    QElapsedTimer chrono;
    chrono.start();
    TClientFTP client;
    client.setServeur(serveur.hote());
    client.setPort(serveur.port());
    client.setLogin(serveur.utilisateur());
    client.setMotDePasse(serveur.motDePasse());
    // Un gestionnaire branché, comme celui de la fenêtre de transfert.
    quint32 dernier = 0;
    QObject::connect(&client, &TClientFTP::OnFTPUploadProgression, &client,
                     [&](TClientFTP *, quint32 pourcentage, quint32) {
                         dernier = pourcentage;
                         ++evenements;
                     });
    const bool reussi = client.Connexion(nullptr) && client.AllerDansRepertoire(QStringLiteral("/UR00")) &&
                        client.UpLoadFichierSuivi(nomDistant, fichier);
    if (client.Connected())
        client.FermeConnexion();
    if (!reussi || dernier != 100) {
        std::fprintf(stderr, "notre envoi a échoué : %s\n", qPrintable(client.DetailDerniereFaute()));
        return -1;
    }
    return chrono.nsecsElapsed();
}

// Millisecondes entre « Annuler » et le verdict d'un envoi bloqué par la faute du pair, avec les
// délais de l'outil ; -1 si l'envoi n'en est pas arrivé là ou si le verdict n'est pas « annulé ».
double latenceAnnuler(PairFTPScripte::Faute faute, const QString &paquet) {
    PairFTPScripte pair;
    if (!pair.ecouter())
        return -1;
    pair.faute = faute;
    EnvoiInscription envoi(DeploiementDeTest::constantes(pair));
    std::optional<EnvoiInscription::Verdict> verdict;
    bool termine = false;
    // Le verdict montré puis l'envoi fermé, comme le fait la fenêtre.
    QObject::connect(&envoi, &EnvoiInscription::verdict, &envoi, [&](const EnvoiInscription::Verdict &v) {
        verdict = v;
        envoi.fermer();
    });
    QObject::connect(&envoi, &EnvoiInscription::termine, &envoi, [&] { termine = true; });
    Inscription inscription;
    inscription.numeroAdherent = QStringLiteral("12-3456-7890");
    inscription.titre = QStringLiteral("Les saisons");
    inscription.national = false;
    envoi.demarrer(inscription, paquet, QStringLiteral("12"));
    const QString stor = QStringLiteral("STOR ") + QFileInfo(paquet).fileName() + QStringLiteral(".envoi");
    const bool bloque = QTest::qWaitFor(
        [&] {
            return faute == PairFTPScripte::Faute::Muet ? pair.connexions == 1 : pair.lignes.contains(stor);
        },
        10000);
    // Le serveur s'est tu depuis un moment quand l'utilisateur clique.
    QTest::qWait(300);
    QElapsedTimer chrono;
    chrono.start();
    if (!bloque || !envoi.annuler() || !QTest::qWaitFor([&] { return verdict.has_value(); }, 120000))
        return -1;
    const double ms = double(chrono.nsecsElapsed()) / 1e6;
    // L'envoi se termine (connexions fermées) avant que le pair ne disparaisse.
    const bool fini = QTest::qWaitFor([&] { return termine; }, 10000);
    return fini && verdict->issue == EnvoiInscription::Verdict::Issue::Annule ? ms : -1;
}

// Latence d'Annuler, `essais` fois pour chaque faute ; vrai quand chaque médiane tient l'objectif.
bool mesurerAnnuler(const QString &dossier, int essais) {
    const QString paquet = QDir(dossier).filePath(QStringLiteral("1234567890.zip"));
    {
        QFile f(paquet);
        if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(200 * 1000, 'z')) != 200 * 1000)
            return false;
    }
    std::printf("Latence d'Annuler face à un pair FTP qui se tait (délais de l'outil), %d essais par faute\n",
                essais);
    const std::pair<PairFTPScripte::Faute, const char *> fautes[] = {
        {PairFTPScripte::Faute::Muet, "muet dès la connexion"},
        {PairFTPScripte::Faute::MuetSurStor, "muet sur STOR"},
        {PairFTPScripte::Faute::NOuvrePasDonnees, "données jamais ouvertes"}};
    bool atteint = true;
    for (const auto &[faute, nom] : fautes) {
        QList<double> durees;
        QStringList lues;
        for (int essai = 0; essai < essais; ++essai) {
            const double ms = latenceAnnuler(faute, paquet);
            if (ms < 0) {
                std::fprintf(stderr, "%s : l'envoi n'a pas été annulé\n", nom);
                return false;
            }
            durees << ms;
            lues << QString::number(ms, 'f', 1);
        }
        std::sort(durees.begin(), durees.end());
        const double mediane = durees[durees.size() / 2];
        atteint = atteint && mediane < 1000;
        // Durées mises en forme par Qt : un point décimal quelle que soit la locale.
        std::printf("  %s médiane %8s ms  (%s)\n", qPrintable(QString::fromUtf8(nom).leftJustified(24)),
                    qPrintable(QString::number(mediane, 'f', 1)),
                    qPrintable(lues.join(QStringLiteral(", "))));
    }
    std::printf("Latence d'Annuler (objectif : médiane < 1000 ms) : %s\n",
                atteint ? "atteint" : "NON ATTEINT");
    return atteint;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const qint64 mio = arguments.size() > 1 ? arguments[1].toLongLong() : 50;
    const int passes = arguments.size() > 2 ? arguments[2].toInt() : 3;
    const qint64 taille = mio * 1024 * 1024;
    if (mio <= 0 || passes <= 0) {
        std::fprintf(stderr, "usage : bench_ftp [taille en Mio] [passes]\n");
        return 2;
    }

    // Sur un disque, la réécriture en tâche de fond des 50 Mio précédents brouille la mesure :
    // fichier local et racine du serveur vont en mémoire (tmpfs) quand c'est possible.
    const QString memoire = QStringLiteral("/dev/shm");
    const QString parent =
        QFileInfo(memoire).isDir() && QFileInfo(memoire).isWritable() ? memoire : QDir::tempPath();
    QTemporaryDir dossier(parent + QStringLiteral("/bench-ftp-XXXXXX"));
    const QString fichier = dossier.filePath(QStringLiteral("paquet.zip"));
    {
        QFile f(fichier);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        QRandomGenerator generateur(2024);
        QByteArray bloc(1024 * 1024, Qt::Uninitialized);
        for (qint64 i = 0; i < mio; ++i) {
            generateur.fillRange(reinterpret_cast<quint32 *>(bloc.data()), bloc.size() / 4);
            f.write(bloc);
        }
    }

    ServeurFTPTest serveur;
    ServeurFTPTest::Options options;
    options.dossierParent = parent;
    if (!serveur.demarrer(options)) {
        std::fprintf(stderr, "serveur FTP : %s\n", qPrintable(serveur.erreur()));
        return 2;
    }
    std::printf(
        "Envoi FTP actif de %lld Mio vers pyftpdlib (127.0.0.1:%u), %d passes alternées, fichiers sous %s\n",
        static_cast<long long>(mio), serveur.port(), passes, qPrintable(parent));

    QList<qint64> durees[2];
    qint64 evenements = 0;
    for (int passe = 0; passe < passes; ++passe) {
        // L'ordre alterne pour ne favoriser personne (cache, échauffement du serveur).
        for (int k = 0; k < 2; ++k) {
            const bool nous = (k + passe) % 2 == 0;
            const QString nom =
                (nous ? QStringLiteral("client-") : QStringLiteral("curl-")) + QString::number(passe);
            qint64 evenementsPasse = 0;
            const qint64 ns =
                nous ? envoiClient(serveur, fichier, nom, evenementsPasse) : envoiCurl(serveur, fichier, nom);
            const QString distant = serveur.cheminLocal(QStringLiteral("/UR00/") + nom);
            if (ns < 0 || QFileInfo(distant).size() != taille) {
                std::fprintf(stderr, "passe %d : envoi incomplet (%s)\n", passe, qPrintable(nom));
                return 1;
            }
            QFile::remove(distant);
            durees[nous ? 0 : 1] << ns;
            if (nous)
                evenements = evenementsPasse;
            // Durée mise en forme par Qt : un point décimal quelle que soit la locale.
            std::printf("  passe %d  %-6s %8s ms  %s Mio/s\n", passe, nous ? "client" : "curl",
                        qPrintable(QString::number(double(ns) / 1e6, 'f', 1)),
                        qPrintable(mioParSeconde(taille, ns)));
        }
    }
    // Médiane de chaque côté.
    for (auto &liste : durees)
        std::sort(liste.begin(), liste.end());
    const qint64 nous = durees[0][durees[0].size() / 2];
    const qint64 curl = durees[1][durees[1].size() / 2];
    const double rapport = double(curl) / double(nous);
    std::printf(
        "Médianes : client %s Mio/s, curl %s Mio/s ; événements de progression : %lld (attendu %lld)\n",
        qPrintable(mioParSeconde(taille, nous)), qPrintable(mioParSeconde(taille, curl)),
        static_cast<long long>(evenements), static_cast<long long>((taille + 4095) / 4096));
    std::printf("Rapport client/curl : %s (objectif >= 0.80) : %s\n",
                qPrintable(QString::number(rapport, 'f', 2)), rapport >= 0.8 ? "atteint" : "NON ATTEINT");
    std::fflush(stdout);
    const bool annulerAtteint = mesurerAnnuler(dossier.path(), 5);
    return rapport >= 0.8 && annulerAtteint ? 0 : 1;
}
