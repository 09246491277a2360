#include "CommandesCli.h"
#include "platform/OperationsShell.h"
#include "platform/TraductionsFrancaises.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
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
