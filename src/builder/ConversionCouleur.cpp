/*
 * Turns a photo's embedded ICC profile into a reusable conversion to sRGB through LittleCMS.
 * Preparer opens the profile in a shared silent context and checks that its colour space matches
 * the pixel layout. It then builds a perceptual transform to sRGB, and drops it when an RGB
 * profile already renders like sRGB. The result is a shared transform plus the profile name or a
 * remark, and it is remembered in a small mutex-guarded cache keyed by profile bytes and layout.
 * Convertir applies the transform in chunks, or a 256-entry table for grey, and makes non-RGB
 * output opaque.
 */
#include "builder/ConversionCouleur.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include <lcms2.h>

// Owns the LittleCMS transform, released when the last ConversionCouleur sharing it goes away;
// copying is deleted so the handle cannot be deleted twice. The grey table is filled only for Gris
// input.
struct ConversionCouleur::Transformation {
    cmsHTRANSFORM transformation = nullptr;
    Entree entree = Entree::Rvb;
    std::array<QRgb, 256> gris{}; // un profil de gris se résume à une table

    Transformation() = default;
    Transformation(const Transformation &) = delete;
    Transformation &operator=(const Transformation &) = delete;
    ~Transformation() {
        if (transformation)
            cmsDeleteTransform(transformation);
    }
};

