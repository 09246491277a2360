/*
 * Reads the EXIF orientation from a TIFF block and redraws an image to match it. Lire checks the
 * byte order mark and the magic 42, then walks the first directory through Lecteur, whose reads
 * are all bounds-checked. It returns 1 on any inconsistency. Redresser brings the image to a
 * 32-bit format and fills each output pixel from the stored pixel it shows, with TailleRedressee
 * giving the output size.
 */
#include "builder/OrientationExif.h"

#include <cstdint>

namespace OrientationExif {

namespace {

constexpr std::uint16_t BaliseOrientation = 0x0112;
constexpr std::uint16_t TypeShort = 3;
constexpr std::uint16_t TypeLong = 4;

// Lecture bornée dans l'ordre des octets annoncé par l'en-tête TIFF.
struct Lecteur {
    const unsigned char *d;
    qsizetype n;
    bool grosBoutiste;

    // Fails, leaving v untouched, when the two bytes at pos do not lie inside the block; negative
    // positions also fail.
    bool u16(qsizetype pos, std::uint16_t &v) const {
        if (pos < 0 || pos + 2 > n)
            return false;
        // For example, bytes 01 12 read 0x0112 in big-endian order and 0x1201 in little-endian
        // order.
        v = grosBoutiste ? std::uint16_t(d[pos] << 8 | d[pos + 1]) : std::uint16_t(d[pos + 1] << 8 | d[pos]);
        return true;
    }
    bool u32(qsizetype pos, std::uint32_t &v) const {
        if (pos < 0 || pos + 4 > n)
            return false;
        v = grosBoutiste ? (std::uint32_t(d[pos]) << 24 | std::uint32_t(d[pos + 1]) << 16 |
                            std::uint32_t(d[pos + 2]) << 8 | d[pos + 3])
                         : (std::uint32_t(d[pos + 3]) << 24 | std::uint32_t(d[pos + 2]) << 16 |
                            std::uint32_t(d[pos + 1]) << 8 | d[pos]);
        return true;
    }
};

} // namespace

int Lire(QByteArrayView tiff) {
    const auto *d = reinterpret_cast<const unsigned char *>(tiff.data());
    const qsizetype n = tiff.size();
    if (n < 8)
        return 1;
    Lecteur l{d, n, false};
    // "MM" marks big-endian data and "II" little-endian data; any other start gives orientation 1.
    if (d[0] == 'M' && d[1] == 'M')
        l.grosBoutiste = true;
    else if (d[0] != 'I' || d[1] != 'I')
        return 1;
    std::uint16_t magique = 0;
    std::uint32_t repertoire = 0;
    if (!l.u16(2, magique) || magique != 42 || !l.u32(4, repertoire))
        return 1;
    std::uint16_t entrees = 0;
    // The directory offset counts from the start of the TIFF data.
    const qsizetype debut = qsizetype(repertoire);
    if (!l.u16(debut, entrees))
        return 1;
    // Le nombre d'entrées est borné par la taille du bloc : rien n'est lu au-delà.
    for (qsizetype k = 0; k < entrees; ++k) {
        // Each entry is 12 bytes after the 2-byte count: tag, type, count, then a 4-byte value
        // field at offset 8.
        const qsizetype e = debut + 2 + 12 * k;
        std::uint16_t balise = 0, type = 0;
        std::uint32_t nombre = 0;
        if (!l.u16(e, balise) || !l.u16(e + 2, type) || !l.u32(e + 4, nombre))
            return 1;
        if (balise != BaliseOrientation)
            continue;
        // A tag holding anything but a single value is treated as absent.
        if (nombre != 1)
            return 1;
        std::uint32_t valeur = 0;
        if (type == TypeShort) {
            std::uint16_t court = 0;
            // A single SHORT sits in the first two bytes of the value field, in the block's byte
            // order.
            if (!l.u16(e + 8, court))
                return 1;
            valeur = court;
        } else if (type == TypeLong) {
            if (!l.u32(e + 8, valeur))
                return 1;
        } else {
            return 1;
        }
        // Only the first orientation entry is used; values outside 1 to 8 give 1.
        return valeur >= 1 && valeur <= 8 ? int(valeur) : 1;
    }
    return 1;
}

// Orientations 5 to 8 involve a quarter turn or a transposition, so width and height swap.
bool EchangeLesCotes(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

QSize TailleRedressee(QSize stockee, int orientation) {
    return EchangeLesCotes(orientation) ? stockee.transposed() : stockee;
}

QImage Redresser(const QImage &image, int orientation) {
    // Orientation 1, out-of-range values and null images return the input unchanged.
    if (orientation < 2 || orientation > 8 || image.isNull())
        return image;
    // Converting to a 32-bit format lets every pixel be read as a QRgb; the output keeps that
    // format.
    const QImage source = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
                              ? image
                              : image.convertToFormat(QImage::Format_ARGB32);
    const int l = source.width(), h = source.height();
    const QSize taille = TailleRedressee(source.size(), orientation);
    QImage sortie(taille, source.format());
    // An output that cannot be allocated gives a null image.
    if (sortie.isNull())
        return QImage();
    const auto *base = reinterpret_cast<const QRgb *>(source.constBits());
    // Row stride in pixels, since scan lines may be padded beyond width × 4 bytes.
    const qsizetype pas = source.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Pour chaque pixel redressé (x, y), le pixel stocké (sx, sy) qu'il montre.
    for (int y = 0; y < taille.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(sortie.scanLine(y));
        for (int x = 0; x < taille.width(); ++x) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: // miroir horizontal
                sx = l - 1 - x;
                break;
            case 3: // demi-tour
                sx = l - 1 - x;
                sy = h - 1 - y;
                break;
            case 4: // miroir vertical
                sy = h - 1 - y;
                break;
            case 5: // transposée
                sx = y;
                sy = x;
                break;
            // For a stored 4 × 3 image the output is 3 × 4, and output (0, 0) takes stored (0, 2):
            // the bottom-left corner moves to the top left, a clockwise turn.
            case 6: // quart de tour dans le sens horaire
                sx = y;
                sy = h - 1 - x;
                break;
            case 7: // transposée par l'autre diagonale
                sx = l - 1 - y;
                sy = h - 1 - x;
                break;
            case 8: // quart de tour dans le sens inverse
                sx = l - 1 - y;
                sy = x;
                break;
            }
            ligne[x] = base[qsizetype(sy) * pas + sx];
        }
    }
    return sortie;
}

} // namespace OrientationExif
