#pragma once

#include <QString>

// Raison d'un échec du système de fichiers, en français quelle que soit la locale : les textes
// de Qt pour les cas courants restent en anglais.
namespace ErreurSysteme {

// Texte pour un code errno ; un code rare prend le texte du système (traduit selon la locale).
QString texte(int codeErreur);

} // namespace ErreurSysteme
