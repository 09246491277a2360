/*
 * Test double of OperationsShell. It records requested openings and trash sends in its mutable
 * lists, answers with the configured values, and still hands trash sends to the base
 * implementation.
 */
#include "support/ShellDeTest.h"

bool ShellDeTest::ouvrirDocument(const QString &chemin) const {
    documentsOuverts << chemin;
    return ouvertureReussit;
}

QString ShellDeTest::dossierExecutable() const {
    if (!dossierExecutableSimule.isEmpty())
        return dossierExecutableSimule;
    // Without a simulated folder, the private temporary directory is returned with a trailing
    // slash.
    return dossierExecutableTemporaire.path() + QLatin1Char('/');
}

bool ShellDeTest::envoyerALaCorbeille(const QString &chemin) const {
    envoisCorbeille << chemin;
    return OperationsShell::envoyerALaCorbeille(chemin);
}

OperationsShell::ApplicationAssociee ShellDeTest::applicationAssociee(const QString &) const {
    return associationSimulee;
}
