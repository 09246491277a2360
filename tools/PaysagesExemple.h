#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Les quatre photographies de l'inscription d'exemple (« Saisons ») des captures et de la planche :
// un paysage de synthèse par saison, l'été en hauteur (2400 × 3000), les autres en 3000 × 2000.
QImage Paysage(int saison);
QString NomPaysage(int saison);
// Écrit les quatre photographies (JPEG de qualité 90) sous `dossier`, « Printemps.jpg » à
// « Hiver.jpg », et rend leurs chemins dans l'ordre des saisons ; vide, avec la raison, en cas
// d'échec.
QStringList EcrirePaysages(const QString &dossier, QString *erreur);
