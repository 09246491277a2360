#include "about/Aide.h"

#include "files/DirUtils.h"

#include <QDir>
#include <QFileInfo>

QString CheminAide(const QString &dossierExecutable) {
    const QString aCote =
        DirUtils::IncludeTrailingPathDelimiter(dossierExecutable) + QLatin1String(NomFichierAide);
    if (QFileInfo::exists(aCote))
        return aCote;
    // Installation standard (préfixe/bin à côté de préfixe/share) : le guide est dans la
    // documentation, et c'est là qu'un message doit le chercher s'il manque.
    const QDir dossier(dossierExecutable);
    const bool installation =
        QFileInfo(QDir::cleanPath(dossierExecutable)).fileName() == QLatin1String("bin") &&
        QFileInfo(dossier.filePath(QStringLiteral("../share"))).isDir();
    if (!installation)
        return aCote;
    return QDir::cleanPath(dossier.filePath(QLatin1String(DossierAideInstallee) + QLatin1Char('/') +
                                            QLatin1String(NomFichierAide)));
}
