#pragma once

#include <QString>

// Nom du guide de l'utilisateur.
inline constexpr const char NomFichierAide[] = "Aide_Outil_Tetravue.pdf";

// Dossier du guide dans une installation standard, vu du dossier des exécutables
// (bin/ → share/doc/outil-tetravue/) : les règles d'installation l'y posent.
inline constexpr const char DossierAideInstallee[] = "../share/doc/outil-tetravue";

// Chemin du guide : à côté de l'exécutable quand il y est (arbre de construction, copie
// portable) ; sinon, pour un exécutable rangé dans bin/ à côté d'un share/ (installation
// standard), celui de la documentation installée, même absent ; sinon celui d'à côté de
// l'exécutable. Le séparateur final du dossier est facultatif.
QString CheminAide(const QString &dossierExecutable);
