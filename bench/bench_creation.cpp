// Mesure : choix de quatre photographies de 6000 × 4000 en qualité 95 (aperçus au quart) puis
// création du Tetravue par le cœur, qui décode chaque photographie une seconde fois à l'échelle
// M/8. Comparée au plancher, les mêmes étapes par les outils de référence l'une après l'autre
// (djpeg -scale 1/4 -dct fast, djpeg -scale M/8, cjpeg -quality 90), et à vipsthumbnail --size
// 1920x1920 --export-profile srgb (réduction au décodage et conversion des couleurs lui aussi).
// Objectifs : au plus 1,25 fois le plancher, au plus 0,6 fois vipsthumbnail, pic de mémoire à au
// plus 96 Mio au-dessus des quatre aperçus. Rien n'est affirmé, tout est imprimé.
//
// La mesure de l'outil tourne dans un processus à part (ce même programme avec --mesure) : la
// fabrication des photographies d'essai ne compte ainsi ni dans son temps ni dans son pic mémoire.
#include "OutilsMesure.h"
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "builder/PreparationsAnticipees.h"
#include "builder/ReechantillonneurMitchell.h"
#include "platform/OperationsShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <cstdlib>
#include <sys/resource.h>
#include <vector>

using namespace OutilsMesure;

namespace {

bool EcrirePpm(const QImage &image, const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QStringLiteral("P6\n%1 %2\n255\n").arg(image.width()).arg(image.height()).toLatin1());
    QByteArray ligne(image.width() * 3, '\0');
    for (int y = 0; y < image.height(); ++y) {
        const auto *px = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            ligne[3 * x] = char(qRed(px[x]));
            ligne[3 * x + 1] = char(qGreen(px[x]));
            ligne[3 * x + 2] = char(qBlue(px[x]));
        }
        if (f.write(ligne) != ligne.size())
            return false;
    }
    return true;
}

