/*
 * Draws four synthetic landscapes with QPainter and saves them as quality-90 JPEG files. Paysage
 * picks its colours from four parallel tables indexed by saison, then paints a sky gradient, a sun
 * glow, three hill layers and seven trees. NomPaysage gives the matching file name, and
 * EcrirePaysages encodes and writes each image in season order, stopping at the first failure.
 * saison must lie in 0..3 because every table has exactly four entries.
 */
#include "PaysagesExemple.h"
#include "builder/ApercuJpeg.h"
#include "files/EcritureAtomique.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

// Un paysage par saison : ciel, soleil, collines et quelques arbres.
QImage Paysage(int saison) {
    const QColor cielHaut[4] = {QColor(110, 170, 230), QColor(40, 120, 210), QColor(200, 130, 80),
                                QColor(150, 165, 185)};
    const QColor cielBas[4] = {QColor(220, 235, 250), QColor(170, 215, 245), QColor(250, 210, 150),
                               QColor(225, 230, 238)};
    const QColor sol[4] = {QColor(90, 170, 70), QColor(150, 160, 60), QColor(170, 100, 40),
                           QColor(245, 248, 252)};
    const QColor feuillage[4] = {QColor(250, 190, 210), QColor(40, 110, 40), QColor(210, 90, 30),
                                 QColor(235, 240, 245)};
    const int largeur = saison == 1 ? 2400 : 3000, hauteur = saison == 1 ? 3000 : 2000;

    QImage image(largeur, hauteur, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ciel(0, 0, 0, hauteur * 0.7);
    ciel.setColorAt(0, cielHaut[saison]);
    ciel.setColorAt(1, cielBas[saison]);
    p.fillRect(image.rect(), ciel);

    QRadialGradient soleil(largeur * 0.72, hauteur * 0.28, hauteur * 0.12);
    soleil.setColorAt(0, QColor(255, 250, 220));
    soleil.setColorAt(0.5, QColor(255, 230, 150, 200));
    soleil.setColorAt(1, QColor(255, 230, 150, 0));
    p.fillRect(image.rect(), soleil);

    for (int plan = 0; plan < 3; ++plan) {
        QPainterPath colline;
        // Plan 0 is the farthest hill, based at 55 % of the height and darkest (darker(150)); plan
        // 2 sits at 75 % in the plain ground colour and is painted last, over the others.
        const double base = hauteur * (0.55 + 0.1 * plan);
        colline.moveTo(0, hauteur);
        colline.lineTo(0, base);
        // Nine arcs, each largeur/8 wide, so the last one ends at 9/8 of the width; peak heights
        // cycle through 6, 9 and 12 % of the height.
        for (int i = 0; i <= 8; ++i)
            colline.quadTo(largeur * (i + 0.5) / 8, base - hauteur * (0.06 + 0.03 * ((i + plan) % 3)),
                           largeur * (i + 1) / 8.0, base);
        colline.lineTo(largeur, hauteur);
        p.fillPath(colline, sol[saison].darker(100 + 25 * (2 - plan)));
    }
    for (int i = 0; i < 7; ++i) {
        // Trees start at 8 % of the width and are spaced 13 % apart, so the seventh sits at 86 %.
        const double x = largeur * (0.08 + 0.13 * i), y = hauteur * (0.78 + 0.03 * (i % 3));
        const double t = hauteur * (0.10 + 0.02 * (i % 2));
        p.fillRect(QRectF(x - t * 0.05, y - t * 0.2, t * 0.1, t * 0.5), QColor(80, 55, 35));
        p.setBrush(feuillage[saison].darker(100 + 10 * (i % 3)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, y - t * 0.45), t * 0.35, t * 0.4);
    }
    return image;
}

QString NomPaysage(int saison) {
    const QString noms[4] = {QStringLiteral("Printemps"), QStringLiteral("Été"), QStringLiteral("Automne"),
                             QStringLiteral("Hiver")};
    return noms[saison];
}

QStringList EcrirePaysages(const QString &dossier, QString *erreur) {
    QStringList chemins;
    for (int saison = 0; saison < 4; ++saison) {
        const QString chemin = QDir(dossier).filePath(NomPaysage(saison) + QStringLiteral(".jpg"));
        QByteArray jpeg;
        QString raison;
        // On failure, *erreur (which must not be null) receives the path and reason; paths already
        // collected are dropped, but earlier files stay on disk.
        if (!EncoderJpegQualite90(Paysage(saison), jpeg, &raison) ||
            EcritureAtomique::ecrire(chemin, jpeg, &raison) != EcritureAtomique::Resultat::Ecrit) {
            *erreur = chemin + QStringLiteral(" : ") + raison;
            return {};
        }
        chemins << chemin;
    }
    return chemins;
}
