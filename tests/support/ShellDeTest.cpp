#include "support/ShellDeTest.h"

bool ShellDeTest::ouvrirDocument(const QString &chemin) const {
    documentsOuverts << chemin;
    return ouvertureReussit;
}

QString ShellDeTest::dossierExecutable() const {
    return dossierExecutableSimule.isEmpty() ? OperationsShell::dossierExecutable() : dossierExecutableSimule;
}
