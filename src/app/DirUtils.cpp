#include "app/DirUtils.h"

#include <QDir>
#include <QFileInfo>

namespace DirUtils {

bool DirectoryExists(const QString &chemin)
{
    if (chemin.isEmpty())
        return false;
    // QFileInfo suit les liens : un lien vers un dossier est un dossier.
    return QFileInfo(chemin).isDir();
}

bool ForceDirectories(const QString &chemin)
{
    if (chemin.isEmpty())
        return false;
    if (DirectoryExists(chemin))
        return true;
    QDir().mkpath(chemin);
    return DirectoryExists(chemin);
}

QString IncludeTrailingPathDelimiter(const QString &chemin)
{
    if (chemin.isEmpty() || chemin.endsWith(QLatin1Char('/')))
        return chemin;
    return chemin + QLatin1Char('/');
}

} // namespace DirUtils
