/*
 * Decodes and encodes JPEG with libjpeg over in-memory buffers, for previews and for prepared
 * images. Decoding runs in stages: StructureJpeg counts scans and finds EXIF,
 * LireEnTeteAvecReprise reads the header and ICC profile, VerifierLimites refuses oversized or
 * costly images before large allocations, Regler picks the scale and output colour space, and
 * DecompresserAvecReprise fills an ARGB32 QImage. Library errors and data-losing warnings longjmp
 * back to the setjmp of the current stage, so state that must survive a jump lives in EtatDecodage
 * or EtatEncodage. Every failure becomes a French message through Noter, and the public functions
 * fill their outputs only on success.
 */
#include "builder/ApercuJpeg.h"

#include "builder/OrientationExif.h"
#include "builder/StructureJpeg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// Après jpeglib.h : certains codes dépendent des options de jconfig.h.
#include <jerror.h>

namespace {

// Disposition des octets d'un pixel QImage::Format_ARGB32 / RGB32 en mémoire : libjpeg-turbo
// écrit et lit directement dans les lignes de l'image, sans copie intermédiaire.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr J_COLOR_SPACE EspaceSortieArgb = JCS_EXT_BGRA;
// This is the input layout for encoding: the fourth byte is skipped, so ARGB32 alpha never reaches
// the file.
constexpr J_COLOR_SPACE EspaceEntreeRgb32 = JCS_EXT_BGRX;
#else
// On big-endian hosts a QRgb word is stored alpha first in memory, hence the ARGB and XRGB
// layouts.
constexpr J_COLOR_SPACE EspaceSortieArgb = JCS_EXT_ARGB;
constexpr J_COLOR_SPACE EspaceEntreeRgb32 = JCS_EXT_XRGB;
#endif

// Mémoire laissée à libjpeg en plus du tampon de coefficients (tables, lignes au quart).
constexpr std::uint64_t MargeMemoire = std::uint64_t(64) << 20;

// Records why a decode was refused. Aucun means the decode was accepted. Bibliotheque means the
// reason is the libjpeg message code kept in the handler. The other values are limits checked in
// this file.
enum class Refus {
    Aucun,
    Bibliotheque,
    TropDePixels,
    TropDePasses,
    TropDeMemoire,
    TropDeTravail,
    MemoireImage
};

// Gestionnaire d'erreurs commun au décodeur et à l'encodeur : toute erreur, et les
// avertissements qui signalent des données perdues, reviennent au point de setjmp.
struct GestionnaireErreurs {
    // Gestionnaire casts cinfo->err back to the whole struct, which works only because pub sits at
    // offset zero.
    jpeg_error_mgr pub; // doit rester le premier membre
    std::jmp_buf retour;
    // True only for the decoder: there fatal warnings abort, while warnings raised during encoding
    // are only counted.
    bool decodage = false;
    Refus refus = Refus::Aucun;
    // The message code and its first two integer parameters are copied at abort time, for
    // RaisonBibliotheque.
    int code = 0;
    int parametres[2] = {0, 0};
    char texte[JMSG_LENGTH_MAX] = {};
};

// Recovers the full handler from the library's err pointer; this is valid only when err was set to
// the pub member of a GestionnaireErreurs.
GestionnaireErreurs *Gestionnaire(j_common_ptr cinfo) {
    return reinterpret_cast<GestionnaireErreurs *>(cinfo->err);
}

// Records the refusal and the library's formatted message, then jumps to the setjmp of the current
// stage; nothing after the call runs, and the caller must still destroy the library object.
[[noreturn]] void Abandonner(j_common_ptr cinfo, Refus refus) {
    GestionnaireErreurs *g = Gestionnaire(cinfo);
    g->refus = refus;
    g->code = cinfo->err->msg_code;
    g->parametres[0] = cinfo->err->msg_parm.i[0];
    g->parametres[1] = cinfo->err->msg_parm.i[1];
    (*cinfo->err->format_message)(cinfo, g->texte);
    std::longjmp(g->retour, 1);
}

// Replaces error_exit, so every library error becomes a Bibliotheque refusal instead of ending the
// process.
void SortieErreur(j_common_ptr cinfo) {
    Abandonner(cinfo, Refus::Bibliotheque);
}

// Avertissements qui veulent dire que des pixels manquent ou sont faux : l'image est refusée.
// Les autres (octets parasites avant un marqueur, révision JFIF inconnue, progression
// incohérente...) sont fréquents dans les fichiers d'appareils et sans effet sur l'image.
bool AvertissementFatal(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
        return true;
    default:
        return false;
    }
}

// Levels 0 and above are trace messages and are ignored; negative levels are warnings.
void EmettreMessage(j_common_ptr cinfo, int niveau) {
    if (niveau >= 0)
        return; // traces
    if (Gestionnaire(cinfo)->decodage && AvertissementFatal(cinfo->err->msg_code))
        Abandonner(cinfo, Refus::Bibliotheque);
    // Accepted warnings are counted, and decoding goes on.
    cinfo->err->num_warnings++;
}