namespace {

using Entree = ConversionCouleur::Entree;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
// A QRgb is a 32-bit 0xAARRGGBB value, so in memory its bytes read B, G, R, A on little-endian
// machines and A, R, G, B on big-endian ones; the format lets QRgb buffers go straight to
// LittleCMS.
constexpr cmsUInt32Number FormatPixel = TYPE_BGRA_8;
#else
constexpr cmsUInt32Number FormatPixel = TYPE_ARGB_8;
#endif

// Un contexte à nous, dont les messages d'erreur se taisent : un profil abîmé se signale par
// un résultat nul, que l'appelant traduit.
void Silence(cmsContext, cmsUInt32Number, const char *) {}

// Created on the first call (a function-local static, initialised once even across threads) and
// never freed; every profile and transform here is opened in it so the silent handler applies to
// all of them.
cmsContext Contexte() {
    static const cmsContext contexte = [] {
        cmsContext c = cmsCreateContext(nullptr, nullptr);
        cmsSetLogErrorHandlerTHR(c, Silence);
        return c;
    }();
    return contexte;
}

struct Profil {
    cmsHPROFILE h = nullptr;
    explicit Profil(cmsHPROFILE profil)
        : h(profil) {}
    Profil(const Profil &) = delete;
    Profil &operator=(const Profil &) = delete;
    ~Profil() {
        if (h)
            cmsCloseProfile(h);
    }
};

// The trailing return is reached only for a value outside the enumeration.
cmsUInt32Number FormatEntree(Entree entree) {
    switch (entree) {
    case Entree::Rvb:
        return FormatPixel;
    case Entree::Cmjn:
        return TYPE_CMYK_8;
    case Entree::CmjnInverse:
        return TYPE_CMYK_8_REV;
    case Entree::Gris:
        return TYPE_GRAY_8;
    }
    return FormatPixel;
}

// Both CMYK layouts require a CMYK profile; only the byte meaning differs.
cmsColorSpaceSignature EspaceAttendu(Entree entree) {
    switch (entree) {
    case Entree::Rvb:
        return cmsSigRgbData;
    case Entree::Cmjn:
    case Entree::CmjnInverse:
        return cmsSigCmykData;
    case Entree::Gris:
        return cmsSigGrayData;
    }
    return cmsSigRgbData;
}

// Nom du profil tel que l'utilisateur le connaît : la description d'origine (le nom propre du
// profil, pas sa traduction), sans le « Compatible with » que les profils libres y ajoutent.
QString Description(cmsHPROFILE profil) {
    // With a null buffer the call only reports the size, in bytes, that the description needs.
    const cmsUInt32Number octets = cmsGetProfileInfo(profil, cmsInfoDescription, "en", "US", nullptr, 0);
    QString texte;
    // A size under one wchar_t or of 64 KiB and more leaves the text empty, which ends in the
    // generic name below.
    if (octets >= sizeof(wchar_t) && octets < (1u << 16)) {
        // One extra zero-filled element keeps the buffer terminated even when the library fills
        // all the requested bytes.
        std::vector<wchar_t> tampon(octets / sizeof(wchar_t) + 1, L'\0');
        cmsGetProfileInfo(profil, cmsInfoDescription, "en", "US", tampon.data(), octets);
        texte = QString::fromWCharArray(tampon.data());
    }
    QString propre;
    // Control characters become spaces; simplified() then trims and collapses runs of blanks.
    for (QChar c : std::as_const(texte))
        propre += c.isPrint() ? c : QLatin1Char(' ');
    propre = propre.simplified();
    const QString compatible = QStringLiteral("Compatible with ");
    // The prefix is removed only when something follows it.
    if (propre.startsWith(compatible, Qt::CaseInsensitive) && propre.size() > compatible.size())
        propre = propre.mid(compatible.size());
    // A long name is cut to 59 characters plus an ellipsis, 60 in all.
    if (propre.size() > 60)
        propre = propre.left(59) + QChar(0x2026);
    return propre.isEmpty() ? QStringLiteral("profil embarqué") : propre;
}

// Un profil RVB qui rend les couleurs de sRGB à un niveau près ne vaut pas une conversion :
// l'image reste intacte (et une petite image peut encore être copiée telle quelle).
bool EquivalentASrgb(cmsHTRANSFORM transformation) {
    // Levels 0, 16, …, 240 and 256 clamped to 255: 17 per channel, 4913 samples covering the whole
    // cube.
    constexpr int Niveaux = 17;
    std::vector<QRgb> grille, sortie(Niveaux * Niveaux * Niveaux);
    grille.reserve(sortie.size());
    for (int r = 0; r < Niveaux; ++r)
        for (int v = 0; v < Niveaux; ++v)
            for (int b = 0; b < Niveaux; ++b) {
                const auto niveau = [](int i) {
                    return std::min(255, i * 16);
                };
                grille.push_back(qRgb(niveau(r), niveau(v), niveau(b)));
            }
    cmsDoTransform(transformation, grille.data(), sortie.data(), static_cast<cmsUInt32Number>(grille.size()));
    for (std::size_t i = 0; i < grille.size(); ++i) {
        const int ecart = std::max({std::abs(qRed(grille[i]) - qRed(sortie[i])),
                                    std::abs(qGreen(grille[i]) - qGreen(sortie[i])),
                                    std::abs(qBlue(grille[i]) - qBlue(sortie[i]))});
        // Any channel of any sample moving by more than 2 levels disqualifies the profile: for
        // example, (255, 128, 0) coming back as (255, 131, 0) differs by 3.
        if (ecart > 2)
            return false;
    }
    return true;
}

// Les mêmes profils reviennent (aperçu, préparation, avertissements) : leurs analyses sont gardées.
struct EntreeCache {
    // Key is the raw profile bytes plus the layout; the stored conversion shares its transform
    // with every copy handed out.
    QByteArray icc;
    Entree entree;
    ConversionCouleur conversion;
};

std::mutex verrouCache;
std::deque<EntreeCache> &Cache() {
    static std::deque<EntreeCache> cache;
    return cache;
}
// When full, the oldest inserted entry is dropped; a cache hit does not move an entry.
constexpr std::size_t TailleCache = 8;

} // namespace

