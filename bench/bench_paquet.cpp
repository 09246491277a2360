// Mesure : emballage des six fichiers d'une inscription par le paquet de transfert, comparé à
// « zip -0 -q » (Info-ZIP) sur les mêmes fichiers, dans la même exécution, en alternance.
// Usage : bench_paquet [répétitions]  — code de sortie 1 si l'objectif (≥ 0,9×) n'est pas tenu.
#include "delivery/PaquetZip.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Writes exactly `taille` pseudo-random bytes from the given seed, so a seed always gives the same
// file. The word buffer is rounded up to whole 32-bit words: 420 bytes need 105 words, and 35 ×
// 1024 bytes need 8960. Only the first `taille` bytes are written. The function returns false when
// the file cannot be opened or the write comes up short.
bool ecrireAleatoire(const QString &chemin, qsizetype taille, quint32 graine) {
    // Des octets aléatoires se comportent comme un JPEG pour un archiveur qui ne comprime pas.
    QList<quint32> mots((taille + 3) / 4);
    QRandomGenerator(graine).fillRange(mots.data(), mots.size());
    QFile fichier(chemin);
    return fichier.open(QIODevice::WriteOnly) &&
           fichier.write(reinterpret_cast<const char *>(mots.constData()), taille) == taille;
}

// Takes the list by value, so the caller's order is untouched. For an even count it returns the
// upper of the two middle values: with 40 timings it returns index 20 of the sorted list. The list
// must not be empty, and `repetitions` is never below 3.
double mediane(QList<double> valeurs) {
    std::sort(valeurs.begin(), valeurs.end());
    return valeurs.at(valeurs.size() / 2);
}

