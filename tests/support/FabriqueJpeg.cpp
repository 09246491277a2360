/*
 * Produces JPEG test material with libjpeg and by editing bytes directly. ImagePhoto and
 * ImageTexturee build deterministic images from a seed. Encoder compresses a QImage into memory
 * according to Options: colour space, Adobe marker, subsampling, quality, arithmetic coding,
 * progressive scripts and a fake Exif block. ProgressifEconome writes a minimal progressive file
 * by hand. The other functions damage or inspect finished files: truncation, corrupted or cut-off
 * entropy data, rewritten frame dimensions, stray bytes, listing header markers, counting scans,
 * and reading, splitting or removing ICC profile chunks. The editing functions work on a copy and
 * leave their input unchanged.
 */
#include "support/FabriqueJpeg.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// pub must stay the first member, because SortieFabrique casts libjpeg's jpeg_error_mgr pointer
// back to ErreurFabrique to reach the jump buffer.
struct ErreurFabrique {
    jpeg_error_mgr pub;
    std::jmp_buf retour;
};

void SortieFabrique(j_common_ptr cinfo) {
    // Replaces libjpeg's default exit on error with a jump back to the setjmp in
    // EncoderAvecReprise, which then returns false.
    std::longjmp(reinterpret_cast<ErreurFabrique *>(cinfo->err)->retour, 1);
}

// Warning and error text is discarded, so failed encodes stay quiet in test output.
void Silence(j_common_ptr) {}

// Petit générateur déterministe, identique partout (pas de distribution de la bibliothèque).
struct Hasard {
    // Shift-and-xor state; a zero state stays zero forever, since each step only shifts and xors
    // it.
    quint32 etat;
    quint32 suivant() {
        etat ^= etat << 13;
        etat ^= etat >> 17;
        etat ^= etat << 5;
        return etat;
    }
};

// Script de progression à `total` passes : DC par approximations successives, puis chaque
// coefficient AC de chaque composante, bit par bit.
std::vector<jpeg_scan_info> ScriptProgression(int composantes, int total) {
    std::vector<jpeg_scan_info> script;
    // alMax is the highest successive-approximation bit position. The DC part alone uses alMax + 1
    // = 11 scans: one first scan, then ten refinements.
    const int alMax = 10;
    auto dc = [&](int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = composantes;
        for (int c = 0; c < composantes; ++c)
            s.component_index[c] = c;
        s.Ss = 0;
        s.Se = 0;
        s.Ah = ah;
        s.Al = al;
        script.push_back(s);
    };
    dc(0, alMax);
    for (int al = alMax - 1; al >= 0; --al)
        dc(al + 1, al);
    for (int k = 1; k <= 63; ++k)
        for (int c = 0; c < composantes; ++c)
            for (int al = alMax; al >= 0; --al) {
                // The limit is only checked in the AC loops, so a total below 11 still yields all
                // 11 DC scans.
                if (static_cast<int>(script.size()) >= total)
                    return script;
                jpeg_scan_info s{};
                s.comps_in_scan = 1;
                s.component_index[0] = c;
                s.Ss = k;
                s.Se = k;
                // Each coefficient of each component takes 11 scans: a first scan at Al = alMax,
                // then refinements down to 0. E.g. with 3 components and a total of 50, the 39 AC
                // scans cover coefficient 1 for all three components (33 scans), plus six scans of
                // coefficient 2 on the first component.
                s.Ah = al == alMax ? 0 : al + 1;
                s.Al = al;
                script.push_back(s);
            }
    return script;
}

// Kept by the caller, outside the setjmp frame, so the output buffer pointer and size survive a
// jump and can still be freed. script must outlive compression because scan_info points into it.
struct EtatFabrique {
    const QImage *image = nullptr;
    const FabriqueJpeg::Options *options = nullptr;
    std::vector<jpeg_scan_info> script;
    std::vector<JSAMPLE> ligne;
    unsigned char *tampon = nullptr;
    unsigned long taille = 0;
};

