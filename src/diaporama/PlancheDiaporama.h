#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class RenduDiaporama;

// Planche contact du spectacle : huit instants en deux rangées de quatre, chacun légendé de son
// temps, sous le nom du projet ; l'avertissement du rendu, s'il y en a un, en pied de planche.
namespace PlancheDiaporama {

inline constexpr int Colonnes = 4;

QImage composer(RenduDiaporama &rendu, QSize tailleCase, const QString &titre);

// Légende d'un instant : « 2500 ms », et pour le dernier « fin : 15000 ms ».
QString legende(double instant, bool fin);

} // namespace PlancheDiaporama
