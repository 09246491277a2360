#pragma once

#include <QString>
#include <QStringList>

// Petites opérations sur les dossiers, partagées par le démarrage et la création.
namespace DirUtils {

// Vrai quand un dossier existe au chemin (un lien vers un dossier compte).
bool DirectoryExists(const QString &chemin);

// Crée le dossier et tous ses parents manquants ; vrai quand le dossier existe ensuite.
bool ForceDirectories(const QString &chemin);

// Ajoute le séparateur final quand il manque (un chemin vide reste vide).
QString IncludeTrailingPathDelimiter(const QString &chemin);

// Motif de recherche d'un dossier : le dossier suivi de « *.* », un séparateur inséré au besoin.
// Le motif « *.* » désigne toutes les entrées, avec ou sans extension.
QString MasqueRecherche(const QString &repertoire);

// Liste les entrées d'un dossier (fichiers et sous-dossiers, cachés et système compris, sans
// « . » ni « .. », un seul niveau) dans `liste` quand elle est donnée, chacune sous la forme
// dossier + séparateur + nom, dans l'ordre de la recherche. Vrai quand le dossier n'existe pas
// ou n'a aucune entrée.
bool RepertoireVide(const QString &repertoire, QStringList *liste = nullptr);

} // namespace DirUtils
