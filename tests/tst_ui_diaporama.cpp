// Fenêtre du lecteur intégré : plein écran, image de la scène, pause, reprise, retour au début,
// fermeture au clavier et à la souris, arrêt sur la dernière image, ligne de ce qui manque.
#include "support/TetravueDeTest.h"
#include "ui/F_Diaporama.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using T = TetravueDeTest;

class TestUiDiaporama : public QObject {
    Q_OBJECT

    QTemporaryDir m_dossier;
    QString m_projet;
    QString m_projetCourt; // une photo, une seconde, ni titre ni autres photos

private slots:
    void initTestCase();
    void pleinEcranEtScene();
    void pauseRepriseEtRetour();
    void fermeture_data();
    void fermeture();
    void arretSurLaDerniereImage();
    void finSansPause();
};

void TestUiDiaporama::initTestCase() {
    QString erreur;
    m_projet = T::creer(m_dossier.path(),
                        {QSize(1920, 1280), QSize(1280, 1920), QSize(1920, 1080), QSize(1600, 1067)}, false,
                        false, &erreur);
    QVERIFY2(!m_projet.isEmpty(), qPrintable(erreur));
    m_projetCourt = m_dossier.filePath(QStringLiteral("court.pte"));
    QFile f(m_projetCourt);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF[main]\r\n[slide1]\r\nSlideTime=1000\r\nobject Photo:Image\r\n  ImageName=" +
            m_dossier.filePath(QStringLiteral("photo_A.jpg")).toUtf8() +
            "\r\n  object KeyPoint1:KeyPoint\r\n    Time=0\r\n  end\r\nend\r\n");
}

void TestUiDiaporama::pleinEcranEtScene() {
    TFen_Diaporama lecteur(m_projet);
    lecteur.demarrer();
    QVERIFY(QTest::qWaitForWindowExposed(&lecteur));
    QVERIFY(lecteur.windowState() & Qt::WindowFullScreen);
    QCOMPARE(lecteur.geometry(), lecteur.screen()->geometry());
    QCOMPARE(lecteur.avertissement(), QString());
    // Une image par rafraîchissement de l'écran : l'écran hors affichage annonce 60 Hz, soit 16 ms.
    QCOMPARE(qRound(lecteur.screen()->refreshRate()), 60);
    QCOMPARE(lecteur.intervalleImages(), 16);

    // Au début, la photo A seule, ajustée dans la scène 16:9 elle-même centrée dans l'écran.
    const QImage vue = lecteur.grab().toImage();
    const QRectF scene = RenduDiaporama::rectangleScene(QSize(1920, 1080), lecteur.size());
    const QRectF attendu(scene.center().x() - scene.height() * 1.5 / 2, scene.top(), scene.height() * 1.5,
                         scene.height());
    const auto a = T::boite(vue, T::A);
    QVERIFY(a);
    QVERIFY2(
        qAbs(a->left() - attendu.left()) <= 1 && qAbs(a->width() - attendu.width()) <= 2 &&
            qAbs(a->top() - attendu.top()) <= 1 && qAbs(a->height() - attendu.height()) <= 2,
        qPrintable(
            QStringLiteral("%1,%2 %3×%4").arg(a->left()).arg(a->top()).arg(a->width()).arg(a->height())));
    QCOMPARE(T::boiteNonNoire(vue, vue.rect()), a);
}

void TestUiDiaporama::pauseRepriseEtRetour() {
    TFen_Diaporama lecteur(m_projet);
    lecteur.demarrer();
    QVERIFY(QTest::qWaitForWindowExposed(&lecteur));
    QTRY_VERIFY(lecteur.instant() > 300);

    QTest::keyClick(&lecteur, Qt::Key_Space);
    QVERIFY(lecteur.enPause());
    const double fige = lecteur.instant();
    QTest::qWait(400);
    QCOMPARE(lecteur.instant(), fige);

    QTest::keyClick(&lecteur, Qt::Key_Space);
    QVERIFY(!lecteur.enPause());
    // La reprise repart de l'instant figé, sans sauter le temps passé en pause.
    QVERIFY(lecteur.instant() < fige + 300);
    QTRY_VERIFY(lecteur.instant() > fige + 50);

    QTest::keyClick(&lecteur, Qt::Key_Left);
    QVERIFY(lecteur.instant() < fige);
    QVERIFY(!lecteur.enPause());
    QVERIFY(lecteur.isVisible());
}

