#pragma once

#include <QFileDevice>
#include <QString>

// Raisons en français des échecs d'entrée-sortie, pour des messages qui disent quoi faire.
namespace RaisonsFichier {

// Chemin tel qu'on le montre à l'utilisateur (séparateurs de la plateforme).
QString cheminAffiche(const QString &chemin);

// Raison d'un échec d'un fichier ouvert ou qu'on a tenté d'ouvrir, détail du système compris.
QString raison(const QFileDevice &fichier);

} // namespace RaisonsFichier
