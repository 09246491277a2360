/*
 * Exports an inscription's files into a subfolder named after the member number, inside a folder
 * picked in a selector. Exporter checks the chosen folder and the number, creates the subfolder
 * when it is missing, then copies each file through copierEnRemplacant. Each failure adds its path
 * to fichiersNonCopies and a reason line to a list, and copying carries on with the next file.
 * Resultat collects the copied paths, the uncopied sources and a message, which is MessageSucces
 * or the list built by messageEchecs.
 */
#include "delivery/Exportation.h"

#include "files/CopieFichier.h"
#include "files/DirUtils.h"
#include "files/ErreurSysteme.h"
#include "inscription/Inscription.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

// Keeps only what follows the last slash once native separators are converted, so "C:\a\b.zip"
// gives "b.zip". A path ending in a separator gives an empty name, and a path with no slash is
// returned whole because lastIndexOf gives -1.
QString nomDeFichier(const QString &chemin) {
    const QString normalise = QDir::fromNativeSeparators(chemin);
    return normalise.mid(normalise.lastIndexOf(QLatin1Char('/')) + 1);
}

// Les raisons se suivent dans une liste dont chaque ligne finit par un point.
QString sansPoint(const QString &texte) {
    // Drops one trailing dot, so "Disque plein." becomes "Disque plein". The failure line then
    // ends with its own '.' without doubling it.
    return texte.endsWith(QLatin1Char('.')) ? texte.chopped(1) : texte;
}

// Copie en remplaçant la cible ; un échec laisse en place l'éventuelle copie précédente. L'heure
// de dernière écriture suit la source.
bool copierEnRemplacant(const QString &source, const QString &cible, QString *raison) {
    // La source d'abord : une source absente se dit comme telle, quelle que soit la cible.
    const QFileInfo infoCible(cible);
    // These checks run only for a regular source file; any other source is left to CopieFichier,
    // which reports the source problem first.
    if (QFileInfo(source).isFile()) {
        if (infoCible.isDir()) {
            *raison = QStringLiteral("un dossier du même nom occupe la place de la copie");
            return false;
        }
        // Comme sous Windows, une copie marquée en lecture seule n'est pas remplacée.
        if (infoCible.exists() && !infoCible.isWritable()) {
            *raison = QStringLiteral("la copie déjà présente est protégée en écriture");
            return false;
        }
    }
    // Each failing issue sets a French reason and falls through to return false; only Copie
    // returns true.
    const CopieFichier::Resultat copie = CopieFichier::copier(source, cible, true);
    switch (copie.issue) {
    case CopieFichier::Issue::Copie:
        return true;
    case CopieFichier::Issue::SourceIntrouvable:
        *raison = QStringLiteral("le fichier source est introuvable (") +
                  ErreurSysteme::cheminAffiche(source) + QLatin1Char(')');
        break;
    case CopieFichier::Issue::SourceNonOrdinaire:
        *raison = QStringLiteral("la source n'est pas un fichier ordinaire (") +
                  ErreurSysteme::cheminAffiche(source) + QLatin1Char(')');
        break;
    case CopieFichier::Issue::SourceIllisible:
        *raison = QStringLiteral("le fichier source ne peut pas être lu : ") + copie.raison;
        break;
    case CopieFichier::Issue::LectureInterrompue:
        *raison = QStringLiteral("lecture du fichier source interrompue : ") + copie.raison;
        break;
    case CopieFichier::Issue::CibleImpossible:
        *raison =
            QStringLiteral("impossible d'écrire dans le dossier d'exportation : ") + sansPoint(copie.raison);
        break;
    case CopieFichier::Issue::EcritureEchouee:
        // La cause (support plein, retiré, protégé…) dit tout ; sans elle, ce qui s'est passé.
        *raison = copie.codeErreur != 0 ? sansPoint(ErreurSysteme::texte(copie.codeErreur))
                                        : QStringLiteral("écriture interrompue : ") + sansPoint(copie.raison);
        break;
    }
    return false;
}

QString messageEchecs(const QString &dossierExportation, const QStringList &echecs, qsizetype total) {
    const qsizetype nombre = echecs.size();
    // With 2 failures out of 5 files this reads "L'exportation est incomplète : 2 fichiers sur 5
    // n'ont pas été copiés dans :" followed by the folder. Each reason then follows on its own "-
    // " line.
    QString message = QStringLiteral("L'exportation est incomplète : ") + QString::number(nombre) +
                      QStringLiteral(" fichier") + (nombre > 1 ? QStringLiteral("s") : QString()) +
                      QStringLiteral(" sur ") + QString::number(total) +
                      (nombre > 1 ? QStringLiteral(" n'ont pas été copiés dans :\n")
                                  : QStringLiteral(" n'a pas été copié dans :\n")) +
                      ErreurSysteme::cheminAffiche(dossierExportation);
    for (const QString &ligne : echecs)
        message += QStringLiteral("\n- ") + ligne;
    return message;
}

} // namespace

