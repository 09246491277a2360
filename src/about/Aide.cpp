#include "about/Aide.h"

#include "app/DirUtils.h"

#include <QDir>
#include <QFileInfo>

QString CheminAide(const QString &dossierExecutable) {
    const QString aCote =
        DirUtils::IncludeTrailingPathDelimiter(dossierExecutable) + QLatin1String(NomFichierAide);
    if (QFileInfo::exists(aCote))
        return aCote;
    const QDir dossier(dossierExecutable);
    const QString installe = QDir::cleanPath(dossier.filePath(
        QLatin1String(DossierAideInstallee) + QLatin1Char('/') + QLatin1String(NomFichierAide)));
    if (QFileInfo::exists(installe))
        return installe;
    // Guide absent : le message doit nommer l'endroit où l'installation l'aurait mis.
    const bool installation =
        QFileInfo(QDir::cleanPath(dossierExecutable)).fileName() == QLatin1String("bin") &&
        QFileInfo(dossier.filePath(QStringLiteral("../share"))).isDir();
    return installation ? installe : aCote;
}
