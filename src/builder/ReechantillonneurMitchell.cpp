/*
 * Resamples a 32-bit image to any size with the Mitchell cubic filter, as two separable passes in
 * fixed-point integers. ConstruireNoyaux precomputes, for each output column or row, the first
 * input index, the tap count and 14-bit weights. The first pass stores 16-bit values with 7
 * fraction bits; the second rounds them back to bytes and sets alpha to 255. Reechantillonner
 * picks the cheaper pass order, the thread count and the instruction set (scalar, SSE2, or AVX2
 * checked at run time), then splits rows across threads with EnParallele. Vector kernels hand
 * leftover values at the end of each row to the scalar ones.
 */
#include "builder/ReechantillonneurMitchell.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#define TETRAVUE_SSE2 1
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TETRAVUE_AVX2 1
#endif
#endif

namespace {

// Poids en virgule fixe sur 14 bits ; l'image intermédiaire garde 7 bits de fraction, bornée à
// [0, 255] comme une image ordinaire. Les sommes tiennent dans 32 bits : 32640 × 16384 × Σ|poids|
// reste sous 2^31 tant que Σ|poids| < 4, et le filtre de Mitchell donne à peine plus de 1.
constexpr int BitsPoids = 14;
// This is a weight of 1.0, i.e. 16384.
constexpr int UnPoids = 1 << BitsPoids;
constexpr int BitsIntermediaire = 7;
// This is 255 with 7 fraction bits, i.e. 32640.
constexpr int MaxIntermediaire = 255 << BitsIntermediaire;
// Bytes times 14-bit weights carry 14 fraction bits; shifting by 7 keeps 7. The second pass
// multiplies 7-bit values by 14-bit weights, so it shifts by 21 to reach whole bytes.
constexpr int DecalagePasse1 = BitsPoids - BitsIntermediaire;
constexpr int DecalagePasse2 = BitsPoids + BitsIntermediaire;

// Poids de chaque pixel de sortie le long d'un axe.
struct Noyaux {
    // Index of the first input pixel or row used by each output.
    std::vector<int> debut;
    // Taps used by each output; at least 1 and at most pas.
    std::vector<int> nombre;
    std::vector<std::int16_t> poids; // `pas` poids par pixel de sortie
    int pas = 0;
    // Sum of all tap counts, used by Reechantillonner to estimate the cost of each pass order.
    long long prises = 0; // somme des nombres, pour estimer le coût