// La bibliothèque n'écrit jamais sur la sortie d'erreur.
void AfficherMessage(j_common_ptr) {}

// jpeg_std_error fills in the defaults first; then the error, emit and output hooks are replaced
// so that nothing is printed and nothing exits.
void InstallerGestionnaire(GestionnaireErreurs &g, bool decodage) {
    jpeg_std_error(&g.pub);
    g.pub.error_exit = SortieErreur;
    g.pub.emit_message = EmettreMessage;
    g.pub.output_message = AfficherMessage;
    g.decodage = decodage;
}

// Un progressif peut annoncer des milliers de passes, chacune parcourant toute l'image.
void SurveillerPasses(j_common_ptr cinfo) {
    // The library calls this as it reads scans, so a file with more scans than PassesMax is
    // stopped during decoding even if the count from StructureJpeg was lower.
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > LimitesApercu::PassesMax)
        Abandonner(cinfo, Refus::TropDePasses);
}

// Rounds valeur up to a multiple of pas; for example valeur 5 with pas 2 gives 6. pas must be at
// least 1, which holds for the sampling factors passed here.
std::uint64_t ArrondiSuperieur(std::uint64_t valeur, std::uint64_t pas) {
    return (valeur + pas - 1) / pas * pas;
}

// Mémoire des coefficients de toute l'image, que libjpeg garde pour un progressif ou un
// séquentiel en plusieurs passes ; majorée d'après les facteurs d'échantillonnage de l'en-tête.
std::uint64_t MemoireCoefficients(const jpeg_decompress_struct &cinfo) {
    // The largest sampling factors set the MCU size, and each component's block count is scaled by
    // its own factor relative to them.
    int hMax = 1, vMax = 1;
    for (int c = 0; c < cinfo.num_components; ++c) {
        hMax = std::max(hMax, cinfo.comp_info[c].h_samp_factor);
        vMax = std::max(vMax, cinfo.comp_info[c].v_samp_factor);
    }
    std::uint64_t total = 0;
    for (int c = 0; c < cinfo.num_components; ++c) {
        const jpeg_component_info &comp = cinfo.comp_info[c];
        const std::uint64_t h = std::max(comp.h_samp_factor, 1), v = std::max(comp.v_samp_factor, 1);
        // For example, with width 1001 in 4:2:0, luma (h=2, hMax=2) gives (2002+15)/16 = 126
        // blocks and chroma (h=1) gives (1001+15)/16 = 63 blocks.
        const std::uint64_t blocsL = (std::uint64_t(cinfo.image_width) * h + 8 * hMax - 1) / (8 * hMax);
        const std::uint64_t blocsH = (std::uint64_t(cinfo.image_height) * v + 8 * vMax - 1) / (8 * vMax);
        // Block counts are padded to whole MCUs, then multiplied by 64 coefficients (DCTSIZE2) of
        // sizeof(JCOEF) bytes each.
        total += ArrondiSuperieur(blocsL, h) * ArrondiSuperieur(blocsH, v) * DCTSIZE2 * sizeof(JCOEF);
    }
    return total;
}

// Ce que deviennent les lignes rendues par la bibliothèque.
enum class Conversion {
    Directe,   // droit dans les lignes de l'image (puis profil de couleurs appliqué sur place)
    GrisTrame, // indices de la palette de gris de l'aperçu
    Gris,      // niveaux de gris passés par le profil
    Cmjn,      // encres, par le profil ou par le calcul simple
};

// Ce qui doit survivre à un saut : hors du cadre des fonctions qui appellent setjmp.
struct EtatDecodage {
    // Borrowed pointer to the caller's bytes; jpeg_mem_src reads them in place, so they must
    // outlive the whole decode.
    const QByteArray *donnees = nullptr;
    // Set just before jpeg_create_decompress, so Decoder destroys the object whenever creation was
    // attempted, even after a jump.
    bool cree = false;
    // Full header dimensions before any scaling, used by the limits and in messages.
    std::uint64_t largeurPleine = 0;
    std::uint64_t hauteurPleine = 0;
    bool plusieursPasses = false;
    std::uint64_t memoireCoefficients = 0;
    J_COLOR_SPACE espace = JCS_UNKNOWN;
    bool adobe = false;
    // Profile buffer allocated by jpeg_read_icc_profile; Decoder copies it into a QByteArray and
    // releases it with std::free.
    JOCTET *icc = nullptr;
    unsigned int tailleIcc = 0;
    bool profilPresent = false; // au moins un marqueur ICC, même inutilisable
    Conversion conversion = Conversion::Directe;
    // Set by Decoder just before the decode stage; it points to a local in Decoder that outlives
    // that stage.
    const ConversionCouleur *couleurs = nullptr;
    // Scan count from StructureJpeg, checked before decoding starts.
    int passes = 0;
    QImage image;
};

