#pragma once

#include <QColor>
#include <QString>

// Règles de saisie des champs de l'inscription : filtres de touches (sur une unité UTF-16,
// mise à 0 pour écarter la frappe) et validation qui colore les champs.
namespace FiltresSaisie {

// Numéro d'adhérent : seuls retour arrière, « - » et les chiffres passent.
void FiltreNumeroAdherent(char16_t &Key);

// Titre : les caractères interdits dans un nom de fichier sont écartés, tout le reste passe.
void FiltreTitre(char16_t &Key);

// Nom en capitales, caractère par caractère : la longueur ne change jamais.
void EnCapitales(QString &texte);

// 12 caractères dont le 3e et le 8e sont « - » (forme NN-NNNN-NNNN).
bool NumeroAdherentValide(const QString &numero);
bool TitreValide(const QString &titre);

// Couleurs au format des numéros de couleur Windows (octet bas = rouge).
constexpr unsigned CouleurValide = 16777215;  // blanc
constexpr unsigned CouleurInvalide = 9211135; // rouge clair
QColor CouleurWindows(unsigned numero);

} // namespace FiltresSaisie
