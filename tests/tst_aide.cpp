// Guide de l'utilisateur : le PDF produit par la construction à côté des exécutables, et le
// chemin sous lequel l'outil l'ouvre.
#include "about/Aide.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestAide : public QObject {
    Q_OBJECT

private slots:
    void pdfConstruit() {
        QFile pdf(CheminAide(QStringLiteral(TETRAVUE_DOSSIER_BIN)));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(pdf.fileName()));
        const QByteArray octets = pdf.readAll();
        QVERIFY(octets.startsWith("%PDF-"));
        // Fichier complet (la fin est écrite en dernier) et guide de plusieurs pages.
        QVERIFY(octets.right(32).contains("%%EOF"));
        const qsizetype pages = octets.count("/Type /Page\n") + octets.count("/Type /Page\r") +
                                octets.count("/Type /Page/") + octets.count("/Type /Page ") -
                                octets.count("/Type /Pages ");
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    }

    void chemin_data() {
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("attendu");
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
};

QTEST_GUILESS_MAIN(TestAide)
#include "tst_aide.moc"
