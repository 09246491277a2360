#include "platform/OperationsShell.h"

#include "platform/IdentiteApplication.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QProcess>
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

namespace {

// Entrée de bureau d'une application, cherchée comme le font les bureaux : « a-b.desktop » peut
// aussi désigner le fichier « a/b.desktop » des dossiers d'applications.
QString fichierBureau(const QString &identifiant) {
    QString chemin = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, identifiant);
    for (qsizetype tiret = identifiant.indexOf(QLatin1Char('-')); chemin.isEmpty() && tiret > 0;
         tiret = identifiant.indexOf(QLatin1Char('-'), tiret + 1)) {
        QString sousDossier = identifiant;
        sousDossier[tiret] = QLatin1Char('/');
        chemin = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, sousDossier);
    }
    return chemin;
}

// Clés du groupe [Desktop Entry], lues en une fois ; les listes sont séparées par « ; ». Une
// clé répétée garde sa première valeur.
QHash<QString, QString> entreeBureau(const QString &chemin) {
    QHash<QString, QString> valeurs;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text) || f.size() > (1 << 20))
        return valeurs;
    bool dansEntree = false;
    while (!f.atEnd()) {
        const QString ligne = QString::fromUtf8(f.readLine()).trimmed();
        if (ligne.startsWith(QLatin1Char('['))) {
            dansEntree = ligne == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (dansEntree && egal > 0 && !valeurs.contains(ligne.left(egal)))
            valeurs.insert(ligne.left(egal), ligne.mid(egal + 1).trimmed());
    }
    return valeurs;
}

} // namespace

OperationsShell::ApplicationAssociee OperationsShell::applicationAssociee(const QString &chemin) const {
    const QMimeType type = QMimeDatabase().mimeTypeForFile(chemin);
    if (!type.isValid())
        return ApplicationAssociee::Aucune;
    QProcess requete;
    requete.start(QStringLiteral("xdg-mime"),
                  {QStringLiteral("query"), QStringLiteral("default"), type.name()});
    if (!requete.waitForFinished(3000)) {
        requete.kill();
        requete.waitForFinished(1000);
        return ApplicationAssociee::Aucune;
    }
    if (requete.exitStatus() != QProcess::NormalExit || requete.exitCode() != 0)
        return ApplicationAssociee::Aucune;
    const QString identifiant = QString::fromUtf8(requete.readAllStandardOutput()).trimmed();
    if (identifiant.isEmpty())
        return ApplicationAssociee::Aucune;
    const QString bureau = fichierBureau(identifiant);
    if (bureau.isEmpty())
        return ApplicationAssociee::Aucune;
    const QHash<QString, QString> entree = entreeBureau(bureau);
    // Ouvrir le projet avec l'outil lui-même ne le jouerait pas.
    if (entree.value(QStringLiteral("Exec")).contains(QLatin1String(IdentiteApplication::EntreeBureau)))
        return ApplicationAssociee::Aucune;
    const QStringList categories =
        entree.value(QStringLiteral("Categories")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList types =
        entree.value(QStringLiteral("MimeType")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Un projet vu comme du texte brut, ou une application faite pour le texte, n'en montre que le texte.
    if (type.name() == QLatin1String("text/plain") || categories.contains(QLatin1String("TextEditor")) ||
        (!types.isEmpty() && types.constFirst() == QLatin1String("text/plain")))
        return ApplicationAssociee::EditeurTexte;
    return ApplicationAssociee::Autre;
}

QString OperationsShell::dossierExecutable() const {
    QString dossier = QCoreApplication::applicationDirPath();
    if (!dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    return dossier;
}
