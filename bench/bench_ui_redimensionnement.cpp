// Mesure : repeindre les quatre contrôles d'aperçu (aperçus de 1500 × 1000) pendant qu'on
// redimensionne la fenêtre, largeur après largeur, rendu hors écran.
// Objectif : moins de 16 ms par image. Rien n'est affirmé, tout est imprimé.
#include "ui/widgets/ImageApercu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

QImage Apercu(int graine) {
    QImage image(1500, 1000, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int r = (x * 255 / 1500 + graine * 40) & 255, v = y * 255 / 1000;
            const int b = ((x / 9 + y / 13 + graine) % 7) * 36;
            ligne[x] = qRgb(r, v, b);
        }
    }
    return image;
}

QString N(double valeur) {
    return QString::number(valeur, 'f', 2);
}

double Quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget panneau;
    ImageApercu *controles[4];
    for (int i = 0; i < 4; ++i) {
        controles[i] = new ImageApercu(&panneau);
        controles[i]->setTag(i + 1);
        controles[i]->setApercu(Apercu(i));
    }

    std::vector<double> durees;
    QImage rendu;
    // Largeurs du panneau central d'une fenêtre qu'on élargit puis rétrécit pas à pas.
    std::vector<int> largeurs;
    for (int p = 700; p <= 1900; p += 6)
        largeurs.push_back(p);
    for (int p = 1897; p >= 700; p -= 6)
        largeurs.push_back(p);
    // Temps processeur du processus (tous fils) : la machine est partagée, l'horloge murale
    // compte aussi le temps donné aux autres.
    const std::clock_t debutProcesseur = std::clock();
    for (const int p : largeurs) {
        const int hauteur = 200 + (p - 700) / 6;
        panneau.resize(p, hauteur + 169);
        QElapsedTimer chrono;
        chrono.start();
        // Même disposition que la fenêtre : largeur (P − 50) / 4, écarts de 7, 10 et 10 pixels.
        const int w = (p - 50) / 4;
        for (int i = 0; i < 4; ++i)
            controles[i]->setMiseAJourSuspendue(true);
        const int gauches[4] = {13, w + 20, 2 * w + 30, 3 * w + 40};
        for (int i = 0; i < 4; ++i)
            controles[i]->setGeometry(gauches[i], 59, w, hauteur);
        for (int i = 0; i < 4; ++i)
            controles[i]->setMiseAJourSuspendue(false);
        if (rendu.size() != panneau.size())
            rendu = QImage(panneau.size(), QImage::Format_ARGB32_Premultiplied);
        panneau.render(&rendu);
        durees.push_back(chrono.nsecsElapsed() / 1e6);
    }
    const double processeur = 1000.0 * static_cast<double>(std::clock() - debutProcesseur) / CLOCKS_PER_SEC;
    double somme = 0;
    for (double d : durees)
        somme += d;
    const QString texte =
        QStringLiteral(
            "%1 images, quatre aperçus 1500 x 1000 redessinés à chaque largeur\n"
            "par image : moyenne %2 ms, médiane %3 ms, 95e centile %4 ms, pire %5 ms (objectif < 16 ms)\n"
            "temps processeur par image (tous fils) : %6 ms\n")
            .arg(QString::number(durees.size()), N(somme / durees.size()), N(Quantile(durees, 0.5)),
                 N(Quantile(durees, 0.95)), N(*std::max_element(durees.begin(), durees.end())),
                 N(processeur / durees.size()));
    std::fputs(qPrintable(texte), stdout);
    return 0;
}
