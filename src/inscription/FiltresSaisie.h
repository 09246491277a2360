#pragma once

#include <QColor>
#include <QString>

// Règles de frappe des champs de l'inscription : filtres de touches (sur une unité UTF-16, mise à 0
// pour écarter la frappe), capitales du nom et couleurs de la validation (les règles de validation
// elles-mêmes sont celles de l'inscription).
namespace FiltresSaisie {

// Numéro d'adhérent : seuls retour arrière, « - » et les chiffres passent.
void FiltreNumeroAdherent(char16_t &Key);

// Titre : les caractères interdits dans un nom de fichier sont écartés, tout le reste passe.
void FiltreTitre(char16_t &Key);

// Nom en capitales, caractère par caractère : la longueur ne change jamais.
void EnCapitales(QString &texte);

// Couleurs au format des numéros de couleur Windows (octet bas = rouge).
constexpr unsigned CouleurValide = 16777215;  // blanc
constexpr unsigned CouleurInvalide = 9211135; // rouge clair
QColor CouleurWindows(unsigned numero);

} // namespace FiltresSaisie
