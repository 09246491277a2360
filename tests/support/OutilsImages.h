#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Comparaisons de pixels et outils de référence (djpeg, cjpeg, convert) lancés par les tests.
class OutilsImages {
public:
    // Lance un programme de référence (chemin absolu) et attend sa fin ; faux avec le journal
    // de l'échec quand il manque, échoue ou dépasse le délai.
    static bool Lancer(const QString &programme, const QStringList &arguments, QString *journal = nullptr);

    // PPM binaire (P6) des canaux rouge, vert et bleu.
    static bool EcrirePpm(const QImage &image, const QString &chemin);
    // PGM (P5) ou PPM (P6) à 8 bits ; image nulle si le fichier n'en est pas un.
    static QImage LirePnm(const QString &chemin);

    // Rapport signal sur bruit de crête sur les trois canaux, en dB (infini si identiques).
    static double Psnr(const QImage &a, const QImage &b);
    // Plus grand écart sur un canal entre deux images de même taille (-1 si tailles différentes).
    static int EcartMax(const QImage &a, const QImage &b);
    // Vrai quand tous les pixels ont un alpha de 255.
    static bool Opaque(const QImage &image);
};
