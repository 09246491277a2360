#pragma once

#include "platform/OperationsShell.h"

#include <QStringList>
#include <QTemporaryDir>

// Bureau des tests : note les documents qu'on lui demande d'ouvrir (sans rien lancer) et
// joue un dossier d'exécutable à lui (dossier temporaire propre, ou celui qu'on lui donne), pour
// que les préférences d'un test ne touchent ni celles d'un autre ni celles de l'outil construit.
// La corbeille reste la vraie (sous le HOME du test).
class ShellDeTest : public OperationsShell {
public:
    mutable QStringList documentsOuverts;
    mutable QStringList envoisCorbeille;
    bool ouvertureReussit = true;
    // Ce que le bureau simulé associe aux documents (par défaut une application qui les joue).
    ApplicationAssociee associationSimulee = ApplicationAssociee::Autre;
    QString dossierExecutableSimule;
    QTemporaryDir dossierExecutableTemporaire;

    bool ouvrirDocument(const QString &chemin) const override;
    ApplicationAssociee applicationAssociee(const QString &chemin) const override;
    bool envoyerALaCorbeille(const QString &chemin) const override;
    QString dossierExecutable() const override;
};
