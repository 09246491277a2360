#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

// Orientation demandée par l'appareil (balise EXIF 0x0112, valeurs 1 à 8) et redressement de
// l'image en conséquence. Les appareils rangent presque toujours un portrait couché : sans
// cela, il serait livré sur le côté.
namespace OrientationExif {

// Valeur de la balise dans le premier répertoire des données TIFF d'un bloc EXIF (ce qui suit
// « Exif\0\0 ») ; 1 quand elle manque, sort de 1 à 8, ou que le bloc est abîmé.
int Lire(QByteArrayView tiff);

// Vrai pour les orientations 5 à 8 : l'image redressée échange largeur et hauteur.
bool EchangeLesCotes(int orientation);

QSize TailleRedressee(QSize stockee, int orientation);

// L'image telle que l'appareil voulait qu'on la voie ; la même image pour l'orientation 1.
QImage Redresser(const QImage &image, int orientation);

} // namespace OrientationExif