    // Start of the fixed-size weight block for output i; only the first nombre[i] entries are
    // used.
    const std::int16_t *De(int i) const { return poids.data() + static_cast<std::size_t>(i) * pas; }
};

// Example reducing 4000 to 1920: facteur 0.48, echelle 2.083, support 4.167, pas ceil(8.33) + 2 =
// 11. For output 0 the centre is 1.042, debut max(−2.625, 0) = 0, fin min(5, 11) = 5, so 5 taps.
// Enlarging 100 to 200 keeps echelle 1 and support 2, giving pas 6.
Noyaux ConstruireNoyaux(int entree, int sortie) {
    Noyaux n;
    const double facteur = static_cast<double>(sortie) / entree;
    // When reducing, the filter is stretched by 1/facteur so each output averages more inputs.
    // When enlarging it keeps its natural width.
    const double echelle = std::max(1.0 / facteur, 1.0);
    const double support = 2.0 * echelle;
    // The block covers the stretched support on both sides plus a margin. fin is also capped at
    // debut + pas so the taps never exceed the block.
    n.pas = static_cast<int>(std::ceil(2.0 * support)) + 2;
    n.debut.resize(sortie);
    n.nombre.resize(sortie);
    n.poids.assign(static_cast<std::size_t>(sortie) * n.pas, 0);
    std::vector<double> reels(n.pas);
    for (int x = 0; x < sortie; ++x) {
        const double centre = (x + 0.5) / facteur;
        // Adding 0.5 and truncating picks the first input whose centre lies inside the support;
        // the start is clamped to 0 at the left edge.
        const int debut = static_cast<int>(std::max(centre - support + 0.5, 0.0));
        const int fin = std::min(
            static_cast<int>(std::min(centre + support + 0.5, static_cast<double>(entree))), debut + n.pas);
        const int nombre = std::max(fin - debut, 1);
        double somme = 0;
        for (int k = 0; k < nombre; ++k) {
            // The distance from the input pixel centre to the output centre is measured in filter
            // units, so a stretched filter sees distances divided by echelle.
            reels[k] = ReechantillonneurMitchell::Noyau((debut + k + 0.5 - centre) / echelle);
            somme += reels[k];
        }
        // Aux bords, les pixels absents ne comptent pas : les poids restants sont renormalisés.
        if (somme == 0) {
            reels[0] = 1;
            somme = 1;
        }
        std::int16_t *p = n.poids.data() + static_cast<std::size_t>(x) * n.pas;
        int total = 0, plusGrand = 0;
        for (int k = 0; k < nombre; ++k) {
            p[k] = static_cast<std::int16_t>(std::lround(reels[k] / somme * UnPoids));
            total += p[k];
            // Tracks the weight of largest magnitude, which absorbs the rounding remainder, where
            // a unit changes the shape least.
            if (std::abs(p[k]) > std::abs(p[plusGrand]))
                plusGrand = k;
        }
        // Somme exacte : une image unie reste exactement unie.
        p[plusGrand] = static_cast<std::int16_t>(p[plusGrand] + (UnPoids - total));
        n.debut[x] = debut;
        n.nombre[x] = nombre;
        n.prises += nombre;
    }
    return n;
}

inline int Borner(int v, int bas, int haut) {
    return v < bas ? bas : (v > haut ? haut : v);
}

inline int VersIntermediaire(int somme) {
    // Adds half a step before shifting, so the result rounds to nearest. Example: byte 200 with
    // weights summing to 16384 gives 3276800, +64, >> 7 = 25600, which is 200 with 7 fraction
    // bits. The clamp catches overshoot from the filter's negative lobes.
    return Borner((somme + (1 << (DecalagePasse1 - 1))) >> DecalagePasse1, 0, MaxIntermediaire);
}

inline int VersOctet(int somme) {
    // Example: 25600 × 16384 = 419430400, + 2^20, >> 21 = 200, so a uniform colour survives both
    // passes exactly.
    return Borner((somme + (1 << (DecalagePasse2 - 1))) >> DecalagePasse2, 0, 255);
}

// Les images ont 4 canaux par pixel (B, V, R, A dans l'ordre de la mémoire sur petit-boutiste ;
// l'ordre importe peu, les canaux sont traités pareil). L'alpha de sortie est forcé à 255.

// --- Passe horizontale : octets → intermédiaire ------------------------------------------------

void HorizontaleOctetsScalaire(const std::uint8_t *src, std::int16_t *dst, const Noyaux &n) {
    // Each output pixel sums nombre consecutive input pixels from debut, with the four channels
    // accumulated separately.
    const int sortie = static_cast<int>(n.debut.size());
    for (int x = 0; x < sortie; ++x) {
        const std::uint8_t *p = src + 4 * n.debut[x];
        const std::int16_t *w = n.De(x);
        int s[4] = {0, 0, 0, 0};
        for (int k = 0; k < n.nombre[x]; ++k)
            for (int c = 0; c < 4; ++c)
                s[c] += w[k] * p[4 * k + c];
        for (int c = 0; c < 4; ++c)
            dst[4 * x + c] = static_cast<std::int16_t>(VersIntermediaire(s[c]));
    }
}

// --- Passe horizontale : intermédiaire → octets -----------------------------------------------

void HorizontaleIntermediaireScalaire(const std::int16_t *src, std::uint32_t *dst, const Noyaux &n) {
    const int sortie = static_cast<int>(n.debut.size());
    for (int x = 0; x < sortie; ++x) {
        const std::int16_t *p = src + 4 * n.debut[x];
        const std::int16_t *w = n.De(x);
        int s[4] = {0, 0, 0, 0};
        for (int k = 0; k < n.nombre[x]; ++k)
            for (int c = 0; c < 4; ++c)
                s[c] += w[k] * p[4 * k + c];
        std::uint8_t o[4];
        for (int c = 0; c < 4; ++c)
            o[c] = static_cast<std::uint8_t>(VersOctet(s[c]));
        std::uint32_t pixel;
        std::memcpy(&pixel, o, 4);
        // The OR sets the most significant byte of the 32-bit pixel, which is the alpha of an
        // ARGB32 pixel.
        dst[x] = pixel | 0xFF000000u;
    }
}

// --- Passe verticale : octets → intermédiaire (`lignes` : les lignes sources des prises) ------

void VerticaleOctetsScalaire(const std::uint8_t *const *lignes, const std::int16_t *w, int nombre,
                             int valeurs, std::int16_t *dst, int depuis = 0) {
    // Rows are treated as flat arrays of channel values; lignes[k] is input row debut + k. depuis
    // lets the vector versions finish only the leftover values.
    for (int i = depuis; i < valeurs; ++i) {
        int s = 0;
        for (int k = 0; k < nombre; ++k)
            s += w[k] * lignes[k][i];
        dst[i] = static_cast<std::int16_t>(VersIntermediaire(s));
    }
}

// --- Passe verticale : intermédiaire → octets --------------------------------------------------

void VerticaleIntermediaireScalaire(const std::int16_t *const *lignes, const std::int16_t *w, int nombre,
                                    int valeurs, std::uint8_t *dst, int depuis = 0) {
    for (int i = depuis; i < valeurs; ++i) {
        int s = 0;
        for (int k = 0; k < nombre; ++k)
            s += w[k] * lignes[k][i];
        // L'octet alpha (le quatrième de chaque pixel en mémoire) est forcé plus loin.
        dst[i] = static_cast<std::uint8_t>(VersOctet(s));
    }
}

#ifdef TETRAVUE_SSE2
// pmaddwd multiplie des paires de mots voisins et les additionne : on range donc côte à côte
// le même canal de deux prises, et la paire de poids correspondante.

inline __m128i PairePoids(const std::int16_t *w) {
    // Two consecutive 16-bit weights are read as one 32-bit word and broadcast, so each 32-bit
    // lane holds (w[k], w[k+1]) to match a pair of samples.
    std::int32_t paire;
    std::memcpy(&paire, w, 4);
    return _mm_set1_epi32(paire);
}

inline __m128i PoidsSeul(std::int16_t w) {
    // The cast to an unsigned 16-bit value keeps a negative weight from sign-extending into the
    // high half. The pair is (w, 0), so madd with (sample, 0) gives sample × w.
    return _mm_set1_epi32(static_cast<std::uint16_t>(w));
}

void HorizontaleOctetsSse2(const std::uint8_t *src, std::int16_t *dst, const Noyaux &n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i arrondi = _mm_set1_epi32(1 << (DecalagePasse1 - 1));
    const __m128i maxi = _mm_set1_epi16(MaxIntermediaire);
    const int sortie = static_cast<int>(n.debut.size());
    for (int x = 0; x < sortie; ++x) {
        const std::uint8_t *p = src + 4 * n.debut[x];
        const std::int16_t *w = n.De(x);
        const int nombre = n.nombre[x];
        __m128i s = zero;
        int k = 0;
        // The 8-byte load holds two pixels, widened to 16 bits. Shifting by 8 bytes and
        // interleaving puts channel c of pixel k and pixel k+1 side by side in each 32-bit lane,
        // so madd yields w[k]·a + w[k+1]·b per channel.
        for (; k + 1 < nombre; k += 2) {
            __m128i px =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 4 * k)), zero);
            px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PairePoids(w + k)));
        }
        // An odd tap count leaves one pixel, paired with zero.
        if (k < nombre) {
            std::int32_t un;
            std::memcpy(&un, p + 4 * k, 4);
            __m128i px = _mm_unpacklo_epi8(_mm_cvtsi32_si128(un), zero);
            px = _mm_unpacklo_epi16(px, zero);
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PoidsSeul(w[k])));
        }
        s = _mm_srai_epi32(_mm_add_epi32(s, arrondi), DecalagePasse1);
        // packs saturates to 16 bits, which is wider than 32640, so the following min/max gives
        // the same [0, 32640] clamp as VersIntermediaire.
        __m128i r = _mm_packs_epi32(s, s);
        r = _mm_min_epi16(_mm_max_epi16(r, zero), maxi);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(dst + 4 * x), r);
    }
}

