/*
 * Key filters clear a rejected UTF-16 unit to 0 in place, EnCapitales uppercases unit by unit, and
 * CouleurWindows unpacks a Windows colour number.
 */
#include "inscription/FiltresSaisie.h"

namespace FiltresSaisie {

void FiltreNumeroAdherent(char16_t &Key) {
    const bool garde = Key == 8 || Key == u'-' || (Key >= u'0' && Key <= u'9');
    if (!garde)
        Key = 0;
}

void FiltreTitre(char16_t &Key) {
    switch (Key) {
    case u'"':
    case u'%':
    case u'*':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'[':
    case u'\\':
    case u']':
    case u'|':
        Key = 0;
        break;
    default:
        break;
    }
}

void EnCapitales(QString &texte) {
    for (QChar &c : texte)
        c = c.toUpper();
}

// 9211135 is 0x8C8CFF: red 255, green 140, blue 140.
QColor CouleurWindows(unsigned numero) {
    return QColor(numero & 0xFF, (numero >> 8) & 0xFF, (numero >> 16) & 0xFF);
}

} // namespace FiltresSaisie
