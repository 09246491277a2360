#include "delivery/smtp/ConversionCharset.h"

#include <QStringEncoder>

#include <array>

namespace ConversionCharset {

namespace {

// Caractères de 0x80 à 0x9F dans la page 1252 ; 0 pour les cinq positions non attribuées.
constexpr std::array<char16_t, 32> Cp1252Haut = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char versCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < Cp1252Haut.size(); ++i)
        if (Cp1252Haut[i] != 0 && Cp1252Haut[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

QByteArray encoderCp1252(const QString &texte) {
    QByteArray sortie;
    sortie.reserve(texte.size());
    // Parcours par point de code : une paire de substitution ne donne qu'un seul « ? ».
    for (const char32_t c : texte.toUcs4())
        sortie.append(versCp1252(c));
    return sortie;
}

QByteArray encoderLatin1(const QString &texte, char32_t limite) {
    QByteArray sortie;
    sortie.reserve(texte.size());
    for (const char32_t c : texte.toUcs4())
        sortie.append(c <= limite ? static_cast<char>(c) : '?');
    return sortie;
}

QString normaliser(const QString &nom) {
    return nom.trimmed().toLower();
}

} // namespace

bool estWindows1252(const QString &nomCharset) {
    const QString nom = normaliser(nomCharset);
    return nom == QLatin1String("windows-1252") || nom == QLatin1String("cp1252") ||
           nom == QLatin1String("x-cp1252") || nom == QLatin1String("windows1252");
}

QByteArray encoder(const QString &texte, const QString &nomCharset) {
    const QString nom = normaliser(nomCharset);
    if (estWindows1252(nom))
        return encoderCp1252(texte);
    if (nom == QLatin1String("utf-8") || nom == QLatin1String("utf8") || nom.isEmpty())
        return texte.toUtf8();
    if (nom == QLatin1String("iso-8859-1") || nom == QLatin1String("latin1"))
        return encoderLatin1(texte, 0xFF);
    if (nom == QLatin1String("us-ascii") || nom == QLatin1String("ascii"))
        return encoderLatin1(texte, 0x7F);
    QStringEncoder codec(nom.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!codec.isValid())
        return texte.toUtf8();
    const QByteArray sortie = codec.encode(texte);
    return codec.hasError() ? encoderLatin1(texte, 0x7F) : sortie;
}

} // namespace ConversionCharset
