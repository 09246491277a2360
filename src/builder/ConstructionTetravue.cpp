/*
 * Creates a Tetravue in the working folder. verifierEntree refuses an inscription before anything
 * is deleted. construireVerifiee then sends the folder's files to the recycle bin, waits for the
 * four prepared images in order, fills a copy of the PTE template at lines found from anchors,
 * saves it and writes the bordereau in Windows-1252. The result carries the files written, the
 * image sizes and the per-image reports, even when the build fails partway. The construire
 * overload that takes an Inscription also forgets the recorded last inscription before the build
 * and records it again after a complete one.
 */
#include "builder/ConstructionTetravue.h"

#include "builder/ApercuJpeg.h"
#include "builder/EchelleVignette.h"
#include "builder/ModelePTE.h"
#include "builder/PreparationImage.h"
#include "builder/PreparationsParalleles.h"
#include "files/DirUtils.h"
#include "files/EcritureAtomique.h"
#include "files/TexteWindows1252.h"
#include "inscription/DerniereInscription.h"
#include "inscription/Inscription.h"
#include "platform/OperationsShell.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

namespace ConstructionTetravue {

namespace {

const QString AncreDiapositive = QStringLiteral("[slide1]");
const QString AncreTitre = QStringLiteral("  object Texte1:Text");
// The project path is replaced at this fixed index rather than one found from an anchor, so the
// template must keep that line here.
constexpr int LigneCheminProjet = 9;

// Callers pass 0 to 3, giving A to D.
QChar lettre(int image) {
    return QChar(u'A' + image);
}

QString ancreImage(int numero) {
    return QStringLiteral("  object image %1:Image").arg(numero);
}

// Only cleanPath is applied, so "x/./y" equals "x/y", but symbolic links are not resolved.
// verifierEntree adds a canonical comparison for that case.
bool memeDossier(const QString &a, const QString &b) {
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

// Le format d'heure longue de la locale, sans le fuseau que Qt y ajoute.
QString formatHeureLongue(const QLocale &locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Removes any run of 't' standing as a word, with the spaces around it. For example, "HH:mm:ss
    // t" becomes "HH:mm:ss".
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return format.trimmed();
}

// Une valeur sur une seule ligne : un saut de ligne venu d'un fichier de réglages ajouterait des
// lignes au bordereau.
QString surUneLigne(QString texte) {
    texte.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texte.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texte;
}

// r is taken by value, so partial results already gathered, such as files written, travel with the
// failure.
ResultatConstruction echec(ResultatConstruction r, ResultatConstruction::Issue issue,
                           const QString &message) {
    r.issue = issue;
    r.message = message;
    return r;
}

} // namespace

} // namespace ConstructionTetravue

namespace ConstructionTetravue {

QString NomProjet(const QString &cleAdherent, const QString &titre) {
    return cleAdherent + QLatin1Char('-') + titre + QStringLiteral(".pte");
}

QString NomBordereau(const QString &cleAdherent) {
    return cleAdherent + QStringLiteral("_Bordereau.txt");
}

bool RepertoireEstVide(const QString &dossier) {
    return DirUtils::RepertoireVide(dossier);
}

// The checks run in this order: working folder defined, the inscription's unsafe-name motive, name
// length and containment, then the four slots. The first failure is returned.
QString verifierEntree(const EntreeTetravue &entree) {
    if (entree.dossierTravail.isEmpty())
        return QStringLiteral(
            "Le dossier de travail de l'outil n'est pas défini : la création est impossible.");
    const Inscription &ins = entree.inscription;
    const QString cle = ins.cleAdherent();
    const QString motif = ins.motifNomsDangereux();
    if (!motif.isEmpty())
        return cle.isEmpty() ? motif : motif + QStringLiteral("\nCorrigez-le puis recommencez la création.");

    const QString dossier = QFileInfo(entree.dossierTravail).absoluteFilePath();
    for (const QString &nom :
         QStringList{NomProjet(cle, ins.titre), NomBordereau(cle), NomImagePreparee(cle, u'A')}) {
        // The limit is counted in UTF-8 bytes, so each accented letter of the title counts twice.
        if (nom.toUtf8().size() > 255)
            return QStringLiteral(
                "Le titre du Tetravue est trop long pour nommer ses fichiers ; raccourcissez-le "
                "puis recommencez la création.");
        // Aucun fichier produit ne doit sortir du dossier de travail.
        if (!memeDossier(QFileInfo(QDir(dossier).filePath(nom)).absolutePath(), dossier))
            return QStringLiteral("Le nom « %1 » sortirait du dossier de travail : la création est refusée.")
                .arg(nom);
    }

    const QString dossierCanonique = QFileInfo(dossier).canonicalFilePath();
    // Every slot must have a loaded preview and a source outside the working folder.
    for (int n = 0; n < 4; ++n) {
        const QString &source = ins.emplacements[n].source;
        if (ins.emplacements[n].apercu.isNull())
            return QStringLiteral("L'image %1 n'est pas chargée : choisissez-la avant de créer le Tetravue.")
                .arg(lettre(n));
        const QFileInfo info(source);
        // The first test compares paths as written. The second resolves links on both sides and is
        // skipped when either canonical path is empty, which happens when the file or folder does
        // not exist.
        const bool dansLeDossier =
            memeDossier(info.absolutePath(), dossier) ||
            (!dossierCanonique.isEmpty() && !info.canonicalFilePath().isEmpty() &&
             memeDossier(QFileInfo(info.canonicalFilePath()).absolutePath(), dossierCanonique));
        // Le dossier de travail est vidé au début de la création : la photographie y serait perdue.
        if (dansLeDossier)
            return QStringLiteral(
                       "La photographie de l'image %1, « %2 », se trouve dans le dossier de travail de "
                       "l'outil, qui est vidé à chaque création.\nDéplacez-la dans un autre dossier puis "
                       "choisissez-la de nouveau.")
                .arg(lettre(n))
                .arg(QDir::toNativeSeparators(source));
    }
    return QString();
}

namespace {

// Taille vue par l'utilisateur, d'après l'en-tête seul ; vide quand la photographie ne se lit pas.
// Le début du fichier suffit presque toujours : l'en-tête précède les données de l'image.
QSize TailleRedresseeDe(const QString &chemin) {
    QFile fichier(chemin);
    // Reading the first mebibyte usually finds the header. When it does not, the whole file is
    // read, within the size limit of LireFichierJpeg.
    if (!QFileInfo(chemin).isFile() || !fichier.open(QIODevice::ReadOnly))
        return QSize();
    EnTeteJpeg entete;
    if (LireEnTeteJpeg(fichier.read(qint64(1) << 20), entete, nullptr))
        return entete.tailleRedressee();
    QByteArray donnees;
    if (LireFichierJpeg(chemin, donnees, nullptr) && LireEnTeteJpeg(donnees, entete, nullptr))
        return entete.tailleRedressee();
    return QSize();
}

// Files of different sizes differ at once, and one canonical path means the same file. Otherwise
// both are compared in 1 MiB chunks, and an empty read before the end counts as a difference.
bool MemesOctets(const QString &a, const QString &b) {
    const QFileInfo ia(a), ib(b);
    if (!ia.isFile() || !ib.isFile() || ia.size() != ib.size())
        return false;
    if (ia.canonicalFilePath() == ib.canonicalFilePath())
        return true;
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Morceau = qint64(1) << 20;
    while (!fa.atEnd()) {
        const QByteArray da = fa.read(Morceau), db = fb.read(Morceau);
        if (da.isEmpty() || da != db)
            return false;
    }
    return true;
}

} // namespace

QList<AvertissementPhoto> AvertissementsAvantCreation(const std::array<QString, 4> &sources) {
    QList<AvertissementPhoto> avertissements;
    for (int i = 0; i < 4; ++i) {
        if (sources[i].isEmpty())
            continue;
        // Deux chemins différents peuvent mener à la même photographie (copie, lien).
        for (int j = 0; j < i; ++j) {
            if (!sources[j].isEmpty() && MemesOctets(sources[j], sources[i])) {
                avertissements.append(
                    {i, QStringLiteral("L'image %1 est la même photographie que l'image %2.")
                            .arg(lettre(i))
                            .arg(lettre(j))});
                // Only the first earlier slot with the same bytes is reported.
                break;
            }
        }
        const QSize taille = TailleRedresseeDe(sources[i]);
        // The warning needs both straightened sides below the screen. A photo of 1600 × 1200 is
        // not warned because its height reaches 1080, while one of 1600 × 900 is.
        if (taille.isValid() && taille.width() < 1920 && taille.height() < 1080)
            avertissements.append(
                {i, QStringLiteral("L'image %1 ne mesure que %2 × %3 pixels : elle sera montrée plus petite "
                                   "que l'écran de 1920 × 1080.")
                        .arg(lettre(i))
                        .arg(taille.width())
                        .arg(taille.height())});
    }
    return avertissements;
}

// The date uses the locale's short format and the time its long format without time zone. Only the
// user-supplied values pass through surUneLigne.
QStringList LignesBordereau(const EntreeTetravue &entree, const QDateTime &instant) {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(instant.date(), QLocale::ShortFormat);
    const QString heure = locale.toString(instant.time(), formatHeureLongue(locale));
    return {
        QStringLiteral("Fichier généré automatiquement par Zidideror.exe, ne pas modifier manuellement."),
        QStringLiteral("Num_Adherent : ") + surUneLigne(entree.inscription.numeroAdherent),
        QStringLiteral("Prenom : ") + surUneLigne(entree.inscription.prenom),
        QStringLiteral("Nom : ") + surUneLigne(entree.inscription.nom),
        QStringLiteral("Email : ") + surUneLigne(entree.inscription.mail),
        QStringLiteral("Titre du tetravue : ") + surUneLigne(entree.inscription.titre),
        QStringLiteral("Créé le ") + date + QStringLiteral(" à ") + heure,
        QString(),
    };
}

namespace {

// La création elle-même, une fois l'entrée vérifiée par verifierEntree.
ResultatConstruction construireVerifiee(const EntreeTetravue &entree, const OperationsShell &shell,
                                        const Rappel &rappel, const ModelePTE *modeleDonne,
                                        PreparationsAnticipees *anticipees) {
    using Issue = ResultatConstruction::Issue;
    ResultatConstruction r;
    // Does nothing without a callback. The report text is sent separately, only with
    // ImageTerminee.
    const auto annoncer = [&](EtapeConstruction::Type type, int image, const QString &statut) {
        if (rappel)
            rappel(EtapeConstruction{type, image, statut, QString()});
    };

    const QString cle = entree.inscription.cleAdherent();
    const QString dossier = DirUtils::IncludeTrailingPathDelimiter(entree.dossierTravail);

    // Les fichiers de l'inscription précédente partent à la corbeille ; les sous-dossiers restent.
    QStringList entrees;
    // Only files are sent to the recycle bin. This step is announced even when the folder was
    // already empty.
    if (!DirUtils::RepertoireVide(dossier, &entrees)) {
        for (const QString &chemin : std::as_const(entrees)) {
            const QFileInfo info(chemin);
            if (!info.isDir())
                shell.envoyerALaCorbeille(chemin);
        }
    }
    annoncer(EtapeConstruction::Type::DossierVide, -1, QString());

    ModelePTE modele;
    QString erreur;
    // A given template is copied, so the caller's own stays unchanged. Otherwise the embedded
    // resource is loaded, and a failure stops the build before any file is written.
    if (modeleDonne)
        modele = *modeleDonne;
    else if (!modele.chargerRessource(&erreur))
        return echec(r, Issue::Echec, erreur);

    {
        // Deux images se préparent à la fois hors de ce fil ; l'avancement s'annonce ici, dans l'ordre.
        std::array<QImage, 4> apercus;
        for (int i = 0; i < 4; ++i)
            apercus[i] = entree.inscription.emplacements[i].apercu;
        PreparationsParalleles preparations(apercus, entree.inscription.sources(), cle, dossier, anticipees);
        // The images are awaited from A to D. The lambda given to attendre announces Attente for
        // the image still pending. The first failed preparation returns, keeping the files of the
        // earlier images in r.fichiers.
        for (int i = 0; i < 4; ++i) {
            annoncer(EtapeConstruction::Type::ImageCommence, i,
                     QStringLiteral("   Préparation des fichiers de l'image %1...").arg(lettre(i)));
            const ResultatPreparation p =
                preparations.attendre(i, [&] { annoncer(EtapeConstruction::Type::Attente, i, QString()); });
            if (!p.ok)
                return echec(r, Issue::Echec, p.erreur);
            r.dimPhotos[i] = p.DimPhoto;
            r.comptesRendus[i] = p.compteRendu;
            // File order is the four images, then the project, then the bordereau: the six files
            // of a complete build.
            r.fichiers << p.cible;
            if (rappel)
                rappel(EtapeConstruction{EtapeConstruction::Type::ImageTerminee, i, QString(),
                                         p.compteRendu.texte()});
        }
    }
    annoncer(EtapeConstruction::Type::Projet, -1, QStringLiteral("   Préparation du fichier PTE..."));

    r.nomFichierPTE = dossier + NomProjet(cle, entree.inscription.titre);
    // Every replacement writes its failure into the shared erreur, which each early return passes
    // on.
    const auto remplacer = [&](int index, const QString &ligne) {
        return modele.remplacerLigne(index, ligne, &erreur);
    };

    // The slide and title anchors are optional: when missing, their lines stay as in the template.
    // The offsets 5 and 24 count lines from each anchor.
    const int diapositive = modele.trouverAncre(AncreDiapositive);
    if (diapositive >= 0 && !remplacer(diapositive + 5, QStringLiteral("SlideID=") + cle))
        return echec(r, Issue::Echec, erreur);
    const int titre = modele.trouverAncre(AncreTitre);
    if (titre >= 0 &&
        !remplacer(titre + 24, QStringLiteral("    Text=\"") + entree.inscription.titre + QLatin1Char('"')))
        return echec(r, Issue::Echec, erreur);
    if (!remplacer(LigneCheminProjet, QStringLiteral("ProjectFilePath=") + r.nomFichierPTE))
        return echec(r, Issue::Echec, erreur);

    for (int numero = 1; numero <= 4; ++numero) {
        const QString ancre = ancreImage(numero);
        const int ligne = modele.trouverAncre(ancre);
        // A missing image anchor ends as Arretee rather than Echec. The prepared images stay, but
        // neither project nor bordereau is written.
        if (ligne < 0)
            return echec(
                r, Issue::Arretee,
                QStringLiteral("Impossible de trouver la référence à l'image %1 dans le modèle.\n\"%2\"\n"
                               "Opération abandonnée")
                    .arg(numero)
                    .arg(ancre));
        const QChar l = lettre(numero - 1);
        // La dernière position clé de l'image porte l'échelle de sa vignette.
        const int decalageEchelle = numero == 1 ? 50 : 76;
        const QString echelle =
            EchelleVignette(r.dimPhotos[numero - 1], entree.inscription.supprimerSeparateurs,
                            entree.inscription.adapterLargeur);
        // The object is renamed from the adherent key and the letter, and its image path, 27 lines
        // below the anchor, points at the prepared file.
        if (!remplacer(ligne,
                       QStringLiteral("  object ") + cle + QLatin1Char('_') + l + QStringLiteral(":Image")) ||
            !remplacer(ligne + 27, QStringLiteral("    ImageName=") + dossier + NomImagePreparee(cle, l)) ||
            !remplacer(ligne + decalageEchelle, QStringLiteral("      ScaleX=") + echelle) ||
            !remplacer(ligne + decalageEchelle + 1, QStringLiteral("      ScaleY=") + echelle))
            return echec(r, Issue::Echec, erreur);
    }

    // The project is saved only after every replacement has succeeded, and it is listed only once
    // saved.
    if (!modele.enregistrer(r.nomFichierPTE, &erreur))
        return echec(r, Issue::Echec, erreur);
    r.fichiers << r.nomFichierPTE;

    const QString bordereau = dossier + NomBordereau(cle);
    // Lines end with CRLF, and one more CRLF is appended. Since the last line is empty, the text
    // ends with two CRLFs.
    const QString texte = LignesBordereau(entree, QDateTime::currentDateTime()).join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n");
    QString raison;
    // Any outcome other than Ecrit is a failure, and raison supplies the explanation.
    if (EcritureAtomique::ecrire(bordereau, TexteWindows1252::encoder(texte), &raison) !=
        EcritureAtomique::Resultat::Ecrit)
        return echec(r, Issue::Echec,
                     QStringLiteral("Le bordereau d'inscription « %1 » n'a pas pu être écrit : %2")
                         .arg(QDir::toNativeSeparators(bordereau), raison));
    r.fichiers << bordereau;
    // Complete is set only here, after all six files are written.
    r.issue = Issue::Complete;
    return r;
}

} // namespace

// This overload builds without reading or writing the record of the last inscription.
ResultatConstruction construire(const EntreeTetravue &entree, const OperationsShell &shell,
                                const Rappel &rappel, const ModelePTE *modeleDonne,
                                PreparationsAnticipees *anticipees) {
    ResultatConstruction r;
    const QString refus = verifierEntree(entree);
    if (!refus.isEmpty())
        return echec(r, ResultatConstruction::Issue::Refusee, refus);
    return construireVerifiee(entree, shell, rappel, modeleDonne, anticipees);
}

ResultatConstruction construire(const Inscription &inscription, const QString &dossierTravail,
                                const OperationsShell &shell, const Rappel &rappel, const ModelePTE *modele,
                                PreparationsAnticipees *anticipees) {
    // L'inscription est prise telle qu'elle est maintenant : la fenêtre peut changer pendant la création.
    const EntreeTetravue entree{inscription, dossierTravail};
    const Inscription &creee = entree.inscription;
    ResultatConstruction r;
    const QString refus = verifierEntree(entree);
    if (!refus.isEmpty())
        return echec(r, ResultatConstruction::Issue::Refusee, refus);
    // Les fichiers notés vont partir : une création manquée ne doit pas laisser croire qu'ils sont là.
    QString erreur;
    // The record is forgotten before the folder is emptied. If that fails, the build is refused
    // and nothing has been deleted yet.
    if (!DerniereInscription::oublier(dossierTravail, &erreur))
        return echec(r, ResultatConstruction::Issue::Refusee, erreur);
    r = construireVerifiee(entree, shell, rappel, modele, anticipees);
    // The inscription is recorded again only after a complete build. If recording it fails, the
    // result becomes Echec but keeps its file list and sizes.
    if (r.issue == ResultatConstruction::Issue::Complete &&
        !DerniereInscription::ecrire(dossierTravail, creee, r.fichiers, &erreur))
        return echec(r, ResultatConstruction::Issue::Echec, erreur);
    return r;
}

} // namespace ConstructionTetravue
