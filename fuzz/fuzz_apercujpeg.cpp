// Cible de fuzz du décodeur d'aperçus : toute entrée doit donner soit un aperçu ARGB32 opaque,
// soit un refus avec message, sans plantage ni fuite. Les graines couvrent les variantes
// acceptées (séquentiel, progressif, arithmétique, gris, CMJN, YCCK, EXIF, octets parasites) et
// les refus (texte, vide, tronqué, corrompu, dimensions énormes, trop de passes).
#include "builder/ApercuJpeg.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArray octets =
        QByteArray::fromRawData(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));
    QImage apercu;
    QString erreur;
    const bool ok = ChargerApercuDepuisMemoire(octets, apercu, &erreur);
    if (!ok) {
        // Refus : un message, et l'aperçu laissé tel quel.
        if (erreur.isEmpty() || !apercu.isNull())
            std::abort();
        return 0;
    }
    if (apercu.isNull() || apercu.format() != QImage::Format_ARGB32 || !erreur.isEmpty())
        std::abort();
    for (int y = 0; y < apercu.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(apercu.constScanLine(y));
        for (int x = 0; x < apercu.width(); ++x)
            if (qAlpha(ligne[x]) != 255)
                std::abort();
    }
    return 0;
}
