/*
 * Computes the thumbnail scale for a prepared image and formats decimals with std::to_chars, which
 * ignores the process locale.
 */
#include "builder/EchelleVignette.h"

#include <charconv>
#include <cmath>

QString FormaterDecimal(long double valeur, int decimales) {
    char tampon[128];
    // Fixed notation with the requested precision, rounded; a value too large for the buffer
    // yields an empty string.
    const auto r = std::to_chars(tampon, tampon + sizeof tampon, valeur, std::chars_format::fixed, decimales);
    if (r.ec != std::errc())
        return QString();
    return QString::fromLatin1(tampon, r.ptr - tampon);
}

// Example: 4000 × 3000 gives s = min(0.48, 0.36) = 0.36, c = 1440, e = 1080, q = 470 / 1440, hence
// "32.638889".
QString EchelleVignette(TDimPhoto dimSource, bool supprimerSeparateurs, bool adapterLargeur) {
    // Calcul en précision étendue, chaque conversion en entier tronquée vers zéro.
    const long double W = dimSource.Largeur;
    const long double H = dimSource.Hauteur;
    if (W <= 0 || H <= 0)
        return FormaterDecimal(0.0L, 6);
    const long double sx = 1920.0L / W;
    const long double sy = 1080.0L / H;
    const long double s = (sy <= sx) ? sy : sx;
    const long double c = std::trunc(W * s);
    const long double e = std::trunc(H * s);
    const long double b = supprimerSeparateurs ? 480.0L : 470.0L;
    if (c <= 0 || e <= 0)
        return FormaterDecimal(0.0L, 6);
    long double q = b / c;
    // Only a very narrow image triggers this: 100 × 1000 gives c = 108, e = 1080 and q ≈ 4.35, so
    // e × q = 4700 exceeds 1080 and q becomes 1, hence "100.000000".
    if (adapterLargeur && e * q > 1080.0L)
        q = 1080.0L / e;
    return FormaterDecimal(q * 100.0L, 6);
}
