/*
 * Turns text into the bytes of the charset named for a message. Names are trimmed and lowercased
 * first, a few common names are handled directly, and any other name goes to a QStringEncoder.
 */
#include "delivery/smtp/ConversionCharset.h"

#include "files/TexteWindows1252.h"

#include <QStringEncoder>


namespace ConversionCharset {

namespace {

// Each code point up to limite becomes one byte of the same value, and any other becomes '?'.
// Working on UCS-4 makes a surrogate pair give one '?'; with limit 0x7F, "é" becomes "?".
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
        return TexteWindows1252::encoder(texte);
    // An empty name also gives UTF-8.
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
    // When Qt's encoder reports an unrepresentable character, the whole text falls back to ASCII
    // with '?' instead of keeping the encoder's output.
    return codec.hasError() ? encoderLatin1(texte, 0x7F) : sortie;
}

} // namespace ConversionCharset
