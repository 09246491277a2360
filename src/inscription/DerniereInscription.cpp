/*
 * Keeps a record of the last inscription created in a work folder, as indented UTF-8 JSON in a
 * hidden subfolder of that folder. ecrire serialises through versOctets and stores only the bare
 * names of the produced files. lire hands the file's bytes to depuisOctets, which checks them
 * again and rebuilds full paths against the work folder. The format name and version gate each
 * read. oublier deletes the record so that a failed new creation cannot leave the previous one
 * behind as current.
 */
#include "inscription/DerniereInscription.h"

#include "files/DirUtils.h"
#include "files/EcritureAtomique.h"
#include "files/ErreurSysteme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// depuisOctets refuses a record whose "format" string or "version" integer differs from these; a
// missing version reads as 0 and is refused too, so any change to the layout needs a new version
// number.
const QString NomFormat = QStringLiteral("tetravue-derniere-inscription");
constexpr int VersionFormat = 1;
// Quatre images, le projet et le bordereau.
constexpr qsizetype NombreFichiers = 6;

// The leading dot keeps the subfolder hidden on Unix-like systems. It is the only place the record
// lives, so CheminEnregistrement and ecrire must agree on it.
QString sousDossier(const QString &dossierTravail) {
    return DirUtils::IncludeTrailingPathDelimiter(dossierTravail) + QStringLiteral(".outil-tetravue");
}