void HorizontaleIntermediaireSse2(const std::int16_t *src, std::uint32_t *dst, const Noyaux &n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i arrondi = _mm_set1_epi32(1 << (DecalagePasse2 - 1));
    const int sortie = static_cast<int>(n.debut.size());
    for (int x = 0; x < sortie; ++x) {
        const std::int16_t *p = src + 4 * n.debut[x];
        const std::int16_t *w = n.De(x);
        const int nombre = n.nombre[x];
        __m128i s = zero;
        int k = 0;
        for (; k + 1 < nombre; k += 2) {
            // The 16-byte load holds two intermediate pixels of four 16-bit channels each,
            // rearranged into channel pairs as in the byte version.
            __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4 * k));
            px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PairePoids(w + k)));
        }
        if (k < nombre) {
            __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 4 * k));
            px = _mm_unpacklo_epi16(px, zero);
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PoidsSeul(w[k])));
        }
        s = _mm_srai_epi32(_mm_add_epi32(s, arrondi), DecalagePasse2);
        __m128i r = _mm_packs_epi32(s, s);
        // packus clamps to [0, 255]; the four bytes of the pixel end up in the low 32 bits.
        r = _mm_packus_epi16(r, r);
        dst[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(r)) | 0xFF000000u;
    }
}

void VerticaleOctetsSse2(const std::uint8_t *const *lignes, const std::int16_t *w, int nombre, int valeurs,
                         std::int16_t *dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i arrondi = _mm_set1_epi32(1 << (DecalagePasse1 - 1));
    const __m128i maxi = _mm_set1_epi16(MaxIntermediaire);
    int i = 0;
    // Each iteration produces 16 channel values (four pixels) of one row. Interleaving the bytes
    // of rows k and k+1 and widening with zero gives (a_i, b_i) pairs, so s0 to s3 hold values
    // i..i+3 up to i+12..i+15.
    for (; i + 16 <= valeurs; i += 16) {
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        int k = 0;
        for (; k + 1 < nombre; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k + 1] + i));
            const __m128i poids = PairePoids(w + k);
            const __m128i bas = _mm_unpacklo_epi8(a, b);
            const __m128i haut = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(bas, zero), poids));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(bas, zero), poids));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(haut, zero), poids));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(haut, zero), poids));
        }
        // The last row of an odd count is widened with zero as its partner, matching the single
        // weight from PoidsSeul.
        if (k < nombre) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i));
            const __m128i poids = PoidsSeul(w[k]);
            const __m128i bas = _mm_unpacklo_epi8(a, zero);
            const __m128i haut = _mm_unpackhi_epi8(a, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(bas, zero), poids));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(bas, zero), poids));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(haut, zero), poids));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(haut, zero), poids));
        }
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, arrondi), DecalagePasse1);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, arrondi), DecalagePasse1);
        s2 = _mm_srai_epi32(_mm_add_epi32(s2, arrondi), DecalagePasse1);
        s3 = _mm_srai_epi32(_mm_add_epi32(s3, arrondi), DecalagePasse1);
        const __m128i r0 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(s0, s1), zero), maxi);
        const __m128i r1 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(s2, s3), zero), maxi);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i + 8), r1);
    }
    // The scalar kernel finishes the fewer than 16 values left at the end of the row.
    VerticaleOctetsScalaire(lignes, w, nombre, valeurs, dst, i);
}

