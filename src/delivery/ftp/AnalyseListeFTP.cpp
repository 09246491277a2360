/*
 * Turns the raw bytes of an FTP directory listing into EntreeFTP records. ajouterLignes splits the
 * data on LF, drops a trailing CR, decodes each line as UTF-8 and hands it to a per-line parser;
 * lines the parser rejects are dropped. LIST lines are tried as Unix ls output first and then as
 * DOS output, while MLSD lines are read as facts. Every accepted line ends in entree, which sets
 * the attributes. Tokens keep their offsets in the line, so names that contain spaces are cut from
 * the raw text rather than rebuilt from tokens.
 */
#include "delivery/ftp/AnalyseListeFTP.h"

#include <QRegularExpression>

namespace {

// debut is the first character and fin is one past the last; texte is a view into the line, so the
// line must outlive the token.
struct Jeton {
    qsizetype debut;
    qsizetype fin;
    QStringView texte;
};

// Spaces and tabs both separate tokens, and splitting stops after maximum tokens; "a  b" gives
// (0,1,"a") and (3,4,"b").
QList<Jeton> decouper(const QString &ligne, int maximum) {
    QList<Jeton> jetons;
    qsizetype i = 0;
    const qsizetype n = ligne.size();
    while (i < n && jetons.size() < maximum) {
        while (i < n && (ligne[i] == QLatin1Char(' ') || ligne[i] == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        const qsizetype debut = i;
        while (i < n && ligne[i] != QLatin1Char(' ') && ligne[i] != QLatin1Char('\t'))
            ++i;
        jetons.append({debut, i, QStringView(ligne).sliced(debut, i - debut)});
    }
    return jetons;
}

bool queChiffres(QStringView t) {
    // The 18-digit cap keeps toLongLong in range, since 999999999999999999 is below the qint64
    // maximum.
    if (t.isEmpty() || t.size() > 18)
        return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// English three-letter month names, in any case: "Jan" and "JAN" pass, while "janv" fails.
bool estMois(QStringView t) {
    static const char *const mois[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    if (t.size() != 3)
        return false;
    for (const char *m : mois)
        if (t.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool correspond(const QRegularExpression &motif, QStringView t) {
    return motif.match(t).hasMatch();
}

void ajouterLignes(QByteArrayView donnees, QList<EntreeFTP> &entrees,
                   std::optional<EntreeFTP> (*analyser)(const QString &)) {
    qsizetype debut = 0;
    while (debut < donnees.size()) {
        // A last line without LF is still parsed; data that ends in LF stops the loop because
        // debut reaches the size.
        qsizetype fin = donnees.indexOf('\n', debut);
        if (fin < 0)
            fin = donnees.size();
        QByteArrayView ligne = donnees.sliced(debut, fin - debut);
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        // Bytes that are not valid UTF-8 are decoded as replacement characters rather than
        // rejecting the line.
        if (const auto e = analyser(QString::fromUtf8(ligne)))
            entrees.append(*e);
        debut = fin + 1;
    }
}

} // namespace

EntreeFTP AnalyseListeFTP::entree(const QString &nom, bool repertoire, qint64 taille) {
    EntreeFTP e;
    e.nom = nom;
    e.taille = taille;
    e.attributs = repertoire ? AttributRepertoire : AttributNormal;
    // "." and ".." keep their plain attributes; ".profile" becomes hidden only, and a ".git"
    // folder becomes folder plus hidden.
    if (nom.startsWith(QLatin1Char('.')) && nom != QLatin1String(".") && nom != QLatin1String(".."))
        e.attributs = repertoire ? (AttributRepertoire | AttributCache) : AttributCache;
    return e;
}

QList<EntreeFTP> AnalyseListeFTP::analyserListe(QByteArrayView donnees) {
    QList<EntreeFTP> entrees;
    ajouterLignes(donnees, entrees, &AnalyseListeFTP::analyserLigneListe);
    return entrees;
}

QList<EntreeFTP> AnalyseListeFTP::analyserMlsd(QByteArrayView donnees) {
    QList<EntreeFTP> entrees;
    ajouterLignes(donnees, entrees, &AnalyseListeFTP::analyserLigneMlsd);
    return entrees;
}

std::optional<EntreeFTP> AnalyseListeFTP::analyserLigneListe(const QString &ligne) {
    if (auto e = analyserLigneUnix(ligne))
        return e;
    return analyserLigneDos(ligne);
}

// « drwxr-xr-x 2 proprio groupe 4096 Jan 12 10:30 nom avec espaces » ; le groupe, voire le
// propriétaire, manquent chez certains serveurs : on s'ancre donc sur la date.
std::optional<EntreeFTP> AnalyseListeFTP::analyserLigneUnix(const QString &ligne) {
    static const QRegularExpression heureOuAnnee(QStringLiteral("^(\\d{1,2}:\\d{2}|\\d{4})$"));
    static const QRegularExpression jour(QStringLiteral("^\\d{1,2}$"));
    static const QRegularExpression dateIso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression heure(QStringLiteral("^\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?$"));
    // Without a closing $, a permission string with a suffix such as an ACL marker is still
    // accepted.
    static const QRegularExpression droits(QStringLiteral("^[-dlbcpsDn][-rwxsStTl+.@]{9}"));

    // Twelve tokens are enough to reach the date; the name is then read by offset, whatever its
    // length.
    const QList<Jeton> jetons = decouper(ligne, 12);
    if (jetons.size() < 6 || !correspond(droits, jetons[0].texte))
        return std::nullopt;
    const QChar type = jetons[0].texte[0];
    qsizetype finDate = -1;
    qint64 taille = 0;
    // Finds the first token that is all digits (the size) and is followed by a date, either "Mon
    // DD HH:MM|YYYY" or "YYYY-MM-DD HH:MM[:SS]". For "drwxr-xr-x 2 u g 4096 Jan 12 10:30 nom", m=2
    // fails on "u", m=3 and m=4 lack a number before them, and m=5 matches "4096 Jan 12 10:30",
    // giving a size of 4096.
    for (qsizetype m = 2; m + 1 < jetons.size() && finDate < 0; ++m) {
        if (!queChiffres(jetons[m - 1].texte))
            continue;
        if (m + 2 < jetons.size() && estMois(jetons[m].texte) && correspond(jour, jetons[m + 1].texte) &&
            correspond(heureOuAnnee, jetons[m + 2].texte))
            finDate = jetons[m + 2].fin;
        else if (correspond(dateIso, jetons[m].texte) && correspond(heure, jetons[m + 1].texte))
            finDate = jetons[m + 1].fin;
        if (finDate >= 0)
            taille = jetons[m - 1].texte.toLongLong();
    }
    // Le nom suit la date après un seul séparateur : des blancs de tête lui appartiennent.
    if (finDate < 0 || finDate + 1 >= ligne.size())
        return std::nullopt;
    QString nom = ligne.mid(finDate + 1);
    if (type == QLatin1Char('l')) {
        // For a link, "lien -> cible" keeps only "lien"; the condition fleche > 0 leaves a name
        // that itself starts with " -> " untouched.
        const qsizetype fleche = nom.indexOf(QLatin1String(" -> "));
        if (fleche > 0)
            nom.truncate(fleche);
    }
    if (nom.isEmpty())
        return std::nullopt;
    // Only type 'd' counts as a folder, so a link to a folder is listed as a plain file.
    return entree(nom, type == QLatin1Char('d'), taille);
}

// « 01-12-24  10:30AM       <DIR>          nom » ou « ... 1234 nom » (serveurs Windows).
std::optional<EntreeFTP> AnalyseListeFTP::analyserLigneDos(const QString &ligne) {
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}[-/.]\\d{1,2}[-/.]\\d{2,4}$"));
    static const QRegularExpression heure(QStringLiteral("^\\d{1,2}:\\d{2}([AaPp][Mm])?$"));
    // The four tokens are the date, the time, <DIR> or a size, and the first word of the name; the
    // name runs from that word to the end of the line, so "01-12-24 10:30AM 1234 mon fichier.txt"
    // gives "mon fichier.txt" with a size of 1234.
    const QList<Jeton> jetons = decouper(ligne, 4);
    if (jetons.size() < 4 || !correspond(date, jetons[0].texte) || !correspond(heure, jetons[1].texte))
        return std::nullopt;
    // <DIR> is matched in any case, and folders get size 0.
    const bool repertoire = jetons[2].texte.compare(QLatin1String("<DIR>"), Qt::CaseInsensitive) == 0;
    if (!repertoire && !queChiffres(jetons[2].texte))
        return std::nullopt;
    const QString nom = ligne.mid(jetons[3].debut);
    return entree(nom, repertoire, repertoire ? 0 : jetons[2].texte.toLongLong());
}

// « type=file;size=10;modify=20240101000000; nom » : les faits se terminent chacun par « ; »,
// puis un espace unique précède le nom.
std::optional<EntreeFTP> AnalyseListeFTP::analyserLigneMlsd(const QString &ligne) {
    // The first space ends the facts, so in "type=file;size=10; a b" the name is "a b" and the
    // size is 10.
    const qsizetype espace = ligne.indexOf(QLatin1Char(' '));
    if (espace < 0 || espace + 1 >= ligne.size())
        return std::nullopt;
    const QString nom = ligne.mid(espace + 1);
    QString type;
    qint64 taille = 0;
    const QStringView faits = QStringView(ligne).first(espace);
    for (QStringView fait : faits.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype egal = fait.indexOf(QLatin1Char('='));
        // A fact with no '=' or with an empty key is skipped.
        if (egal <= 0)
            continue;
        const QStringView cle = fait.first(egal);
        const QStringView valeur = fait.sliced(egal + 1);
        // The type is lowercased, so "Dir" and "DIR" both count as folders.
        if (cle.compare(QLatin1String("type"), Qt::CaseInsensitive) == 0)
            type = valeur.toString().toLower();
        else if ((cle.compare(QLatin1String("size"), Qt::CaseInsensitive) == 0 ||
                  cle.compare(QLatin1String("sizd"), Qt::CaseInsensitive) == 0) &&
                 queChiffres(valeur))
            taille = valeur.toLongLong();
    }
    // Le dossier lui-même et son parent ne sont pas des entrées du dossier.
    if (type.isEmpty() || type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return std::nullopt;
    // Every type other than dir, cdir and pdir becomes a plain file with its size; folders always
    // get 0.
    return entree(nom, type == QLatin1String("dir"), type == QLatin1String("dir") ? 0 : taille);
}
