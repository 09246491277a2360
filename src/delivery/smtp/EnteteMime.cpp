#include "delivery/smtp/EnteteMime.h"

#include "delivery/smtp/ConversionCharset.h"

namespace {

// Codage Q d'un octet, réduit aux caractères permis dans un nom affiché : le même mot vaut
// alors dans un sujet comme dans une adresse.
QString codeQ(char octet) {
    const auto c = static_cast<quint8>(octet);
    const bool litteral = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '!' || c == '*' || c == '+' || c == '-' || c == '/';
    if (litteral)
        return QString(QLatin1Char(static_cast<char>(c)));
    if (c == ' ')
        return QStringLiteral("_");
    static const char Hex[] = "0123456789ABCDEF";
    const char code[] = {'=', Hex[c >> 4], Hex[c & 0x0F]};
    return QString::fromLatin1(code, 3);
}

// En dessous, mieux vaut commencer les mots codés sur une nouvelle ligne qu'en couper un tout petit.
constexpr qsizetype PlaceUtileMin = 12;

} // namespace

EnteteMime::EnteteMime(const QString &nom, const QString &charset)
    : m_charset(charset)
    , m_lignes{nom + QLatin1Char(':')} {}

bool EnteteMime::estAscii(const QString &texte) {
    for (const QChar c : texte)
        if (c.unicode() > 0x7E)
            return false;
    return true;
}

void EnteteMime::nouvelleLigne() {
    m_lignes.append(QString());
    m_ligneOccupee = false;
}

void EnteteMime::ajouterAtome(const QString &texte, bool blanc) {
    if (blanc) {
        if (m_ligneOccupee && m_lignes.last().size() + 1 + texte.size() > LargeurMax)
            nouvelleLigne();
        m_lignes.last() += QLatin1Char(' ');
    }
    m_lignes.last() += texte;
    m_ligneOccupee = true;
}

void EnteteMime::ajouterMotsCodes(const QString &texte) {
    ajouterSuiteCodee(texte, false);
}

void EnteteMime::ajouterNomAffiche(const QString &nom) {
    // Les mots simples restent lisibles tels quels ; les autres, avec les blancs qui les
    // séparent, forment des suites codées, chacune entourée de mots simples ou seule.
    QString suite;
    bool suiteOuverte = false;
    for (const QString &mot : nom.split(QLatin1Char(' '))) {
        if (estAtome(mot)) {
            if (suiteOuverte)
                ajouterSuiteCodee(suite, true);
            suite.clear();
            suiteOuverte = false;
            ajouterAtome(mot);
            continue;
        }
        if (suiteOuverte)
            suite += QLatin1Char(' ');
        suite += mot;
        suiteOuverte = true;
    }
    if (suiteOuverte)
        ajouterSuiteCodee(suite, true);
}

bool EnteteMime::estAtome(const QString &mot) {
    if (mot.isEmpty() || mot.contains(QLatin1String("=?")))
        return false;
    for (const QChar c : mot) {
        const char16_t u = c.unicode();
        if (u <= 0x20 || u > 0x7E || QByteArrayView("()<>[]:;@\\,.\"").contains(static_cast<char>(u)))
            return false;
    }
    return true;
}

void EnteteMime::ajouterSuiteCodee(const QString &texte, bool couperAuxBlancs) {
    // Un caractère n'est jamais partagé entre deux mots : chaque mot se décode seul.
    QStringList codes;
    qsizetype longueurCodes = 0;
    for (const char32_t point : texte.toUcs4()) {
        QString code;
        for (const char octet : ConversionCharset::encoder(QString::fromUcs4(&point, 1), m_charset))
            code += codeQ(octet);
        longueurCodes += code.size();
        codes.append(code);
    }
    if (codes.isEmpty())
        return;

    const QString debut = QLatin1String("=?") + m_charset + QLatin1String("?Q?");
    const QString fin = QStringLiteral("?=");
    const qsizetype cadre = debut.size() + fin.size();
    // Un texte qui tient dans un seul mot ne se coupe pas : faute de place, il va à la ligne.
    qsizetype place = qMin(LongueurMaxMot, LargeurMax - m_lignes.last().size() - 1);
    const bool tientDansUnMot = cadre + longueurCodes <= LongueurMaxMot;
    if (m_ligneOccupee && (place < cadre + qMin(longueurCodes, PlaceUtileMin) ||
                           (tientDansUnMot && cadre + longueurCodes > place))) {
        nouvelleLigne();
        place = LongueurMaxMot;
    }

    auto poser = [this, &debut, &fin](const QStringList &mot) {
        m_lignes.last() += QLatin1Char(' ') + debut + mot.join(QString()) + fin;
        m_ligneOccupee = true;
    };
    QStringList mot;
    qsizetype longueur = 0;
    qsizetype apresBlanc = 0; // nombre de codes du mot jusqu'à son dernier blanc compris
    for (const QString &code : std::as_const(codes)) {
        // Le reste d'un mot coupé au blanc peut encore déborder avec ce code : on recoupe.
        while (!mot.isEmpty() && cadre + longueur + code.size() > place) {
            // Dans un nom affiché, couper après un blanc : certains lecteurs ajoutent un blanc
            // entre deux mots codés, ce qui ne se voit alors qu'à peine.
            const qsizetype coupe = couperAuxBlancs && apresBlanc > 0 ? apresBlanc : mot.size();
            poser(mot.mid(0, coupe));
            mot = mot.mid(coupe);
            longueur = 0;
            for (const QString &reste : std::as_const(mot))
                longueur += reste.size();
            apresBlanc = 0;
            nouvelleLigne();
            place = LongueurMaxMot;
        }
        mot.append(code);
        longueur += code.size();
        if (code == QLatin1String("_"))
            apresBlanc = mot.size();
    }
    poser(mot);
}
