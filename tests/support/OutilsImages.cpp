/*
 * Image test helpers: running an external tool, writing binary PPM, reading binary PGM or PPM, and
 * comparing two images. Psnr and EcartMax convert both images to RGB32, so alpha never affects
 * them. LirePnm always yields opaque ARGB32, which is what Opaque checks.
 */
#include "support/OutilsImages.h"

#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

bool OutilsImages::Lancer(const QString &programme, const QStringList &arguments, QString *journal) {
    QProcess processus;
    // With merged channels, the journal gets stdout and stderr interleaved, in one text.
    processus.setProcessChannelMode(QProcess::MergedChannels);
    processus.start(programme, arguments);
    // The process has 10 s to start and 5 minutes to finish.
    const bool fini = processus.waitForStarted(10000) && processus.waitForFinished(300000);
    const QString sortie = QString::fromLocal8Bit(processus.readAll());
    const bool ok = fini && processus.exitStatus() == QProcess::NormalExit && processus.exitCode() == 0;
    // journal is filled only on failure, and only when it is non-null.
    if (!ok && journal)
        *journal = programme + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(" : ") +
                   (fini ? QStringLiteral("code %1, ").arg(processus.exitCode()) : processus.errorString()) +
                   sortie;
    return ok;
}

bool OutilsImages::EcrirePpm(const QImage &image, const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Header for a 2×1 image: "P6\n2 1\n255\n" is 11 bytes, followed by 6 bytes of RGB, row by
    // row.
    QByteArray octets =
        "P6\n" + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) + "\n255\n";
    // The RGB32 conversion drops alpha, so translucent pixels are written with their colour
    // channels only.
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    octets.reserve(octets.size() + qsizetype(image.width()) * image.height() * 3);
    for (int y = 0; y < source.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            octets.append(static_cast<char>(qRed(ligne[x])));
            octets.append(static_cast<char>(qGreen(ligne[x])));
            octets.append(static_cast<char>(qBlue(ligne[x])));
        }
    }
    return f.write(octets) == octets.size();
}

// Accepts only P5 (one grey byte per pixel) and P6 (three RGB bytes) with a maximum of 255; any
// other input gives a null QImage.
QImage OutilsImages::LirePnm(const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray d = f.readAll();
    if (d.size() < 2 || d[0] != 'P' || (d[1] != '5' && d[1] != '6'))
        return QImage();
    const int canaux = d[1] == '6' ? 3 : 1;
    // Trois nombres (largeur, hauteur, maximum) séparés de blancs, puis un blanc.
    qsizetype i = 2;
    long valeurs[3] = {0, 0, 0};
    for (long &v : valeurs) {
        // Only whitespace is skipped between the three numbers, so a header with a '#' comment
        // line is not parsed.
        while (i < d.size() && std::isspace(static_cast<unsigned char>(d[i])))
            ++i;
        while (i < d.size() && std::isdigit(static_cast<unsigned char>(d[i])))
            v = v * 10 + (d[i++] - '0');
    }
    // Skips the single whitespace byte that separates the maximum from the pixel data.
    ++i;
    // A P5 image of 4×3 needs at least 12 bytes after the header; with fewer bytes, or a maximum
    // other than 255, it returns a null image.
    if (valeurs[2] != 255 || d.size() - i < qsizetype(valeurs[0]) * valeurs[1] * canaux)
        return QImage();
    QImage image(static_cast<int>(valeurs[0]), static_cast<int>(valeurs[1]), QImage::Format_ARGB32);
    const auto *p = reinterpret_cast<const unsigned char *>(d.constData() + i);
    for (int y = 0; y < image.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x, p += canaux)
            ligne[x] = canaux == 3 ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]);
    }
    return image;
}

// Size mismatch or a null image gives 0. mse averages the squared error over 3·W·H channel
// samples, so an error of 1 on every channel gives mse 1 and 10·log10(65025) ≈ 48.13 dB.
double OutilsImages::Psnr(const QImage &a, const QImage &b) {
    if (a.size() != b.size() || a.isNull())
        return 0;
    const QImage ia = a.convertToFormat(QImage::Format_RGB32), ib = b.convertToFormat(QImage::Format_RGB32);
    double somme = 0;
    for (int y = 0; y < ia.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(ia.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(ib.constScanLine(y));
        for (int x = 0; x < ia.width(); ++x) {
            const int dr = qRed(la[x]) - qRed(lb[x]), dv = qGreen(la[x]) - qGreen(lb[x]),
                      db = qBlue(la[x]) - qBlue(lb[x]);
            somme += dr * dr + dv * dv + db * db;
        }
    }
    if (somme == 0)
        return std::numeric_limits<double>::infinity();
    const double mse = somme / (3.0 * ia.width() * ia.height());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// -1 on a size mismatch; otherwise the largest absolute difference across the three colour
// channels, from 0 to 255.
int OutilsImages::EcartMax(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return -1;
    const QImage ia = a.convertToFormat(QImage::Format_RGB32), ib = b.convertToFormat(QImage::Format_RGB32);
    int ecart = 0;
    for (int y = 0; y < ia.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(ia.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(ib.constScanLine(y));
        for (int x = 0; x < ia.width(); ++x) {
            ecart =
                std::max({ecart, std::abs(qRed(la[x]) - qRed(lb[x])), std::abs(qGreen(la[x]) - qGreen(lb[x])),
                          std::abs(qBlue(la[x]) - qBlue(lb[x]))});
        }
    }
    return ecart;
}

// Any format other than ARGB32 returns false, even one without alpha, and so does a null image. An
// ARGB32 image is opaque only if every pixel has alpha 255.
bool OutilsImages::Opaque(const QImage &image) {
    if (image.format() != QImage::Format_ARGB32)
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(ligne[x]) != 255)
                return false;
    }
    return true;
}