void VerticaleIntermediaireSse2(const std::int16_t *const *lignes, const std::int16_t *w, int nombre,
                                int valeurs, std::uint8_t *dst) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i arrondi = _mm_set1_epi32(1 << (DecalagePasse2 - 1));
    int i = 0;
    // The intermediate values are already 16-bit, so each row is loaded as two vectors of 8 and
    // interleaved directly with its partner row.
    for (; i + 16 <= valeurs; i += 16) {
        __m128i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        int k = 0;
        for (; k + 1 < nombre; k += 2) {
            const __m128i poids = PairePoids(w + k);
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k + 1] + i));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i + 8));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k + 1] + i + 8));
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), poids));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), poids));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), poids));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), poids));
        }
        if (k < nombre) {
            const __m128i poids = PoidsSeul(w[k]);
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lignes[k] + i + 8));
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(a0, zero), poids));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(a0, zero), poids));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(a1, zero), poids));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(a1, zero), poids));
        }
        s0 = _mm_srai_epi32(_mm_add_epi32(s0, arrondi), DecalagePasse2);
        s1 = _mm_srai_epi32(_mm_add_epi32(s1, arrondi), DecalagePasse2);
        s2 = _mm_srai_epi32(_mm_add_epi32(s2, arrondi), DecalagePasse2);
        s3 = _mm_srai_epi32(_mm_add_epi32(s3, arrondi), DecalagePasse2);
        // The two saturating packs bring 16 results down to 16 bytes in row order, clamped to [0,
        // 255].
        const __m128i r = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), r);
    }
    VerticaleIntermediaireScalaire(lignes, w, nombre, valeurs, dst, i);
}
#endif

