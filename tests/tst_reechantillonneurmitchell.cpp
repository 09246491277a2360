/*
 * Checks the separable Mitchell resampler in five ways: exact kernel values summing to one,
 * agreement with ImageMagick's convert run on the same PPM file, exact preservation of uniform
 * images, byte-identical output whatever the thread count or instruction set, and null results for
 * empty input. Cadre and Uni build comparison images. m_dossier, checked in initTestCase, holds
 * the files exchanged with convert.
 */
#include "builder/ReechantillonneurMitchell.h"
#include "support/FabriqueJpeg.h"
#include "support/OutilsImages.h"

#include <QTemporaryDir>
#include <QTest>

// Filtre de Mitchell séparable : valeurs du noyau, concordance avec ImageMagick (référence
// extérieure, lancée ici), images unies conservées, résultat indépendant du découpage.
class TestReechantillonneurMitchell : public QObject {
    Q_OBJECT

private:
    // Holds source.ppm and im.ppm. Each concordance row overwrites the same two files, and the
    // directory is removed with the test object.
    QTemporaryDir m_dossier;

    // Cadre extérieur de `epaisseur` pixels, là où se jouent les fautes de bord.
    static QImage Cadre(const QImage &image, int epaisseur) {
        // Lays the four borders side by side in one strip, epaisseur rows high and 2w+2h wide: top
        // rows, bottom rows counted up from the last row, left columns, then right columns counted
        // in from the last column. A 1920x1280 image with thickness 3 gives a 6400x3 strip.
        // epaisseur must not exceed the width or height, since pixel() is read at e and at
        // size-1-e.
        QImage cadre(image.width() * 2 + image.height() * 2, epaisseur, QImage::Format_ARGB32);
        int x = 0;
        for (int i = 0; i < image.width(); ++i, ++x)
            for (int e = 0; e < epaisseur; ++e) {
                cadre.setPixel(x, e, image.pixel(i, e));
                cadre.setPixel(x + image.width(), e, image.pixel(i, image.height() - 1 - e));
            }
        // The first loop only moved x past the top block; this also skips the bottom block written
        // at x + width, so left columns start at 2w.
        x += image.width();
        for (int j = 0; j < image.height(); ++j, ++x)
            for (int e = 0; e < epaisseur; ++e) {
                cadre.setPixel(x, e, image.pixel(e, j));
                cadre.setPixel(x + image.height(), e, image.pixel(image.width() - 1 - e, j));
            }
        return cadre;
    }

    static QImage Uni(QSize taille, QRgb couleur) {
        QImage image(taille, QImage::Format_ARGB32);
        image.fill(couleur);
        return image;
    }

private slots:
    // Every file this suite writes goes under m_dossier, so an invalid temporary directory stops
    // everything here.
    void initTestCase() { QVERIFY(m_dossier.isValid()); }

    void noyau() {
        using R = ReechantillonneurMitchell;
        // These are the B = C = 1/3 Mitchell pieces, (21|x|^3 - 36x^2 + 16)/18 below 1 and
        // (-7|x|^3 + 36x^2 - 60|x| + 32)/18 from 1 to 2. At 0.5 this gives 9.625/18 ≈ 0.535, at
        // 1.5 it gives -0.625/18 ≈ -0.035, and at 2 or more the kernel is zero.
        QCOMPARE(R::Noyau(0), 16.0 / 18.0);
        QCOMPARE(R::Noyau(1), 1.0 / 18.0);
        QCOMPARE(R::Noyau(-1), 1.0 / 18.0);
        QCOMPARE(R::Noyau(0.5), (21 * 0.125 - 36 * 0.25 + 16) / 18);
        QCOMPARE(R::Noyau(1.5), (36 * 2.25 - 7 * 3.375 - 60 * 1.5 + 32) / 18);
        QCOMPARE(R::Noyau(2), 0.0);
        QCOMPARE(R::Noyau(7), 0.0);
        // Partition de l'unité : une image unie reste unie quel que soit le décalage.
        for (double d = 0; d < 1; d += 0.125) {
            double somme = 0;
            // Only taps with |k + d| < 2 contribute. For d = 0 that is 1/18 + 16/18 + 1/18 = 1.
            // Steps of 0.125 are exact in binary, so d takes exactly eight values.
            for (int k = -3; k <= 3; ++k)
                somme += R::Noyau(k + d);
            QVERIFY(qAbs(somme - 1.0) < 1e-12);
        }
    }

