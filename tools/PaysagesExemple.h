#pragma once

#include <QImage>
#include <QString>

// Les quatre photographies de l'inscription d'exemple (« Saisons ») des captures et de la planche :
// un paysage de synthèse par saison, l'été en hauteur (2400 × 3000), les autres en 3000 × 2000.
QImage Paysage(int saison);
QString NomPaysage(int saison);
