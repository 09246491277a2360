/*
 * Sets the session's two folders under the Documents folder and guards later commands against an
 * empty working folder. preparerDossiers must run first. It sets both paths, and on failure it
 * leaves the working path empty, which verifierDossierTravail then reports.
 */
#include "inscription/SessionTetravue.h"

#include "files/DirUtils.h"

#include <QDir>

QString SessionTetravue::JournalEnvois(const QString &dossierSauvegarde) {
    return dossierSauvegarde.isEmpty()
               ? QString()
               : DirUtils::IncludeTrailingPathDelimiter(dossierSauvegarde) + QStringLiteral("envois.txt");
}

bool SessionTetravue::preparerDossiers(const QString &dossierDocuments) {
    RepertoireSauvegardeDefaut =
        DirUtils::IncludeTrailingPathDelimiter(dossierDocuments + QStringLiteral("/Tetravue"));
    RepertoireDestination =
        DirUtils::IncludeTrailingPathDelimiter(dossierDocuments + QStringLiteral("/Tetravue/Temp"));

    if (DirUtils::DirectoryExists(RepertoireDestination) ||
        DirUtils::ForceDirectories(RepertoireDestination)) {
        if (!DirUtils::DirectoryExists(RepertoireSauvegardeDefaut))
            QDir().mkdir(RepertoireSauvegardeDefaut);
        // A successful preparation starts with nothing left to save.
        DonneAEnregistrer = false;
        return true;
    }
    // Clearing the path is what makes verifierDossierTravail fail later; the save folder path
    // stays set.
    RepertoireDestination.clear();
    return false;
}

bool SessionTetravue::verifierDossierTravail(QString *message) const {
    if (!RepertoireDestination.isEmpty())
        return true;
    if (message)
        *message = QStringLiteral("Le répertoire de travail n'a pas pu être créé dans vos Documents.\n"
                                  "Vérifiez que le dossier Documents existe et qu'il est accessible en "
                                  "écriture, puis relancez l'Outil Tetravue.\nOpération abandonnée.");
    return false;
}