#ifdef TETRAVUE_AVX2
// Mêmes calculs sur 256 bits, choisis à l'exécution quand le processeur les offre. Les
// instructions travaillent par moitiés de 128 bits : l'ordre est rétabli à l'écriture.

__attribute__((target("avx2"))) void VerticaleOctetsAvx2(const std::uint8_t *const *lignes,
                                                         const std::int16_t *w, int nombre, int valeurs,
                                                         std::int16_t *dst) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i arrondi = _mm256_set1_epi32(1 << (DecalagePasse1 - 1));
    const __m256i maxi = _mm256_set1_epi16(MaxIntermediaire);
    int i = 0;
    // This is the same pairing as in VerticaleOctetsSse2, applied to 32 values per iteration.
    for (; i + 32 <= valeurs; i += 32) {
        __m256i s0 = zero, s1 = zero, s2 = zero, s3 = zero;
        int k = 0;
        for (; k + 1 < nombre; k += 2) {
            std::int32_t paire;
            std::memcpy(&paire, w + k, 4);
            const __m256i poids = _mm256_set1_epi32(paire);
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lignes[k] + i));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lignes[k + 1] + i));
            const __m256i bas = _mm256_unpacklo_epi8(a, b);
            const __m256i haut = _mm256_unpackhi_epi8(a, b);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi8(bas, zero), poids));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi8(bas, zero), poids));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi8(haut, zero), poids));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi8(haut, zero), poids));
        }
        if (k < nombre) {
            // The same unsigned cast as PoidsSeul keeps the high half of each lane at zero.
            const __m256i poids = _mm256_set1_epi32(static_cast<std::uint16_t>(w[k]));
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lignes[k] + i));
            const __m256i bas = _mm256_unpacklo_epi8(a, zero);
            const __m256i haut = _mm256_unpackhi_epi8(a, zero);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(bas, zero), poids));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(bas, zero), poids));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(haut, zero), poids));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(haut, zero), poids));
        }
        s0 = _mm256_srai_epi32(_mm256_add_epi32(s0, arrondi), DecalagePasse1);
        s1 = _mm256_srai_epi32(_mm256_add_epi32(s1, arrondi), DecalagePasse1);
        s2 = _mm256_srai_epi32(_mm256_add_epi32(s2, arrondi), DecalagePasse1);
        s3 = _mm256_srai_epi32(_mm256_add_epi32(s3, arrondi), DecalagePasse1);
        // r0 : valeurs 0–7 et 16–23 ; r1 : 8–15 et 24–31.
        const __m256i r0 = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(s0, s1), zero), maxi);
        const __m256i r1 = _mm256_min_epi16(_mm256_max_epi16(_mm256_packs_epi32(s2, s3), zero), maxi);
        // Selector 0x20 joins the low halves of r0 and r1, giving values 0 to 15. Selector 0x31
        // joins the high halves, giving 16 to 31.
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i), _mm256_permute2x128_si256(r0, r1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + i + 16),
                            _mm256_permute2x128_si256(r0, r1, 0x31));
    }
    VerticaleOctetsScalaire(lignes, w, nombre, valeurs, dst, i);
}

