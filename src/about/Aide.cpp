#include "about/Aide.h"

#include "app/DirUtils.h"

QString CheminAide(const QString &dossierExecutable) {
    return DirUtils::IncludeTrailingPathDelimiter(dossierExecutable) + QLatin1String(NomFichierAide);
}
