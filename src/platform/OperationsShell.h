#pragma once

#include <QString>

// Opérations de l'environnement de bureau : dossier Documents, corbeille, ouverture d'un
// document par son application. Virtuelles pour que les tests observent ou simulent le bureau.
class OperationsShell {
public:
    // Application que le bureau associe à un document : aucune, un éditeur de texte (qui
    // montrerait le texte d'un projet au lieu de le jouer), ou une autre application.
    enum class ApplicationAssociee { Aucune, EditeurTexte, Autre };

    virtual ~OperationsShell() = default;

    // Dossier Documents de l'utilisateur, sans séparateur final.
    virtual QString dossierDocuments() const;

    // Envoie un fichier à la corbeille ; sans corbeille utilisable, le fichier est supprimé
    // (il doit quitter le dossier dans tous les cas). Vrai quand le fichier n'est plus là.
    virtual bool envoyerALaCorbeille(const QString &chemin) const;

    // Ouvre un document avec l'application associée. Faux quand aucune ne l'a pris en charge.
    virtual bool ouvrirDocument(const QString &chemin) const;

    // D'après le type MIME du document, l'application par défaut du bureau (xdg-mime) et son
    // fichier .desktop. L'Outil Tetravue lui-même ne compte pas comme application associée.
    virtual ApplicationAssociee applicationAssociee(const QString &chemin) const;

    // Dossier de l'exécutable, avec séparateur final.
    virtual QString dossierExecutable() const;
};