bool EncoderAvecReprise(jpeg_compress_struct *cinfo, ErreurFabrique *err, EtatFabrique *e) {
    // setjmp returns nonzero only when SortieFabrique jumps back after a libjpeg error.
    if (setjmp(err->retour))
        return false;
    const FabriqueJpeg::Options &o = *e->options;
    const QImage &image = *e->image;
    jpeg_create_compress(cinfo);
    // jpeg_mem_dest allocates and grows the output buffer itself, writing its address and size
    // into e->tampon and e->taille; Encoder frees it with std::free.
    jpeg_mem_dest(cinfo, &e->tampon, &e->taille);
    cinfo->image_width = static_cast<JDIMENSION>(image.width());
    cinfo->image_height = static_cast<JDIMENSION>(image.height());
    int composantes = 3;
    switch (o.couleurs) {
    case FabriqueJpeg::Couleurs::Rvb:
        cinfo->in_color_space = JCS_RGB;
        break;
    case FabriqueJpeg::Couleurs::Gris:
        cinfo->in_color_space = JCS_GRAYSCALE;
        composantes = 1;
        break;
    case FabriqueJpeg::Couleurs::Cmjn:
    case FabriqueJpeg::Couleurs::Ycck:
        // CMYK and YCCK both take four ink samples as input; YCCK only changes the colour space
        // stored in the file, which is set after jpeg_set_defaults.
        cinfo->in_color_space = JCS_CMYK;
        composantes = 4;
        break;
    }
    cinfo->input_components = composantes;
    // jpeg_set_defaults must come after in_color_space and input_components, because it derives
    // the file's colour space and component settings from them. The settings made below override
    // its choices.
    jpeg_set_defaults(cinfo);
    if (o.couleurs == FabriqueJpeg::Couleurs::Ycck)
        jpeg_set_colorspace(cinfo, JCS_YCCK);
    // The Adobe marker option only applies to four-component output.
    if (o.couleurs == FabriqueJpeg::Couleurs::Cmjn || o.couleurs == FabriqueJpeg::Couleurs::Ycck)
        cinfo->write_Adobe_marker = o.adobe ? TRUE : FALSE;
    // Full chroma sets every component to 1×1 sampling, replacing the subsampling chosen by
    // jpeg_set_defaults.
    if (o.chrominancePleine)
        for (int c = 0; c < cinfo->num_components; ++c) {
            cinfo->comp_info[c].h_samp_factor = 1;
            cinfo->comp_info[c].v_samp_factor = 1;
        }
    jpeg_set_quality(cinfo, o.qualite, TRUE);
    cinfo->arith_code = o.arithmetique ? TRUE : FALSE;
    // A custom script of o.passes scans takes priority over o.progressif.
    if (o.passes > 0) {
        e->script = ScriptProgression(cinfo->num_components, o.passes);
        cinfo->scan_info = e->script.data();
        cinfo->num_scans = static_cast<int>(e->script.size());
    } else if (o.progressif) {
        jpeg_simple_progression(cinfo);
    }
    jpeg_start_compress(cinfo, TRUE);
    // An orientation alone also produces an Exif block, since ExifFactice is what carries the tag.
    // The marker is written after jpeg_start_compress, once libjpeg has written its own header.
    if (o.exif || o.orientation > 0) {
        const QByteArray exif = FabriqueJpeg::ExifFactice(o.orientation);
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                          static_cast<unsigned>(exif.size()));
    }
    // One row buffer of width × components samples is reused for every scanline.
    e->ligne.resize(static_cast<std::size_t>(image.width()) * composantes);
    while (cinfo->next_scanline < cinfo->image_height) {
        // Reads the ARGB32 copy as QRgb; alpha is ignored.
        const auto *pixels =
            reinterpret_cast<const QRgb *>(image.constScanLine(static_cast<int>(cinfo->next_scanline)));
        JSAMPLE *p = e->ligne.data();
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(pixels[x]), v = qGreen(pixels[x]), b = qBlue(pixels[x]);
            if (composantes == 1) {
                *p++ = static_cast<JSAMPLE>(qGray(pixels[x]));
            } else if (composantes == 3) {
                *p++ = static_cast<JSAMPLE>(r);
                *p++ = static_cast<JSAMPLE>(v);
                *p++ = static_cast<JSAMPLE>(b);
            } else {
                // Encres : R = (255 − C)(255 − N) / 255 et ainsi de suite.
                const int m = std::max({r, v, b});
                // Black is 255 minus the brightest channel, and each ink is scaled by that
                // channel. E.g. RGB(200, 100, 50) gives m 200, K 55, C 0, M 128 and Y 192; a black
                // pixel gives inks 0, 0, 0 and K 255.
                const int n = 255 - m;
                const int c = m ? 255 - r * 255 / m : 0, ma = m ? 255 - v * 255 / m : 0,
                          j = m ? 255 - b * 255 / m : 0;
                const int encres[4] = {c, ma, j, n};
                // With the Adobe marker the inks are stored inverted, as 255 minus each value.
                for (int i = 0; i < 4; ++i)
                    *p++ = static_cast<JSAMPLE>(o.adobe ? 255 - encres[i] : encres[i]);
            }
        }
        JSAMPROW rangee = e->ligne.data();
        jpeg_write_scanlines(cinfo, &rangee, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

int ChercherMarqueur(const QByteArray &jpeg, int debut, auto condition) {
    // Returns the offset of the first 0xFF at or after debut whose next byte satisfies condition,
    // or -1 if none does. The search stops one byte early so that jpeg[i + 1] exists.
    for (int i = debut; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && condition(static_cast<unsigned char>(jpeg[i + 1])))
            return i;
    return -1;
}

int LongueurSegment(const QByteArray &jpeg, int marqueur) {
    // Reads the big-endian 16-bit length that follows the marker; the length counts its own two
    // bytes but not the marker.
    return (static_cast<unsigned char>(jpeg[marqueur + 2]) << 8) |
           static_cast<unsigned char>(jpeg[marqueur + 3]);
}

} // namespace

