#include "about/Aide.h"

#include "files/DirUtils.h"

QString CheminAide(const QString &dossierExecutable) {
    return DirUtils::IncludeTrailingPathDelimiter(dossierExecutable) + QLatin1String(NomFichierAide);
}
