#pragma once

#include "diaporama/ProjetDiaporama.h"

#include <QList>

// État d'un objet à un instant du spectacle, d'après ses points clés.
struct EtatObjet {
    double opacite = 100;
    double echelleX = 100;
    double echelleY = 100;
    double positionX = 0;
    double positionY = 0;
};

namespace ChronologieDiaporama {

// Avant le premier point clé, l'objet garde l'état de ce point ; entre deux points, opacité,
// échelle et position vont en ligne droite ; après le dernier, il garde son état. Un objet sans
// point clé reste plein, à l'échelle 100, au centre.
EtatObjet etat(const ObjetDiaporama &objet, double instant, double finDiapositive);

// Instants de la planche : le début, les étapes de la Tetravue et la fin du spectacle.
QList<double> instantsPlanche(double duree);

} // namespace ChronologieDiaporama
