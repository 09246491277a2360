#include "support/FabriqueJpeg.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

struct ErreurFabrique {
    jpeg_error_mgr pub;
    std::jmp_buf retour;
};

void SortieFabrique(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErreurFabrique *>(cinfo->err)->retour, 1);
}

void Silence(j_common_ptr) {}

// Petit générateur déterministe, identique partout (pas de distribution de la bibliothèque).
struct Hasard {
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
                if (static_cast<int>(script.size()) >= total)
                    return script;
                jpeg_scan_info s{};
                s.comps_in_scan = 1;
                s.component_index[0] = c;
                s.Ss = k;
                s.Se = k;
                s.Ah = al == alMax ? 0 : al + 1;
                s.Al = al;
                script.push_back(s);
            }
    return script;
}

struct EtatFabrique {
    const QImage *image = nullptr;
    const FabriqueJpeg::Options *options = nullptr;
    std::vector<jpeg_scan_info> script;
    std::vector<JSAMPLE> ligne;
    unsigned char *tampon = nullptr;
    unsigned long taille = 0;
};

bool EncoderAvecReprise(jpeg_compress_struct *cinfo, ErreurFabrique *err, EtatFabrique *e) {
    if (setjmp(err->retour))
        return false;
    const FabriqueJpeg::Options &o = *e->options;
    const QImage &image = *e->image;
    jpeg_create_compress(cinfo);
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
        cinfo->in_color_space = JCS_CMYK;
        composantes = 4;
        break;
    }
    cinfo->input_components = composantes;
    jpeg_set_defaults(cinfo);
    if (o.couleurs == FabriqueJpeg::Couleurs::Ycck)
        jpeg_set_colorspace(cinfo, JCS_YCCK);
    if (o.couleurs == FabriqueJpeg::Couleurs::Cmjn || o.couleurs == FabriqueJpeg::Couleurs::Ycck)
        cinfo->write_Adobe_marker = o.adobe ? TRUE : FALSE;
    if (o.chrominancePleine)
        for (int c = 0; c < cinfo->num_components; ++c) {
            cinfo->comp_info[c].h_samp_factor = 1;
            cinfo->comp_info[c].v_samp_factor = 1;
        }
    jpeg_set_quality(cinfo, o.qualite, TRUE);
    cinfo->arith_code = o.arithmetique ? TRUE : FALSE;
    if (o.passes > 0) {
        e->script = ScriptProgression(cinfo->num_components, o.passes);
        cinfo->scan_info = e->script.data();
        cinfo->num_scans = static_cast<int>(e->script.size());
    } else if (o.progressif) {
        jpeg_simple_progression(cinfo);
    }
    jpeg_start_compress(cinfo, TRUE);
    if (o.exif) {
        const QByteArray exif = FabriqueJpeg::ExifFactice();
        jpeg_write_marker(cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(exif.constData()),
                          static_cast<unsigned>(exif.size()));
    }
    e->ligne.resize(static_cast<std::size_t>(image.width()) * composantes);
    while (cinfo->next_scanline < cinfo->image_height) {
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
                const int n = 255 - m;
                const int c = m ? 255 - r * 255 / m : 0, ma = m ? 255 - v * 255 / m : 0,
                          j = m ? 255 - b * 255 / m : 0;
                const int encres[4] = {c, ma, j, n};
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
    for (int i = debut; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && condition(static_cast<unsigned char>(jpeg[i + 1])))
            return i;
    return -1;
}

int LongueurSegment(const QByteArray &jpeg, int marqueur) {
    return (static_cast<unsigned char>(jpeg[marqueur + 2]) << 8) |
           static_cast<unsigned char>(jpeg[marqueur + 3]);
}

} // namespace

