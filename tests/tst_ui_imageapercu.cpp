/*
 * Tests the ImageApercu widget by rendering it into an image and checking pixels, and by sending
 * it synthetic mouse and drag-and-drop events. Uni builds solid expected images. Rendu paints the
 * widget over a magenta canvas. FondAutour and SousImage then split the result into the background
 * outside the expected placement and the preview inside it. Deposer replays the enter-then-drop
 * sequence. The rendering cases compare pixels exactly against ReechantillonneurMitchell output,
 * so the widget and that resampler must produce identical results for a given target size.
 */
#include "builder/ReechantillonneurMitchell.h"
#include "support/FabriqueJpeg.h"
#include "ui/widgets/ImageApercu.h"

#include <QApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

// Contrôle d'aperçu : rendu (fond gris, aperçu centré, réduit par le filtre de Mitchell), clic,
// dépôt d'un fichier local, remplissage en noir.
class TestUiImageApercu : public QObject {
    Q_OBJECT

private:
    static QImage Uni(QSize taille, QRgb couleur) {
        QImage image(taille, QImage::Format_ARGB32);
        image.fill(couleur);
        return image;
    }

    // The magenta prefill means any pixel the widget leaves unpainted fails both the background
    // check and the sub-image comparison.
    static QImage Rendu(ImageApercu &controle) {
        QImage image(controle.size(), QImage::Format_ARGB32);
        image.fill(0xFFFF00FFu); // ce qui ne serait pas peint se verrait
        controle.render(&image);
        return image;
    }

    // Vrai quand tous les pixels hors de `rect` ont la couleur de fond.
    static bool FondAutour(const QImage &rendu, const QRect &rect) {
        for (int y = 0; y < rendu.height(); ++y)
            for (int x = 0; x < rendu.width(); ++x)
                if (!rect.contains(x, y) && rendu.pixel(x, y) != ImageApercu::CouleurFond)
                    return false;
        return true;
    }

    // Exact equality with no tolerance: the expected image must come from the same resampling at
    // the same size, pixel for pixel.
    static bool SousImage(const QImage &rendu, const QRect &rect, const QImage &attendue) {
        return rendu.copy(rect) == attendue;
    }

    // Dépôt simulé : entrée du glisser puis lâcher ; rend vrai si le lâcher a été accepté.
    static bool Deposer(ImageApercu &controle, const QList<QUrl> &urls) {
        QMimeData donnees;
        donnees.setUrls(urls);
        // Both events target the widget centre; the enter event takes an integer point and the
        // drop event a floating one.
        const QPointF centre(controle.width() / 2.0, controle.height() / 2.0);
        QDragEnterEvent entree(centre.toPoint(), Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&controle, &entree);
        // A refused enter gets no drop, as in a real drag, so a refusal at either step reads as
        // "not accepted".
        if (!entree.isAccepted())
            return false;
        QDropEvent lacher(centre, Qt::CopyAction, &donnees, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&controle, &lacher);
        return lacher.isAccepted();
    }

private slots:
    // Widget is 187x200. A 160x120 preview fits as is and is centred: x = (187-160)/2 = 13, y =
    // (200-120)/2 = 40. A 1500x1000 preview is width-bound: 1000*187/1500 = 124.67 rounds to 125,
    // and y = (200-125)/2 = 37.
    void rendu_data() {
        QTest::addColumn<QSize>("apercu");
        QTest::addColumn<QRect>("place");
        QTest::newRow("160x120 à sa taille, centré") << QSize(160, 120) << QRect(13, 40, 160, 120);
        QTest::newRow("1500x1000 réduit à 187x125") << QSize(1500, 1000) << QRect(0, 37, 187, 125);
    }
    void rendu() {
        QFETCH(QSize, apercu);
        QFETCH(QRect, place);
        const QImage photo = FabriqueJpeg::ImagePhoto(apercu.width(), apercu.height());
        ImageApercu controle;
        controle.resize(187, 200);
        controle.setApercu(photo);
        const QImage rendu = Rendu(controle);
        QVERIFY(FondAutour(rendu, place));
        // Resampling is expected only when the placed size differs from the source; at equal size
        // the photo must appear untouched.
        const QImage attendue =
            place.size() == apercu ? photo : ReechantillonneurMitchell::Reechantillonner(photo, place.size());
        QVERIFY(SousImage(rendu, place, attendue));
        // Une seconde peinture à la même taille réutilise la mise à l'échelle : même image.
        QCOMPARE(Rendu(controle), rendu);
    }

    // With no preview the widget paints only the background, and filling with black has nothing to
    // act on, so the preview stays null.
    void sansApercuLeFondSeul() {
        ImageApercu controle;
        controle.resize(50, 40);
        QCOMPARE(Rendu(controle), Uni(QSize(50, 40), ImageApercu::CouleurFond));
        controle.remplirEnNoir(); // rien à remplir
        QVERIFY(controle.apercu().isNull());
    }

