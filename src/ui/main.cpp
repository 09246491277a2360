#include "platform/OperationsShell.h"
#include "ui/DialoguesQt.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/PreparationApplication.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    PreparationApplication::preparer(application);

    DialoguesQt dialogues;
    OperationsShell shell;
    TFen_PrincipaleZidideror fenetre(dialogues, shell);
    dialogues.setProprietaire(&fenetre);
    fenetre.show();
    // Fichier donné par l'entrée de bureau (double-clic sur un .tvx) ou la ligne de commande :
    // ouvert une fois la fenêtre affichée, pour que ses messages s'y rattachent.
    const QStringList arguments = application.arguments().mid(1);
    QTimer::singleShot(0, &fenetre, [&fenetre, arguments] { fenetre.OuvrirAuDemarrage(arguments); });
    return application.exec();
}
