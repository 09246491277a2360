/*
 * Holds the naming and validation rules of an inscription and its conversion to and from
 * TDonneesTetravue. Each "Motif" function returns the first reason found, or an empty string when
 * there is none, so callers test isEmpty. MotifCreationImpossible guards creation, and
 * motifNomsDangereux guards the member key and the title, which both go into file names;
 * DerniereInscription reuses both checks when it reads a record.
 */
#include "inscription/Inscription.h"

#include "files/DonneesTetravue.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Caractères qu'un nom de fichier ne peut pas porter sur les postes et clés USB où le Tetravue
// sera recopié, en plus des caractères de contrôle.
const QString CaracteresInterdits = QStringLiteral("<>:\"/\\|?*");

} // namespace

// No range check: 0 gives 'A', 3 gives 'D', and larger values go on past 'D'.
QChar Inscription::Lettre(int emplacement) {
    return QChar(u'A' + emplacement);
}

// Only dashes are removed: "01-2345-6789" gives "0123456789", and any other character stays.
QString Inscription::CleAdherent(const QString &numeroAdherent) {
    QString cle = numeroAdherent;
    cle.remove(QLatin1Char('-'));
    return cle;
}

// Positions 2 and 7 must be dashes and the other ten ASCII digits; "1-2345-6789" is refused on its
// length of 11.
bool Inscription::NumeroBienForme(const QString &numero) {
    if (numero.size() != 12)
        return false;
    for (qsizetype i = 0; i < numero.size(); ++i) {
        const bool tiret = i == 2 || i == 7;
        const QChar c = numero.at(i);
        if (tiret ? c != QLatin1Char('-') : (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    return true;
}

// Counts UTF-16 units, so a single character outside the basic plane already passes.
bool Inscription::TitreValide(const QString &titre) {
    return titre.size() >= 2;
}

// The checks run in order and stop at the first failure, so a bad number hides a missing image.
QString Inscription::MotifCreationImpossible(const QString &numeroAdherent, const QString &titre,
                                             const std::array<QString, NombreEmplacements> &sources) {
    if (!NumeroBienForme(numeroAdherent))
        return QStringLiteral(
                   "Le numéro d'adhérent « %1 » doit avoir la forme 01-2345-6789 : 12 caractères, deux "
                   "chiffres, un tiret, quatre chiffres, un tiret et quatre chiffres.")
            .arg(numeroAdherent);
    if (titre.isEmpty())
        return QStringLiteral("Le titre du Tetravue est vide : donnez-lui un titre.");
    for (int i = 0; i < NombreEmplacements; ++i) {
        if (sources[i].isEmpty())
            return QStringLiteral("L'image %1 n'est pas choisie.").arg(Lettre(i));
        // Un chemin par un lien compte quand sa cible existe.
        if (!QFileInfo::exists(sources[i]))
            return QStringLiteral("La photographie de l'image %1 est introuvable : « %2 ».")
                .arg(Lettre(i), QDir::toNativeSeparators(sources[i]));
    }
    return QString();
}

QString Inscription::motifCreationImpossible() const {
    return MotifCreationImpossible(numeroAdherent, titre, sources());
}

// Control codes below 32 and 127 are checked before the forbidden characters, then "." and ".." as
// whole names; quoi starts each message.
QString Inscription::MotifNomDangereux(const QString &texte, const QString &quoi) {
    for (QChar c : texte) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral(
                       "%1 contient un caractère de contrôle, qui ne peut pas figurer dans un nom de "
                       "fichier.")
                .arg(quoi);
        if (CaracteresInterdits.contains(c))
            return QStringLiteral("%1 contient le caractère « %2 », qui ne peut pas figurer dans un nom de "
                                  "fichier.")
                .arg(quoi, QString(c));
    }
    if (texte == QStringLiteral(".") || texte == QStringLiteral(".."))
        return QStringLiteral("%1 « %2 » ne peut pas servir de nom de fichier.").arg(quoi, texte);
    return QString();
}

// The key is empty when the number is empty or made only of dashes, e.g. "--", and that case gets
// its own message before the character checks.
QString Inscription::motifNomsDangereux() const {
    const QString cle = cleAdherent();
    if (cle.isEmpty())
        return QStringLiteral("Le numéro d'adhérent « %1 » ne contient aucun chiffre : il ne peut pas nommer "
                              "les fichiers du Tetravue.")
            .arg(numeroAdherent);
    const QString motif = MotifNomDangereux(cle, QStringLiteral("Le numéro d'adhérent"));
    if (!motif.isEmpty())
        return motif;
    return MotifNomDangereux(titre, QStringLiteral("Le titre du Tetravue"));
}

// A national entry always gives "00"; otherwise "01-2345-6789" gives "01".
QString Inscription::CodeRegion(bool national, const QString &numeroAdherent) {
    if (national)
        return QStringLiteral("00");
    return numeroAdherent.left(2);
}

std::array<QString, Inscription::NombreEmplacements> Inscription::sources() const {
    std::array<QString, NombreEmplacements> resultat;
    for (int i = 0; i < NombreEmplacements; ++i)
        resultat[i] = emplacements[i].source;
    return resultat;
}

// Photo is numbered from 1 while emplacements start at 0, so emplacement 0 goes to Photo(1).
void Inscription::versDonnees(TDonneesTetravue &donnees) const {
    donnees.NumAdherent.affecter(numeroAdherent);
    donnees.Prenom.affecter(prenom);
    donnees.Nom.affecter(nom);
    donnees.Mail.affecter(mail);
    donnees.Titre.affecter(titre);
    for (int i = 0; i < NombreEmplacements; ++i)
        donnees.Photo(i + 1).affecter(emplacements[i].source);
    donnees.National.affecter(national);
    donnees.ModeAdapte.affecter(adapterLargeur);
    donnees.ModePanoramique.affecter(supprimerSeparateurs);
}

// Mirrors versDonnees field for field, with the same shift of one between Photo and emplacements.
Inscription Inscription::depuisDonnees(const TDonneesTetravue &donnees) {
    Inscription inscription;
    inscription.numeroAdherent = donnees.NumAdherent.texte();
    inscription.prenom = donnees.Prenom.texte();
    inscription.nom = donnees.Nom.texte();
    inscription.mail = donnees.Mail.texte();
    inscription.titre = donnees.Titre.texte();
    for (int i = 0; i < NombreEmplacements; ++i)
        inscription.emplacements[i].source = donnees.Photo(i + 1).texte();
    inscription.national = donnees.National.valeur();
    inscription.adapterLargeur = donnees.ModeAdapte.valeur();
    inscription.supprimerSeparateurs = donnees.ModePanoramique.valeur();
    return inscription;
}