// An empty profile gives an inactive conversion with no remark and is not cached. The analysis
// below runs without the lock, so concurrent calls with the same profile may each analyse it and
// each add an entry.
ConversionCouleur ConversionCouleur::Preparer(const QByteArray &icc, Entree entree) {
    if (icc.isEmpty())
        return ConversionCouleur();
    {
        const std::lock_guard<std::mutex> verrou(verrouCache);
        for (const EntreeCache &e : Cache())
            if (e.entree == entree && e.icc == icc)
                return e.conversion;
    }

    ConversionCouleur c;
    // Sets the remark and drops any transform, so active() is false and nomProfil() stays empty.
    const auto ecarter = [&c](const QString &remarque) {
        c.m_remarque = remarque;
        c.m_transformation.reset();
    };
    const cmsContext contexte = Contexte();
    // The profile handle is closed on every exit; the transform created from it stays usable after
    // the profiles are closed.
    const Profil profil(
        cmsOpenProfileFromMemTHR(contexte, icc.constData(), static_cast<cmsUInt32Number>(icc.size())));
    if (!profil.h) {
        ecarter(QStringLiteral("profil de couleurs illisible, ignoré"));
    } else if (cmsGetColorSpace(profil.h) != EspaceAttendu(entree)) {
        ecarter(QStringLiteral("profil de couleurs d'un autre espace que l'image, ignoré"));
    } else {
        const Profil srgb(cmsCreate_sRGBProfileTHR(contexte));
        // Perceptuel avec compensation du point noir : le rendu des logiciels de photographie.
        cmsUInt32Number options = cmsFLAGS_NOCACHE | cmsFLAGS_BLACKPOINTCOMPENSATION;
        // Only RGB input carries an alpha byte to copy; CMYK and grey output get their alpha
        // afterwards.
        if (entree == Entree::Rvb)
            options |= cmsFLAGS_COPY_ALPHA;
        auto t = std::make_shared<Transformation>();
        t->entree = entree;
        // If the built-in sRGB profile cannot be created, the transform stays null and the profile
        // is reported unreadable.
        t->transformation = srgb.h ? cmsCreateTransformTHR(contexte, profil.h, FormatEntree(entree), srgb.h,
                                                           FormatPixel, INTENT_PERCEPTUAL, options)
                                   : nullptr;
        if (!t->transformation) {
            ecarter(QStringLiteral("profil de couleurs illisible, ignoré"));
        } else if (entree == Entree::Rvb && EquivalentASrgb(t->transformation)) {
            // Déjà du sRGB : rien à faire, rien à dire.
        } else {
            // All 256 grey levels are converted once; the output alpha is forced to opaque because
            // it is not copied from the input.
            if (entree == Entree::Gris) {
                std::array<unsigned char, 256> niveaux;
                for (int i = 0; i < 256; ++i)
                    niveaux[i] = static_cast<unsigned char>(i);
                cmsDoTransform(t->transformation, niveaux.data(), t->gris.data(), 256);
                for (QRgb &p : t->gris)
                    p |= 0xFF000000u;
            }
            c.m_transformation = std::move(t);
            c.m_nom = Description(profil.h);
        }
    }

    // Every outcome is cached, rejections and sRGB-equivalent profiles included, so a repeated
    // profile is never reopened while it is cached.
    const std::lock_guard<std::mutex> verrou(verrouCache);
    std::deque<EntreeCache> &cache = Cache();
    if (cache.size() >= TailleCache)
        cache.pop_front();
    cache.push_back(EntreeCache{icc, entree, c});
    return c;
}

// Not cached: it carries only a remark and no transform.
ConversionCouleur ConversionCouleur::Ecarter(const QString &remarque) {
    ConversionCouleur c;
    c.m_remarque = remarque;
    return c;
}

// Does nothing when inactive or when nombre is zero or negative.
void ConversionCouleur::Convertir(const unsigned char *entree, QRgb *sortie, int nombre) const {
    if (!m_transformation || nombre <= 0)
        return;
    const Transformation &t = *m_transformation;
    // Grey input is one byte per pixel, looked up in the precomputed table instead of calling
    // LittleCMS.
    if (t.entree == Entree::Gris) {
        for (int i = 0; i < nombre; ++i)
            sortie[i] = t.gris[entree[i]];
        return;
    }
    // Par morceaux, depuis une copie : l'entrée et la sortie peuvent être la même ligne.
    constexpr int Morceau = 1024;
    // Four bytes per pixel for RGB and CMYK layouts; 4 KiB on the stack.
    std::array<unsigned char, Morceau * 4> copie;
    // For example, 2500 pixels are converted as chunks of 1024, 1024 and 452.
    for (int debut = 0; debut < nombre; debut += Morceau) {
        const int n = std::min(Morceau, nombre - debut);
        std::memcpy(copie.data(), entree + std::size_t(debut) * 4, std::size_t(n) * 4);
        cmsDoTransform(t.transformation, copie.data(), sortie + debut, static_cast<cmsUInt32Number>(n));
        // CMYK output is made opaque; RGB output keeps the alpha copied from the input.
        if (t.entree != Entree::Rvb)
            for (int i = 0; i < n; ++i)
                sortie[debut + i] |= 0xFF000000u;
    }
}