QImage FabriqueJpeg::ImagePhoto(int largeur, int hauteur, quint32 graine) {
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    // Every random draw comes from this one generator in a fixed order, so the same size and seed
    // always give the same pixels from the same arithmetic.
    Hasard hasard{graine * 2654435761u + 12345u};
    // Quelques disques de couleurs franches posés sur un fond en dégradés.
    struct Disque {
        double x, y, r;
        int rouge, vert, bleu;
    };
    std::vector<Disque> disques;
    // Twelve discs, each taking six draws: the centre as thousandths of the width and height, a
    // radius of 2% to about 22% of the shorter side, and a colour.
    for (int i = 0; i < 12; ++i)
        disques.push_back({(hasard.suivant() % 1000) / 1000.0 * largeur,
                           (hasard.suivant() % 1000) / 1000.0 * hauteur,
                           (20 + hasard.suivant() % 200) / 1000.0 * std::min(largeur, hauteur),
                           static_cast<int>(hasard.suivant() % 256), static_cast<int>(hasard.suivant() % 256),
                           static_cast<int>(hasard.suivant() % 256)});
    std::vector<double> ondulation(largeur);
    // The wave spans nine radians across the width; max(…, 1) avoids dividing by zero on a
    // one-pixel-wide image.
    for (int x = 0; x < largeur; ++x)
        ondulation[x] = 40 * std::sin(static_cast<double>(x) / std::max(largeur - 1, 1) * 9.0);
    std::vector<int> canaux(static_cast<std::size_t>(largeur) * 3);
    for (int y = 0; y < hauteur; ++y) {
        const double fy = static_cast<double>(y) / std::max(hauteur - 1, 1);
        for (int x = 0; x < largeur; ++x) {
            const double fx = static_cast<double>(x) / std::max(largeur - 1, 1);
            // Base gradient: red rises with x from 40 to 210, green rises with y from 60 to 180
            // plus the wave, and blue falls toward the bottom-right corner from 200 to 50.
            canaux[3 * x] = static_cast<int>(40 + 170 * fx);
            canaux[3 * x + 1] = static_cast<int>(60 + 120 * fy + ondulation[x]);
            canaux[3 * x + 2] = static_cast<int>(200 - 150 * fx * fy);
        }
        // Chaque disque couvre sur cette ligne un segment [x0, x1).
        for (const Disque &d : disques) {
            // Each row is sampled at its centre; rows whose distance from the centre reaches the
            // radius are skipped.
            const double dy = y + 0.5 - d.y;
            if (dy * dy >= d.r * d.r)
                continue;
            const double demi = std::sqrt(d.r * d.r - dy * dy);
            // e.g. a centre of 10.3 with a half-width of 2.5 gives x0 = 8 and x1 = 13, so pixels 8
            // to 12. Both ends are clamped to the image.
            const int x0 = std::clamp(static_cast<int>(std::ceil(d.x - demi)), 0, largeur);
            const int x1 = std::clamp(static_cast<int>(std::ceil(d.x + demi)), 0, largeur);
            for (int x = x0; x < x1; ++x) {
                canaux[3 * x] = d.rouge;
                canaux[3 * x + 1] = d.vert;
                canaux[3 * x + 2] = d.bleu;
            }
        }
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x) {
            int r = canaux[3 * x];
            // Rayures fines : du détail à la limite de la résolution.
            if ((x / 3 + y / 7) % 11 == 0)
                r = 255 - r;
            // Grain from −8 to +8 is added equally to all three channels, then each channel is
            // clamped to 0–255.
            const int grain = static_cast<int>(hasard.suivant() % 17) - 8;
            ligne[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(canaux[3 * x + 1] + grain, 0, 255),
                            std::clamp(canaux[3 * x + 2] + grain, 0, 255));
        }
    }
    return image;
}

