// Guide de l'utilisateur : le PDF produit par la construction à côté des exécutables, et le
// chemin sous lequel l'outil l'ouvre, dans l'arbre de construction comme une fois installé.
#include "about/Aide.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAide : public QObject {
    Q_OBJECT

private slots:
    void pdfConstruit() {
        // The folder holding the built executables comes from a compile-time string macro, so this
        // reads the guide the build actually produced.
        QFile pdf(CheminAide(QStringLiteral(TETRAVUE_DOSSIER_BIN)));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
        const QByteArray octets = pdf.readAll();
        // A real PDF begins with the "%PDF-" header.
        QVERIFY(octets.startsWith("%PDF-"));
        // Fichier complet (la fin est écrite en dernier) et guide de plusieurs pages.
        QVERIFY(octets.right(32).contains("%%EOF"));
        // The page-type marker is counted whatever byte follows it (newline, carriage return,
        // slash or space), since writers separate PDF tokens differently.
        const qsizetype pages = octets.count("/Type /Page\n") + octets.count("/Type /Page\r") +
                                octets.count("/Type /Page/") + octets.count("/Type /Page ") -
                                octets.count("/Type /Pages ");
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    }

    void chemin_data() {
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("attendu");
        // The folder and the guide's name are joined with exactly one slash, whether or not the
        // folder already ends with one; the root folder gives "/Aide_Outil_Tetravue.pdf".
        QTest::newRow("séparateur final")
            << u"/opt/tetravue/"_s << u"/opt/tetravue/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("sans séparateur") << u"/opt/tetravue"_s << u"/opt/tetravue/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("blancs dans le chemin")
            << u"/home/Jean Dupont/Outil Tetravue/"_s
            << u"/home/Jean Dupont/Outil Tetravue/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("racine") << u"/"_s << u"/Aide_Outil_Tetravue.pdf"_s;
    }

    void chemin() {
        QFETCH(QString, dossier);
        QFETCH(QString, attendu);
        QCOMPARE(CheminAide(dossier), attendu);
    }

    // Arborescences réelles : le guide est cherché à côté de l'exécutable, puis dans la
    // documentation d'une installation standard.
    void cheminSurLeDisque_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QStringList>("presents");
        QTest::addColumn<QString>("attendu");
        // This path, and every path in these rows, is relative to a temporary root built by
        // cheminSurLeDisque.
        const QString installe = u"usr/share/doc/outil-tetravue/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("arbre de construction")
            << u"build/bin"_s << QStringList{u"build/bin/Aide_Outil_Tetravue.pdf"_s}
            << u"build/bin/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("installation") << u"usr/bin"_s << QStringList{installe} << installe;
        QTest::newRow("guide à côté et installé : celui d'à côté")
            << u"usr/bin"_s << QStringList{installe, u"usr/bin/Aide_Outil_Tetravue.pdf"_s}
            << u"usr/bin/Aide_Outil_Tetravue.pdf"_s;
        // A missing guide is expected at its installed place when a share folder sits beside the
        // bin folder. The last row has no share folder, so its answer stays next to the
        // executable.
        QTest::newRow("installation sans guide : là où il devrait être")
            << u"usr/bin"_s << QStringList{u"usr/share/applications/outil-tetravue.desktop"_s} << installe;
        QTest::newRow("copie portable sans guide")
            << u"Outil Tetravue"_s << QStringList{u"Outil Tetravue/outil-tetravue"_s}
            << u"Outil Tetravue/Aide_Outil_Tetravue.pdf"_s;
        QTest::newRow("dossier bin sans share : à côté")
            << u"outils/bin"_s << QStringList{u"outils/bin/outil-tetravue"_s}
            << u"outils/bin/Aide_Outil_Tetravue.pdf"_s;
    }

    void cheminSurLeDisque() {
        QFETCH(QString, executable);
        QFETCH(QStringList, presents);
        QFETCH(QString, attendu);
        // Each row gets a fresh root, so files from one row never affect the next.
        QTemporaryDir racine;
        const QDir dossier(racine.path());
        QVERIFY(dossier.mkpath(executable));
        for (const QString &present : presents) {
            QVERIFY(dossier.mkpath(QFileInfo(present).path()));
            QFile f(dossier.filePath(present));
            // Opening for writing creates an empty file; only the file's existence matters to
            // CheminAide.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The executable folder is passed both with and without a trailing slash, and both must
        // lead to the same guide.
        QCOMPARE(CheminAide(dossier.filePath(executable) + u'/'), dossier.filePath(attendu));
        QCOMPARE(CheminAide(dossier.filePath(executable)), dossier.filePath(attendu));
    }
};

QTEST_GUILESS_MAIN(TestAide)
#include "tst_aide.moc"
