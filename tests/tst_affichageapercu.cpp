/*
 * Table-driven check of RectangleAffichage, which places a preview inside a control. A preview
 * that fits keeps its size. A larger one is scaled down with its proportions kept, rounding half
 * to even. The result is centred with offsets rounded down. A null rectangle comes back when
 * either size has no area.
 */
#include "builder/AffichageApercu.h"

#include <QTest>

// Règle de placement d'un aperçu dans son contrôle.
class TestAffichageApercu : public QObject {
    Q_OBJECT

private slots:
    void rectangle_data() {
        QTest::addColumn<QSize>("apercu");
        QTest::addColumn<QSize>("controle");
        QTest::addColumn<QRect>("attendu");
        QTest::newRow("160x120 tient : à sa taille, centré")
            << QSize(160, 120) << QSize(187, 200) << QRect(13, 40, 160, 120);
        // Width limits here: 1000 × 187 / 1500 = 124.67 rounds to 125, and the top offset (200 −
        // 125) / 2 = 37.5 becomes 37.
        QTest::newRow("1500x1000 réduit à 187x125, centré")
            << QSize(1500, 1000) << QSize(187, 200) << QRect(0, 37, 187, 125);
        QTest::newRow("exactement la taille du contrôle")
            << QSize(187, 200) << QSize(187, 200) << QRect(0, 0, 187, 200);
        // Height limits: 1000 × 200 / 1500 = 133.3 rounds to 133, and (187 − 133) / 2 = 27.
        QTest::newRow("portrait limité par la hauteur")
            << QSize(1000, 1500) << QSize(187, 200) << QRect(27, 0, 133, 200);
        // 100 × 250 / 400 = 62,5 → 62 ; 300 × 250 / 400 = 187,5 → 188.
        QTest::newRow("demi arrondi au pair, vers le bas")
            << QSize(400, 100) << QSize(250, 300) << QRect(0, 119, 250, 62);
        // With the height at 188, the top offset is (300 − 188) / 2 = 56.
        QTest::newRow("demi arrondi au pair, vers le haut")
            << QSize(400, 300) << QSize(250, 300) << QRect(0, 56, 250, 188);
        // The same half case along the other axis: 300 × 250 / 400 = 187.5 rounds to 188, and the
        // left offset is (300 − 188) / 2 = 56.
        QTest::newRow("demi en largeur") << QSize(300, 400) << QSize(300, 250) << QRect(56, 0, 188, 250);
        QTest::newRow("trop large seulement") << QSize(400, 10) << QSize(200, 200) << QRect(0, 97, 200, 5);
        QTest::newRow("trop haut seulement") << QSize(10, 400) << QSize(200, 200) << QRect(97, 0, 5, 200);
        QTest::newRow("mêmes proportions") << QSize(374, 400) << QSize(187, 200) << QRect(0, 0, 187, 200);
        // (15 − 10) / 2 = 2.5 gives 2 and (16 − 10) / 2 = 3, so an odd gap leaves the extra pixel
        // on the right or bottom.
        QTest::newRow("centrage d'un écart impair") << QSize(10, 10) << QSize(15, 16) << QRect(2, 3, 10, 10);
        QTest::newRow("aperçu vide") << QSize(0, 0) << QSize(187, 200) << QRect();
        QTest::newRow("contrôle sans surface") << QSize(160, 120) << QSize(0, 200) << QRect();
    }
    void rectangle() {
        QFETCH(QSize, apercu);
        QFETCH(QSize, controle);
        QFETCH(QRect, attendu);
        QCOMPARE(RectangleAffichage(apercu, controle), attendu);
    }
};

QTEST_GUILESS_MAIN(TestAffichageApercu)
#include "tst_affichageapercu.moc"
