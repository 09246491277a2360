#include "about/FileVersionInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Lecteur borné : toute lecture hors du tampon rend faux au lieu de lire au-delà.
class Lecteur {
public:
    explicit Lecteur(const QByteArray &tampon)
        : m_t(tampon) {}

    qint64 taille() const { return m_t.size(); }

    bool mot(qint64 pos, quint16 *v) const {
        if (pos < 0 || pos + 2 > taille())
            return false;
        *v = static_cast<quint16>(static_cast<quint8>(m_t[pos]) | (static_cast<quint8>(m_t[pos + 1]) << 8));
        return true;
    }

    bool dmot(qint64 pos, quint32 *v) const {
        quint16 bas = 0, haut = 0;
        if (!mot(pos, &bas) || !mot(pos + 2, &haut))
            return false;
        *v = bas | (quint32(haut) << 16);
        return true;
    }

    // Texte UTF-16 jusqu'au NUL, sans dépasser `fin` ni le tampon, au plus `max` caractères.
    // Un caractère à cheval sur `fin` (longueur impaire) n'est pas lu : il déborderait du bloc.
    QString texte(qint64 pos, qint64 fin, qint64 max = -1) const {
        QString s;
        quint16 c = 0;
        while (pos + 2 <= fin && (max < 0 || s.size() < max) && mot(pos, &c) && c != 0) {
            s += QChar(c);
            pos += 2;
        }
        return s;
    }

private:
    const QByteArray &m_t;
};

constexpr qint64 DebutPremierEnfantRacine = 92;
constexpr qint64 DebutTablesDansStringFileInfo = 36;
constexpr qint64 DebutEntreesDansTable = 24;
constexpr qint64 TailleEnTeteBloc = 6;

// Début du bloc suivant : fin du bloc arrondie au multiple de 4 ; -1 quand la longueur est
// inutilisable (nulle ou plus courte qu'un en-tête, elle bouclerait sur place).
qint64 suivant(qint64 debut, quint16 longueur) {
    if (longueur < TailleEnTeteBloc)
        return -1;
    return debut + longueur + (longueur % 4);
}

quint32 lireU32(const QByteArray &o, qint64 pos) {
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<quint8>(o[pos + i]);
    return v;
}

quint64 lireU64(const QByteArray &o, qint64 pos) {
    return lireU32(o, pos) | (quint64(lireU32(o, pos + 4)) << 32);
}

quint16 lireU16(const QByteArray &o, qint64 pos) {
    return static_cast<quint16>(static_cast<quint8>(o[pos]) | (static_cast<quint8>(o[pos + 1]) << 8));
}

QByteArray lirePlage(QIODevice &f, quint64 debut, quint64 taille) {
    if (debut > quint64(f.size()) || taille > quint64(f.size()) - debut || !f.seek(qint64(debut)))
        return {};
    QByteArray o = f.read(qint64(taille));
    return o.size() == qint64(taille) ? o : QByteArray();
}

// Cherche la section ".tetravue_version" d'un ELF 64 bits petit-boutiste sans lire tout le
// fichier : en-tête, table des sections, table des noms, puis la section elle-même.
QByteArray sectionElf(QIODevice &f) {
    const QByteArray entete = lirePlage(f, 0, 64);
    if (entete.size() != 64 ||
        !entete.startsWith("\x7f"
                           "ELF") ||
        entete[4] != 2 || entete[5] != 1)
        return {};
    const quint64 shoff = lireU64(entete, 0x28);
    const quint16 shentsize = lireU16(entete, 0x3A);
    const quint16 shnum = lireU16(entete, 0x3C);
    const quint16 shstrndx = lireU16(entete, 0x3E);
    if (shentsize < 64 || shnum == 0 || shstrndx >= shnum)
        return {};
    const QByteArray sections = lirePlage(f, shoff, quint64(shentsize) * shnum);
    if (sections.isEmpty())
        return {};
    const auto enTete = [&](quint16 i) {
        return qint64(i) * shentsize;
    };
    const QByteArray noms =
        lirePlage(f, lireU64(sections, enTete(shstrndx) + 0x18), lireU64(sections, enTete(shstrndx) + 0x20));
    if (noms.isEmpty())
        return {};
    static const QByteArray nomCherche(".tetravue_version");
    for (quint16 i = 0; i < shnum; ++i) {
        const quint32 nom = lireU32(sections, enTete(i));
        if (nom >= quint32(noms.size()))
            continue;
        const qsizetype finNom = noms.indexOf('\0', nom);
        if (finNom < 0 || noms.mid(nom, finNom - nom) != nomCherche)
            continue;
        return lirePlage(f, lireU64(sections, enTete(i) + 0x18), lireU64(sections, enTete(i) + 0x20));
    }
    return {};
}

