#pragma once

#include <QFileDevice>
#include <QString>

// Textes d'erreur du système de fichiers, en français quelle que soit la locale (les textes de Qt
// pour les cas courants restent en anglais), pour des messages qui disent quoi faire. Les causes
// courantes d'un échec sur un support amovible sont nommées : support plein, protégé en écriture,
// retiré, droits insuffisants.
namespace ErreurSysteme {

// Texte pour un code errno, terminé par un point ; un code rare prend le texte du système
// (traduit selon la locale).
QString texte(int codeErreur);

// Code errno d'un échec d'un fichier Qt, retrouvé d'après son texte système (Qt ne garde que
// celui-ci) ou, à défaut, d'après le genre d'erreur ; 0 quand rien ne le dit.
int code(const QFileDevice &fichier);

// Raison d'un échec d'un fichier ouvert ou qu'on a tenté d'ouvrir, sans point final : la cause
// quand elle est connue, sinon le genre d'erreur suivi du détail du système.
QString raison(const QFileDevice &fichier);

// Chemin tel qu'on le montre à l'utilisateur (séparateurs de la plateforme).
QString cheminAffiche(const QString &chemin);

} // namespace ErreurSysteme
