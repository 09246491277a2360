// Ce que le décodeur lit avant de décoder : passes comptées sur la structure du fichier, et
// orientation EXIF lue sans jamais sortir du bloc.
#include "builder/ApercuJpeg.h"
#include "builder/OrientationExif.h"
#include "builder/StructureJpeg.h"
#include "support/FabriqueJpeg.h"

#include <QTest>

namespace {

// Données TIFF d'un répertoire d'une entrée, dans l'ordre d'octets voulu.
QByteArray Tiff(bool grosBoutiste, quint16 balise, quint16 type, quint32 nombre, quint32 valeur) {
    // The block is: byte-order marker, 42, offset 8 to the directory, entry count 1, one 12-byte
    // entry, and a next-directory offset of 0. That is 8+2+12+4 = 26 bytes.
    QByteArray t;
    // Writes 16 bits in the chosen byte order: high byte first when grosBoutiste, low byte first
    // otherwise.
    const auto u16 = [&](quint16 v) {
        t += grosBoutiste ? char(v >> 8) : char(v & 0xFF);
        t += grosBoutiste ? char(v & 0xFF) : char(v >> 8);
    };
    const auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            t += char(grosBoutiste ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
    };
    t += grosBoutiste ? "MM" : "II";
    u16(42);
    u32(8);
    u16(1);
    u16(balise);
    u16(type);
    u32(nombre);
    // A type-3 value fills the first two bytes of the 4-byte value field and is padded with two
    // zeros. Other types write all 32 bits.
    if (type == 3) {
        u16(quint16(valeur));
        u16(0);
    } else {
        u32(valeur);
    }
    u32(0);
    return t;
}

} // namespace

class TestEnTeteJpeg : public QObject {
    Q_OBJECT

private slots:
    // Every malformed or out-of-range input expects 1, the value Lire returns when it finds no
    // usable orientation.
    void orientation_data() {
        QTest::addColumn<QByteArray>("tiff");
        QTest::addColumn<int>("attendue");
        QTest::newRow("petit-boutiste, 6") << Tiff(false, 0x0112, 3, 1, 6) << 6;
        QTest::newRow("gros-boutiste, 8") << Tiff(true, 0x0112, 3, 1, 8) << 8;
        QTest::newRow("type LONG, 3") << Tiff(false, 0x0112, 4, 1, 3) << 3;
        QTest::newRow("valeur 9 hors norme") << Tiff(false, 0x0112, 3, 1, 9) << 1;
        QTest::newRow("valeur 0") << Tiff(true, 0x0112, 3, 1, 0) << 1;
        QTest::newRow("deux valeurs") << Tiff(false, 0x0112, 3, 2, 6) << 1;
        QTest::newRow("type texte") << Tiff(false, 0x0112, 2, 1, 6) << 1;
        QTest::newRow("autre balise seule") << Tiff(false, 0x010F, 3, 1, 6) << 1;
        QTest::newRow("bloc vide") << QByteArray() << 1;
        QTest::newRow("ordre d'octets inconnu") << QByteArray("XX*\0\x08\0\0\0", 8) << 1;
        QTest::newRow("nombre magique faux") << QByteArray("II+\0\x08\0\0\0", 8) << 1;
        QByteArray tronque = Tiff(false, 0x0112, 3, 1, 6);
        // Chopping 8 of the 26 bytes leaves 18: the header, the count, and the first 8 bytes of
        // the entry. The value field and the final offset are cut off.
        tronque.chop(8);
        QTest::newRow("entrée tronquée") << tronque << 1;
        QByteArray loin = Tiff(false, 0x0112, 3, 1, 6);
        // Bytes 4 to 7 hold the little-endian directory offset. Setting byte 4 to 0xF0 and byte 7
        // to 0x7F makes it 0x7F0000F0, far beyond the 26-byte block.
        loin[4] = char(0xF0); // répertoire annoncé hors du bloc
        loin[7] = char(0x7F);
        QTest::newRow("répertoire hors du bloc") << loin << 1;
        QByteArray trop = Tiff(true, 0x0112, 3, 1, 6);
        // Bytes 8 and 9 are the big-endian entry count. The expected 6 shows that Lire still reads
        // the one entry actually present rather than rejecting the block.
        trop[8] = char(0xFF); // 65535 entrées annoncées, une seule présente
        trop[9] = char(0xFF);
        QTest::newRow("nombre d'entrées démesuré") << trop << 6;
    }
    void orientation() {
        QFETCH(QByteArray, tiff);
        QFETCH(int, attendue);
        // Lire takes only the TIFF data, with nothing before it.
        QCOMPARE(OrientationExif::Lire(tiff), attendue);
    }

