/*
 * Builds a contact sheet image from the instants given by ChronologieDiaporama, laid out in a grid
 * of Colonnes columns. Each cell is drawn by the RenduDiaporama and captioned with its time, under
 * the elided title. The renderer is prepared for the cell size before its warning is read, because
 * the warning also covers photos found missing during preparation. A non-empty warning adds a
 * footer line.
 */
#include "diaporama/PlancheDiaporama.h"

#include "diaporama/ChronologieDiaporama.h"
#include "diaporama/RenduDiaporama.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace PlancheDiaporama {
namespace {

// Layout in pixels: outer margin, gap between cells, title band and the caption band under each
// cell.
constexpr int Marge = 24;
constexpr int Ecart = 16;
constexpr int HauteurTitre = 44;
constexpr int HauteurLegende = 30;

// Sizes are set in pixels, so the sheet does not depend on the screen's DPI.
QFont policePlanche(int pixels, bool gras = false) {
    QFont police(QStringLiteral("DejaVu Sans"));
    police.setPixelSize(pixels);
    police.setBold(gras);
    return police;
}

} // namespace

// floor then integer conversion: 2500.9 gives "2500 ms", and the last instant gets the "fin : "
// prefix.
QString legende(double instant, bool fin) {
    // Entier de millisecondes, sans séparateur de milliers quelle que soit la locale.
    const QString ms = QString::number(qint64(std::floor(instant))) + QStringLiteral(" ms");
    return fin ? QStringLiteral("fin : ") + ms : ms;
}

QImage composer(RenduDiaporama &rendu, QSize tailleCase, const QString &titre) {
    const QList<double> instants = ChronologieDiaporama::instantsPlanche(rendu.duree());
    // Rows are rounded up: 8 instants in 4 columns give 2 rows, and 9 would give 3.
    const int rangees = int((instants.size() + Colonnes - 1) / Colonnes);
    // Les photos se cherchent à la préparation : l'avertissement ne se lit qu'après elle.
    rendu.preparer(tailleCase);
    const QString avertissement = rendu.avertissement();
    const int pied = avertissement.isEmpty() ? 0 : HauteurLegende;
    // Example with two rows and 320×180 cells: 1376×528 pixels, or 1376×558 with a warning footer.
    const QSize taille(2 * Marge + Colonnes * tailleCase.width() + (Colonnes - 1) * Ecart,
                       2 * Marge + HauteurTitre + rangees * (tailleCase.height() + HauteurLegende) +
                           (rangees - 1) * Ecart + pied);
    QImage planche(taille, QImage::Format_RGB32);
    // An impossible size gives a null image, which is returned as is.
    if (planche.isNull())
        return planche;
    planche.fill(QColor(30, 30, 30));
    QPainter p(&planche);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(235, 235, 235));
    p.setFont(policePlanche(22, true));
    p.drawText(QRect(Marge, Marge, taille.width() - 2 * Marge, HauteurTitre - 8),
               Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(p.font()).elidedText(titre, Qt::ElideMiddle, taille.width() - 2 * Marge));
    p.setFont(policePlanche(16));
    for (qsizetype i = 0; i < instants.size(); ++i) {
        const int colonne = int(i % Colonnes), rangee = int(i / Colonnes);
        const QPoint coin(Marge + colonne * (tailleCase.width() + Ecart),
                          Marge + HauteurTitre + rangee * (tailleCase.height() + HauteurLegende + Ecart));
        // The renderer draws from the origin, so each cell is translated there, and the painter
        // state is restored before the caption.
        p.save();
        p.translate(coin);
        rendu.dessiner(p, tailleCase, instants.at(i));
        p.restore();
        p.setPen(QColor(200, 200, 200));
        p.drawText(QRect(coin.x(), coin.y() + tailleCase.height(), tailleCase.width(), HauteurLegende),
                   Qt::AlignCenter, legende(instants.at(i), i == instants.size() - 1));
    }
    if (!avertissement.isEmpty()) {
        p.setPen(QColor(255, 190, 90));
        p.drawText(
            QRect(Marge, taille.height() - Marge - pied, taille.width() - 2 * Marge, pied),
            Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(p.font()).elidedText(avertissement, Qt::ElideRight, taille.width() - 2 * Marge));
    }
    return planche;
}

} // namespace PlancheDiaporama
