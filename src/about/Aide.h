#pragma once

#include <QString>

// Nom du guide de l'utilisateur, installé à côté de l'exécutable.
inline constexpr const char NomFichierAide[] = "Aide_Outil_Tetravue.pdf";

// Chemin du guide dans le dossier de l'exécutable ; le séparateur final est ajouté s'il manque.
QString CheminAide(const QString &dossierExecutable);
