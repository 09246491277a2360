#pragma once

#include "platform/OperationsShell.h"

#include <QStringList>

// Bureau des tests : note les documents qu'on lui demande d'ouvrir (sans rien lancer) et
// peut jouer un autre dossier d'exécutable. La corbeille reste la vraie (sous le HOME du test).
class ShellDeTest : public OperationsShell {
public:
    mutable QStringList documentsOuverts;
    bool ouvertureReussit = true;
    QString dossierExecutableSimule;

    bool ouvrirDocument(const QString &chemin) const override;
    QString dossierExecutable() const override;
};