QByteArray FabriqueJpeg::Encoder(const QImage &image, const Options &options) {
    // Converting to ARGB32 lets the encode loop read any source format as QRgb.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    jpeg_compress_struct cinfo{};
    ErreurFabrique err;
    jpeg_std_error(&err.pub);
    // Errors jump back instead of ending the process, and their messages are silenced.
    err.pub.error_exit = SortieFabrique;
    err.pub.output_message = Silence;
    cinfo.err = &err.pub;
    EtatFabrique etat;
    etat.image = &source;
    etat.options = &options;
    const bool ok = EncoderAvecReprise(&cinfo, &err, &etat);
    // The struct is destroyed whether encoding succeeded or not; the buffer from jpeg_mem_dest is
    // freed separately below.
    jpeg_destroy_compress(&cinfo);
    QByteArray resultat;
    // A failed encode returns an empty array, even if part of the output was already written.
    if (ok)
        resultat =
            QByteArray(reinterpret_cast<const char *>(etat.tampon), static_cast<qsizetype>(etat.taille));
    std::free(etat.tampon);
    return resultat;
}

QByteArray FabriqueJpeg::Jpeg(int largeur, int hauteur, const Options &options) {
    return Encoder(ImagePhoto(largeur, hauteur), options);
}

QByteArray FabriqueJpeg::Tronquer(const QByteArray &jpeg, double fraction) {
    // The fraction applies to the byte count, rounded down; e.g. 0.5 of a 1001-byte file keeps 500
    // bytes.
    return jpeg.left(static_cast<qsizetype>(jpeg.size() * fraction));
}

namespace {

// Position dans les données entropiques de la première passe, hors d'un octet 0xFF bourré.
int PositionEntropie(const QByteArray &jpeg, double position, int *fin) {
    // The search starts at offset 2, past the start-of-image marker, and finds the first
    // start-of-scan marker.
    const int sos = ChercherMarqueur(jpeg, 2, [](unsigned char m) { return m == 0xDA; });
    if (sos < 0)
        return -1;
    // Entropy data begins after the marker's two bytes and its length-counted header. It ends at
    // the first marker that is neither a stuffed 0x00 nor a restart marker 0xD0–0xD7.
    const int debut = sos + 2 + LongueurSegment(jpeg, sos);
    *fin = ChercherMarqueur(jpeg, debut, [](unsigned char m) { return m != 0x00 && (m < 0xD0 || m > 0xD7); });
    // e.g. entropy data from 600 to 10600 with position 0.25 starts the change at 3100.
    int pos = debut + static_cast<int>((*fin - debut) * position);
    // Moves forward past a preceding 0xFF, so the edit never splits a stuffed FF 00 pair.
    while (pos > debut && static_cast<unsigned char>(jpeg[pos - 1]) == 0xFF)
        ++pos;
    return pos;
}

} // namespace

QByteArray FabriqueJpeg::CorrompreEntropie(const QByteArray &jpeg, double position) {
    int fin = 0;
    int pos = PositionEntropie(jpeg, position, &fin);
    // At most 64 pairs (128 bytes) are overwritten, and never at or past the end of the entropy
    // data.
    QByteArray resultat = jpeg;
    // « FF 00 » est un octet 0xFF bourré : seize bits à 1 de suite ne forment aucun code.
    for (int i = 0; pos >= 0 && i < 64 && pos + 1 < fin; ++i, pos += 2) {
        resultat[pos] = static_cast<char>(0xFF);
        resultat[pos + 1] = 0;
    }
    return resultat;
}

QByteArray FabriqueJpeg::InterrompreEntropie(const QByteArray &jpeg, double position) {
    int fin = 0;
    const int pos = PositionEntropie(jpeg, position, &fin);
    QByteArray resultat = jpeg;
    // Places an end-of-image marker inside the scan data, so a decoder meets the end early while
    // the rest of the bytes stay in the file.
    if (pos >= 0 && pos + 1 < fin) {
        resultat[pos] = static_cast<char>(0xFF);
        resultat[pos + 1] = static_cast<char>(0xD9);
    }
    return resultat;
}