// Grayscale preview path: the quantizer outputs palette indices, which are mapped back to gray
// levels through colormap[0] and then sent through the profile or written as plain gray QRgb.
void ConvertirLignesGrisTrame(const jpeg_decompress_struct &cinfo, JSAMPARRAY tampon, int nombre,
                              const ConversionCouleur &couleurs, QImage &image, int premiere) {
    const JSAMPLE *palette = cinfo.colormap[0];
    for (int l = 0; l < nombre; ++l) {
        JSAMPLE *niveaux = tampon[l];
        auto *sortie = reinterpret_cast<QRgb *>(image.scanLine(premiere + l));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
            niveaux[x] = palette[niveaux[x]];
        if (couleurs.active()) {
            couleurs.Convertir(niveaux, sortie, static_cast<int>(cinfo.output_width));
            continue;
        }
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
            sortie[x] = qRgb(niveaux[x], niveaux[x], niveaux[x]);
    }
}

// Computes a*b/255 rounded to the nearest integer; for example 200*128 = 25600, plus 127 is 25727,
// divided by 255 gives 100.
int ProduitSur255(int a, int b) {
    return (a * b + 127) / 255;
}

// Converts CMYK to RGB without a profile: each ink is turned into a value where 255 means no ink,
// then scaled by the black channel.
void ConvertirLignesCmjn(const jpeg_decompress_struct &cinfo, JSAMPARRAY tampon, int nombre, bool inverse,
                         QImage &image, int premiere) {
    for (int l = 0; l < nombre; ++l) {
        const JSAMPLE *p = tampon[l];
        auto *sortie = reinterpret_cast<QRgb *>(image.scanLine(premiere + l));
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, p += 4) {
            int c = p[0], m = p[1], j = p[2], n = p[3];
            // Non-Adobe data stores ink amounts, so each value is flipped first. For example, C=51
            // and K=0 become 204 and 255, which gives red (204*255+127)/255 = 204.
            if (!inverse) {
                c = 255 - c;
                m = 255 - m;
                j = 255 - j;
                n = 255 - n;
            }
            sortie[x] = qRgb(ProduitSur255(c, n), ProduitSur255(m, n), ProduitSur255(j, n));
        }
    }
}

// Première étape : l'en-tête, et le profil de couleurs que la bibliothèque rassemble (il peut
// être réparti sur plusieurs marqueurs APP2).
bool LireEnTeteAvecReprise(jpeg_decompress_struct *cinfo, GestionnaireErreurs *g, jpeg_progress_mgr *suivi,
                           EtatDecodage *etat) {
    // Any library error during this stage returns here with false; each stage has its own setjmp
    // because a jump target must be in a frame that is still live.
    if (setjmp(g->retour))
        return false;
    etat->cree = true;
    jpeg_create_decompress(cinfo);
    cinfo->progress = suivi;
    jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char *>(etat->donnees->constData()),
                 static_cast<unsigned long>(etat->donnees->size()));
    // APP2 markers are kept so the library can reassemble the ICC profile and the loop below can
    // detect its presence.
    jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(cinfo, TRUE);
    etat->largeurPleine = cinfo->image_width;
    etat->hauteurPleine = cinfo->image_height;
    etat->espace = cinfo->jpeg_color_space;
    // Les fichiers Adobe (Photoshop) stockent le CMJN inversé : 255 veut dire sans encre.
    etat->adobe = cinfo->saw_Adobe_marker;
    etat->plusieursPasses = jpeg_has_multiple_scans(cinfo);
    etat->memoireCoefficients = MemoireCoefficients(*cinfo);
    // A profile marker is noted even if jpeg_read_icc_profile fails later, so Decoder can tell an
    // incomplete profile from no profile at all.
    for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 2 && m->data_length >= 14 &&
            std::memcmp(m->data, "ICC_PROFILE", 12) == 0)
            etat->profilPresent = true;
    // On failure the size is zeroed, and Decoder then ends up with an empty profile.
    if (!jpeg_read_icc_profile(cinfo, &etat->icc, &etat->tailleIcc))
        etat->tailleIcc = 0;
    return true;
}

