#include "CommandesCli.h"
#include "platform/OperationsShell.h"
#include "platform/TraductionsFrancaises.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstring>
#include <memory>

int main(int argc, char *argv[]) {
    // Le rendu du diaporama dessine du texte : il lui faut l'application graphique, qui n'a pas
    // besoin d'écran. Les autres commandes s'en passent.
    std::unique_ptr<QCoreApplication> instance;
    if (argc > 1 && std::strcmp(argv[1], "diaporama") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        instance = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        instance = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication &application = *instance;
    QCoreApplication::setApplicationName(QStringLiteral("tetravue-cli"));
    TraductionsFrancaises::installer(application);
    QTextStream sortie(stdout);
    QTextStream erreur(stderr);
    const OperationsShell shell;
    const int code = CommandesCli::executer(QCoreApplication::arguments().mid(1), sortie, erreur, shell);
    sortie.flush();
    erreur.flush();
    return code;
}
