#pragma once

#include "builder/TDimPhoto.h"

#include <QString>

// Échelle de la vignette d'une image préparée, en pour cent, pour le diaporama 1920 × 1080 :
// la vignette fait 470 pixels de large (480 sans séparateurs) ; avec l'adaptation de largeur,
// une image trop haute prend toute la hauteur de l'écran. Texte à six décimales avec un point.
QString EchelleVignette(TDimPhoto dimSource, bool supprimerSeparateurs, bool adapterLargeur);

// Formate un nombre avec `decimales` chiffres après un point, arrondi au plus près, sans
// séparateur de milliers, quelle que soit la locale du processus.
QString FormaterDecimal(long double valeur, int decimales);
