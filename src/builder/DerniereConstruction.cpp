/*
 * Finds the entry most recently created in a work folder. The newest *_Bordereau.txt is decoded as
 * Windows-1252, its member number and title lines are picked out, and its file name must equal the
 * one ConstructionTetravue gives for that number's key. From the key and title it rebuilds the six
 * expected paths: four prepared images A to D, the project and the bordereau. It refuses with a
 * French message if any of them is missing.
 */
#include "builder/DerniereConstruction.h"

#include "builder/ConstructionTetravue.h"
#include "builder/PreparationImage.h"
#include "files/DirUtils.h"
#include "files/TexteWindows1252.h"
#include "inscription/SessionTetravue.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// Every failure returns nullopt and, when erreur is not null, a message for the user.
std::optional<DerniereConstruction> DerniereConstruction::lire(const QString &dossierTravail,
                                                               QString *erreur) {
    const auto refus = [&](const QString &message) -> std::optional<DerniereConstruction> {
        if (erreur)
            *erreur = message;
        return std::nullopt;
    };
    const QString dossier = DirUtils::IncludeTrailingPathDelimiter(dossierTravail);
    // Le bordereau le plus récent désigne la dernière inscription créée.
    const QFileInfoList bordereaux =
        QDir(dossier).entryInfoList({QStringLiteral("*_Bordereau.txt")}, QDir::Files, QDir::Time);
    if (bordereaux.isEmpty())
        return refus(QStringLiteral("Aucun Tetravue n'a été créé dans le dossier « %1 » : créez-le d'abord.")
                         .arg(QDir::toNativeSeparators(dossier)));
    QFile fichier(bordereaux.constFirst().absoluteFilePath());
    if (!fichier.open(QIODevice::ReadOnly))
        return refus(QStringLiteral("Le bordereau « %1 » ne peut pas être lu : %2")
                         .arg(QDir::toNativeSeparators(fichier.fileName()), fichier.errorString()));

    DerniereConstruction d;
    bool numeroTrouve = false, titreTrouve = false;
    // Only the first 64 KiB are read, and lines are split on CR LF only, so lines ending in a bare
    // LF stay joined and their fields are not found.
    const QString texte = TexteWindows1252::decoder(fichier.read(64 * 1024));
    for (const QString &ligne : texte.split(QStringLiteral("\r\n"))) {
        if (ligne.startsWith(QStringLiteral("Num_Adherent : "))) {
            // 15 and 20 are the lengths of the two prefixes; a later matching line overwrites an
            // earlier one.
            d.numeroAdherent = ligne.mid(15);
            numeroTrouve = true;
        } else if (ligne.startsWith(QStringLiteral("Titre du tetravue : "))) {
            d.titre = ligne.mid(20);
            titreTrouve = true;
        }
    }
    // An empty key means the number is unusable; comparing names ensures the newest bordereau
    // really belongs to this number.
    const QString cle = SessionTetravue::CleAdherent(d.numeroAdherent);
    if (!numeroTrouve || !titreTrouve || cle.isEmpty() ||
        ConstructionTetravue::NomBordereau(cle) != bordereaux.constFirst().fileName())
        return refus(
            QStringLiteral("Le bordereau « %1 » n'a pas la forme attendue : créez de nouveau le Tetravue.")
                .arg(QDir::toNativeSeparators(fichier.fileName())));

    for (QChar lettre : {u'A', u'B', u'C', u'D'})
        d.fichiers << dossier + NomImagePreparee(cle, lettre);
    d.fichiers << dossier + ConstructionTetravue::NomProjet(cle, d.titre)
               << dossier + ConstructionTetravue::NomBordereau(cle);
    // The first missing file, in list order, is the one named in the message.
    for (const QString &f : std::as_const(d.fichiers))
        if (!QFileInfo(f).isFile())
            return refus(
                QStringLiteral("Le Tetravue du dossier de travail est incomplet (« %1 » manque) : créez-le "
                               "de nouveau.")
                    .arg(QDir::toNativeSeparators(f)));
    return d;
}
