#include "builder/StructureJpeg.h"

#include <cstring>

namespace {

bool SansLongueur(unsigned char marqueur) {
    // SOI, EOI, TEM et les marqueurs de reprise n'ont pas de segment.
    return marqueur == 0xD8 || marqueur == 0xD9 || marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD7);
}

// Position du prochain marqueur des données entropiques : un 0xFF suivi d'autre chose que 0x00
// (octet bourré), qu'un marqueur de reprise ou qu'un autre 0xFF de remplissage.
qsizetype FinEntropie(const unsigned char *d, qsizetype n, qsizetype i) {
    while (i < n) {
        const void *ff = std::memchr(d + i, 0xFF, static_cast<std::size_t>(n - i));
        if (!ff)
            return n;
        i = static_cast<const unsigned char *>(ff) - d;
        qsizetype j = i + 1;
        while (j < n && d[j] == 0xFF)
            ++j;
        if (j >= n)
            return n;
        if (d[j] != 0x00 && (d[j] < 0xD0 || d[j] > 0xD7))
            return j - 1;
        i = j + 1;
    }
    return n;
}

} // namespace

StructureJpeg StructureJpeg::Analyser(QByteArrayView donnees, bool jusquAuxDonnees) {
    StructureJpeg s;
    const auto *d = reinterpret_cast<const unsigned char *>(donnees.data());
    const qsizetype n = donnees.size();
    qsizetype i = 0;
    while (i + 1 < n) {
        // Octets parasites entre deux segments : le décodeur les saute, on fait de même.
        if (d[i] != 0xFF) {
            const void *ff = std::memchr(d + i, 0xFF, static_cast<std::size_t>(n - i));
            if (!ff)
                break;
            i = static_cast<const unsigned char *>(ff) - d;
            continue;
        }
        while (i + 1 < n && d[i + 1] == 0xFF)
            ++i;
        if (i + 1 >= n)
            break;
        const unsigned char marqueur = d[i + 1];
        i += 2;
        if (marqueur == 0xD9)
            break;
        if (marqueur == 0x00 || SansLongueur(marqueur))
            continue;
        if (i + 2 > n)
            break;
        const qsizetype longueur = (qsizetype(d[i]) << 8) | d[i + 1];
        if (longueur < 2 || i + longueur > n)
            break; // segment tronqué : le décodeur dira pourquoi
        const unsigned char *charge = d + i + 2;
        const qsizetype tailleCharge = longueur - 2;
        if (marqueur == 0xE1 && s.passes == 0 && s.exif.isEmpty() && tailleCharge > 6 &&
            std::memcmp(charge, "Exif\0\0", 6) == 0)
            s.exif = QByteArray(reinterpret_cast<const char *>(charge + 6), tailleCharge - 6);
        i += longueur;
        if (marqueur == 0xDA) {
            ++s.passes;
            if (jusquAuxDonnees)
                break;
            i = FinEntropie(d, n, i);
        }
    }
    return s;
}