QByteArray FabriqueJpeg::AvecDimensions(const QByteArray &jpeg, int largeur, int hauteur) {
    // Start-of-frame markers lie in 0xC0–0xCF, except 0xC4, 0xC8 and 0xCC, which are used for
    // other segments.
    const int sof = ChercherMarqueur(jpeg, 2, [](unsigned char m) {
        return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    });
    QByteArray resultat = jpeg;
    if (sof < 0)
        return resultat;
    // In a frame header, the height and width follow the marker, the length and the precision
    // byte, big-endian at offsets 5 to 8. Only their low 16 bits are written.
    resultat[sof + 5] = static_cast<char>(hauteur >> 8);
    resultat[sof + 6] = static_cast<char>(hauteur & 0xFF);
    resultat[sof + 7] = static_cast<char>(largeur >> 8);
    resultat[sof + 8] = static_cast<char>(largeur & 0xFF);
    return resultat;
}

// Assumes the file starts with SOI followed by a segment; the four stray bytes go right after that
// segment's end.
QByteArray FabriqueJpeg::AvecOctetsParasites(const QByteArray &jpeg) {
    // Après le premier segment qui suit SOI.
    const int apres = 2 + 2 + LongueurSegment(jpeg, 2);
    QByteArray resultat = jpeg;
    resultat.insert(apres, QByteArray("\x00\x11\x22\x33", 4));
    return resultat;
}

QList<int> FabriqueJpeg::MarqueursEnTete(const QByteArray &jpeg) {
    QList<int> marqueurs;
    int i = 0;
    // Walks the header segment by segment using their lengths and records each marker code. It
    // stops at a byte that is not 0xFF, after recording a start-of-scan marker, or when no length
    // can be read.
    while (i + 1 < jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int m = static_cast<unsigned char>(jpeg[i + 1]);
        marqueurs.append(m);
        // The start-of-image marker has no length field, so only its two bytes are skipped.
        if (m == 0xD8) {
            i += 2;
            continue;
        }
        if (m == 0xDA || i + 3 >= jpeg.size())
            break;
        i += 2 + LongueurSegment(jpeg, i);
    }
    return marqueurs;
}

int FabriqueJpeg::NombrePasses(const QByteArray &jpeg) {
    int nombre = 0;
    // Every FF DA byte pair anywhere in the file is counted as one scan.
    for (int i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDA)
            ++nombre;
    return nombre;
}

QByteArray FabriqueJpeg::ExifFactice(int orientation) {
    // En-tête TIFF petit-boutiste et un répertoire : Make = "Essai", puis l'orientation.
    const int entrees = orientation > 0 ? 2 : 1;
    // The string's offset is 8 bytes of TIFF header, 2 for the count, 12 per entry and 4 for the
    // next-directory link; with an orientation that is 8 + 2 + 24 + 4 = 38.
    const char donnees = static_cast<char>(8 + 2 + 12 * entrees + 4); // position de "Essai"
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0\x08\0\0\0", 8);
    // The entry count is little-endian 16-bit: low byte first, then zero.
    exif += QByteArray(1, static_cast<char>(entrees)) + QByteArray(1, '\0');
    exif += QByteArray("\x0F\x01\x02\0\x06\0\0\0", 8) + QByteArray(1, donnees) + QByteArray(3, '\0');
    // The orientation fits in one byte of the value field; larger values lose their high bits.
    if (orientation > 0)
        exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8) + QByteArray(1, static_cast<char>(orientation)) +
                QByteArray(3, '\0');
    exif += QByteArray("\0\0\0\0", 4); // pas d'autre répertoire
    exif += QByteArray("Essai\0", 6);
    return exif;
}