// cleanPath is purely textual, so "a/./b/" and "a/b" match but links are not resolved, and the
// comparison is exact, including letter case.
bool memeDossier(const QString &a, const QString &b) {
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

QString DerniereInscription::CheminEnregistrement(const QString &dossierTravail) {
    return sousDossier(dossierTravail) + QStringLiteral("/derniere-inscription.json");
}

// Sources are stored as the full strings held by the inscription, but files only as names, so the
// record stays tied to whichever work folder reads it back.
QByteArray DerniereInscription::versOctets(const Inscription &inscription, const QStringList &nomsFichiers) {
    QJsonArray sources;
    for (const QString &source : inscription.sources())
        sources.append(source);
    QJsonObject racine{
        {QStringLiteral("format"), NomFormat},
        {QStringLiteral("version"), VersionFormat},
        {QStringLiteral("numeroAdherent"), inscription.numeroAdherent},
        {QStringLiteral("prenom"), inscription.prenom},
        {QStringLiteral("nom"), inscription.nom},
        {QStringLiteral("mail"), inscription.mail},
        {QStringLiteral("titre"), inscription.titre},
        {QStringLiteral("national"), inscription.national},
        {QStringLiteral("adapterLargeur"), inscription.adapterLargeur},
        {QStringLiteral("supprimerSeparateurs"), inscription.supprimerSeparateurs},
        {QStringLiteral("sources"), sources},
        {QStringLiteral("fichiers"), QJsonArray::fromStringList(nomsFichiers)},
    };
    return QJsonDocument(racine).toJson(QJsonDocument::Indented);
}

// Names are taken with QFileInfo::fileName, so a caller's path outside the work folder loses its
// directory here. The subfolder is created before the atomic write, and any result other than
// Ecrit counts as failure.
bool DerniereInscription::ecrire(const QString &dossierTravail, const Inscription &inscription,
                                 const QStringList &fichiers, QString *erreur) {
    const QString chemin = CheminEnregistrement(dossierTravail);
    QStringList noms;
    for (const QString &fichier : fichiers)
        noms << QFileInfo(fichier).fileName();
    QString raison;
    if (!DirUtils::ForceDirectories(sousDossier(dossierTravail)))
        raison = QStringLiteral("le dossier ne peut pas être créé.");
    else if (EcritureAtomique::ecrire(chemin, versOctets(inscription, noms), &raison) ==
             EcritureAtomique::Resultat::Ecrit)
        return true;
    // Reached from both failure paths: raison comes from the folder-creation branch or from
    // EcritureAtomique.
    if (erreur)
        *erreur = QStringLiteral("La création n'a pas pu être notée dans « %1 » : %2")
                      .arg(ErreurSysteme::cheminAffiche(chemin), raison);
    return false;
}

// An absent record counts as success, so this can run before every creation.
bool DerniereInscription::oublier(const QString &dossierTravail, QString *erreur) {
    const QString chemin = CheminEnregistrement(dossierTravail);
    QFile fichier(chemin);
    // QFileInfo::exists follows links, so a dangling link reports false; the isSymLink test makes
    // such a link get removed rather than left as a record.
    if (!QFileInfo(chemin).exists() && !QFileInfo(chemin).isSymLink())
        return true;
    if (fichier.remove())
        return true;
    if (erreur)
        *erreur = QStringLiteral("L'inscription créée précédemment ne peut pas être oubliée (« %1 ») : %2.")
                      .arg(ErreurSysteme::cheminAffiche(chemin), ErreurSysteme::raison(fichier));
    return false;
}

// A missing record gets its own message asking for a first creation; a path that is not a regular
// file, or cannot be opened, gets a read error instead.
std::optional<DerniereInscription> DerniereInscription::lire(const QString &dossierTravail, QString *erreur) {
    const QString chemin = CheminEnregistrement(dossierTravail);
    const QFileInfo info(chemin);
    if (!info.exists()) {
        if (erreur)
            *erreur = QStringLiteral("Aucun Tetravue n'a été créé dans le dossier « %1 » : créez-le d'abord.")
                          .arg(ErreurSysteme::cheminAffiche(
                              DirUtils::IncludeTrailingPathDelimiter(dossierTravail)));
        return std::nullopt;
    }
    QFile fichier(chemin);
    if (!info.isFile() || !fichier.open(QIODevice::ReadOnly)) {
        if (erreur)
            *erreur = QStringLiteral("L'inscription créée en dernier ne peut pas être lue (« %1 ») : %2.")
                          .arg(ErreurSysteme::cheminAffiche(chemin), ErreurSysteme::raison(fichier));
        return std::nullopt;
    }
    // Reading one byte past TailleMax lets depuisOctets tell an oversized record from one exactly
    // at the limit without reading the rest.
    return depuisOctets(fichier.read(TailleMax + 1), dossierTravail, erreur);
}

std::optional<DerniereInscription>
DerniereInscription::depuisOctets(const QByteArray &octets, const QString &dossierTravail, QString *erreur) {
    // Every refusal shares this message, which asks the user to create the Tetravue again; only a
    // missing produced file uses a different text.
    const auto refus = [&](const QString &pourquoi) -> std::optional<DerniereInscription> {
        if (erreur)
            *erreur =
                QStringLiteral("L'inscription créée en dernier dans « %1 » n'est pas utilisable : %2\n"
                               "Créez de nouveau le Tetravue.")
                    .arg(ErreurSysteme::cheminAffiche(DirUtils::IncludeTrailingPathDelimiter(dossierTravail)),
                         pourquoi);
        return std::nullopt;
    };
    if (octets.size() > TailleMax)
        return refus(QStringLiteral("son enregistrement est trop grand."));
    QJsonParseError analyse;
    const QJsonDocument document = QJsonDocument::fromJson(octets, &analyse);
    // Valid JSON whose top level is an array or a scalar is refused here as well.
    if (analyse.error != QJsonParseError::NoError || !document.isObject())
        return refus(QStringLiteral("son enregistrement est illisible."));
    const QJsonObject racine = document.object();
    if (racine.value(QStringLiteral("format")).toString() != NomFormat ||
        racine.value(QStringLiteral("version")).toInt() != VersionFormat)
        return refus(QStringLiteral("son enregistrement n'est pas d'un format connu."));

    // Both helpers store the converted value even on a type mismatch but report whether the type
    // was right, so a number where text is expected makes the record incomplete.
    const auto texte = [&](const char *cle, QString &valeur) {
        const QJsonValue v = racine.value(QLatin1String(cle));
        valeur = v.toString();
        return v.isString();
    };
    const auto booleen = [&](const char *cle, bool &valeur) {
        const QJsonValue v = racine.value(QLatin1String(cle));
        valeur = v.toBool();
        return v.isBool();
    };
    DerniereInscription d;
    Inscription &i = d.inscription;
    // All eight fields must be present with the right JSON type; the chain stops at the first
    // failure.
    if (!texte("numeroAdherent", i.numeroAdherent) || !texte("prenom", i.prenom) || !texte("nom", i.nom) ||
        !texte("mail", i.mail) || !texte("titre", i.titre) || !booleen("national", i.national) ||
        !booleen("adapterLargeur", i.adapterLargeur) ||
        !booleen("supprimerSeparateurs", i.supprimerSeparateurs))
        return refus(QStringLiteral("son enregistrement est incomplet."));
    // A missing or non-array "sources" gives an empty array; entries past NombreEmplacements are
    // ignored, missing ones leave empty sources, and non-string entries become empty strings.
    const QJsonArray sources = racine.value(QStringLiteral("sources")).toArray();
    for (qsizetype n = 0; n < qMin<qsizetype>(sources.size(), Inscription::NombreEmplacements); ++n)
        i.emplacements[n].source = sources.at(n).toString();

    // Les mêmes vérifications que Créer : un nom qui sortirait du dossier n'est jamais suivi, un
    // numéro mal formé n'est ni exporté ni envoyé.
    const QString motif = i.motifNomsDangereux();
    if (!motif.isEmpty())
        return refus(motif);
    if (!Inscription::NumeroBienForme(i.numeroAdherent))
        return refus(QStringLiteral("son numéro d'adhérent « %1 » n'a pas la forme 01-2345-6789.")
                         .arg(i.numeroAdherent));
    const QJsonArray fichiers = racine.value(QStringLiteral("fichiers")).toArray();
    // Exactly six names are required; five or seven are both refused.
    if (fichiers.size() != NombreFichiers)
        return refus(QStringLiteral("son enregistrement ne nomme pas les six fichiers créés."));
    const QString dossier =
        QFileInfo(DirUtils::IncludeTrailingPathDelimiter(dossierTravail)).absoluteFilePath();
    const QString cle = i.cleAdherent();
    // Iteration follows the array order, so fichiers keeps the order in which ecrire received
    // them.
    for (const QJsonValue &valeur : fichiers) {
        const QString nom = valeur.toString();
        const QString motifNom = Inscription::MotifNomDangereux(nom, QStringLiteral("Le nom de fichier"));
        // A non-string value converts to an empty name, so it is reported as an empty name unless
        // a dangerous-name reason applies first.
        if (!valeur.isString() || nom.isEmpty() || !motifNom.isEmpty())
            return refus(motifNom.isEmpty() ? QStringLiteral("un nom de fichier est vide.") : motifNom);
        // Chaque fichier produit porte la clé : c'est elle qui le met dans le paquet.
        if (!nom.startsWith(cle))
            return refus(
                QStringLiteral("le fichier « %1 » ne porte pas la clé d'adhérent %2.").arg(nom, cle));
        const QString chemin = QDir(dossier).filePath(nom);
        // The joined path's parent must be the work folder itself, so a name that would land in a
        // subfolder or above it is refused.
        if (!memeDossier(QFileInfo(chemin).absolutePath(), dossier))
            return refus(QStringLiteral("le fichier « %1 » sortirait du dossier de travail.").arg(nom));
        const QFileInfo info(chemin);
        // Un lien posé à la place d'un fichier produit pourrait désigner n'importe quoi ailleurs.
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            return refus(QStringLiteral("« %1 » n'est plus un fichier ordinaire.").arg(nom));
        // A missing file is not treated as a damaged record: the message asks for the Tetravue to
        // be recreated and names the missing path.
        if (!info.exists()) {
            if (erreur)
                *erreur = QStringLiteral("Le Tetravue du dossier de travail est incomplet (« %1 » manque) : "
                                         "créez-le de nouveau.")
                              .arg(ErreurSysteme::cheminAffiche(chemin));
            return std::nullopt;
        }
        d.fichiers << chemin;
    }
    return d;
}