__attribute__((target("avx2"))) void HorizontaleIntermediaireAvx2(const std::int16_t *src, std::uint32_t *dst,
                                                                  const Noyaux &n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i arrondi = _mm_set1_epi32(1 << (DecalagePasse2 - 1));
    // Paire de poids (k, k+1) dans la moitié basse, (k+2, k+3) dans la haute.
    const __m256i repartition = _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1);
    const int sortie = static_cast<int>(n.debut.size());
    for (int x = 0; x < sortie; ++x) {
        const std::int16_t *p = src + 4 * n.debut[x];
        const std::int16_t *w = n.De(x);
        const int nombre = n.nombre[x];
        __m256i s4 = _mm256_setzero_si256();
        int k = 0;
        // Four taps per iteration: 32 bytes hold four intermediate pixels. Within each 128-bit
        // half, the SSE2 unpack pairs taps k, k+1 in the low half and k+2, k+3 in the high half.
        // The four weights are loaded as two 32-bit words and spread one per half.
        for (; k + 3 < nombre; k += 4) {
            __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 4 * k));
            px = _mm256_unpacklo_epi16(px, _mm256_srli_si256(px, 8));
            const __m256i poids = _mm256_permutevar8x32_epi32(
                _mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(w + k))),
                repartition);
            s4 = _mm256_add_epi32(s4, _mm256_madd_epi16(px, poids));
        }
        // Both halves hold partial sums for the same four channels, so they are added before the
        // remaining taps.
        __m128i s = _mm_add_epi32(_mm256_castsi256_si128(s4), _mm256_extracti128_si256(s4, 1));
        for (; k + 1 < nombre; k += 2) {
            __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 4 * k));
            px = _mm_unpacklo_epi16(px, _mm_srli_si128(px, 8));
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PairePoids(w + k)));
        }
        if (k < nombre) {
            __m128i px = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + 4 * k));
            px = _mm_unpacklo_epi16(px, zero);
            s = _mm_add_epi32(s, _mm_madd_epi16(px, PoidsSeul(w[k])));
        }
        s = _mm_srai_epi32(_mm_add_epi32(s, arrondi), DecalagePasse2);
        __m128i r = _mm_packs_epi32(s, s);
        r = _mm_packus_epi16(r, r);
        dst[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(r)) | 0xFF000000u;
    }
}

bool Avx2Disponible() {
    // The processor check runs once, in the thread-safe initialisation of the function-local
    // static, and is reused after that.
    static const bool disponible = __builtin_cpu_supports("avx2");
    return disponible;
}
#endif

// Répartit les lignes [0, total) en blocs contigus, un par fil ; chaque ligne est calculée de
// la même façon quel que soit le découpage.
template <typename Travail> void EnParallele(int total, int fils, const Travail &travail) {
    // The thread count is kept between 1 and the number of rows. An empty range runs once on this
    // thread with (0, 0).
    fils = std::clamp(fils, 1, std::max(total, 1));
    if (fils == 1) {
        travail(0, total);
        return;
    }
    std::vector<std::thread> autres;
    const auto borne = [&](int f) {
        // The product is computed in 64 bits so it cannot overflow. Example: 1080 rows on 4
        // threads give bounds 0, 270, 540, 810, 1080.
        return static_cast<int>(static_cast<long long>(total) * f / fils);
    };
    for (int f = 1; f < fils; ++f) {
        try {
            autres.emplace_back(travail, borne(f), borne(f + 1));
        } catch (const std::system_error &) {
            // Rows are independent, so a block done here gives the same pixels, only later.
            travail(borne(f), borne(f + 1)); // pas de fil disponible : fait ici
        }
    }
    // The calling thread takes the first block itself, then waits for the others, so every row is
    // done when this returns.
    travail(0, borne(1));
    for (std::thread &t : autres)
        t.join();
}

