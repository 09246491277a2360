#include "platform/OperationsShell.h"
#include "platform/TraductionsFrancaises.h"
#include "ui/DialoguesQt.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/StyleVezadizo.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Outil Tetravue"));
    QApplication::setApplicationDisplayName(QStringLiteral("Outil Tetravue"));
    TraductionsFrancaises::installer(application);
    StyleVezadizo::appliquer(application);

    DialoguesQt dialogues;
    OperationsShell shell;
    TFen_PrincipaleZidideror fenetre(dialogues, shell);
    dialogues.setProprietaire(&fenetre);
    fenetre.show();
    return application.exec();
}