    // Le bloc EXIF et l'orientation arrivent jusqu'à l'en-tête lu par le décodeur.
    void enTete() {
        FabriqueJpeg::Options o;
        o.orientation = 6;
        // A 300x200 image with orientation 6. The straightened size checked below swaps width and
        // height to 200x300.
        const QByteArray jpeg = FabriqueJpeg::Jpeg(300, 200, o);
        const StructureJpeg s = StructureJpeg::Analyser(jpeg);
        QCOMPARE(s.passes, 1);
        // The EXIF block kept by the analysis is the made-up block from FabriqueJpeg without its
        // first 6 bytes.
        QCOMPARE(s.exif, FabriqueJpeg::ExifFactice(6).mid(6));
        EnTeteJpeg entete;
        QString erreur;
        QVERIFY2(LireEnTeteJpeg(jpeg, entete, &erreur), qPrintable(erreur));
        QCOMPARE(entete.orientation, 6);
        QCOMPARE(entete.tailleRedressee(), QSize(200, 300));
        QVERIFY(!entete.couleurs.active());
    }

    // Les passes se comptent aux vrais marqueurs, pas aux octets qui leur ressemblent.
    void passes_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("passes");
        FabriqueJpeg::Options o;
        QTest::newRow("séquentiel") << FabriqueJpeg::Jpeg(120, 80, o) << 1;
        o.progressif = true;
        // Progressive colour gives 10 passes and progressive grey gives 6, as FabriqueJpeg builds
        // them.
        QTest::newRow("progressif") << FabriqueJpeg::Jpeg(120, 80, o) << 10;
        o.progressif = false;
        o.couleurs = FabriqueJpeg::Couleurs::Gris;
        o.progressif = true;
        QTest::newRow("progressif gris") << FabriqueJpeg::Jpeg(120, 80, o) << 6;
        // Une vignette JPEG dans un segment d'application contient ses propres FF DA.
        const QByteArray vignette = FabriqueJpeg::Jpeg(16, 16);
        QByteArray avecVignette = FabriqueJpeg::Jpeg(120, 80);
        // The segment length counts its own two bytes plus the payload. The segment is inserted at
        // offset 2, just after the first marker. The embedded thumbnail carries its own scan
        // marker, so the expected 1 shows that segments are skipped by their length.
        const int longueur = 2 + int(vignette.size());
        avecVignette.insert(2, QByteArray("\xFF\xE1", 2) + char(longueur >> 8) + char(longueur & 0xFF) +
                                   vignette);
        QTest::newRow("vignette dans un segment") << avecVignette << 1;
        QTest::newRow("octets parasites")
            << FabriqueJpeg::AvecOctetsParasites(FabriqueJpeg::Jpeg(120, 80)) << 1;
        // The first 30 bytes end inside a segment, so no scan is reached and 0 passes are counted.
        QTest::newRow("tronqué dans un segment") << FabriqueJpeg::Jpeg(120, 80).left(30) << 0;
        // 500 passes checks that a large count is counted in full.
        QTest::newRow("500 passes") << FabriqueJpeg::ProgressifEconome(64, 64, 1, 500) << 500;
    }
    void passes() {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, passes);
        QCOMPARE(StructureJpeg::Analyser(jpeg).passes, passes);
    }

    // L'échelle de décodage : la plus petite qui couvre la taille voulue, jamais au-delà de 8/8.
    void echelle_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<int>("echelle");
        // The decode size is source times scale/8, rounded up. At 3/8, 6000x4000 gives 2250x1500,
        // which covers 1920x1280. At 2/8 the width would be 1500, so 3 is the smallest.
        QTest::newRow("6000x4000 vers 1920x1280") << QSize(6000, 4000) << QSize(1920, 1280) << 3;
        QTest::newRow("3840x2560, pile 4/8") << QSize(3840, 2560) << QSize(1920, 1280) << 4;
        // At 4/8, 3839x2559 gives 1919.5x1279.5, which rounds up to 1920x1280 and is enough.
        QTest::newRow("3839x2559 : l'arrondi au-dessus suffit")
            << QSize(3839, 2559) << QSize(1920, 1280) << 4;
        // At 4/8, 3837 gives 1918.5, rounding up to 1919, below 1920, so the next scale (5) is
        // needed.
        QTest::newRow("3837x2557 : 4/8 donnerait 1919") << QSize(3837, 2557) << QSize(1920, 1280) << 5;
        // At 7/8, 1921 gives about 1681, below 1920, so only the full size 8 covers the minimum.
        QTest::newRow("1921x1000 : taille pleine") << QSize(1921, 1000) << QSize(1920, 997) << 8;
        // With a height of 996 below the minimum of 997, no scale can cover it, and the scale
        // stays at 8.
        QTest::newRow("plus petite que voulu") << QSize(1921, 996) << QSize(1920, 997) << 8;
        // At 4/8, 4500x3000 gives 2250x1500, while 3/8 would give about 1688 wide, so 4.
        QTest::newRow("portrait rangé couché") << QSize(4500, 3000) << QSize(1920, 1280) << 4;
        // An empty minimum size means full-size decoding, 8.
        QTest::newRow("sans minimum") << QSize(6000, 4000) << QSize() << 8;
    }
    void echelle() {
        QFETCH(QSize, source);
        QFETCH(QSize, minimum);
        QFETCH(int, echelle);
        QCOMPARE(EchelleDecodage(source.width(), source.height(), minimum), echelle);
    }
};

QTEST_GUILESS_MAIN(TestEnTeteJpeg)
#include "tst_entetejpeg.moc"
