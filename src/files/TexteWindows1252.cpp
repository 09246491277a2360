#include "files/TexteWindows1252.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Caractères des octets 0x80 à 0x9F ; les cinq octets sans caractère gardent leur propre code
// (U+0081 etc.) pour qu'un fichier relu puis réécrit reste identique.
constexpr std::array<char16_t, 32> Plage80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

struct Sosie {
    char16_t caractere;
    unsigned char octet;
};

// Sosies que la décomposition Unicode ne donne pas : lettres barrées ou crochues, guillemets,
// tirets et espaces. Triée par caractère.
constexpr Sosie SosiesExplicites[] = {
    {0x0110, 'D'},  {0x0111, 'd'},  {0x0126, 'H'},  {0x0127, 'h'},  {0x0131, 'i'},  {0x0138, 'k'},
    {0x013F, 'L'},  {0x0140, 'l'},  {0x0141, 'L'},  {0x0142, 'l'},  {0x014A, 'N'},  {0x014B, 'n'},
    {0x0166, 'T'},  {0x0167, 't'},  {0x0180, 'b'},  {0x0181, 'B'},  {0x0187, 'C'},  {0x0188, 'c'},
    {0x018A, 'D'},  {0x0191, 'F'},  {0x0193, 'G'},  {0x0197, 'I'},  {0x0198, 'K'},  {0x0199, 'k'},
    {0x019A, 'l'},  {0x019D, 'N'},  {0x019E, 'n'},  {0x019F, 'O'},  {0x01A4, 'P'},  {0x01A5, 'p'},
    {0x01AB, 't'},  {0x01AC, 'T'},  {0x01AD, 't'},  {0x01AE, 'T'},  {0x01B2, 'V'},  {0x01B3, 'Y'},
    {0x01B4, 'y'},  {0x01B5, 'Z'},  {0x01B6, 'z'},  {0x01E4, 'G'},  {0x01E5, 'g'},  {0x0221, 'd'},
    {0x0234, 'l'},  {0x0235, 'n'},  {0x0236, 't'},  {0x0237, 'j'},  {0x023A, 'A'},  {0x023B, 'C'},
    {0x023C, 'c'},  {0x023D, 'L'},  {0x023E, 'T'},  {0x0253, 'b'},  {0x0257, 'd'},  {0x0260, 'g'},
    {0x0268, 'i'},  {0x026B, 'l'},  {0x0271, 'm'},  {0x0272, 'n'},  {0x0275, 'o'},  {0x0288, 't'},
    {0x028B, 'v'},  {0x0290, 'z'},  {0x0291, 'z'},  {0x02B9, '\''}, {0x02BA, '"'},  {0x02BB, '\''},
    {0x02BC, '\''}, {0x02C8, '\''}, {0x02CB, '`'},  {0x02CD, '_'},  {0x02D0, ':'},  {0x2000, ' '},
    {0x2001, ' '},  {0x2002, ' '},  {0x2003, ' '},  {0x2004, ' '},  {0x2005, ' '},  {0x2006, ' '},
    {0x2007, 0xA0}, {0x2008, ' '},  {0x2009, ' '},  {0x200A, ' '},  {0x2010, '-'},  {0x2011, '-'},
    {0x2012, '-'},  {0x2015, '-'},  {0x201B, '\''}, {0x201F, '"'},  {0x2027, 0xB7}, {0x202F, 0xA0},
    {0x2032, '\''}, {0x2033, '"'},  {0x2035, '`'},  {0x2043, '-'},  {0x2044, '/'},  {0x205F, ' '},
    {0x2212, '-'},  {0x2215, '/'},  {0x2216, '\\'}, {0x2217, '*'},  {0x2219, 0xB7}, {0x2223, '|'},
    {0x2236, ':'},  {0x22C5, 0xB7}, {0x275B, '\''}, {0x275C, '\''}, {0x275D, '"'},  {0x275E, '"'},
    {0x3000, ' '},  {0x301D, '"'},  {0x301E, '"'},  {0x301F, '"'},  {0xFE58, '-'},
};

static_assert(std::is_sorted(std::begin(SosiesExplicites), std::end(SosiesExplicites),
                             [](const Sosie &a, const Sosie &b) { return a.caractere < b.caractere; }));

constexpr int Absent = -1;

// Octet du caractère quand la page l'a tel quel, sinon Absent.
int octetDirect(char16_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return c;
    const auto it = std::find(Plage80.begin(), Plage80.end(), c);
    return it == Plage80.end() ? Absent : int(0x80 + (it - Plage80.begin()));
}

// La décomposition ne sert que quand elle donne la même lettre sous une autre forme
// (accents ôtés, pleine chasse, exposant...) : un caractère suivi de seules marques.
// « ĳ » ou « ℃ » se décomposent en plusieurs caractères et ne sont donc pas des sosies.
bool decompositionUtile(const QString &d) {
    if (d.isEmpty() || d.front().isSurrogate())
        return false;
    return std::all_of(d.begin() + 1, d.end(), [](QChar m) { return m.isMark(); });
}

int sosie(char16_t c, int profondeur = 0) {
    const auto it = std::lower_bound(std::begin(SosiesExplicites), std::end(SosiesExplicites), c,
                                     [](const Sosie &s, char16_t x) { return s.caractere < x; });
    if (it != std::end(SosiesExplicites) && it->caractere == c)
        return it->octet;
    if (profondeur < 4) {
        const QString d = QChar::decomposition(c);
        if (decompositionUtile(d)) {
            const char16_t base = d.front().unicode();
            const int o = octetDirect(base);
            return o != Absent ? o : sosie(base, profondeur + 1);
        }
    }
    return Absent;
}

} // namespace

namespace TexteWindows1252 {

QByteArray encoder(QStringView texte) {
    QByteArray resultat;
    resultat.reserve(texte.size());
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char16_t c = texte[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < texte.size() &&
            QChar::isLowSurrogate(texte[i + 1].unicode())) {
            resultat.append('?');
            ++i;
            continue;
        }
        int o = octetDirect(c);
        if (o == Absent && !QChar::isSurrogate(c))
            o = sosie(c);
        resultat.append(o == Absent ? '?' : char(o));
    }
    return resultat;
}

QString decoder(QByteArrayView octets) {
    QString resultat(octets.size(), Qt::Uninitialized);
    QChar *sortie = resultat.data();
    for (const char o : octets) {
        const auto u = static_cast<unsigned char>(o);
        *sortie++ = QChar(u >= 0x80 && u < 0xA0 ? Plage80[u - 0x80] : char16_t(u));
    }
    return resultat;
}

} // namespace TexteWindows1252