// Dernière étape : le décodage lui-même, réglé et vérifié entre les deux.
bool DecompresserAvecReprise(jpeg_decompress_struct *cinfo, GestionnaireErreurs *g, EtatDecodage *etat) {
    if (setjmp(g->retour))
        return false;

    // Output dimensions are known only after jpeg_start_decompress applies the scale set by
    // Regler.
    jpeg_start_decompress(cinfo);

    // The image is always ARGB32, whatever the conversion, so every path writes QRgb rows.
    etat->image = QImage(static_cast<int>(cinfo->output_width), static_cast<int>(cinfo->output_height),
                         QImage::Format_ARGB32);
    // A null image means the allocation failed; the refusal is set here because no library error
    // carries it.
    if (etat->image.isNull()) {
        g->refus = Refus::MemoireImage;
        return false;
    }

    constexpr int LignesMax = 16;
    JSAMPROW lignes[LignesMax];
    JSAMPARRAY tampon = nullptr;
    // Conversions other than Directe need a separate sample buffer, allocated in the image pool so
    // the library releases it at finish or destroy; the direct path reads straight into the image
    // rows.
    if (etat->conversion != Conversion::Directe)
        tampon = (*cinfo->mem->alloc_sarray)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
            cinfo->output_width * static_cast<JDIMENSION>(cinfo->output_components), LignesMax);

    // etat->couleurs is set by Decoder before this stage and is not null here.
    const ConversionCouleur &couleurs = *etat->couleurs;
    const int largeur = static_cast<int>(cinfo->output_width);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int premiere = static_cast<int>(cinfo->output_scanline);
        // Reads at most 16 rows at a time, fewer in the last batch; for example an output height
        // of 100 reads 16 rows six times, then 4.
        const int voulues = std::min<int>(LignesMax, static_cast<int>(cinfo->output_height) - premiere);
        JDIMENSION lues = 0;
        switch (etat->conversion) {
        case Conversion::Directe:
            for (int l = 0; l < voulues; ++l)
                lignes[l] = etat->image.scanLine(premiere + l);
            lues = jpeg_read_scanlines(cinfo, lignes, static_cast<JDIMENSION>(voulues));
            // The profile converts in place, reading the library's pixels and writing QRgb into
            // the same row.
            if (couleurs.active())
                for (JDIMENSION l = 0; l < lues; ++l)
                    couleurs.Convertir(lignes[l], reinterpret_cast<QRgb *>(lignes[l]), largeur);
            break;
        case Conversion::GrisTrame:
            lues = jpeg_read_scanlines(cinfo, tampon, static_cast<JDIMENSION>(voulues));
            ConvertirLignesGrisTrame(*cinfo, tampon, static_cast<int>(lues), couleurs, etat->image, premiere);
            break;
        case Conversion::Gris:
        case Conversion::Cmjn:
            lues = jpeg_read_scanlines(cinfo, tampon, static_cast<JDIMENSION>(voulues));
            // Le gris ne passe par ici qu'avec un profil ; le CMJN sans profil garde le calcul simple.
            if (couleurs.active()) {
                for (JDIMENSION l = 0; l < lues; ++l)
                    couleurs.Convertir(tampon[l],
                                       reinterpret_cast<QRgb *>(etat->image.scanLine(premiere + int(l))),
                                       largeur);
            } else {
                ConvertirLignesCmjn(*cinfo, tampon, static_cast<int>(lues), etat->adobe, etat->image,
                                    premiere);
            }
            break;
        }
        if (lues == 0)
            break; // ne se produit pas avec une source en mémoire ; évite une boucle sans fin
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Chooses the profile's input kind from the JPEG colour space. YCCK counts as CMYK because Regler
// asks for CMYK output, Adobe files are marked inverted, and any other space is treated as RGB.
ConversionCouleur::Entree EntreeCouleurs(const EtatDecodage &etat) {
    switch (etat.espace) {
    case JCS_GRAYSCALE:
        return ConversionCouleur::Entree::Gris;
    case JCS_CMYK:
    case JCS_YCCK:
        return etat.adobe ? ConversionCouleur::Entree::CmjnInverse : ConversionCouleur::Entree::Cmjn;
    default:
        return ConversionCouleur::Entree::Rvb;
    }
}

// Les limites, d'après l'en-tête et le compte des passes, avant que rien de gros ne soit alloué.
Refus VerifierLimites(const EtatDecodage &etat) {
    // Width times height is computed in 64 bits, so huge header sizes cannot overflow before the
    // comparison.
    const std::uint64_t pixels = etat.largeurPleine * etat.hauteurPleine;
    if (pixels > LimitesApercu::PixelsMax)
        return Refus::TropDePixels;
    if (etat.passes > LimitesApercu::PassesMax)
        return Refus::TropDePasses;
    // Coefficient memory is checked only when the file has several scans.
    if (etat.plusieursPasses && etat.memoireCoefficients > LimitesApercu::MemoireCoefficientsMax)
        return Refus::TropDeMemoire;
    // Work is estimated as passes times pixels, with at least one pass; for example 20 scans of a
    // 10-megapixel image count as 200 million.
    if (std::uint64_t(std::max(etat.passes, 1)) * pixels > LimitesApercu::TravailMax)
        return Refus::TropDeTravail;
    return Refus::Aucun;
}

