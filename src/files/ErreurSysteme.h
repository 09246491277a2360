#pragma once

#include <QFileDevice>
#include <QString>

// Textes d'erreur du système de fichiers, en français quelle que soit la locale (les textes de Qt
// pour les cas courants restent en anglais), pour des messages qui disent quoi faire.
namespace ErreurSysteme {

// Texte pour un code errno ; un code rare prend le texte du système (traduit selon la locale).
QString texte(int codeErreur);

// Raison d'un échec d'un fichier ouvert ou qu'on a tenté d'ouvrir, détail du système compris.
QString raison(const QFileDevice &fichier);

// Chemin tel qu'on le montre à l'utilisateur (séparateurs de la plateforme).
QString cheminAffiche(const QString &chemin);

} // namespace ErreurSysteme
