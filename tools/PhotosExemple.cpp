// Écrit les quatre photographies de l'inscription d'exemple dans un dossier, pour que
// scripts/planche_diaporama.sh crée la Tetravue avec tetravue-cli comme le ferait un adhérent.
#include "PaysagesExemple.h"
#include "builder/ApercuJpeg.h"
#include "files/EcritureAtomique.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage : photos_exemple DOSSIER\n");
        return 2;
    }
    const QDir dossier(QString::fromLocal8Bit(argv[1]));
    for (int saison = 0; saison < 4; ++saison) {
        QByteArray jpeg;
        QString erreur;
        const QString chemin = dossier.filePath(NomPaysage(saison) + QStringLiteral(".jpg"));
        if (!EncoderJpegQualite90(Paysage(saison), jpeg, &erreur) ||
            EcritureAtomique::ecrire(chemin, jpeg, &erreur) != EcritureAtomique::Resultat::Ecrit) {
            std::fprintf(stderr, "%s : %s\n", qPrintable(chemin), qPrintable(erreur));
            return 1;
        }
        std::printf("%s\n", qPrintable(chemin));
    }
    return 0;
}