// The work figure is the weighted tap cost from Reechantillonner. Above the threshold it uses up
// to 4 threads; a hardware count of 0 (unknown) is clamped to 1.
int FilsAutomatiques(double travail) {
    // En dessous, lancer un fil coûte plus qu'il ne rapporte.
    if (travail < 2e6)
        return 1;
    const unsigned coeurs = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(coeurs, 1u, 4u));
}

} // namespace

// The kernel is symmetric and spans two units on each side. Noyau(0) = 16/18 ≈ 0.889, Noyau(1) =
// 1/18 from both pieces, Noyau(1.5) ≈ −0.035 (the negative lobe) and Noyau(2) = 0.
double ReechantillonneurMitchell::Noyau(double t) {
    t = std::fabs(t);
    if (t < 1.0)
        return (21.0 * t * t * t - 36.0 * t * t + 16.0) / 18.0;
    if (t < 2.0)
        return (36.0 * t * t - 7.0 * t * t * t - 60.0 * t + 32.0) / 18.0;
    return 0.0;
}

QImage ReechantillonneurMitchell::Reechantillonner(const QImage &source, QSize taille) {
    return Reechantillonner(source, taille, Options());
}

QImage ReechantillonneurMitchell::Reechantillonner(const QImage &source, QSize taille,
                                                   const Options &options) {
    // An empty source or a non-positive target gives a null image, which callers treat as failure.
    if (source.isNull() || taille.width() <= 0 || taille.height() <= 0)
        return QImage();
    // Every other format is converted, so each pixel is four bytes and the kernels can read them
    // as 32-bit words.
    const QImage src = (source.format() == QImage::Format_ARGB32 || source.format() == QImage::Format_RGB32)
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32);
    const int le = src.width(), he = src.height();
    const int ls = taille.width(), hs = taille.height();
    QImage sortie(ls, hs, QImage::Format_ARGB32);
    // A failed allocation is reported as a null image rather than an exception.
    if (sortie.isNull())
        return QImage();

    const Noyaux nh = ConstruireNoyaux(le, ls);
    const Noyaux nv = ConstruireNoyaux(he, hs);
    // Ordre des passes : le moins coûteux. La passe verticale, qui avance par lignes entières,
    // coûte environ deux fois moins par prise que l'horizontale.
    const double coutVerticaleDAbord = 1.0 * le * static_cast<double>(nv.prises) + 2.0 * hs * nh.prises;
    const double coutHorizontaleDAbord = 2.0 * he * static_cast<double>(nh.prises) + 1.0 * ls * nv.prises;
    const bool verticaleDAbord = coutVerticaleDAbord <= coutHorizontaleDAbord;
    // An explicit count wins; otherwise the cheaper of the two cost figures decides.
    const int fils = options.fils > 0
                         ? options.fils
                         : FilsAutomatiques(std::min(coutVerticaleDAbord, coutHorizontaleDAbord));
    using Jeu = ReechantillonneurMitchell::Instructions;
    // Meilleures falls back to SSE2 when the processor lacks AVX2, and builds without SSE2 always
    // run scalar. AVX2 kernels exist only for the vertical-first path; the other path uses SSE2
    // whenever vectorise is true.
    Jeu jeu = options.instructions;
#ifdef TETRAVUE_AVX2
    if (jeu == Jeu::Meilleures && !Avx2Disponible())
        jeu = Jeu::Sse2;
#elif defined(TETRAVUE_SSE2)
    if (jeu == Jeu::Meilleures)
        jeu = Jeu::Sse2;
#else
    jeu = Jeu::Scalaires;