QString Exportation::DossierChoisi(const QString &dossierDuSelecteur) {
    // The folder always ends with a path delimiter, so a name can be appended directly.
    return DirUtils::IncludeTrailingPathDelimiter(dossierDuSelecteur);
}

QString Exportation::DossierExportation(const QString &dossierChoisi, const QString &numeroAdherent) {
    // The chosen folder with its delimiter, then the member number and a '/'.
    return DossierChoisi(dossierChoisi) + numeroAdherent + QLatin1Char('/');
}

Exportation::Resultat Exportation::Exporter(const QString &dossierDuSelecteur, const QString &numeroAdherent,
                                            const QStringList &fichiersAExporter) {
    Resultat resultat;
    // Un dossier vide deviendrait la racine ; le sélecteur ne doit rendre qu'un vrai dossier.
    if (dossierDuSelecteur.isEmpty()) {
        resultat.message =
            QStringLiteral("Le choix ne désigne pas un dossier du disque.\nExportation abandonnée.");
        return resultat;
    }
    // Le numéro nomme un sous-dossier : il ne doit ni être vide ni sortir du dossier choisi.
    if (numeroAdherent.isEmpty() || numeroAdherent.contains(QLatin1Char('/')) ||
        numeroAdherent.contains(QLatin1Char('\\')) || numeroAdherent == QStringLiteral(".") ||
        numeroAdherent == QStringLiteral("..")) {
        resultat.message =
            QStringLiteral("Le numéro d'adhérent « ") + numeroAdherent +
            QStringLiteral(" » ne peut pas nommer un dossier d'exportation.\nExportation abandonnée.");
        return resultat;
    }

    const QString choisi = DossierChoisi(dossierDuSelecteur);
    // The existence check and the creation both use the path without a trailing separator.
    const QString dossierSansSeparateur = choisi + numeroAdherent;
    if (!DirUtils::DirectoryExists(dossierSansSeparateur)) {
        std::error_code erreur;
        // create_directory makes only the last level, so the chosen folder must already exist.
        std::filesystem::create_directory(std::filesystem::path(dossierSansSeparateur.toStdU16String()),
                                          erreur);
        // When no error code is reported but the folder is still missing, EEXIST is given as the
        // cause.
        if (erreur || !DirUtils::DirectoryExists(dossierSansSeparateur)) {
            // La cause (support plein, protégé en écriture, retiré…) suit le message de l'outil.
            resultat.message = QStringLiteral("Impossible de créer les répertoires dans :") +
                               ErreurSysteme::cheminAffiche(choisi) +
                               QStringLiteral("\rExportation abandonnée.\rCause : ") +
                               ErreurSysteme::texte(erreur ? erreur.value() : EEXIST);
            return resultat;
        }
    }
    // Every copy target is built from this path, which ends with '/'.
    resultat.dossierExportation = dossierSansSeparateur + QLatin1Char('/');

    QStringList echecs;
    for (const QString &source : fichiersAExporter) {
        const QString nom = nomDeFichier(source);
        QString raison;
        // An empty name skips the copy and is reported as a path that names no file.
        if (!nom.isEmpty() && copierEnRemplacant(source, resultat.dossierExportation + nom, &raison)) {
            resultat.fichiersCopies.append(resultat.dossierExportation + nom);
            continue;
        }
        if (nom.isEmpty())
            raison = QStringLiteral("le chemin « ") + ErreurSysteme::cheminAffiche(source) +
                     QStringLiteral(" » ne désigne pas un fichier");
        resultat.fichiersNonCopies.append(source);
        // The line starts with the file name, or with the displayed path when there is no name.
        echecs.append((nom.isEmpty() ? ErreurSysteme::cheminAffiche(source) : nom) + QStringLiteral(" : ") +
                      raison + QLatin1Char('.'));
    }

    // Success means no line in the failure list, so an empty file list also counts as success and
    // gets MessageSucces.
    resultat.reussi = echecs.isEmpty();
    resultat.message = resultat.reussi
                           ? MessageSucces
                           : messageEchecs(resultat.dossierExportation, echecs, fichiersAExporter.size());
    return resultat;
}

Exportation::Resultat Exportation::Exporter(const QString &dossierDuSelecteur, const Inscription &inscription,
                                            const QStringList &fichiersAExporter) {
    // Only the inscription's member number is used; all checks and copies happen in the other
    // overload.
    return Exporter(dossierDuSelecteur, inscription.numeroAdherent, fichiersAExporter);
}
