// Outils communs aux programmes de mesure : photo d'essai et impression des résultats.
#pragma once

#include <QImage>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace OutilsMesure {

// Photo synthétique : dégradés, formes franches et grain, pour un flux entropique réaliste. La
// graine varie le grain et le motif, pour que plusieurs photos ne se compriment pas pareil.
inline QImage Photo(int largeur, int hauteur, quint32 graine = 0) {
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    quint32 hasard = 2463534242u ^ graine;
    for (int y = 0; y < hauteur; ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < largeur; ++x) {
            hasard ^= hasard << 13;
            hasard ^= hasard >> 17;
            hasard ^= hasard << 5;
            const int grain = static_cast<int>(hasard % 13) - 6;
            int r = 40 + 170 * x / largeur, v = 60 + 150 * y / hauteur,
                b = 200 - 150 * x / largeur * y / hauteur;
            if (((x / (211 + int(graine))) + (y / 157)) % 3 == 0) {
                r = 230 - r / 2;
                b = 40 + v / 3;
            }
            if ((x / 3 + y / 7) % 11 == 0)
                v = 255 - v;
            ligne[x] = qRgb(std::clamp(r + grain, 0, 255), std::clamp(v + grain, 0, 255),
                            std::clamp(b + grain, 0, 255));
        }
    }
    return image;
}

// Nombres toujours avec un point, quelle que soit la locale que Qt a installée.
inline QString N(double valeur, int decimales) {
    return QString::number(valeur, 'f', decimales);
}

// Chaque ligne part aussitôt : une mesure longue montre où elle en est.
inline void Imprimer(const QString &ligne) {
    std::fputs(qPrintable(ligne + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

inline double Mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace OutilsMesure