bool estBlocVersion(const QByteArray &o) {
    Lecteur l(o);
    return l.texte(TailleEnTeteBloc, o.size(), 16) == QStringLiteral("VS_VERSION_INFO");
}

} // namespace

namespace FileVersionInfo {

QByteArray RessourceVersion(const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return RessourceVersion(f);
}

QByteArray RessourceVersion(QIODevice &f) {
    if (!f.isOpen() || f.isSequential())
        return {};
    QByteArray section = sectionElf(f);
    if (!section.isEmpty())
        return section;
    // Un bloc de version isolé (tel que le produit la construction) se lit tel quel.
    if (f.size() > 0 && f.size() <= 0xFFFF) {
        f.seek(0);
        QByteArray tout = f.readAll();
        if (estBlocVersion(tout))
            return tout;
    }
    return {};
}

QString LireInfosVersionTampon(const QByteArray &tampon) {
    const Lecteur l(tampon);
    const qint64 sfi = DebutPremierEnfantRacine;
    const QString cle = l.texte(sfi + TailleEnTeteBloc, l.taille(), 15);
    if (cle.compare(QStringLiteral("StringFileInfo"), Qt::CaseInsensitive) != 0)
        return {};
    quint16 longueurSfi = 0;
    if (!l.mot(sfi, &longueurSfi))
        return {};
    const qint64 finSfi = sfi + longueurSfi;

    QString resultat;
    qint64 table = sfi + DebutTablesDansStringFileInfo;
    while (table < finSfi) {
        quint16 longueurTable = 0;
        if (!l.mot(table, &longueurTable))
            break;
        const qint64 finTable = table + longueurTable;
        qint64 entree = table + DebutEntreesDansTable;
        if (entree < finTable)
            resultat.clear();
        while (entree < finTable) {
            quint16 longueur = 0, longueurValeur = 0;
            if (!l.mot(entree, &longueur) || !l.mot(entree + 2, &longueurValeur))
                break;
            // Une entrée trop courte pour son propre en-tête est corrompue : rien après elle
            // n'est fiable (une longueur nulle ferait même tourner la lecture sur place).
            if (longueur < TailleEnTeteBloc)
                break;
            const qint64 finEntree = entree + longueur;
            const QString nom = l.texte(entree + TailleEnTeteBloc, finEntree);
            QString valeur;
            if (longueurValeur > 0) {
                const qint64 debutValeur = finEntree - 2 * qint64(longueurValeur);
                if (debutValeur >= entree + TailleEnTeteBloc)
                    valeur = l.texte(debutValeur, finEntree);
            }
            resultat += nom + QLatin1Char('=') + valeur + QStringLiteral("\r\n");
            entree = suivant(entree, longueur);
        }
        table = suivant(table, longueurTable);
        if (table < 0)
            break;
    }
    return resultat;
}

} // namespace FileVersionInfo

QString VersionApplication() {
    // Sans objet application, le chemin de l'exécutable se lit dans /proc.
    const QString executable = QCoreApplication::instance()
                                   ? QCoreApplication::applicationFilePath()
                                   : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const QByteArray bloc = FileVersionInfo::RessourceVersion(executable);
    const Lecteur l(bloc);
    quint32 signature = 0, ms = 0, ls = 0;
    const qint64 fixe = 40; // en-tête (6) + clé « VS_VERSION_INFO » (32) + alignement (2)
    if (!l.dmot(fixe, &signature) || signature != 0xFEEF04BD || !l.dmot(fixe + 8, &ms) ||
        !l.dmot(fixe + 12, &ls))
        return QString();
    return QStringLiteral("%1.%2.%3.%4").arg(ms >> 16).arg(ms & 0xFFFF).arg(ls >> 16).arg(ls & 0xFFFF);
}

QString LireInfosVersion(const QString &chemin) {
    return FileVersionInfo::LireInfosVersionTampon(FileVersionInfo::RessourceVersion(chemin));
}
