/*
 * Keeps an ini file in memory as an ordered list of sections, each an ordered list of lines, with
 * section and key names compared case-insensitively. Charger reads the file, decodes it as UTF-8
 * or UTF-16 when a BOM says so and through TexteWindows1252 otherwise, and parses it. It marks the
 * store protected when the file could not be read or is read-only. Readers and EcrireTexte work
 * only on the in-memory copy. Ecrire re-encodes everything with CR LF line ends and replaces the
 * file atomically, and does nothing at all while the store is protected. Blank lines, ";" comments
 * and lines before the first header are dropped on load, so a save does not keep them;
 * CheminPreferences picks where the file lives.
 */
#include "files/TStockageIni.h"

#include "files/EcritureAtomique.h"
#include "files/ErreurSysteme.h"
#include "files/TexteWindows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <limits>

namespace {

// Rognage des blancs : l'espace et tous les caractères de contrôle, comme sous Windows.
QString rogner(QStringView texte) {
    qsizetype debut = 0;
    qsizetype fin = texte.size();
    // For example, "\t Cle \r" becomes "Cle"; any code point up to 0x20 counts as blank, but
    // Unicode spaces above it do not.
    while (debut < fin && texte[debut].unicode() <= 0x20)
        ++debut;
    while (fin > debut && texte[fin - 1].unicode() <= 0x20)
        --fin;
    return texte.mid(debut, fin - debut).toString();
}

bool memeNom(const QString &a, const QString &b) {
    // "Flags" and "FLAGS" name the same key or section.
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

QString decoderUtf16(QByteArrayView octets, bool grandBoutiste) {
    QString texte;
    texte.reserve(octets.size() / 2);
    // An odd final byte is ignored; each pair of bytes becomes one UTF-16 unit, so surrogate pairs
    // pass through as two units.
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2) {
        const auto a = static_cast<unsigned char>(octets[i]);
        const auto b = static_cast<unsigned char>(octets[i + 1]);
        // For example, bytes 41 00 give U+0041 in little-endian order, and 00 41 give it in
        // big-endian order.
        texte.append(QChar(char16_t(grandBoutiste ? (a << 8 | b) : (b << 8 | a))));
    }
    return texte;
}

// Le BOM, s'il y en a un, choisit UTF-8 ou UTF-16 ; sinon la page de code des fichiers Windows.
QString decoderContenu(QByteArrayView octets) {
    if (octets.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(octets.sliced(3));
    if (octets.startsWith("\xFF\xFE"))
        return decoderUtf16(octets.sliced(2), false);
    if (octets.startsWith("\xFE\xFF"))
        return decoderUtf16(octets.sliced(2), true);
    return TexteWindows1252::decoder(octets);
}

// Lecture seule au sens de l'attribut Windows : plus aucun droit d'écriture pour le propriétaire,
// ce qui vaut aussi quand on tourne en root.
bool inscriptible(const QFileInfo &info) {
    return info.isWritable() && (info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

TStockageIni::TStockageIni(const QString &cheminFichier)
    : m_chemin(cheminFichier) {}

bool TStockageIni::Charger(QString *erreur) {
    m_sections.clear();
    m_protege = false;
    const QFileInfo info(m_chemin);
    // An empty path or a missing file is a successful empty load, and the store stays writable so
    // the first save creates the file.
    if (m_chemin.isEmpty() || !info.exists())
        return true;
    auto illisible = [&](int code) {
        // Des réglages qu'on n'a pas pu lire ne doivent pas être remplacés par une copie vide.
        m_protege = true;
        if (erreur)
            *erreur = QStringLiteral("Impossible de lire le fichier \"") +
                      QDir::toNativeSeparators(m_chemin) + QStringLiteral("\" : ") +
                      ErreurSysteme::texte(code);
        return false;
    };
    QFile fichier(m_chemin);
    errno = 0;
    // errno is read right after Qt's call; a folder reports EISDIR whatever errno holds.
    if (!fichier.open(QIODevice::ReadOnly))
        return illisible(info.isDir() ? EISDIR : errno);
    errno = 0;
    const QByteArray contenu = fichier.readAll();
    // A read error after a successful open still protects the store.
    if (fichier.error() != QFileDevice::NoError)
        return illisible(errno);
    chargerOctets(contenu);
    // A readable but read-only file loads normally, but Ecrire will never overwrite it.
    m_protege = !inscriptible(info);
    return true;
}

void TStockageIni::chargerOctets(QByteArrayView octets) {
    m_sections.clear();
    const QString texte = decoderContenu(octets);
    qsizetype courante = -1;
    qsizetype debut = 0;
    // The loop runs while debut <= size, so a last line without a line end is still parsed, and an
    // empty text gives one empty line.
    while (debut <= texte.size()) {
        qsizetype fin = debut;
        while (fin < texte.size() && texte[fin] != u'\r' && texte[fin] != u'\n')
            ++fin;
        const QString ligne = rogner(QStringView(texte).mid(debut, fin - debut));
        // Fin de ligne : CR LF, LF ou CR seul.
        debut = fin + 1;
        // For example, "a\r\nb" skips both characters after "a", while "a\r\rb" yields an empty
        // line between them.
        if (fin < texte.size() && texte[fin] == u'\r' && fin + 1 < texte.size() && texte[fin + 1] == u'\n')
            ++debut;

        if (ligne.isEmpty() || ligne.startsWith(u';'))
            continue;
        // For example, "[ Fen ]" opens section "Fen", because the name is trimmed inside the
        // brackets too.
        if (ligne.size() >= 2 && ligne.startsWith(u'[') && ligne.endsWith(u']')) {
            const QString nom = rogner(QStringView(ligne).mid(1, ligne.size() - 2));
            courante = -1;
            for (qsizetype i = 0; i < m_sections.size(); ++i) {
                // Une section répétée se fond dans la première : une lecture ne la verrait pas.
                if (memeNom(m_sections[i].nom, nom)) {
                    courante = i;
                    break;
                }
            }
            if (courante < 0) {
                m_sections.append(Section{nom, {}});
                courante = m_sections.size() - 1;
            }
            continue;
        }
        if (courante < 0)
            continue;
        // Only the first "=" splits, and both sides are trimmed: "a = b=c" gives key "a" and value
        // "b=c". A line without "=" is kept as a non-entry, so it is written back but no lookup
        // finds it.
        const qsizetype egal = ligne.indexOf(u'=');
        if (egal < 0)
            m_sections[courante].lignes.append(Ligne{ligne, QString(), false});
        else
            m_sections[courante].lignes.append(
                Ligne{rogner(QStringView(ligne).left(egal)), rogner(QStringView(ligne).mid(egal + 1)), true});
    }
}

QByteArray TStockageIni::octets() const {
    const QString finLigne = QStringLiteral("\r\n");
    QString texte;
    for (const Section &section : m_sections) {
        texte += u'[' + section.nom + u']' + finLigne;
        for (const Ligne &ligne : section.lignes) {
            if (ligne.entree)
                texte += ligne.cle + u'=' + ligne.valeur + finLigne;
            else
                texte += ligne.cle + finLigne;
        }
        texte += finLigne;
    }
    // The output always goes through TexteWindows1252, so a file read as UTF-8 or UTF-16 is
    // rewritten in that encoding.
    return TexteWindows1252::encoder(texte);
}

bool TStockageIni::Ecrire(QString *erreur) const {
    // A protected store reports success without touching the file.
    if (m_protege)
        return true;
    auto echec = [&](const QString &raison) {
        if (erreur)
            *erreur = QStringLiteral("Impossible d'écrire le fichier \"") +
                      QDir::toNativeSeparators(m_chemin) + QStringLiteral("\" : ") + raison;
        return false;
    };
    if (m_chemin.isEmpty())
        return echec(QStringLiteral("aucun nom de fichier."));
    const QString dossier = QFileInfo(m_chemin).absolutePath();
    // The folder is created first, because the temporary file is created next to the target.
    if (!QDir().mkpath(dossier))
        return echec(QStringLiteral("le dossier \"") + QDir::toNativeSeparators(dossier) +
                     QStringLiteral("\" ne peut pas être créé."));
    QString raison;
    // The reason comes from ErreurSysteme::texte and already ends with a period.
    if (EcritureAtomique::ecrire(m_chemin, octets(), &raison) != EcritureAtomique::Resultat::Ecrit)
        return echec(raison);
    return true;
}

const TStockageIni::Section *TStockageIni::trouverSection(const QString &nom) const {
    for (const Section &section : m_sections) {
        if (memeNom(section.nom, nom))
            return &section;
    }
    return nullptr;
}

TStockageIni::Section *TStockageIni::trouverSection(const QString &nom) {
    // The const_cast only removes the constness that std::as_const added to reuse the const
    // search.
    return const_cast<Section *>(std::as_const(*this).trouverSection(nom));
}

const TStockageIni::Ligne *TStockageIni::trouverLigne(const Section &section, const QString &cle) {
    for (const Ligne &ligne : section.lignes) {
        // Non-entry lines never match a key.
        if (ligne.entree && memeNom(ligne.cle, cle))
            return &ligne;
    }
    return nullptr;
}

QStringList TStockageIni::Sections() const {
    QStringList noms;
    for (const Section &section : m_sections)
        noms.append(section.nom);
    return noms;
}

QStringList TStockageIni::Cles(const QString &section) const {
    QStringList cles;
    if (const Section *s = trouverSection(section)) {
        for (const Ligne &ligne : s->lignes) {
            if (ligne.entree)
                cles.append(ligne.cle);
        }
    }
    return cles;
}

bool TStockageIni::SectionExiste(const QString &section) const {
    return trouverSection(section) != nullptr;
}

bool TStockageIni::CleExiste(const QString &section, const QString &cle) const {
    const Section *s = trouverSection(section);
    return s && trouverLigne(*s, cle);
}

QString TStockageIni::LireTexte(const QString &section, const QString &cle, const QString &defaut) const {
    const Section *s = trouverSection(section);
    const Ligne *ligne = s ? trouverLigne(*s, cle) : nullptr;
    // A key that is present with an empty value returns that empty text, not the default.
    return ligne ? ligne->valeur : defaut;
}

void TStockageIni::EcrireTexte(const QString &section, const QString &cle, const QString &valeur) {
    Section *s = trouverSection(section);
    if (!s) {
        // A new section keeps the caller's spelling and goes at the end; a new key goes at the end
        // of its section.
        m_sections.append(Section{section, {}});
        s = &m_sections.last();
    }
    for (Ligne &ligne : s->lignes) {
        // An existing key keeps its original spelling; only its value changes.
        if (ligne.entree && memeNom(ligne.cle, cle)) {
            ligne.valeur = valeur;
            return;
        }
    }
    s->lignes.append(Ligne{cle, valeur, true});
}

bool TStockageIni::LireEntier(const QString &section, const QString &cle, int defaut, int *valeur,
                              QString *erreur) const {
    // When the key is absent, *valeur gets the default and the call succeeds; when the key holds a
    // non-integer, *valeur is left as it was and the message quotes the text.
    if (!CleExiste(section, cle)) {
        *valeur = defaut;
        return true;
    }
    const QString texte = LireTexte(section, cle);
    const std::optional<int> entier = EntierDecimal(texte);
    if (!entier) {
        if (erreur)
            *erreur = MessageEntierInvalide(texte);
        return false;
    }
    *valeur = *entier;
    return true;
}

void TStockageIni::EcrireEntier(const QString &section, const QString &cle, int valeur) {
    EcrireTexte(section, cle, QString::number(valeur));
}

QString TStockageIni::MotBooleen(bool valeur) const {
    // Writes the first word of the configured list, or "1"/"0" when that list is empty.
    const QStringList &mots = valeur ? m_motsVrais : m_motsFaux;
    if (!mots.isEmpty())
        return mots.first();
    return valeur ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<bool> TStockageIni::InterpreterBooleen(const QString &valeur) const {
    for (const QString &mot : m_motsVrais) {
        if (memeNom(mot, valeur))
            return true;
    }
    for (const QString &mot : m_motsFaux) {
        if (memeNom(mot, valeur))
            return false;
    }
    // After the word lists, any integer is accepted: "0" gives false and "-3" gives true; any
    // other text gives no value.
    if (const std::optional<int> entier = EntierDecimal(valeur))
        return *entier != 0;
    return std::nullopt;
}

QString TStockageIni::MessageEntierInvalide(const QString &valeur) {
    return u'"' + valeur + QStringLiteral("\" n'est pas une valeur entière valide.");
}

std::optional<int> TStockageIni::EntierDecimal(const QString &texte) {
    qsizetype i = 0;
    bool negatif = false;
    // Accepts only an optional sign followed by decimal digits, with no blanks, so callers trim
    // first; an empty text or a lone sign fails.
    if (i < texte.size() && (texte[i] == u'-' || texte[i] == u'+')) {
        negatif = texte[i] == u'-';
        ++i;
    }
    if (i == texte.size())
        return std::nullopt;
    qint64 valeur = 0;
    for (; i < texte.size(); ++i) {
        const char16_t c = texte[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        valeur = valeur * 10 + (c - u'0');
        // The running value may reach INT_MAX + 1 so that "-2147483648" parses: 2147483648 passes
        // here, is negated and fits, while "2147483648" passes here but fails the range check
        // below. The early stop also keeps long digit strings from overflowing qint64.
        if (valeur > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negatif)
        valeur = -valeur;
    if (valeur > std::numeric_limits<int>::max() || valeur < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(valeur);
}

QString CheminPreferences(const QString &dossierExecutable, const QString &dossierConfiguration) {
    const QString nom = QStringLiteral("Zidideror.ini");
    // An empty executable folder goes straight to the configuration location.
    if (!dossierExecutable.isEmpty()) {
        const QString aCote = QDir(dossierExecutable).filePath(nom);
        // Un fichier déjà posé à côté de l'exécutable est toujours celui qu'on lit, même protégé.
        if (QFileInfo::exists(aCote))
            return aCote;
        const QFileInfo dossier(dossierExecutable);
        // Otherwise the executable's folder is used only if it is a folder that inscriptible
        // accepts; if not, the file goes in the given configuration folder, or in Qt's
        // AppConfigLocation when none is given.
        if (dossier.isDir() && inscriptible(dossier))
            return aCote;
    }
    const QString configuration = dossierConfiguration.isEmpty()
                                      ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                                      : dossierConfiguration;
    return QDir(configuration).filePath(nom);
}
