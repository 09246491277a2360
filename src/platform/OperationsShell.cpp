#include "platform/OperationsShell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

QString OperationsShell::dossierDocuments() const {
    const QString chemin = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::cleanPath(chemin);
}

bool OperationsShell::envoyerALaCorbeille(const QString &chemin) const {
    // Sans dossier de données (compte neuf), Qt 6.4 « réussit » en rangeant le fichier dans un
    // dossier « files » du dossier courant : on crée d'abord le dossier où vit la corbeille.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString dansLaCorbeille;
    if (QFile::moveToTrash(chemin, &dansLaCorbeille)) {
        if (QFileInfo(dansLaCorbeille).isAbsolute())
            return true;
        // Rangé hors de toute corbeille : on le retire de là plutôt que de le laisser traîner,
        // comme sur un volume sans corbeille.
        const QString egare = QDir::current().absoluteFilePath(dansLaCorbeille);
        QFile::remove(egare);
        QFile::remove(QFileInfo(egare).absolutePath() + QStringLiteral("/../info/") +
                      QFileInfo(egare).fileName() + QStringLiteral(".trashinfo"));
        return true;
    }
    // Pas de corbeille sur ce volume : le fichier doit tout de même quitter le dossier.
    if (QFile::remove(chemin))
        return true;
    return !QFileInfo::exists(chemin) && !QFileInfo(chemin).isSymLink();
}

bool OperationsShell::ouvrirDocument(const QString &chemin) const {
    if (!QFileInfo::exists(chemin))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
}

QString OperationsShell::dossierExecutable() const {
    QString dossier = QCoreApplication::applicationDirPath();
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    return dossier;
}