// Champ de /proc/self/status, en Kio (VmRSS : mémoire résidente, VmHWM : son plus haut).
long LireStatut(const char *champ) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefixe = QByteArray(champ) + ':';
    // Un fichier de /proc annonce une taille nulle : le lire d'un bloc plutôt que jusqu'à atEnd().
    for (const QByteArray &ligne : f.readAll().split('\n'))
        if (ligne.startsWith(prefixe))
            return ligne.mid(prefixe.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Temps processeur (utilisateur + système) des processus enfants terminés, en ms : moins sensible
// que la durée aux autres travaux de la machine.
double CpuEnfantsMs() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double Lancer(const QString &programme, const QStringList &arguments) {
    QElapsedTimer chrono;
    chrono.start();
    QProcess p;
    p.start(programme, arguments);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s a échoué : %s\n", qPrintable(programme),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return chrono.nsecsElapsed() / 1e6;
}

// Processus de mesure : choisir les quatre photographies puis créer. Imprime
// « ms-total ms-aperçus rss-initial-Kio pic-Kio octets-des-aperçus ».
int Mesurer(const QStringList &photos, const QString &dossierTravail) {
    // Le pic repart de la mémoire résidente actuelle (noyau Linux 4.0 et suivants).
    QFile remise(QStringLiteral("/proc/self/clear_refs"));
    if (remise.open(QIODevice::WriteOnly))
        remise.write("5");
    remise.close();
    const long rssInitial = LireStatut("VmRSS");

    QElapsedTimer chrono;
    chrono.start();
    EntreeTetravue entree;
    entree.inscription.numeroAdherent = QStringLiteral("01-2345-6789");
    entree.inscription.titre = QStringLiteral("Saisons");
    entree.dossierTravail = dossierTravail;
    qint64 octetsApercus = 0;
    // Comme la fenêtre : chaque photographie choisie se prépare aussitôt en arrière-plan.
    PreparationsAnticipees anticipees;
    for (int i = 0; i < 4; ++i) {
        QString erreur;
        entree.inscription.emplacements[i].source = photos.at(i);
        anticipees.lancer(i, entree.inscription.emplacements[i].source);
        if (!ChargerApercu(photos.at(i), entree.inscription.emplacements[i].apercu, &erreur)) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
        octetsApercus += entree.inscription.emplacements[i].apercu.sizeInBytes();
    }
    const double msApercus = chrono.nsecsElapsed() / 1e6;
    const OperationsShell shell;
    const ResultatConstruction r = ConstructionTetravue::construire(entree, shell, {}, nullptr, &anticipees);
    const double ms = chrono.nsecsElapsed() / 1e6;
    if (r.issue != ResultatConstruction::Issue::Complete) {
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return 1;
    }
    // Les nombres passent par Qt : printf suivrait la virgule décimale de la locale.
    Imprimer(QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(N(ms, 3), N(msApercus, 3))
                 .arg(rssInitial)
                 .arg(LireStatut("VmHWM"))
                 .arg(octetsApercus));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 7 && arguments.at(1) == QStringLiteral("--mesure"))
        return Mesurer(arguments.mid(2, 4), arguments.at(6));
    const int tours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    QTemporaryDir dossier;
    QStringList photos, ppmReduits;
    for (int i = 0; i < 4; ++i) {
        const QImage photo = Photo(6000, 4000, quint32(i));
        const QString ppm = dossier.filePath(QStringLiteral("source%1.ppm").arg(i));
        const QString jpeg = dossier.filePath(QStringLiteral("photo%1.jpg").arg(i));
        if (!EcrirePpm(photo, ppm))
            return 1;
        Lancer(QStringLiteral("/usr/bin/cjpeg"),
               {QStringLiteral("-quality"), QStringLiteral("95"), QStringLiteral("-outfile"), jpeg, ppm});
        QFile::remove(ppm);
        photos << jpeg;
        // Le plancher encode les mêmes pixels que l'outil : la photographie décodée à l'échelle M/8
        // puis réduite en 1920 × 1280.
        QByteArray octets;
        QImage decodee;
        QString erreur;
        OptionsDecodage options;
        options.mode = ModeDecodage::Complet;
        options.tailleMinimale = QSize(1920, 1280);
        if (!LireFichierJpeg(jpeg, octets, &erreur) ||
            !DecoderJpeg(octets, options, decodee, nullptr, &erreur)) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
        const QString reduit = dossier.filePath(QStringLiteral("reduit%1.ppm").arg(i));
        if (!EcrirePpm(ReechantillonneurMitchell::Reechantillonner(decodee, QSize(1920, 1280)), reduit))
            return 1;
        ppmReduits << reduit;
        Imprimer(QStringLiteral("Photographie %1 : 6000 x 4000, JPEG qualité 95, %2 Mio")
                     .arg(i + 1)
                     .arg(N(QFileInfo(jpeg).size() / 1048576.0, 1)));
    }

    const int echelle = EchelleDecodage(6000, 4000, QSize(1920, 1280));
    Imprimer(QStringLiteral("Échelle de décodage pour la création : %1/8").arg(echelle));
    std::vector<double> nous, apercus, plancher, vips, picsAuDessus, cpuNous, cpuPlancher, cpuVips;
    for (int t = 0; t < tours; ++t) {
        const QString travail = dossier.filePath(QStringLiteral("travail%1/").arg(t));
        QDir().mkpath(travail);
        double cpu = CpuEnfantsMs();
        QProcess mesure;
        mesure.start(QCoreApplication::applicationFilePath(),
                     QStringList{QStringLiteral("--mesure")} + photos + QStringList{travail});
        if (!mesure.waitForFinished(300000) || mesure.exitCode() != 0) {
            std::fprintf(stderr, "La mesure a échoué : %s\n", mesure.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> champs = mesure.readAllStandardOutput().trimmed().split(' ');
        if (champs.size() != 5) {
            std::fprintf(stderr, "Mesure illisible.\n");
            return 1;
        }
        nous.push_back(champs.at(0).toDouble());
        cpuNous.push_back(CpuEnfantsMs() - cpu);
        apercus.push_back(champs.at(1).toDouble());
        const double picAuDessus = (champs.at(3).toDouble() - champs.at(2).toDouble()) / 1024.0 -
                                   champs.at(4).toDouble() / 1048576.0;
        picsAuDessus.push_back(picAuDessus);

        double p = 0;
        cpu = CpuEnfantsMs();
        for (int i = 0; i < 4; ++i) {
            p += Lancer(QStringLiteral("/usr/bin/djpeg"),
                        {QStringLiteral("-scale"), QStringLiteral("1/4"), QStringLiteral("-dct"),
                         QStringLiteral("fast"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"),
                         photos.at(i)});
            p += Lancer(QStringLiteral("/usr/bin/djpeg"),
                        {QStringLiteral("-scale"), QStringLiteral("%1/8").arg(echelle),
                         QStringLiteral("-outfile"), QStringLiteral("/dev/null"), photos.at(i)});
            p += Lancer(QStringLiteral("/usr/bin/cjpeg"),
                        {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-outfile"),
                         QStringLiteral("/dev/null"), ppmReduits.at(i)});
        }
        plancher.push_back(p);
        cpuPlancher.push_back(CpuEnfantsMs() - cpu);

        double v = 0;
        cpu = CpuEnfantsMs();
        for (int i = 0; i < 4; ++i)
            v += Lancer(QStringLiteral("/usr/bin/vipsthumbnail"),
                        {QStringLiteral("--size"), QStringLiteral("1920x1920"),
                         QStringLiteral("--export-profile"), QStringLiteral("srgb"), QStringLiteral("-o"),
                         dossier.filePath(QStringLiteral("vips%1.jpg[Q=90]").arg(i)), photos.at(i)});
        vips.push_back(v);
        cpuVips.push_back(CpuEnfantsMs() - cpu);
        QDir(travail).removeRecursively();
    }

    const double mNous = Mediane(nous), mPlancher = Mediane(plancher), mVips = Mediane(vips);
    Imprimer(QStringLiteral("Choisir + Créer (cœur, 4 photographies)      : médiane %1 ms").arg(N(mNous, 1)));
    Imprimer(QStringLiteral("  dont les quatre aperçus au quart          : médiane %1 ms")
                 .arg(N(Mediane(apercus), 1)));
    Imprimer(QStringLiteral("Plancher djpeg 1/4 fast + djpeg %1/8 + cjpeg -quality 90 : médiane %2 ms")
                 .arg(echelle)
                 .arg(N(mPlancher, 1)));
    Imprimer(QStringLiteral("vipsthumbnail --size 1920x1920 --export-profile srgb [Q=90] : médiane %1 ms")
                 .arg(N(mVips, 1)));
    Imprimer(QStringLiteral("Rapport nous / plancher : %1 (objectif <= 1.25)").arg(N(mNous / mPlancher, 3)));
    Imprimer(QStringLiteral("Rapport nous / vipsthumbnail : %1 (objectif <= 0.6)").arg(N(mNous / mVips, 3)));
    Imprimer(QStringLiteral("Temps processeur (médianes) : nous %1 ms, plancher %2 ms, vipsthumbnail %3 ms")
                 .arg(N(Mediane(cpuNous), 1), N(Mediane(cpuPlancher), 1), N(Mediane(cpuVips), 1)));
    Imprimer(QStringLiteral("Pic mémoire au-dessus des quatre aperçus : %1 Mio (objectif <= 96)")
                 .arg(N(*std::max_element(picsAuDessus.begin(), picsAuDessus.end()), 1)));
    return 0;
}