namespace {

// Segments d'en-tête (de SOI exclu à la première passe exclue) : début et fin dans le fichier.
struct Segment {
    int debut = 0;
    int fin = 0;
    int marqueur = 0;
};

// Starts at 2, after SOI. Each segment spans from its 0xFF to the end its length gives, and the
// walk stops at the first start-of-scan marker or at a byte that is not 0xFF.
QList<Segment> SegmentsEnTete(const QByteArray &jpeg) {
    QList<Segment> segments;
    int i = 2;
    while (i + 3 < jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int m = static_cast<unsigned char>(jpeg[i + 1]);
        if (m == 0xDA)
            break;
        const int fin = i + 2 + LongueurSegment(jpeg, i);
        segments.append({i, fin, m});
        i = fin;
    }
    return segments;
}

const QByteArray SignatureIcc("ICC_PROFILE\0", 12);

bool EstMorceauIcc(const QByteArray &jpeg, const Segment &s) {
    // A chunk is an APP2 segment of at least 18 bytes whose payload starts with the 12-byte
    // signature. Bytes 16 and 17 from the segment start then hold its rank and the chunk total,
    // and the data follows.
    return s.marqueur == 0xE2 && s.fin - s.debut >= 4 + 14 && jpeg.mid(s.debut + 4, 12) == SignatureIcc;
}

QByteArray SegmentIcc(const QByteArray &morceau, int rang, int total) {
    // The length counts its own 2 bytes, the 14 bytes of signature, rank and total, and the data;
    // e.g. a 1000-byte piece gives 1016.
    const int longueur = 2 + 14 + static_cast<int>(morceau.size());
    QByteArray seg("\xFF\xE2", 2);
    seg += static_cast<char>(longueur >> 8);
    seg += static_cast<char>(longueur & 0xFF);
    seg += SignatureIcc;
    // Rank and total are single bytes, so counts above 255 wrap.
    seg += static_cast<char>(rang);
    seg += static_cast<char>(total);
    seg += morceau;
    return seg;
}

// Le fichier sans ses morceaux ICC, le profil à insérer en `morceaux` segments là où était le premier.
QByteArray RemplacerProfil(const QByteArray &jpeg, const QByteArray &profil, int morceaux) {
    const QList<Segment> segments = SegmentsEnTete(jpeg);
    int position = -1;
    // Copies everything except ICC segments; position records where the first removed segment was
    // in the output.
    QByteArray resultat = jpeg.left(2);
    int copie = 2;
    for (const Segment &s : segments) {
        if (!EstMorceauIcc(jpeg, s))
            continue;
        resultat += jpeg.mid(copie, s.debut - copie);
        if (position < 0)
            position = static_cast<int>(resultat.size());
        copie = s.fin;
    }
    resultat += jpeg.mid(copie);
    // When the file has no ICC segment, the profile goes after the first header segment, or right
    // after SOI if the header has none.
    if (position < 0)
        position = segments.isEmpty() ? 2 : segments.constFirst().fin;
    QByteArray insertion;
    const int taille = static_cast<int>(profil.size());
    for (int k = 0; k < morceaux; ++k) {
        // The profile is split by integer division; e.g. 10 bytes in 3 chunks gives pieces of 3, 3
        // and 4 bytes. With morceaux 0 the profile is simply removed.
        const int de = taille * k / morceaux, a = taille * (k + 1) / morceaux;
        insertion += SegmentIcc(profil.mid(de, a - de), k + 1, morceaux);
    }
    resultat.insert(position, insertion);
    return resultat;
}

// Écrit des bits du plus fort au plus faible, avec l'octet 0x00 bourré après chaque 0xFF.
struct EcrivainBits {
    QByteArray octets;
    quint32 tampon = 0;
    int nombre = 0;

    void ecrire(quint32 bits, int longueur) {
        for (int b = longueur - 1; b >= 0; --b) {
            // Bits enter at the low end of tampon, most significant first; vider outputs only the
            // low 8 bits.
            tampon = (tampon << 1) | ((bits >> b) & 1u);
            if (++nombre == 8)
                vider();
        }
    }
    void vider() {
        octets += static_cast<char>(tampon);
        // Each 0xFF written is followed by 0x00, so it is not read as a marker.
        if ((tampon & 0xFF) == 0xFF)
            octets += '\0';
        tampon = 0;
        nombre = 0;
    }
    void terminer() {
        // Pads the last byte with 1 bits until it is complete.
        while (nombre != 0)
            ecrire(1, 1); // bourrage par des 1
    }
};

void Ajouter16(QByteArray &a, int v) {
    a += static_cast<char>((v >> 8) & 0xFF);
    a += static_cast<char>(v & 0xFF);
}

} // namespace

QByteArray FabriqueJpeg::ProfilIcc(const QByteArray &jpeg) {
    QMap<int, QByteArray> morceaux;
    // Chunks are keyed by rank, so the map returns them in rank order whatever their order in the
    // file; a repeated rank keeps the last one found.
    for (const Segment &s : SegmentsEnTete(jpeg))
        if (EstMorceauIcc(jpeg, s))
            morceaux.insert(static_cast<unsigned char>(jpeg[s.debut + 16]),
                            jpeg.mid(s.debut + 18, s.fin - s.debut - 18));
    QByteArray profil;
    for (const QByteArray &m : std::as_const(morceaux))
        profil += m;
    return profil;
}