// Réglages du décodage selon le mode ; rend la conversion des lignes.
Conversion Regler(jpeg_decompress_struct *cinfo, const OptionsDecodage &options, const EtatDecodage &etat) {
    // Preview mode decodes at a quarter scale with the fast DCT and block smoothing. Other modes
    // use the smallest eighth scale that meets tailleMinimale, with the accurate DCT.
    const bool apercu = options.mode == ModeDecodage::Apercu;
    if (apercu) {
        cinfo->scale_num = 1;
        cinfo->scale_denom = 4;
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_block_smoothing = TRUE;
    } else {
        // EchelleDecodage returns a numerator in eighths, hence the denominator of 8.
        cinfo->scale_num = static_cast<unsigned int>(EchelleDecodage(static_cast<int>(etat.largeurPleine),
                                                                     static_cast<int>(etat.hauteurPleine),
                                                                     options.tailleMinimale));
        cinfo->scale_denom = 8;
        cinfo->dct_method = JDCT_ISLOW;
    }
    // True only when a colour conversion exists and is active.
    const bool profil = etat.couleurs && etat.couleurs->active();
    switch (etat.espace) {
    case JCS_GRAYSCALE:
        if (apercu) {
            cinfo->out_color_space = JCS_GRAYSCALE;
            cinfo->quantize_colors = TRUE;
            cinfo->desired_number_of_colors = 236;
            cinfo->dither_mode = JDITHER_ORDERED;
            cinfo->two_pass_quantize = FALSE;
            return Conversion::GrisTrame;
        }
        // L'image préparée garde tous les niveaux : ni palette ni tramage.
        if (profil) {
            cinfo->out_color_space = JCS_GRAYSCALE;
            return Conversion::Gris;
        }
        // Without a profile, gray is decoded directly to ARGB, and the library expands each level
        // to the three channels.
        cinfo->out_color_space = EspaceSortieArgb;
        return Conversion::Directe;
    case JCS_CMYK:
    case JCS_YCCK:
        // CMYK and YCCK both come out as four CMYK samples, which the profile or
        // ConvertirLignesCmjn then converts.
        cinfo->out_color_space = JCS_CMYK;
        return Conversion::Cmjn;
    default:
        cinfo->out_color_space = EspaceSortieArgb;
        return Conversion::Directe;
    }
}

// Formats one byte as two hex digits with a prefix, keeping only the low 8 bits; for example 9
// gives 0x09.
QString Hexa(int octet) {
    return QStringLiteral("0x") + QString::number(octet & 0xFF, 16).rightJustified(2, QLatin1Char('0'));
}

// Raison donnée par la bibliothèque, dite en français pour les cas courants.
QString RaisonBibliotheque(const GestionnaireErreurs &g) {
    // Known codes get a French sentence built from the saved parameters; any other code falls back
    // to the library's own formatted text.
    switch (g.code) {
    case JERR_NO_SOI:
        return QStringLiteral("ce n'est pas un fichier JPEG (il commence par les octets %1 %2)")
            .arg(Hexa(g.parametres[0]), Hexa(g.parametres[1]));
    case JERR_INPUT_EMPTY:
        return QStringLiteral("le fichier est vide");
    case JWRN_JPEG_EOF:
        return QStringLiteral("le fichier JPEG est tronqué (fin prématurée des données)");
    case JWRN_HIT_MARKER:
        return QStringLiteral("données JPEG corrompues (segment de données interrompu)");
    case JWRN_HUFF_BAD_CODE:
        return QStringLiteral("données JPEG corrompues (code de Huffman invalide)");
    case JWRN_ARITH_BAD_CODE:
        return QStringLiteral("données JPEG corrompues (code arithmétique invalide)");
    case JWRN_MUST_RESYNC:
        return QStringLiteral("données JPEG corrompues (marqueur de reprise manquant)");
    case JERR_IMAGE_TOO_BIG:
        return QStringLiteral("dimensions trop grandes pour le décodeur (au plus %1 pixels de côté)")
            .arg(static_cast<unsigned>(g.parametres[0]));
    case JERR_EMPTY_IMAGE:
        return QStringLiteral("l'image n'a aucun pixel");
    case JERR_OUT_OF_MEMORY:
    case JERR_NO_BACKING_STORE:
    case JERR_VIRTUAL_BUG:
        return QStringLiteral("mémoire insuffisante pour décoder l'image");
    case JERR_SOF_UNSUPPORTED:
        return QStringLiteral("procédé de codage JPEG non pris en charge (marqueur %1)")
            .arg(Hexa(g.parametres[0]));
    case JERR_BAD_PRECISION:
        return QStringLiteral("précision de %1 bits non prise en charge").arg(g.parametres[0]);
    case JERR_CONVERSION_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
        return QStringLiteral("espace de couleurs non pris en charge");
    case JERR_NO_IMAGE:
    case JERR_SOS_NO_SOF:
        return QStringLiteral("le fichier ne contient aucune image");
    default:
        return QStringLiteral("données JPEG invalides (%1)").arg(QString::fromLocal8Bit(g.texte));
    }
}

// An empty name means the data came from memory rather than from a file.
QString NomAffiche(const QString &nom) {
    return nom.isEmpty() ? QStringLiteral("(données en mémoire)") : QDir::toNativeSeparators(nom);
}