void TestUiDiaporama::fermeture_data() {
    QTest::addColumn<bool>("parClic");
    QTest::newRow("Échap") << false;
    QTest::newRow("clic") << true;
}

void TestUiDiaporama::fermeture() {
    QFETCH(bool, parClic);
    QPointer<TFen_Diaporama> lecteur = new TFen_Diaporama(m_projet);
    lecteur->setAttribute(Qt::WA_DeleteOnClose);
    lecteur->demarrer();
    QVERIFY(QTest::qWaitForWindowExposed(lecteur));
    // Les autres touches ne ferment pas.
    QTest::keyClick(lecteur, Qt::Key_A);
    QTest::keyClick(lecteur, Qt::Key_Right);
    QVERIFY(lecteur->isVisible());
    if (parClic)
        QTest::mouseClick(lecteur, Qt::LeftButton, {}, QPoint(10, 10));
    else
        QTest::keyClick(lecteur, Qt::Key_Escape);
    QTRY_VERIFY(lecteur.isNull());
}

void TestUiDiaporama::arretSurLaDerniereImage() {
    TFen_Diaporama lecteur(m_projetCourt);
    lecteur.demarrer();
    QVERIFY(QTest::qWaitForWindowExposed(&lecteur));
    QTRY_VERIFY(lecteur.termine());
    QCOMPARE(lecteur.instant(), 1000.0);
    QTest::qWait(100);
    QCOMPARE(lecteur.instant(), 1000.0);
    QVERIFY(lecteur.isVisible());

    // Ce qui manque se lit en une ligne au bas de l'écran, par-dessus la photo qui reste.
    QCOMPARE(lecteur.avertissement(), QStringLiteral("Diaporama incomplet : 1 photo sur 4 ; titre absent."));
    const QImage vue = lecteur.grab().toImage();
    QVERIFY(T::boite(vue, T::A));
    int orange = 0;
    for (int y = vue.height() - vue.height() / 20; y < vue.height(); ++y)
        for (int x = 0; x < vue.width() / 2; ++x) {
            const QRgb p = vue.pixel(x, y);
            orange += qRed(p) > 200 && qGreen(p) > 140 && qBlue(p) < 150 ? 1 : 0;
        }
    QVERIFY(orange > 20);

    // ← rejoue le spectacle.
    QTest::keyClick(&lecteur, Qt::Key_Left);
    QVERIFY(!lecteur.termine());
    QTRY_VERIFY(lecteur.termine());
}

void TestUiDiaporama::finSansPause() {
    // Le même spectacle court, dont la diapositive passe à la suite au lieu de s'arrêter.
    QFile court(m_projetCourt);
    QVERIFY(court.open(QIODevice::ReadOnly));
    const QString chemin = m_dossier.filePath(QStringLiteral("suite.pte"));
    QFile suite(chemin);
    QVERIFY(suite.open(QIODevice::WriteOnly));
    suite.write(court.readAll().replace("SlideTime=1000\r\n", "SlideTime=1000\r\nPers_EndAction=next\r\n"));
    suite.close();
    QPointer<TFen_Diaporama> lecteur = new TFen_Diaporama(chemin);
    lecteur->setAttribute(Qt::WA_DeleteOnClose);
    QVERIFY(!lecteur->rendu().projet().pauseALaFin);
    lecteur->demarrer();
    QTRY_VERIFY(lecteur.isNull());
}

QTEST_MAIN(TestUiDiaporama)
#include "tst_ui_diaporama.moc"
