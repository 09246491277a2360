#pragma once

#include "builder/TDimPhoto.h"

#include <QChar>
#include <QString>

// Ce que la préparation a fait d'une photographie, pour le dire à l'utilisateur en une ligne :
// « A : 6000 × 4000 → 1920 × 1280 », « B : redressée (portrait), 1280 × 1920 »,
// « D : copiée telle quelle (1600 × 1067) »...
struct CompteRenduImage {
    enum class Traitement {
        Aucun,            // pas (encore) préparée
        Copiee,           // octet pour octet
        Reechantillonnee, // réduite au grand côté de 1920 pixels puis encodée
        Reencodee,        // encodée à sa propre taille (redressée ou couleurs converties)
    };

    QChar lettre;
    Traitement traitement = Traitement::Aucun;
    TDimPhoto source; // taille vraie de la photographie, redressée
    TDimPhoto ecrite; // taille du fichier écrit
    int orientation = 1;
    QString profilConverti; // nom du profil d'origine quand les couleurs ont été converties
    QString remarque;       // un profil présent mais écarté, par exemple

    bool redressee() const { return orientation >= 2 && orientation <= 8; }
    // La ligne en français ; vide quand rien n'a été fait.
    QString texte() const;
};
