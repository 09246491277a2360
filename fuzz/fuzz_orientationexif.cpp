// Cible de fuzz du lecteur de l'orientation EXIF : toute suite d'octets donne une orientation de
// 1 à 8, sans lecture hors du bloc.
#include "builder/OrientationExif.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const int orientation = OrientationExif::Lire(
        QByteArrayView(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille)));
    if (orientation < 1 || orientation > 8)
        std::abort();
    return 0;
}
