// Écrit les quatre photographies de l'inscription d'exemple dans un dossier, pour que
// scripts/planche_diaporama.sh crée la Tetravue avec tetravue-cli comme le ferait un adhérent.
#include "PaysagesExemple.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage : photos_exemple DOSSIER\n");
        return 2;
    }
    QString erreur;
    const QStringList chemins = EcrirePaysages(QString::fromLocal8Bit(argv[1]), &erreur);
    if (chemins.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(erreur));
        return 1;
    }
    for (const QString &chemin : chemins)
        std::printf("%s\n", qPrintable(chemin));
    return 0;
}