QString MessageImage(const QString &nom, const QString &raison) {
    return QStringLiteral("Impossible de lire l'image « %1 » : %2.").arg(NomAffiche(nom), raison);
}

void Noter(QString *erreur, const QString &texte) {
    if (erreur)
        *erreur = texte;
}

// Gives whole mebibytes, rounded down; for example 3145727 bytes gives 2.
QString MegaOctets(qint64 octets) {
    return QString::number(octets >> 20);
}

// État de l'encodage, hors du cadre qui appelle setjmp.
struct EtatEncodage {
    const QImage *image = nullptr;
    bool cree = false;
    // Output buffer that jpeg_mem_dest allocates and grows; EncoderJpegQualite90 frees it whether
    // encoding succeeds or fails.
    unsigned char *tampon = nullptr;
    unsigned long taille = 0;
};

// Runs from creation to finish under one setjmp; after a jump, cree and tampon are left set so the
// caller can clean up.
bool EncoderAvecReprise(jpeg_compress_struct *cinfo, GestionnaireErreurs *g, EtatEncodage *etat) {
    if (setjmp(g->retour))
        return false;

    etat->cree = true;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &etat->tampon, &etat->taille);
    cinfo->image_width = static_cast<JDIMENSION>(etat->image->width());
    cinfo->image_height = static_cast<JDIMENSION>(etat->image->height());
    // Four bytes per pixel, matching EspaceEntreeRgb32, so rows are read straight from the QImage.
    cinfo->input_components = 4;
    cinfo->in_color_space = EspaceEntreeRgb32;
    jpeg_set_defaults(cinfo);
    // TRUE limits the quantization tables to baseline values.
    jpeg_set_quality(cinfo, 90, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    constexpr int LignesMax = 16;
    JSAMPROW lignes[LignesMax];
    while (cinfo->next_scanline < cinfo->image_height) {
        const int premiere = static_cast<int>(cinfo->next_scanline);
        const int nombre = std::min<int>(LignesMax, static_cast<int>(cinfo->image_height) - premiere);
        for (int l = 0; l < nombre; ++l)
            lignes[l] = const_cast<JSAMPROW>(etat->image->constScanLine(premiere + l));
        // A return of zero rows written stops the loop instead of spinning on the same rows.
        if (jpeg_write_scanlines(cinfo, lignes, static_cast<JDIMENSION>(nombre)) == 0)
            break;
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

// Size after the EXIF orientation is applied, as OrientationExif computes it.
QSize EnTeteJpeg::tailleRedressee() const {
    return OrientationExif::TailleRedressee(QSize(largeur, hauteur), orientation);
}

// Returns the scale numerator m out of 8: the smallest m that keeps both sides at least the
// minimum, or 8 when none does or no minimum is given. For example, 4000×3000 with a minimum of
// 1000×700 gives 500×375 at m=1 and 1000×750 at m=2, so the result is 2.
int EchelleDecodage(int largeur, int hauteur, QSize minimum) {
    if (minimum.width() <= 0 || minimum.height() <= 0)
        return 8;
    for (int m = 1; m < 8; ++m) {
        // Taille rendue par la bibliothèque à l'échelle m/8 : chaque côté arrondi au-dessus.
        const qint64 l = (qint64(largeur) * m + 7) / 8, h = (qint64(hauteur) * m + 7) / 8;
        if (l >= minimum.width() && h >= minimum.height())
            return m;
    }
    return 8;
}

namespace {

// Limit refusals get their own wording with the header size; library refusals and Aucun fall
// through to RaisonBibliotheque.
QString RaisonRefus(const GestionnaireErreurs &g, const EtatDecodage &etat) {
    const QString taille = QStringLiteral("%1 × %2").arg(etat.largeurPleine).arg(etat.hauteurPleine);
    switch (g.refus) {
    case Refus::TropDePixels:
        return QStringLiteral("l'image annonce %1 pixels, au-delà de la limite de %2 mégapixels")
            .arg(taille, QString::number(LimitesApercu::PixelsMax / 1'000'000));
    case Refus::TropDePasses:
        return QStringLiteral("le JPEG progressif compte plus de %1 passes").arg(LimitesApercu::PassesMax);
    case Refus::TropDeMemoire:
        return QStringLiteral("l'image de %1 pixels demanderait %2 Mio de mémoire au décodeur, au-delà de la "
                              "limite de %3 Mio")
            .arg(taille, QString::number(etat.memoireCoefficients >> 20),
                 QString::number(LimitesApercu::MemoireCoefficientsMax >> 20));
    case Refus::TropDeTravail:
        return QStringLiteral("l'image de %1 pixels en %2 passes demanderait trop de travail au décodeur")
            .arg(taille)
            .arg(etat.passes);
    case Refus::MemoireImage:
        return QStringLiteral("mémoire insuffisante pour l'image décodée");
    case Refus::Aucun:
    case Refus::Bibliotheque:
        break;
    }
    return RaisonBibliotheque(g);
}

// Décodage commun. Sans `options`, l'en-tête seul est lu.
bool Decoder(const QByteArray &donnees, const OptionsDecodage *options, QImage *image, EnTeteJpeg &entete,
             QString *erreur, const QString &nom) {
    // Empty and one-byte inputs are rejected here with their own wording, before any library work.
    if (donnees.isEmpty()) {
        Noter(erreur, MessageImage(nom, QStringLiteral("le fichier est vide")));
        return false;
    }
    // The size is 1 here, hence the singular « octet ».
    if (donnees.size() < 2) {
        Noter(erreur,
              MessageImage(nom, QStringLiteral("le fichier est trop court pour être un JPEG (%1 octet)")
                                    .arg(donnees.size())));
        return false;
    }
    // Passes comptées et bloc EXIF trouvé avant d'engager la bibliothèque ; pour l'en-tête seul, le
    // parcours s'arrête aux données compressées.
    const StructureJpeg structure = StructureJpeg::Analyser(donnees, options == nullptr);

    jpeg_decompress_struct cinfo{};
    // The handler and the progress monitor stay alive across both stages because cinfo keeps
    // pointers to them.
    GestionnaireErreurs g;
    InstallerGestionnaire(g, true);
    cinfo.err = &g.pub;
    jpeg_progress_mgr suivi{};
    suivi.progress_monitor = SurveillerPasses;
    EtatDecodage etat;
    etat.donnees = &donnees;
    etat.passes = structure.passes;

    bool ok = LireEnTeteAvecReprise(&cinfo, &g, &suivi, &etat);
    QByteArray icc;
    // Whenever the header stage left a profile buffer, it is copied and freed here, whether that
    // stage succeeded or not.
    if (etat.icc) {
        icc = QByteArray(reinterpret_cast<const char *>(etat.icc), static_cast<qsizetype>(etat.tailleIcc));
        std::free(etat.icc);
    }
    ConversionCouleur couleurs;
    if (ok) {
        entete.largeur = static_cast<int>(etat.largeurPleine);
        entete.hauteur = static_cast<int>(etat.hauteurPleine);
        entete.orientation = OrientationExif::Lire(structure.exif);
        // An ICC marker that could not be reassembled gives Ecarter with a message; otherwise
        // Preparer builds the conversion from the profile, which may be empty.
        couleurs = etat.profilPresent && icc.isEmpty()
                       ? ConversionCouleur::Ecarter(QStringLiteral("profil de couleurs incomplet, ignoré"))
                       : ConversionCouleur::Preparer(icc, EntreeCouleurs(etat));
        entete.couleurs = couleurs;
        if (options) {
            // Limits are checked only for full decodes; header-only reads skip this block.
            g.refus = VerifierLimites(etat);
            if (g.refus != Refus::Aucun) {
                ok = false;
            } else {
                // Garde-fou de la bibliothèque elle-même, au cas où l'en-tête mentirait sur ses besoins.
                cinfo.mem->max_memory_to_use =
                    static_cast<long>((etat.plusieursPasses ? etat.memoireCoefficients : 0) + MargeMemoire);
                etat.couleurs = &couleurs;
                etat.conversion = Regler(&cinfo, *options, etat);
                ok = DecompresserAvecReprise(&cinfo, &g, &etat);
            }
        }
    }
    // Destruction also runs after a jump, releasing what the library allocated, including the
    // image-pool buffers.
    if (etat.cree)
        jpeg_destroy_decompress(&cinfo);

    // A failure from either stage or from the limits ends here with a single message.
    if (!ok) {
        Noter(erreur, MessageImage(nom, RaisonRefus(g, etat)));
        return false;
    }
    // image is left untouched on failure, and for header-only reads it is null.
    if (image)
        *image = etat.image;
    return true;
}

} // namespace

// Decodes into a local copy, so entete is left untouched on failure.
bool LireEnTeteJpeg(const QByteArray &donnees, EnTeteJpeg &entete, QString *erreur, const QString &nom) {
    EnTeteJpeg e;
    if (!Decoder(donnees, nullptr, nullptr, e, erreur, nom))
        return false;
    entete = e;
    return true;
}

bool DecoderJpeg(const QByteArray &donnees, const OptionsDecodage &options, QImage &image, EnTeteJpeg *entete,
                 QString *erreur, const QString &nom) {
    EnTeteJpeg e;
    QImage decodee;
    if (!Decoder(donnees, &options, &decodee, e, erreur, nom))
        return false;
    image = decodee;
    if (entete)
        *entete = e;
    return true;
}

// Decodes, then straightens the image by its EXIF orientation; apercu changes only when both steps
// succeed.
bool ChargerApercuDepuisMemoire(const QByteArray &donnees, QImage &apercu, QString *erreur,
                                const QString &nom) {
    QImage decodee;
    EnTeteJpeg entete;
    if (!DecoderJpeg(donnees, OptionsDecodage(), decodee, &entete, erreur, nom))
        return false;
    // L'aperçu se montre et se mesure redressé, comme l'image qui sera livrée.
    const QImage redressee = OrientationExif::Redresser(decodee, entete.orientation);
    // A null result from Redresser is reported as a lack of memory.
    if (redressee.isNull()) {
        Noter(erreur, MessageImage(nom, QStringLiteral("mémoire insuffisante pour l'aperçu")));
        return false;
    }
    apercu = redressee;
    return true;
}

bool LireFichierJpeg(const QString &chemin, QByteArray &donnees, QString *erreur) {
    const QString nom = QDir::toNativeSeparators(chemin);
    const QFileInfo info(chemin);
    // Each early check has its own message: missing, folder, special file, cannot open, too large.
    if (chemin.isEmpty() || !info.exists()) {
        Noter(erreur, QStringLiteral("Impossible d'ouvrir le fichier « %1 » : il n'existe pas.").arg(nom));
        return false;
    }
    if (info.isDir()) {
        Noter(erreur, QStringLiteral("Impossible d'ouvrir le fichier « %1 » : c'est un dossier.").arg(nom));
        return false;
    }
    // Un périphérique ou un tube se lirait sans fin.
    if (!info.isFile()) {
        Noter(erreur,
              QStringLiteral("Impossible d'ouvrir le fichier « %1 » : ce n'est pas un fichier ordinaire.")
                  .arg(nom));
        return false;
    }
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        Noter(erreur,
              QStringLiteral("Impossible d'ouvrir le fichier « %1 » : %2.").arg(nom, fichier.errorString()));
        return false;
    }
    // The size is checked before reading, so an oversized file is never loaded.
    if (fichier.size() > LimitesApercu::OctetsMax) {
        Noter(erreur, QStringLiteral("Impossible de lire l'image « %1 » : le fichier est trop gros (%2 Mio, "
                                     "au plus %3 Mio).")
                          .arg(nom, MegaOctets(fichier.size()), MegaOctets(LimitesApercu::OctetsMax)));
        return false;
    }
    // Taille vérifiée juste avant : readAll lit le fichier d'un coup, sans réserver plus.
    QByteArray lus = fichier.readAll();
    if (fichier.error() != QFileDevice::NoError) {
        Noter(erreur,
              QStringLiteral("Impossible de lire le fichier « %1 » : %2.").arg(nom, fichier.errorString()));
        return false;
    }
    // Checked again after reading, since the data read can differ from the size reported before.
    if (lus.size() > LimitesApercu::OctetsMax) {
        Noter(erreur,
              QStringLiteral("Impossible de lire l'image « %1 » : le fichier est trop gros (au plus %2 Mio).")
                  .arg(nom, MegaOctets(LimitesApercu::OctetsMax)));
        return false;
    }
    // donnees is replaced only on success.
    donnees = std::move(lus);
    return true;
}

// Reads the file with its checks and size limit, then decodes; the path becomes the name shown in
// messages.
bool ChargerApercu(const QString &chemin, QImage &apercu, QString *erreur) {
    QByteArray donnees;
    if (!LireFichierJpeg(chemin, donnees, erreur))
        return false;
    return ChargerApercuDepuisMemoire(donnees, apercu, erreur, chemin);
}

// Encodes at quality 90 into a new buffer; jpeg is assigned only on success.
bool EncoderJpegQualite90(const QImage &image, QByteArray &jpeg, QString *erreur) {
    if (image.isNull()) {
        Noter(erreur, QStringLiteral("Impossible d'encoder l'image JPEG : l'image est vide."));
        return false;
    }
    // L'encodeur lit les lignes telles quelles : quatre octets par pixel, alpha ignoré.
    const QImage source = (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);

    // The compress object lives in this frame, outside the setjmp frame of EncoderAvecReprise, so
    // it can still be destroyed after a jump.
    jpeg_compress_struct cinfo{};
    GestionnaireErreurs g;
    InstallerGestionnaire(g, false);
    cinfo.err = &g.pub;
    EtatEncodage etat;
    etat.image = &source;

    const bool ok = EncoderAvecReprise(&cinfo, &g, &etat);
    if (etat.cree)
        jpeg_destroy_compress(&cinfo);
    // The bytes are copied out before the library buffer is freed just below.
    if (ok)
        jpeg = QByteArray(reinterpret_cast<const char *>(etat.tampon), static_cast<qsizetype>(etat.taille));
    // Le tampon de jpeg_mem_dest appartient à l'appelant, même après une erreur.
    std::free(etat.tampon);
    if (!ok)
        Noter(erreur, QStringLiteral("Impossible d'encoder l'image JPEG : %1.").arg(RaisonBibliotheque(g)));
    return ok;
}
