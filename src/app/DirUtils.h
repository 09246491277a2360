#pragma once

#include <QString>

// Petites opérations sur les dossiers, partagées par le démarrage et la création.
namespace DirUtils {

// Vrai quand un dossier existe au chemin (un lien vers un dossier compte).
bool DirectoryExists(const QString &chemin);

// Crée le dossier et tous ses parents manquants ; vrai quand le dossier existe ensuite.
bool ForceDirectories(const QString &chemin);

// Ajoute le séparateur final quand il manque (un chemin vide reste vide).
QString IncludeTrailingPathDelimiter(const QString &chemin);

} // namespace DirUtils