QString texte(double valeur, int decimales) {
    return QString::number(valeur, 'f', decimales);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    // A non-numeric argument gives 0 from toInt(), which is raised to 3 like any value under 3.
    // Without an argument the count is 40.
    const int repetitions = argc > 1 ? std::max(3, QString::fromLocal8Bit(argv[1]).toInt()) : 40;

    QTemporaryDir racine;
    // The trailing slash lets the file names be appended directly by concatenation, here and in
    // the zip argument list.
    const QString travail = racine.filePath(QStringLiteral("Temp/"));
    const QString reference = racine.filePath(QStringLiteral("reference/"));
    QDir().mkdir(travail);
    QDir().mkdir(reference);

    const QString numero = QStringLiteral("01-2345-6789");
    struct Fichier {
        QString nom;
        qsizetype taille;
    };
    const QList<Fichier> fichiers{{QStringLiteral("0123456789_A.jpg"), 1200 * 1024},
                                  {QStringLiteral("0123456789_B.jpg"), 1800 * 1024},
                                  {QStringLiteral("0123456789_C.jpg"), 2500 * 1024},
                                  {QStringLiteral("0123456789_D.jpg"), 3000 * 1024},
                                  {QStringLiteral("0123456789-Coucher de soleil.pte"), 35 * 1024},
                                  {QStringLiteral("0123456789_Bordereau.txt"), 420}};
    // -0 stores without compressing, -q silences output, and -j keeps only the file names, not
    // their folders. The six input paths are appended below.
    QStringList argumentsZip{QStringLiteral("-0"), QStringLiteral("-q"), QStringLiteral("-j"),
                             reference + QStringLiteral("reference.zip")};
    qint64 total = 0;
    quint32 graine = 1;
    // Seeds 1 to 6 give each file different contents. Exit code 2 for a setup failure keeps it
    // apart from code 1, which means the target was missed.
    for (const Fichier &fichier : fichiers) {
        if (!ecrireAleatoire(travail + fichier.nom, fichier.taille, graine++)) {
            std::fprintf(stderr, "Impossible de préparer %s\n", qPrintable(fichier.nom));
            return 2;
        }
        argumentsZip.append(travail + fichier.nom);
        total += fichier.taille;
    }
    // Un fichier sans la clé, comme dans un vrai dossier de travail.
    ecrireAleatoire(travail + QStringLiteral("FTPDIR.TXT"), 300, 99);

    // One timed PaquetZip::Construire run on the working folder. It aborts with code 2 unless the
    // package is built with exactly the six inscription files, so the extra FTPDIR.TXT must stay
    // out of it.
    auto notreTour = [&]() -> double {
        QElapsedTimer chrono;
        chrono.start();
        const PaquetZip::Resultat resultat = PaquetZip::Construire(travail, numero);
        const double ms = double(chrono.nsecsElapsed()) / 1e6;
        if (resultat.issue != PaquetZip::Issue::Construit ||
            resultat.fichiersAjoutes.size() != fichiers.size()) {
            std::fprintf(stderr, "Paquet en échec : %s\n", qPrintable(resultat.erreur));
            std::exit(2);
        }
        return ms;
    };
    // The timing includes starting the zip process, because that is part of what a user of zip
    // pays for each archive.
    auto tourDeZip = [&]() -> double {
        // zip met à jour une archive existante : on repart de rien comme le paquet.
        QFile::remove(reference + QStringLiteral("reference.zip"));
        QElapsedTimer chrono;
        chrono.start();
        QProcess zip;
        zip.start(QStringLiteral("zip"), argumentsZip);
        // A run taking over 60 s, or a non-zero exit code, stops the whole measurement with code
        // 2.
        if (!zip.waitForFinished(60000) || zip.exitCode() != 0) {
            std::fprintf(stderr, "zip a échoué : %s\n", zip.readAllStandardError().constData());
            std::exit(2);
        }
        return double(chrono.nsecsElapsed()) / 1e6;
    };

    // Mise en route (cache de pages, chargement de zip), non comptée.
    notreTour();
    // Both warm-up runs are thrown away, so neither side pays the first-run costs inside the
    // measured loop.
    tourDeZip();

    QList<double> nous;
    QList<double> eux;
    // Even rounds run the package first and odd rounds run zip first, so neither side always
    // inherits the state the other leaves behind.
    for (int i = 0; i < repetitions; ++i) {
        // Alternance pour que les deux subissent les mêmes variations de la machine.
        if (i % 2 == 0) {
            nous.append(notreTour());
            eux.append(tourDeZip());
        } else {
            eux.append(tourDeZip());
            nous.append(notreTour());
        }
    }

    const double notreMediane = mediane(nous);
    const double medianeZip = mediane(eux);
    // A ratio above 1 means the package is faster. With zip at 50 ms and the package at 45 ms the
    // ratio is 1.11, and the target of 0.9 is met.
    const double rapport = medianeZip / notreMediane;
    // The sizes add up to 8 740 260 bytes, which is about 8.34 MiB.
    const double mio = double(total) / (1024.0 * 1024.0);
    std::printf("Paquet de %d fichiers, %s Mio, %d répétitions (médianes)\n", int(fichiers.size()),
                qPrintable(texte(mio, 2)), repetitions);
    // MiB divided by milliseconds, times 1000, gives MiB/s: 8.34 MiB in 20 ms prints 417.
    std::printf("  PaquetZip::Construire : %s ms (%s Mio/s), meilleur %s ms\n",
                qPrintable(texte(notreMediane, 2)), qPrintable(texte(mio / notreMediane * 1000.0, 0)),
                qPrintable(texte(*std::min_element(nous.begin(), nous.end()), 2)));
    std::printf("  zip -0 -q             : %s ms (%s Mio/s), meilleur %s ms\n",
                qPrintable(texte(medianeZip, 2)), qPrintable(texte(mio / medianeZip * 1000.0, 0)),
                qPrintable(texte(*std::min_element(eux.begin(), eux.end()), 2)));
    std::printf("  vitesse relative (zip / paquet) : %s (objectif >= 0.90) %s\n",
                qPrintable(texte(rapport, 2)), rapport >= 0.9 ? "tenu" : "NON TENU");
    std::printf("  tailles : paquet %lld octets, zip %lld octets\n",
                static_cast<long long>(QFileInfo(PaquetZip::CheminPaquet(travail, numero)).size()),
                static_cast<long long>(QFileInfo(reference + QStringLiteral("reference.zip")).size()));
    // Exit code 0 when zip is at most about 11 % faster than the package (ratio at least 0.9), and
    // 1 otherwise.
    return rapport >= 0.9 ? 0 : 1;
}
