// Mesure : le lecteur du diaporama sur une Tetravue de quatre photos de 1920 pixels, créée par le
// cœur, rendue hors écran à 1920 × 1080. 300 images consécutives à 60 Hz depuis le début du
// spectacle (la première prépare les photos pour la taille de sortie), puis le reste du spectacle.
// Objectifs : au moins 60 images par seconde, aucune image au-delà de 16 ms après la première.
// Rien n'est affirmé, tout est imprimé.
#include "OutilsMesure.h"
#include "diaporama/LecteurProjetPTE.h"
#include "diaporama/RenduDiaporama.h"
#include "support/TetravueDeTest.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

using namespace OutilsMesure;

namespace {

constexpr double PeriodeMs = 1000.0 / 60;

struct Serie {
    std::vector<double> durees; // ms par image
};

Serie Rendre(RenduDiaporama &rendu, QImage &sortie, double debut, int images) {
    Serie s;
    QElapsedTimer chrono;
    for (int i = 0; i < images; ++i) {
        chrono.start();
        {
            QPainter p(&sortie);
            rendu.dessiner(p, sortie.size(), debut + i * PeriodeMs);
        }
        s.durees.push_back(double(chrono.nsecsElapsed()) / 1e6);
    }
    return s;
}

void Resumer(const QString &nom, const Serie &s, bool sansPremiere) {
    double total = 0, pire = 0;
    size_t indicePire = 0;
    for (size_t i = 0; i < s.durees.size(); ++i) {
        total += s.durees[i];
        if ((i > 0 || !sansPremiere) && s.durees[i] > pire) {
            pire = s.durees[i];
            indicePire = i;
        }
    }
    Imprimer(QStringLiteral("%1 : %2 images, %3 images par seconde, médiane %4 ms, pire %5 ms (image %6)%7")
                 .arg(nom)
                 .arg(s.durees.size())
                 .arg(N(1000.0 * double(s.durees.size()) / total, 1), N(Mediane(s.durees), 2), N(pire, 2),
                      QString::number(indicePire),
                      sansPremiere
                          ? QStringLiteral(" (après la première, qui a pris %1 ms)").arg(N(s.durees[0], 1))
                          : QString()));
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QTemporaryDir dossier;
    // La Tetravue des tests du lecteur, mais sur des photos texturées : des aplats se
    // comprimeraient et se décoderaient trop facilement pour une mesure.
    QString erreur;
    const QString projet = TetravueDeTest::creer(
        dossier.path(), {QSize(1920, 1280), QSize(1280, 1920), QSize(1920, 1080), QSize(1920, 1280)}, false,
        false, &erreur, [](int photo, const QSize &taille) {
            return Photo(taille.width(), taille.height(), quint32(photo));
        });
    if (projet.isEmpty()) {
        Imprimer(QStringLiteral("Création impossible : %1").arg(erreur));
        return 1;
    }

    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(projet));
    QImage sortie(1920, 1080, QImage::Format_RGB32);
    Imprimer(QStringLiteral("Lecteur du diaporama, sortie 1920 × 1080 hors écran, photos de 1920 pixels"));
    const Serie debut = Rendre(rendu, sortie, 0, 300);
    if (!rendu.avertissement().isEmpty())
        Imprimer(rendu.avertissement());
    Resumer(QStringLiteral("300 images depuis 0 ms"), debut, true);
    const int reste = int((rendu.duree() + 1000 - 300 * PeriodeMs) / PeriodeMs);
    Resumer(QStringLiteral("Suite jusqu'à la fin"), Rendre(rendu, sortie, 300 * PeriodeMs, reste), false);
    Imprimer(QStringLiteral(
        "Objectifs : au moins 60 images par seconde, aucune image au-delà de 16 ms après la première"));
    return 0;
}
