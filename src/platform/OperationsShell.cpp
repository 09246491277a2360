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
    QFile fichier(chemin);
    if (fichier.moveToTrash())
        return true;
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