QByteArray FabriqueJpeg::AvecProfil(const QByteArray &jpeg, const QByteArray &profil, int morceaux) {
    return RemplacerProfil(jpeg, profil, morceaux);
}

QByteArray FabriqueJpeg::ScinderProfil(const QByteArray &jpeg, int morceaux) {
    // Reassembles the current profile, then writes it back as the given number of chunks in place
    // of the old ones.
    return RemplacerProfil(jpeg, ProfilIcc(jpeg), morceaux);
}

QByteArray FabriqueJpeg::RetirerMorceauProfil(const QByteArray &jpeg, int rang) {
    // Removes only the first chunk with that rank; if none matches, the input is returned
    // unchanged.
    for (const Segment &s : SegmentsEnTete(jpeg))
        if (EstMorceauIcc(jpeg, s) && static_cast<unsigned char>(jpeg[s.debut + 16]) == rang)
            return jpeg.left(s.debut) + jpeg.mid(s.fin);
    return jpeg;
}

QByteArray FabriqueJpeg::ProgressifEconome(int largeur, int hauteur, int composantes, int passes,
                                           bool couvrante) {
    QByteArray j("\xFF\xD8", 2);
    // Table de quantification unie.
    j += QByteArray("\xFF\xDB\x00\x43\x00", 5) + QByteArray(64, '\x01');
    // Début d'image progressif (SOF2), chaque composante en 1 × 1.
    j += QByteArray("\xFF\xC2", 2);
    // The frame header length is 8 plus 3 per component; e.g. three components give 17.
    Ajouter16(j, 8 + 3 * composantes);
    j += '\x08';
    Ajouter16(j, hauteur);
    Ajouter16(j, largeur);
    j += static_cast<char>(composantes);
    for (int c = 0; c < composantes; ++c) {
        j += static_cast<char>(c + 1);
        j += '\x11';
        j += '\0';
    }
    // Table AC d'un seul symbole, 0xE0 (EOB14), de code « 0 ».
    j += QByteArray("\xFF\xC4\x00\x14\x10\x01", 6) + QByteArray(15, '\0') + QByteArray("\xE0", 1);
    // Chaque symbole EOB14 suivi de 14 bits à 1 couvre 32767 blocs.
    const qint64 blocs = qint64((largeur + 7) / 8) * ((hauteur + 7) / 8);
    // Blocks are 8×8, rounded up on each axis; e.g. 100×50 gives 13 × 7 = 91 blocks, which one run
    // of 32767 covers.
    EcrivainBits bits;
    // Written on 15 bits, 0x3FFF is exactly the one-bit code 0 followed by fourteen 1 bits. A
    // non-covering file gets a single run whatever the block count.
    for (qint64 couverts = 0; couverts < (couvrante ? blocs : 1); couverts += 32767)
        bits.ecrire(0x3FFF, 15);
    bits.terminer();
    // Every scan carries the same entropy bytes.
    for (int p = 0; p < passes; ++p) {
        j += QByteArray("\xFF\xDA\x00\x08\x01", 5);
        // Scans rotate through the component ids used in the frame header; e.g. 5 passes over 3
        // components use 1, 2, 3, 1, 2.
        j += static_cast<char>(p % composantes + 1);
        j += QByteArray("\x00\x01\x3F\x00", 4); // tables 0, Ss 1, Se 63, Ah Al 0
        j += bits.octets;
    }
    j += QByteArray("\xFF\xD9", 2);
    return j;
}

namespace {

// Bruit de valeur : un treillis aléatoire au pas donné, interpolé.
struct Octave {
    int pas;
    int largeur;
    std::vector<int> treillis;
};

} // namespace

