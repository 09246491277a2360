// Mesure : décodage d'une photo de 6000 × 4000 en aperçu au quart, comparé à
// djpeg -scale 1/4 -dct fast sur le même fichier, dans la même exécution ; puis temps de refus des
// deux bombes de décodage (progressif de 1477 octets à 4 composantes et progressif de 500 passes,
// tous deux annonçant 15800 × 15800 pixels).
// Objectifs : au plus 1,15 fois le temps de djpeg ; chaque bombe refusée en bien moins d'une
// seconde. Rien n'est affirmé, tout est imprimé.
#include "OutilsMesure.h"
#include "builder/ApercuJpeg.h"
#include "support/FabriqueJpeg.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace OutilsMesure;

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int tours = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("photo-6000x4000.jpg"));
    {
        QByteArray jpeg;
        QString erreur;
        if (!EncoderJpegQualite90(Photo(6000, 4000), jpeg, &erreur)) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return 1;
        Imprimer(QStringLiteral("Fichier d'essai : 6000 x 4000, %1 Mio").arg(N(jpeg.size() / 1048576.0, 1)));
    }

    std::vector<double> nous, djpeg;
    // Alterner les deux mesures limite l'effet des autres travaux de la machine.
    for (int t = 0; t < tours; ++t) {
        QElapsedTimer chrono;
        chrono.start();
        QImage apercu;
        QString erreur;
        if (!ChargerApercu(chemin, apercu, &erreur)) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
        nous.push_back(chrono.nsecsElapsed() / 1e6);
        if (apercu.size() != QSize(1500, 1000))
            return 1;

        chrono.restart();
        QProcess p;
        p.start(QStringLiteral("/usr/bin/djpeg"),
                {QStringLiteral("-scale"), QStringLiteral("1/4"), QStringLiteral("-dct"),
                 QStringLiteral("fast"), QStringLiteral("-outfile"), QStringLiteral("/dev/null"), chemin});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "djpeg a échoué\n");
            return 1;
        }
        djpeg.push_back(chrono.nsecsElapsed() / 1e6);
    }
    const double mNous = Mediane(nous), mDjpeg = Mediane(djpeg);
    const double minNous = *std::min_element(nous.begin(), nous.end());
    const double minDjpeg = *std::min_element(djpeg.begin(), djpeg.end());
    Imprimer(QStringLiteral("Aperçu au quart (ChargerApercu)        : médiane %1 ms, meilleur %2 ms")
                 .arg(N(mNous, 1), N(minNous, 1)));
    Imprimer(QStringLiteral("djpeg -scale 1/4 -dct fast (processus) : médiane %1 ms, meilleur %2 ms")
                 .arg(N(mDjpeg, 1), N(minDjpeg, 1)));
    Imprimer(QStringLiteral("Rapport nous / djpeg : médianes %1, meilleurs %2 (objectif <= 1.15)")
                 .arg(N(mNous / mDjpeg, 3), N(minNous / minDjpeg, 3)));

    const struct {
        const char *nom;
        QByteArray octets;
    } bombes[] = {
        {"progressif 4 composantes, 1477 octets", FabriqueJpeg::ProgressifEconome(15800, 15800, 4, 4)},
        {"progressif de 500 passes", FabriqueJpeg::ProgressifEconome(15800, 15800, 1, 500)},
    };
    for (const auto &bombe : bombes) {
        std::vector<double> durees;
        for (int t = 0; t < tours; ++t) {
            QElapsedTimer chrono;
            chrono.start();
            QImage apercu;
            QString erreur;
            if (ChargerApercuDepuisMemoire(bombe.octets, apercu, &erreur)) {
                std::fprintf(stderr, "La bombe « %s » a été décodée.\n", bombe.nom);
                return 1;
            }
            durees.push_back(chrono.nsecsElapsed() / 1e6);
        }
        Imprimer(QStringLiteral("Refus de la bombe %1 (15800 x 15800) : médiane %2 ms (objectif << 1000)")
                     .arg(QString::fromUtf8(bombe.nom), N(Mediane(durees), 3)));
    }
    return 0;
}
