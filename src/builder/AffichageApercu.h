#pragma once

#include <QRect>
#include <QSize>

// Place d'un aperçu dans son contrôle : centré, à sa taille quand il tient, sinon réduit en
// gardant ses proportions (le côté limitant prend celui du contrôle, l'autre est arrondi au
// pixel le plus proche, un demi vers le pair). Rectangle vide quand il n'y a rien à dessiner.
QRect RectangleAffichage(QSize apercu, QSize controle);