QImage FabriqueJpeg::ImageTexturee(int largeur, int hauteur, quint32 graine) {
    Hasard hasard{graine * 2246822519u + 3266489917u};
    const auto aleatoire = [&](int amplitude) {
        // Returns a uniform integer in [−amplitude, amplitude]; e.g. 30 gives one of 61 values.
        return static_cast<int>(hasard.suivant() % (2u * amplitude + 1)) - amplitude;
    };
    // Pas et amplitudes : massifs, touffes, feuilles. Le treillis du grand pas donne aussi la teinte.
    const int pas[3] = {173, 29, 5};
    const int amplitudes[3] = {60, 40, 30};
    std::vector<Octave> octaves;
    for (int o = 0; o < 3; ++o) {
        // Each lattice is two cells wider and taller than size divided by step, so interpolation
        // can read lx + 1 and the row below at the last pixel; e.g. width 400 with step 29 gives
        // 15 columns.
        Octave oc{pas[o], largeur / pas[o] + 2, {}};
        const int lignes = hauteur / pas[o] + 2;
        oc.treillis.resize(static_cast<std::size_t>(oc.largeur) * lignes);
        for (int &v : oc.treillis)
            v = aleatoire(amplitudes[o]);
        octaves.push_back(std::move(oc));
    }
    // A separate coarse lattice, step 211 with amplitude 50, drives the hue.
    Octave teinte{211, largeur / 211 + 2, {}};
    teinte.treillis.resize(static_cast<std::size_t>(teinte.largeur) * (hauteur / 211 + 2));
    for (int &v : teinte.treillis)
        v = aleatoire(50);

    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    std::vector<int> lum(largeur), ton(largeur);
    for (int y = 0; y < hauteur; ++y) {
        std::fill(lum.begin(), lum.end(), 0);
        const auto ajouter = [&](const Octave &oc, std::vector<int> &cible) {
            const int ly = y / oc.pas, fy = y % oc.pas;
            const int *haut = oc.treillis.data() + static_cast<std::size_t>(ly) * oc.largeur;
            const int *bas = haut + oc.largeur;
            for (int x = 0; x < largeur; ++x) {
                const int lx = x / oc.pas, fx = x % oc.pas;
                const int a = haut[lx] * (oc.pas - fx) + haut[lx + 1] * fx;
                const int b = bas[lx] * (oc.pas - fx) + bas[lx + 1] * fx;
                // Bilinear interpolation in integers: the weights add up to step squared and are
                // divided out once. E.g. with step 5 and fx 2, top corners of 10 and 20 give 10·3
                // + 20·2 = 70 before the vertical blend.
                cible[x] += (a * (oc.pas - fy) + b * fy) / (oc.pas * oc.pas);
            }
        };
        // The three octaves add into lum; ton comes from the hue lattice alone.
        for (const Octave &oc : octaves)
            ajouter(oc, lum);
        std::fill(ton.begin(), ton.end(), 0);
        ajouter(teinte, ton);
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x) {
            const int grain = static_cast<int>(hasard.suivant() % 25) - 12;
            // Brightness is 115 plus noise and grain. Red leans toward the hue, green follows
            // brightness, and blue falls as the hue rises.
            const int l = 115 + lum[x] + grain;
            ligne[x] = qRgb(std::clamp(l * 3 / 4 + ton[x], 0, 255), std::clamp(l + ton[x] / 3, 0, 255),
                            std::clamp(l / 2 - ton[x] / 2 + 30, 0, 255));
        }
    }
    // Brindilles : traits sombres d'un ou deux pixels, dans tous les sens.
    const int brindilles = std::max(1, largeur * hauteur / 60000);
    // There is at least one twig, then about one per 60000 pixels; e.g. 640×480 gives 5.
    for (int k = 0; k < brindilles; ++k) {
        double x = hasard.suivant() % std::max(largeur, 1), y = hasard.suivant() % std::max(hauteur, 1);
        // The angle is in thousandths of a radian, from 0 up to just under 2π.
        const double angle = (hasard.suivant() % 6283) / 1000.0;
        const int longueur = 20 + static_cast<int>(hasard.suivant() % 300);
        const int epaisseur = 1 + static_cast<int>(hasard.suivant() % 2);
        const QRgb couleur =
            qRgb(50 + hasard.suivant() % 40, 35 + hasard.suivant() % 30, 20 + hasard.suivant() % 20);
        // Each step advances one pixel along the direction, and thicker twigs add a pixel to the
        // right. Points outside the image are skipped, so twigs may run off the edge.
        for (int t = 0; t < longueur; ++t, x += std::cos(angle), y += std::sin(angle))
            for (int e = 0; e < epaisseur; ++e) {
                const int px = static_cast<int>(x) + e, py = static_cast<int>(y);
                if (px >= 0 && px < largeur && py >= 0 && py < hauteur)
                    image.setPixel(px, py, couleur);
            }
    }
    return image;
}
