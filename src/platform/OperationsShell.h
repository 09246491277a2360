#pragma once

#include <QString>

// Opérations de l'environnement de bureau : dossier Documents, corbeille, ouverture d'un
// document par son application. Virtuelles pour que les tests observent ou simulent le bureau.
class OperationsShell {
public:
    virtual ~OperationsShell() = default;

    // Dossier Documents de l'utilisateur, sans séparateur final.
    virtual QString dossierDocuments() const;

    // Envoie un fichier à la corbeille ; sans corbeille utilisable, le fichier est supprimé
    // (il doit quitter le dossier dans tous les cas). Vrai quand le fichier n'est plus là.
    virtual bool envoyerALaCorbeille(const QString &chemin) const;

    // Ouvre un document avec l'application associée. Faux quand aucune ne l'a pris en charge.
    virtual bool ouvrirDocument(const QString &chemin) const;

    // Dossier de l'exécutable, avec séparateur final.
    virtual QString dossierExecutable() const;
};
