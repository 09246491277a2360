// Cible de fuzz du décodeur : toute entrée doit donner soit une image ARGB32 opaque, soit un refus
// avec message, sans plantage ni fuite, pour l'aperçu comme pour le décodage réduit qui prépare les
// images. Les graines couvrent les variantes acceptées (séquentiel, progressif, arithmétique,
// gris, CMJN, YCCK, EXIF, octets parasites) et les refus (texte, vide, tronqué, corrompu,
// dimensions énormes, trop de passes, progressifs minuscules qui annoncent 15800 × 15800 pixels).
#include "builder/ApercuJpeg.h"

#include <cstdint>
#include <cstdlib>

namespace {

void VerifierImage(bool ok, const QImage &image, const QString &erreur) {
    if (!ok) {
        // Refus : un message, et l'image laissée telle quelle.
        if (erreur.isEmpty() || !image.isNull())
            std::abort();
        return;
    }
    if (image.isNull() || image.format() != QImage::Format_ARGB32 || !erreur.isEmpty())
        std::abort();
    for (int y = 0; y < image.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(ligne[x]) != 255)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArray octets =
        QByteArray::fromRawData(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));
    QImage apercu;
    QString erreur;
    const bool ok = ChargerApercuDepuisMemoire(octets, apercu, &erreur);
    VerifierImage(ok, apercu, erreur);
    if (!ok)
        return 0;
    // Décodage réduit, comme pour préparer une image d'au plus 1920 pixels de côté.
    QImage reduite;
    QString erreurReduite;
    EnTeteJpeg entete;
    OptionsDecodage options;
    options.mode = ModeDecodage::Complet;
    options.tailleMinimale = QSize(64, 64);
    const bool okReduite = DecoderJpeg(octets, options, reduite, &entete, &erreurReduite);
    VerifierImage(okReduite, reduite, erreurReduite);
    if (okReduite && (entete.orientation < 1 || entete.orientation > 8))
        std::abort();
    return 0;
}