#endif
    const bool vectorise = jeu != Jeu::Scalaires;

    // bytesPerLine is used rather than width × 4, since rows may be padded.
    const qsizetype pasSource = src.bytesPerLine();
    const std::uint8_t *base = src.constBits();
    std::uint8_t *baseSortie = sortie.bits();
    const qsizetype pasSortie = sortie.bytesPerLine();

    if (verticaleDAbord) {
        // Chaque ligne de sortie ne dépend que de sa propre ligne intermédiaire : une seule
        // ligne par fil, qui reste en cache, au lieu d'une image intermédiaire entière.
        const std::size_t valeurs = static_cast<std::size_t>(le) * 4;
        // Each thread owns its row-pointer table and its one intermediate row, so threads share
        // only read-only inputs and write disjoint output rows.
        EnParallele(hs, fils, [&](int de, int a) {
            std::vector<const std::uint8_t *> lignes(nv.pas);
            std::vector<std::int16_t> ligneInter(valeurs);
            for (int y = de; y < a; ++y) {
                const int nombre = nv.nombre[y];
                for (int k = 0; k < nombre; ++k)
                    lignes[k] = base + (nv.debut[y] + k) * pasSource;
                auto *ligneSortie = reinterpret_cast<std::uint32_t *>(baseSortie + y * pasSortie);
#ifdef TETRAVUE_AVX2
                if (jeu == Jeu::Meilleures) {
                    VerticaleOctetsAvx2(lignes.data(), nv.De(y), nombre, static_cast<int>(valeurs),
                                        ligneInter.data());
                    HorizontaleIntermediaireAvx2(ligneInter.data(), ligneSortie, nh);
                    // Skipping to the next row prevents the SSE2 or scalar kernels from running
                    // over the same row again.
                    continue;
                }
#endif
#ifdef TETRAVUE_SSE2
                if (vectorise) {
                    VerticaleOctetsSse2(lignes.data(), nv.De(y), nombre, static_cast<int>(valeurs),
                                        ligneInter.data());
                    HorizontaleIntermediaireSse2(ligneInter.data(), ligneSortie, nh);
                    continue;
                }
#endif
                VerticaleOctetsScalaire(lignes.data(), nv.De(y), nombre, static_cast<int>(valeurs),
                                        ligneInter.data());
                HorizontaleIntermediaireScalaire(ligneInter.data(), ligneSortie, nh);
            }
        });
    } else {
        // Intermédiaire : largeur finale, hauteur source ; la passe verticale attend toutes
        // les lignes dont elle dépend, d'où deux répartitions successives.
        const std::size_t valeurs = static_cast<std::size_t>(ls) * 4;
        // The intermediate image is the output width times the source height, with four 16-bit
        // values per pixel. For 1920 × 3000 that is about 46 MB. A failed allocation returns a
        // null image instead of throwing.
        const std::unique_ptr<std::int16_t[]> inter(new (std::nothrow) std::int16_t[valeurs * he]);
        if (!inter)
            return QImage();
        // The first split covers source rows, the second output rows. EnParallele joins its
        // threads before returning, so the vertical pass only starts once every intermediate row
        // exists.
        EnParallele(he, fils, [&](int de, int a) {
            for (int y = de; y < a; ++y) {
                const std::uint8_t *ligne = base + y * pasSource;
                std::int16_t *ligneInter = inter.get() + valeurs * y;
#ifdef TETRAVUE_SSE2
                if (vectorise) {
                    HorizontaleOctetsSse2(ligne, ligneInter, nh);
                    continue;
                }
#endif
                HorizontaleOctetsScalaire(ligne, ligneInter, nh);
            }
        });
        EnParallele(hs, fils, [&](int de, int a) {
            std::vector<const std::int16_t *> lignes(nv.pas);
            for (int y = de; y < a; ++y) {
                const int nombre = nv.nombre[y];
                for (int k = 0; k < nombre; ++k)
                    lignes[k] = inter.get() + valeurs * (nv.debut[y] + k);
                std::uint8_t *ligneSortie = baseSortie + y * pasSortie;
#ifdef TETRAVUE_SSE2
                if (vectorise)
                    VerticaleIntermediaireSse2(lignes.data(), nv.De(y), nombre, static_cast<int>(valeurs),
                                               ligneSortie);
                else
#endif
                    VerticaleIntermediaireScalaire(lignes.data(), nv.De(y), nombre, static_cast<int>(valeurs),
                                                   ligneSortie);
                auto *pixels = reinterpret_cast<std::uint32_t *>(ligneSortie);
                // The vertical kernels treat alpha like any channel, so it is forced to 255
                // afterwards for each whole pixel.
                for (int x = 0; x < ls; ++x)
                    pixels[x] |= 0xFF000000u;
            }
        });
    }
    (void)vectorise;
    (void)jeu;
    return sortie;
}