    // Après un changement de taille ou d'aperçu, la mise à l'échelle est refaite.
    void changementDeTailleEtDApercu() {
        ImageApercu controle;
        controle.resize(187, 200);
        // 400x300 in 187x200 gives a height of 300*187/400 = 140 and y = 30. A uniform source must
        // stay uniform after resampling, so a solid image is the expected result.
        controle.setApercu(Uni(QSize(400, 300), 0xFF2040C0u));
        QVERIFY(SousImage(Rendu(controle), QRect(0, 30, 187, 140), Uni(QSize(187, 140), 0xFF2040C0u)));
        // At 100x200 the same source becomes 100x75 at y = (200-75)/2 = 62, which only holds if
        // the cached scaling is redone for the new size.
        controle.resize(100, 200);
        QImage rendu = Rendu(controle);
        QVERIFY(FondAutour(rendu, QRect(0, 62, 100, 75)));
        QVERIFY(SousImage(rendu, QRect(0, 62, 100, 75), Uni(QSize(100, 75), 0xFF2040C0u)));
        // Same source size, new colour: the cache must be invalidated by a new preview, not only
        // by a size change.
        controle.setApercu(Uni(QSize(400, 300), 0xFFC04020u));
        QVERIFY(SousImage(Rendu(controle), QRect(0, 62, 100, 75), Uni(QSize(100, 75), 0xFFC04020u)));
    }

    void remplirEnNoirGardeLaTaille() {
        ImageApercu controle;
        controle.resize(187, 200);
        controle.setApercu(FabriqueJpeg::ImagePhoto(160, 120));
        // Black fill replaces the preview with opaque black at the preview's own 160x120 size, so
        // the placement stays at (13, 40).
        controle.remplirEnNoir();
        QCOMPARE(controle.apercu(), Uni(QSize(160, 120), 0xFF000000u));
        const QImage rendu = Rendu(controle);
        QVERIFY(FondAutour(rendu, QRect(13, 40, 160, 120)));
        QVERIFY(SousImage(rendu, QRect(13, 40, 160, 120), Uni(QSize(160, 120), 0xFF000000u)));
    }

    void cliqueEtTag() {
        // Dans une fenêtre montrée, comme dans la fenêtre principale.
        QWidget fenetre;
        fenetre.resize(400, 300);
        auto *controle = new ImageApercu(&fenetre);
        controle->setGeometry(13, 59, 187, 200);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        // tag is set through Qt's property system and read back through the accessor.
        controle->setProperty("tag", 3);
        QCOMPARE(controle->tag(), 3);
        QSignalSpy clics(controle, &ImageApercu::clique);
        QTest::mouseClick(controle, Qt::LeftButton, Qt::NoModifier, QPoint(90, 100));
        QCOMPARE(clics.count(), 1);
        // Only the left button emits clique.
        QTest::mouseClick(controle, Qt::RightButton, Qt::NoModifier, QPoint(90, 100));
        QCOMPARE(clics.count(), 1);
        // Appuyé dedans, relâché dehors : pas de clic.
        QTest::mousePress(controle, Qt::LeftButton, Qt::NoModifier, QPoint(90, 100));
        // x = 300 lies outside the 187-pixel-wide widget, so releasing there must not count as a
        // click.
        QTest::mouseRelease(controle, Qt::LeftButton, Qt::NoModifier, QPoint(300, 100));
        QCOMPARE(clics.count(), 1);
    }

    void depotDeFichier() {
        ImageApercu controle;
        controle.resize(187, 200);
        QSignalSpy depots(&controle, &ImageApercu::fichierDepose);
        // Refused in turn: a non-local URL, two local files, and an empty URL list. None of them
        // may emit fichierDepose.
        QVERIFY(!Deposer(controle, {QUrl(QStringLiteral("https://exemple.invalid/photo.jpg"))}));
        QVERIFY(!Deposer(controle, {QUrl::fromLocalFile(QStringLiteral("/tmp/a.jpg")),
                                    QUrl::fromLocalFile(QStringLiteral("/tmp/b.jpg"))}));
        QVERIFY(!Deposer(controle, {}));
        QCOMPARE(depots.count(), 0);
        QVERIFY(Deposer(controle, {QUrl::fromLocalFile(QStringLiteral("/tmp/une photo é.jpg"))}));
        QCOMPARE(depots.count(), 1);
        // The signal carries the local path as a string, with its space and accented letter
        // intact, not the URL form.
        QCOMPARE(depots.first().first().toString(), QStringLiteral("/tmp/une photo é.jpg"));
    }

    // Suspending updates is expected to switch off the widget's updatesEnabled, and resuming
    // clears the flag again.
    void suspensionDuRepeint() {
        ImageApercu controle;
        controle.setMiseAJourSuspendue(true);
        QVERIFY(controle.miseAJourSuspendue());
        QVERIFY(!controle.updatesEnabled());
        controle.setMiseAJourSuspendue(false);
        QVERIFY(!controle.miseAJourSuspendue());
    }
};

QTEST_MAIN(TestUiImageApercu)
#include "tst_ui_imageapercu.moc"
