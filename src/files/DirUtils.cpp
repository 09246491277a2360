/*
 * Thin path helpers over QDir and QFileInfo. ForceDirectories and RepertoireVide both go through
 * DirectoryExists, so none of them treats an empty path as a directory.
 */
#include "files/DirUtils.h"

#include <QDir>
#include <QFileInfo>

namespace DirUtils {

bool DirectoryExists(const QString &chemin) {
    if (chemin.isEmpty())
        return false;
    // QFileInfo suit les liens : un lien vers un dossier est un dossier.
    return QFileInfo(chemin).isDir();
}

bool ForceDirectories(const QString &chemin) {
    if (chemin.isEmpty())
        return false;
    if (DirectoryExists(chemin))
        return true;
    // The return value of mkpath is not used: success is judged by checking for the directory
    // afterwards.
    QDir().mkpath(chemin);
    return DirectoryExists(chemin);
}

QString IncludeTrailingPathDelimiter(const QString &chemin) {
    if (chemin.isEmpty() || chemin.endsWith(QLatin1Char('/')))
        return chemin;
    return chemin + QLatin1Char('/');
}

QString MasqueRecherche(const QString &repertoire) {
    if (repertoire.endsWith(QLatin1Char('/')))
        return repertoire + QStringLiteral("*.*");
    return repertoire + QStringLiteral("/*.*");
}

bool RepertoireVide(const QString &repertoire, QStringList *liste) {
    // Cleared first so the list is empty when the directory is missing or the path is empty.
    if (liste)
        liste->clear();
    if (repertoire.isEmpty() || !DirectoryExists(repertoire))
        return true;
    const QString prefixe = IncludeTrailingPathDelimiter(repertoire);
    // Toutes les sortes d'entrées comptent, y compris les liens cassés.
    const QDir dossier(repertoire);
    const QStringList noms = dossier.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    if (liste)
        for (const QString &nom : noms)
            liste->append(prefixe + nom);
    // Emptiness is judged from the names themselves, whether or not a list was asked for.
    return noms.isEmpty();
}

} // namespace DirUtils