    void concordanceImageMagick_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("cible");
        QTest::newRow("agrandissement 1500x1000 vers 1920x1280") << QSize(1500, 1000) << QSize(1920, 1280);
        QTest::newRow("réduction 1500x1000 vers 187x125") << QSize(1500, 1000) << QSize(187, 125);
        QTest::newRow("portrait 270x481 vers 1077x1920") << QSize(270, 481) << QSize(1077, 1920);
        QTest::newRow("mixte 640x480 vers 1000x200") << QSize(640, 480) << QSize(1000, 200);
        QTest::newRow("horizontale d'abord 800x90 vers 100x700") << QSize(800, 90) << QSize(100, 700);
    }
    void concordanceImageMagick() {
        QFETCH(QSize, source);
        QFETCH(QSize, cible);
        const QImage photo = FabriqueJpeg::ImagePhoto(source.width(), source.height(), 3);
        const QString entree = m_dossier.filePath(QStringLiteral("source.ppm"));
        const QString sortie = m_dossier.filePath(QStringLiteral("im.ppm"));
        QVERIFY(OutilsImages::EcrirePpm(photo, entree));
        QString journal;
        // The trailing ! makes convert produce exactly the target size instead of keeping the
        // aspect ratio. -depth 8 keeps samples 8-bit like ARGB32. The process log becomes the
        // failure message.
        QVERIFY2(OutilsImages::Lancer(QStringLiteral("/usr/bin/convert"),
                                      {entree, QStringLiteral("-filter"), QStringLiteral("Mitchell"),
                                       QStringLiteral("-resize"),
                                       QStringLiteral("%1x%2!").arg(cible.width()).arg(cible.height()),
                                       QStringLiteral("-depth"), QStringLiteral("8"), sortie},
                                      &journal),
                 qPrintable(journal));
        const QImage reference = OutilsImages::LirePnm(sortie);
        QCOMPARE(reference.size(), cible);

        const QImage image = ReechantillonneurMitchell::Reechantillonner(photo, cible);
        QCOMPARE(image.size(), cible);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        QVERIFY(OutilsImages::Opaque(image));
        const double psnr = OutilsImages::Psnr(image, reference);
        // A 3-pixel frame isolates the edges, where a fault confined to a few rows or columns
        // would barely move the whole-image PSNR.
        const double psnrBords = OutilsImages::Psnr(Cadre(image, 3), Cadre(reference, 3));
        qInfo("PSNR %.2f dB, sur les bords %.2f dB", psnr, psnrBords);
        QVERIFY2(psnr >= 45, qPrintable(QString::number(psnr)));
        QVERIFY2(psnrBords >= 45, qPrintable(QString::number(psnrBords)));
    }

    // Des poids dont la somme n'est pas exactement 1, ou mal renormalisés aux bords, décalent
    // une image unie.
    void imageUnieConservee_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("cible");
        QTest::newRow("réduction") << QSize(1500, 1000) << QSize(187, 125);
        QTest::newRow("agrandissement") << QSize(481, 250) << QSize(1920, 997);
        QTest::newRow("un pixel étiré") << QSize(1, 1) << QSize(5, 3);
        QTest::newRow("bande ramenée à un pixel") << QSize(3, 1) << QSize(1, 1);
        QTest::newRow("même taille") << QSize(33, 17) << QSize(33, 17);
    }
    void imageUnieConservee() {
        QFETCH(QSize, source);
        QFETCH(QSize, cible);
        // Opaque black, opaque white and one mid colour. Comparing QImages demands every pixel
        // equal, so a single channel off by one fails.
        for (const QRgb couleur : {0xFF000000u, 0xFFFFFFFFu, 0xFF4B7FC8u}) {
            const QImage image = ReechantillonneurMitchell::Reechantillonner(Uni(source, couleur), cible);
            QCOMPARE(image, Uni(cible, couleur));
        }
    }

    // Mêmes octets quel que soit le nombre de fils et le jeu d'instructions.
    void resultatIndependantDuDecoupage_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("cible");
        QTest::newRow("réduction (verticale d'abord)") << QSize(1500, 1000) << QSize(187, 125);
        QTest::newRow("agrandissement") << QSize(375, 250) << QSize(480, 320);
        QTest::newRow("horizontale d'abord") << QSize(800, 90) << QSize(100, 700);
        QTest::newRow("largeurs impaires") << QSize(37, 29) << QSize(23, 41);
    }
    // The single-thread run is the reference. Thread counts 2, 3 and 7, then each instruction set
    // with two threads, then the default options must all give equal images.
    void resultatIndependantDuDecoupage() {
        QFETCH(QSize, source);
        QFETCH(QSize, cible);
        const QImage photo = FabriqueJpeg::ImagePhoto(source.width(), source.height(), 5);
        ReechantillonneurMitchell::Options options;
        options.fils = 1;
        const QImage reference = ReechantillonneurMitchell::Reechantillonner(photo, cible, options);
        for (const int fils : {2, 3, 7}) {
            options.fils = fils;
            QCOMPARE(ReechantillonneurMitchell::Reechantillonner(photo, cible, options), reference);
        }
        for (const auto jeu : {ReechantillonneurMitchell::Instructions::Sse2,
                               ReechantillonneurMitchell::Instructions::Scalaires}) {
            options.fils = 2;
            options.instructions = jeu;
            QCOMPARE(ReechantillonneurMitchell::Reechantillonner(photo, cible, options), reference);
        }
        QCOMPARE(ReechantillonneurMitchell::Reechantillonner(photo, cible), reference);
    }

    void alphaIgnoreEtEntreesVides() {
        QImage transparente(40, 30, QImage::Format_ARGB32);
        transparente.fill(qRgba(200, 100, 50, 0));
        const QImage image = ReechantillonneurMitchell::Reechantillonner(transparente, QSize(13, 9));
        // qRgb is opaque, so the fully transparent input comes back opaque with its colour
        // channels untouched. A null source, a zero width or a negative height each yield a null
        // image.
        QCOMPARE(image, Uni(QSize(13, 9), qRgb(200, 100, 50)));
        QVERIFY(ReechantillonneurMitchell::Reechantillonner(QImage(), QSize(10, 10)).isNull());
        QVERIFY(ReechantillonneurMitchell::Reechantillonner(transparente, QSize(0, 10)).isNull());
        QVERIFY(ReechantillonneurMitchell::Reechantillonner(transparente, QSize(10, -1)).isNull());
    }
};

QTEST_GUILESS_MAIN(TestReechantillonneurMitchell)
#include "tst_reechantillonneurmitchell.moc"