QImage FabriqueJpeg::ImagePhoto(int largeur, int hauteur, quint32 graine) {
    QImage image(largeur, hauteur, QImage::Format_ARGB32);
    Hasard hasard{graine * 2654435761u + 12345u};
    // Quelques disques de couleurs franches posés sur un fond en dégradés.
    struct Disque {
        double x, y, r;
        int rouge, vert, bleu;
    };
    std::vector<Disque> disques;
    for (int i = 0; i < 12; ++i)
        disques.push_back({(hasard.suivant() % 1000) / 1000.0 * largeur,
                           (hasard.suivant() % 1000) / 1000.0 * hauteur,
                           (20 + hasard.suivant() % 200) / 1000.0 * std::min(largeur, hauteur),
                           static_cast<int>(hasard.suivant() % 256), static_cast<int>(hasard.suivant() % 256),
                           static_cast<int>(hasard.suivant() % 256)});
    std::vector<double> ondulation(largeur);
    for (int x = 0; x < largeur; ++x)
        ondulation[x] = 40 * std::sin(static_cast<double>(x) / std::max(largeur - 1, 1) * 9.0);
    std::vector<int> canaux(static_cast<std::size_t>(largeur) * 3);
    for (int y = 0; y < hauteur; ++y) {
        const double fy = static_cast<double>(y) / std::max(hauteur - 1, 1);
        for (int x = 0; x < largeur; ++x) {
            const double fx = static_cast<double>(x) / std::max(largeur - 1, 1);
            canaux[3 * x] = static_cast<int>(40 + 170 * fx);
            canaux[3 * x + 1] = static_cast<int>(60 + 120 * fy + ondulation[x]);
            canaux[3 * x + 2] = static_cast<int>(200 - 150 * fx * fy);
        }
        // Chaque disque couvre sur cette ligne un segment [x0, x1).
        for (const Disque &d : disques) {
            const double dy = y + 0.5 - d.y;
            if (dy * dy >= d.r * d.r)
                continue;
            const double demi = std::sqrt(d.r * d.r - dy * dy);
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
            const int grain = static_cast<int>(hasard.suivant() % 17) - 8;
            ligne[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(canaux[3 * x + 1] + grain, 0, 255),
                            std::clamp(canaux[3 * x + 2] + grain, 0, 255));
        }
    }
    return image;
}

QByteArray FabriqueJpeg::Encoder(const QImage &image, const Options &options) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    jpeg_compress_struct cinfo{};
    ErreurFabrique err;
    jpeg_std_error(&err.pub);
    err.pub.error_exit = SortieFabrique;
    err.pub.output_message = Silence;
    cinfo.err = &err.pub;
    EtatFabrique etat;
    etat.image = &source;
    etat.options = &options;
    const bool ok = EncoderAvecReprise(&cinfo, &err, &etat);
    jpeg_destroy_compress(&cinfo);
    QByteArray resultat;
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
    return jpeg.left(static_cast<qsizetype>(jpeg.size() * fraction));
}

namespace {

// Position dans les données entropiques de la première passe, hors d'un octet 0xFF bourré.
int PositionEntropie(const QByteArray &jpeg, double position, int *fin) {
    const int sos = ChercherMarqueur(jpeg, 2, [](unsigned char m) { return m == 0xDA; });
    if (sos < 0)
        return -1;
    const int debut = sos + 2 + LongueurSegment(jpeg, sos);
    *fin = ChercherMarqueur(jpeg, debut, [](unsigned char m) { return m != 0x00 && (m < 0xD0 || m > 0xD7); });
    int pos = debut + static_cast<int>((*fin - debut) * position);
    while (pos > debut && static_cast<unsigned char>(jpeg[pos - 1]) == 0xFF)
        ++pos;
    return pos;
}

} // namespace

QByteArray FabriqueJpeg::CorrompreEntropie(const QByteArray &jpeg, double position) {
    int fin = 0;
    int pos = PositionEntropie(jpeg, position, &fin);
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
    if (pos >= 0 && pos + 1 < fin) {
        resultat[pos] = static_cast<char>(0xFF);
        resultat[pos + 1] = static_cast<char>(0xD9);
    }
    return resultat;
}

QByteArray FabriqueJpeg::AvecDimensions(const QByteArray &jpeg, int largeur, int hauteur) {
    const int sof = ChercherMarqueur(jpeg, 2, [](unsigned char m) {
        return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    });
    QByteArray resultat = jpeg;
    if (sof < 0)
        return resultat;
    resultat[sof + 5] = static_cast<char>(hauteur >> 8);
    resultat[sof + 6] = static_cast<char>(hauteur & 0xFF);
    resultat[sof + 7] = static_cast<char>(largeur >> 8);
    resultat[sof + 8] = static_cast<char>(largeur & 0xFF);
    return resultat;
}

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
    while (i + 1 < jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int m = static_cast<unsigned char>(jpeg[i + 1]);
        marqueurs.append(m);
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
    for (int i = 0; i + 1 < jpeg.size(); ++i)
        if (static_cast<unsigned char>(jpeg[i]) == 0xFF && static_cast<unsigned char>(jpeg[i + 1]) == 0xDA)
            ++nombre;
    return nombre;
}

QByteArray FabriqueJpeg::ExifFactice() {
    // En-tête TIFF petit-boutiste et un répertoire d'une entrée (Make = "Essai").
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0\x08\0\0\0", 8);
    exif += QByteArray("\x01\0", 2);                              // une entrée
    exif += QByteArray("\x0F\x01\x02\0\x06\0\0\0\x1A\0\0\0", 12); // Make, ASCII, 6 octets, en 26
    exif += QByteArray("\0\0\0\0", 4);                            // pas d'autre répertoire
    exif += QByteArray("Essai\0", 6);
    return exif;
}

bool FabriqueJpeg::Ecrire(const QString &chemin, const QByteArray &octets) {
    QSaveFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.commit();
}

QByteArray FabriqueJpeg::Lire(const QString &chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
