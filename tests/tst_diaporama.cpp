// Lecteur du diaporama produit : lecture du projet écrit par Créer, chronologie des points clés,
// géométrie et fondus des images rendues, planche, projets abîmés ou étrangers.
#include "diaporama/ChronologieDiaporama.h"
#include "diaporama/LecteurProjetPTE.h"
#include "diaporama/PlancheDiaporama.h"
#include "diaporama/RenduDiaporama.h"
#include "support/FichiersTest.h"
#include "support/TetravueDeTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using T = TetravueDeTest;

// Photo sizes for A to D, in that order; the tests match photo index i against entry i, and
// geometrie swaps only entry 1 (B) per row.
const std::array<QSize, 4> TaillesStandard{QSize(1920, 1280), QSize(1280, 1920), QSize(1920, 1080),
                                           QSize(1600, 1067)};

// Lignes d'un projet écrit par Créer (marque UTF-8, CR LF), et leur réécriture à l'identique.
QStringList lignesProjet(const QString &chemin) {
    // mid(3) drops the three-byte UTF-8 mark and chop(2) drops the final CR LF, so split yields no
    // trailing empty line; ecrireProjet adds both back, so an untouched list is rewritten byte for
    // byte.
    QString texte = QString::fromUtf8(FichiersTest::lireTout(chemin).mid(3));
    texte.chop(2);
    return texte.split(QStringLiteral("\r\n"));
}

// Joins with CR LF, adds one closing CR LF and puts the UTF-8 mark in front; the result is
// whatever ecrireTout reports.
bool ecrireProjet(const QString &chemin, const QStringList &lignes) {
    return FichiersTest::ecrireTout(
        chemin, "\xEF\xBB\xBF" + (lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

// Retire un objet entier, de sa ligne d'en-tête à son « end » de même retrait.
QStringList sansObjet(QStringList lignes, const QString &entete) {
    // A header that is not found leaves the list unchanged.
    const qsizetype debut = lignes.indexOf(entete);
    if (debut < 0)
        return lignes;
    // The end line is the header's indentation up to its first 'o', plus "end": "  object
    // Texte1:Text" gives "  end". The header, the matching end and everything between are removed.
    const QString fin = entete.left(entete.indexOf(QLatin1Char('o'))) + QStringLiteral("end");
    qsizetype i = debut;
    while (i < lignes.size() && lignes.at(i) != fin)
        ++i;
    lignes.remove(debut, i - debut + 1);
    return lignes;
}

// Depth-first in list order: an object is checked before its children, and the first text found is
// returned, or nullptr if there is none.
const ObjetDiaporama *premierTexte(const QList<ObjetDiaporama> &objets) {
    for (const ObjetDiaporama &o : objets) {
        if (o.genre == ObjetDiaporama::Genre::Texte)
            return &o;
        if (const ObjetDiaporama *t = premierTexte(o.enfants))
            return t;
    }
    return nullptr;
}

// Pre-order walk, so images come out in file order; the tests rely on that order to map index i to
// photo A+i.
QList<const ObjetDiaporama *> images(const QList<ObjetDiaporama> &objets) {
    QList<const ObjetDiaporama *> liste;
    for (const ObjetDiaporama &o : objets) {
        if (o.genre == ObjetDiaporama::Genre::Image)
            liste << &o;
        liste << images(o.enfants);
    }
    return liste;
}

// Sets X and Y scale to the same value and leaves the other PointCle fields at their defaults.
PointCle point(double temps, double opacite, double echelle, double x,
               PointCle::Origine origine = PointCle::Origine::DebutDiapositive) {
    PointCle p;
    p.temps = temps;
    p.origine = origine;
    p.opacite = opacite;
    p.echelleX = p.echelleY = echelle;
    p.positionX = x;
    return p;
}

} // namespace

// Most tests only read the one project built in initTestCase; geometrie and projetAbime build or
// copy their own in temporary directories, so the shared files stay untouched.
class TestDiaporama : public QObject {
    Q_OBJECT

    QTemporaryDir m_dossier;
    QString m_projet; // Tetravue standard : séparateurs, sans adaptation de largeur

private slots:
    // Builds the shared project with separators and without width adaptation (false, false); an
    // empty path means failure, with the reason in erreur, and every later test depends on it.
    void initTestCase();
    void lectureDuProjetCree();
    void chronologie_data();
    void chronologie();
    void geometrie_data();
    void geometrie();
    void fondus_data();
    void fondus();
    void tailleDeSortie_data();
    void tailleDeSortie();
    void planche();
    void projetAbime_data();
    void projetAbime();
};

void TestDiaporama::initTestCase() {
    QVERIFY(m_dossier.isValid());
    QString erreur;
    m_projet =
        T::creer(m_dossier.filePath(QStringLiteral("standard")), TaillesStandard, false, false, &erreur);
    QVERIFY2(!m_projet.isEmpty(), qPrintable(erreur));
}

// The reader must resolve each photo path into the project's own folder and report nothing missing
// for an untouched project.
void TestDiaporama::lectureDuProjetCree() {
    const ProjetDiaporama p = LecteurProjetPTE::lireFichier(m_projet);
    QVERIFY(p.lisible);
    QCOMPARE(p.manques, QStringList());
    QCOMPARE(p.scene, QSize(1920, 1080));
    QCOMPARE(p.dureeDiapositive, 15000.0);
    QCOMPARE(p.duree(), 15000.0);
    QVERIFY(p.pauseALaFin);

    const QList<const ObjetDiaporama *> photos = images(p.objets);
    QCOMPARE(photos.size(), 4);
    const QString travail = QFileInfo(m_projet).absolutePath() + QLatin1Char('/');
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(photos.at(i)->nom, QStringLiteral("0123456789_%1").arg(QChar(u'A' + i)));
        QCOMPARE(photos.at(i)->cheminImage,
                 travail + QStringLiteral("0123456789_%1.jpg").arg(QChar(u'A' + i)));
        QCOMPARE(photos.at(i)->ajustement, ObjetDiaporama::Ajustement::DansLeParent);
    }
    // La vignette de B (1280 × 1920) prend l'échelle que Créer a écrite.
    const PointCle &vignetteB = photos.at(1)->points.constLast();
    // B has four key points, and its last one (7000 ms, scale 65.277778, x -25) is the same set
    // the chronologie rows rebuild by hand.
    QCOMPARE(photos.at(1)->points.size(), 4);
    QCOMPARE(vignetteB.temps, 7000.0);
    QCOMPARE(vignetteB.echelleX, 65.277778);
    QCOMPARE(vignetteB.positionX, -25.0);

    // The first text found depth-first is the title, and its last point is measured from the end
    // of the slide.
    const ObjetDiaporama *titre = premierTexte(p.objets);
    QVERIFY(titre);
    QCOMPARE(titre->texte, QStringLiteral("Saisons"));
    QCOMPARE(titre->couleurTexte, QColor(255, 255, 255));
    QVERIFY(titre->ombre);
    QCOMPARE(titre->points.constLast().origine, PointCle::Origine::FinDiapositive);
}

// Each row names a hand-built point set, an instant and the expected interpolated values. Example,
// "milieu de la réduction": 6500 ms lies halfway between 6000 (scale 100, x 0) and 7000
// (65.277778, -25), giving (100 + 65.277778) / 2 = 82.638889 and -12.5.
void TestDiaporama::chronologie_data() {
    QTest::addColumn<QString>("objet");
    QTest::addColumn<double>("instant");
    QTest::addColumn<double>("opacite");
    QTest::addColumn<double>("echelle");
    QTest::addColumn<double>("positionX");

    // Before the first point the first point's values hold; after the last, the last point's
    // values hold.
    QTest::newRow("avant le premier point") << "apparition" << 0.0 << 0.0 << 100.0 << 0.0;
    QTest::newRow("milieu du fondu") << "apparition" << 4500.0 << 50.0 << 100.0 << 0.0;
    QTest::newRow("milieu de la réduction") << "apparition" << 6500.0 << 100.0 << 82.638889 << -12.5;
    QTest::newRow("après le dernier point") << "apparition" << 20000.0 << 100.0 << 65.277778 << -25.0;
    QTest::newRow("titre avant son fondu") << "titre" << 14000.0 << 0.0 << 2.0 << 66.0;
    // With a 15000 ms slide the end-relative point sits at 15000, so halfway from 14681 is 14840.5
    // and opacity is 50.
    QTest::newRow("titre à mi-fondu (origine fin)") << "titre" << 14840.5 << 50.0 << 2.0 << 66.0;
    QTest::newRow("titre à la fin") << "titre" << 15000.0 << 100.0 << 2.0 << 66.0;
    // -1000 from the end becomes 14000, later than the 1000 ms start point; sorted by time, 7500
    // is halfway from 100 down to 0, giving 50.
    QTest::newRow("ordre du temps, pas du fichier") << "désordre" << 7500.0 << 50.0 << 100.0 << 0.0;
    // With no points the object keeps full opacity, scale 100 and position 0.
    QTest::newRow("sans point clé") << "sans point" << 5000.0 << 100.0 << 100.0 << 0.0;
    // Two points at the same time: 999 is still before both (opacity 0), and at 1000 the later
    // point's value (100) wins.
    QTest::newRow("juste avant un saut") << "saut" << 999.0 << 0.0 << 100.0 << 0.0;
    QTest::newRow("au saut") << "saut" << 1000.0 << 100.0 << 100.0 << 0.0;
}

void TestDiaporama::chronologie() {
    QFETCH(QString, objet);
    QFETCH(double, instant);
    QFETCH(double, opacite);
    QFETCH(double, echelle);
    QFETCH(double, positionX);

    using O = PointCle::Origine;
    // The "sans point" row matches no branch and keeps the default, empty point list.
    ObjetDiaporama o;
    if (objet == QStringLiteral("apparition"))
        o.points = {point(4000, 0, 100, 0), point(5000, 100, 100, 0), point(6000, 100, 100, 0),
                    point(7000, 100, 65.277778, -25)};
    else if (objet == QStringLiteral("titre"))
        o.points = {point(14681, 0, 2, 66), point(0, 100, 2, 66, O::FinDiapositive)};
    else if (objet == QStringLiteral("désordre"))
        o.points = {point(-1000, 0, 100, 0, O::FinDiapositive), point(1000, 100, 100, 0)};
    else if (objet == QStringLiteral("saut"))
        o.points = {point(1000, 0, 100, 0), point(1000, 100, 100, 0)};

    // The slide duration, 15000, is what turns FinDiapositive times into absolute ones; results
    // are compared within 1e-6.
    const EtatObjet e = ChronologieDiaporama::etat(o, instant, 15000);
    QVERIFY2(qAbs(e.opacite - opacite) < 1e-6, qPrintable(QString::number(e.opacite)));
    QVERIFY2(qAbs(e.echelleX - echelle) < 1e-6 && qAbs(e.echelleY - echelle) < 1e-6,
             qPrintable(QString::number(e.echelleX)));
    QVERIFY2(qAbs(e.positionX - positionX) < 1e-6, qPrintable(QString::number(e.positionX)));
}

// Expected thumbnail widths for A to D at the end of the slide. The slots are 480 wide, and
// separators cost 10 px (470 instead of 480). With width adaptation, B at 800 × 1920 gets width
// 450, so its height is 450 × 1920 / 800 = 1080, the full screen height.
void TestDiaporama::geometrie_data() {
    QTest::addColumn<bool>("sansSeparateurs");
    QTest::addColumn<bool>("adapterLargeur");
    QTest::addColumn<QSize>("tailleB");
    QTest::addColumn<QList<int>>("largeurs");

    QTest::newRow("avec séparateurs")
        << false << false << QSize(1280, 1920) << QList<int>{470, 470, 470, 470};
    QTest::newRow("sans séparateurs") << true << false << QSize(1280, 1920) << QList<int>{480, 480, 480, 480};
    // Une photo très haute : sa vignette prend toute la hauteur de l'écran.
    QTest::newRow("adapter la largeur")
        << false << true << QSize(800, 1920) << QList<int>{470, 450, 470, 470};
}

// Builds a project for each row, so the creator's flags and the size of B reach the reader through
// a real file.
void TestDiaporama::geometrie() {
    QFETCH(bool, sansSeparateurs);
    QFETCH(bool, adapterLargeur);
    QFETCH(QSize, tailleB);
    QFETCH(QList<int>, largeurs);

    std::array<QSize, 4> tailles = TaillesStandard;
    tailles[1] = tailleB;
    QTemporaryDir dossier;
    QString erreur;
    const QString projet = T::creer(dossier.path(), tailles, sansSeparateurs, adapterLargeur, &erreur);
    QVERIFY2(!projet.isEmpty(), qPrintable(erreur));
    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(projet));
    QCOMPARE(rendu.avertissement(), QString());

    // Au début, A seule, ajustée dans 1920 × 1080 : 1620 × 1080 au centre.
    const QImage debut = rendu.image(0, QSize(1920, 1080));
    // Rendering a frame must not add a warning either.
    QCOMPARE(rendu.avertissement(), QString());
    const auto a = T::boite(debut, T::A);
    QVERIFY(a);
    // A at 1920 × 1280 fitted into a height of 1080 is 1620 wide, so left = (1920 - 1620) / 2 =
    // 150, with 1 px of rounding allowed.
    QVERIFY2(qAbs(a->left() - 150) <= 1 && qAbs(a->width() - 1620) <= 1,
             qPrintable(QStringLiteral("%1 %2").arg(a->left()).arg(a->width())));
    QCOMPARE(a->top(), 0);
    QCOMPARE(a->height(), 1080);
    // Nothing but A is lit at 0 ms: the box of all non-black pixels equals A's box.
    QCOMPARE(T::boiteNonNoire(debut, debut.rect()), a);
    for (int photo : {T::B, T::C, T::D})
        QVERIFY(!T::boite(debut, photo));

    // Après la fin : les quatre vignettes en rang, centrées à 240, 720, 1200 et 1680.
    const QImage fin = rendu.image(16000, QSize(1920, 1080));
    // 16000 ms is past the 15000 ms slide, so every object holds its last key point.
    for (int photo = 0; photo < 4; ++photo) {
        const auto b = T::boite(fin, photo);
        QVERIFY2(b, qPrintable(QStringLiteral("photo %1 absente").arg(photo)));
        // Pixel-centre convention: a box from 0 to 479 has its centre at 239.5; 539.5 below is the
        // middle of 1080 rows.
        const double centreX = b->left() + (b->width() - 1) / 2.0,
                     centreY = b->top() + (b->height() - 1) / 2.0;
        // Expected height follows from the expected width and the photo's proportions, e.g. A: 470
        // × 1280 / 1920 ≈ 313.3.
        const double hauteur =
            largeurs.at(photo) * double(tailles[size_t(photo)].height()) / tailles[size_t(photo)].width();
        const QString detail = QStringLiteral("photo %1 : boîte %2,%3 %4×%5")
                                   .arg(photo)
                                   .arg(b->left())
                                   .arg(b->top())
                                   .arg(b->width())
                                   .arg(b->height());
        QVERIFY2(qAbs(centreX - (240 + 480 * photo)) <= 1, qPrintable(detail));
        QVERIFY2(qAbs(centreY - 539.5) <= 1, qPrintable(detail));
        QVERIFY2(qAbs(b->width() - largeurs.at(photo)) <= 1, qPrintable(detail));
        QVERIFY2(qAbs(b->height() - hauteur) <= 1, qPrintable(detail));
    }
    // Le titre, blanc, près de 960 + 66 × 9.6, 540 + 91 × 5.4.
    const auto titre = T::boiteNonNoire(fin, QRect(960, 950, 960, 130));
    QVERIFY(titre);
    const QPointF centreTitre = QRectF(*titre).center();
    QVERIFY2(qAbs(centreTitre.x() - 1593.6) <= 4 && qAbs(centreTitre.y() - 1031.4) <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(centreTitre.x()).arg(centreTitre.y())));
    QVERIFY2(titre->height() >= 12 && titre->height() <= 30 && titre->width() >= 40 && titre->width() <= 160,
             qPrintable(QStringLiteral("%1×%2").arg(titre->width()).arg(titre->height())));
}

// Each row gives the start, middle and end of a fade and a zone that only that element covers
// then, so the mean brightness follows its opacity alone.
void TestDiaporama::fondus_data() {
    QTest::addColumn<double>("debut");
    QTest::addColumn<double>("milieu");
    QTest::addColumn<double>("plein");
    QTest::addColumn<QRect>("zone");

    // Zones que seule la photo (ou le titre) occupe à ces instants.
    QTest::newRow("photo B") << 4000.0 << 4500.0 << 5000.0 << QRect(620, 20, 680, 1040);
    QTest::newRow("photo D") << 12000.0 << 12500.0 << 13000.0 << QRect(200, 20, 1500, 150);
    QTest::newRow("titre") << 14681.0 << 14840.5 << 15000.0 << QRect(1545, 1016, 100, 30);
}

// Over black, brightness scales with opacity: half at mid-fade (within 0.04) and under 2 % before
// it starts. Requiring more than 5 at full opacity keeps the ratio from testing an empty, dark
// zone.
void TestDiaporama::fondus() {
    QFETCH(double, debut);
    QFETCH(double, milieu);
    QFETCH(double, plein);
    QFETCH(QRect, zone);

    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(m_projet));
    const QSize sortie(1920, 1080);
    const double aPlein = T::intensiteMoyenne(rendu.image(plein, sortie), zone);
    QVERIFY(aPlein > 5);
    const double auMilieu = T::intensiteMoyenne(rendu.image(milieu, sortie), zone);
    QVERIFY2(qAbs(auMilieu / aPlein - 0.5) < 0.04, qPrintable(QString::number(auMilieu / aPlein)));
    QVERIFY(T::intensiteMoyenne(rendu.image(debut, sortie), zone) < aPlein * 0.02);
}

// A is 1620 × 1080 on the 1920 × 1080 scene. On 1600 × 1200 the factor is 1600 / 1920, giving A
// 1350 × 900 at x 125 and 150 px bands above and below. On 480 × 270 the factor is 0.25, giving
// 405 × 270 at x 37.5 → 37. On 2560 × 1080 the height sets the factor, the scene sits at x 320,
// and A at 320 + 150 = 470.
void TestDiaporama::tailleDeSortie_data() {
    QTest::addColumn<QSize>("sortie");
    QTest::addColumn<QRect>("photoA");

    // La scène 16:9 garde ses proportions : bandes noires en haut et en bas d'un écran 4:3.
    QTest::newRow("écran 4:3") << QSize(1600, 1200) << QRect(125, 150, 1350, 900);
    QTest::newRow("case de planche") << QSize(480, 270) << QRect(37, 0, 405, 270);
    QTest::newRow("écran 21:9") << QSize(2560, 1080) << QRect(470, 0, 1620, 1080);
}

// The frame always has the requested size; at 0 ms only A is lit, so its box is the whole
// non-black area.
void TestDiaporama::tailleDeSortie() {
    QFETCH(QSize, sortie);
    QFETCH(QRect, photoA);

    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(m_projet));
    const QImage image = rendu.image(0, sortie);
    QCOMPARE(image.size(), sortie);
    const auto a = T::boiteNonNoire(image, image.rect());
    QVERIFY(a);
    const QString detail =
        QStringLiteral("%1,%2 %3×%4").arg(a->left()).arg(a->top()).arg(a->width()).arg(a->height());
    QVERIFY2(qAbs(a->left() - photoA.left()) <= 1 && qAbs(a->top() - photoA.top()) <= 1, qPrintable(detail));
    QVERIFY2(qAbs(a->width() - photoA.width()) <= 1 && qAbs(a->height() - photoA.height()) <= 1,
             qPrintable(detail));
    QCOMPARE(T::boite(image, T::A), a);
}

// The sheet is built from the shared project's frames at the 480 × 270 cell size used in
// tailleDeSortie.
void TestDiaporama::planche() {
    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(m_projet));
    const QSize tailleCase(480, 270);
    const QImage planche = PlancheDiaporama::composer(rendu, tailleCase, QFileInfo(m_projet).fileName());
    QVERIFY(!planche.isNull());
    // Quatre colonnes de 480 séparées de 16, deux rangées, marges de 24.
    QCOMPARE(planche.width(), 2 * 24 + 4 * 480 + 3 * 16);
    const auto caseDe = [&](int i) {
        // Cell i sits in column i % 4 and row i / 4. Rows start 24 + 44 from the top, and each row
        // steps 270 + 30 + 16; cells 0 and 7 are the first and last of two rows of four.
        return planche.copy(24 + (i % 4) * (480 + 16), 24 + 44 + (i / 4) * (270 + 30 + 16), 480, 270);
    };
    // Première case : A seule ; dernière : les quatre vignettes.
    const QImage premiere = caseDe(0), derniere = caseDe(7);
    QVERIFY(T::boite(premiere, T::A));
    QVERIFY(!T::boite(premiere, T::B));
    for (int photo = 0; photo < 4; ++photo)
        QVERIFY(T::boite(derniere, photo));
    // The end flag adds the "fin : " prefix; otherwise the caption is just the time in ms.
    QCOMPARE(PlancheDiaporama::legende(15000, true), QStringLiteral("fin : 15000 ms"));
    QCOMPARE(PlancheDiaporama::legende(2500, false), QStringLiteral("2500 ms"));
}

// Each row names one kind of damage, whether the project must still read, the fragments the
// warning must contain and the photos that must still show at 16000 ms. An empty visible list
// means the frame must be all black.
void TestDiaporama::projetAbime_data() {
    QTest::addColumn<QString>("abime");
    QTest::addColumn<bool>("lisible");
    QTest::addColumn<QStringList>("attendus");
    QTest::addColumn<QList<int>>("visibles");

    QTest::newRow("photo effacée") << "photo effacée" << true
                                   << QStringList{QStringLiteral("photo introuvable : 0123456789_B.jpg")}
                                   << QList<int>{T::A, T::C, T::D};
    QTest::newRow("photo illisible") << "photo illisible" << true
                                     << QStringList{QStringLiteral("photo illisible : 0123456789_C.jpg")}
                                     << QList<int>{T::A, T::B, T::D};
    QTest::newRow("objet image retiré")
        << "objet retiré" << true << QStringList{QStringLiteral("3 photos sur 4")}
        << QList<int>{T::A, T::B, T::D};
    QTest::newRow("titre retiré") << "titre retiré" << true << QStringList{QStringLiteral("titre absent")}
                                  << QList<int>{T::A, T::B, T::C, T::D};
    QTest::newRow("nombres absurdes")
        << "nombres absurdes" << true
        << QStringList{QStringLiteral("valeurs absurdes ramenées dans leurs limites"),
                       QStringLiteral("1 valeur illisible ignorée")}
        << QList<int>{T::C, T::D};
    QTest::newRow("fichier tronqué") << "tronqué" << true << QStringList{QStringLiteral("projet tronqué")}
                                     << QList<int>{T::A, T::B, T::C};
    QTest::newRow("sans durée") << "sans durée" << true
                                << QStringList{QStringLiteral("durée de la diapositive absente")}
                                << QList<int>{T::A, T::B, T::C, T::D};
    QTest::newRow("fichier étranger")
        << "étranger" << false << QStringList{QStringLiteral("ce fichier n'est pas un projet de diaporama")}
        << QList<int>{};
    QTest::newRow("projet absent") << "absent" << false
                                   << QStringList{QStringLiteral("introuvable ou illisible")} << QList<int>{};
    // Photos rangées à côté du projet, chemins écrits sous Windows : rien ne manque.
    QTest::newRow("projet déplacé") << "déplacé" << true << QStringList{}
                                    << QList<int>{T::A, T::B, T::C, T::D};
}

// Each row works on a copy of the whole working folder, so damage never reaches the shared project
// that other tests read.
void TestDiaporama::projetAbime() {
    QFETCH(QString, abime);
    QFETCH(bool, lisible);
    QFETCH(QStringList, attendus);
    QFETCH(QList<int>, visibles);

    // Copie du dossier de travail, que chaque ligne abîme à sa façon.
    QTemporaryDir dossier;
    const QDir origine = QFileInfo(m_projet).dir();
    for (const QString &nom : origine.entryList(QDir::Files))
        QVERIFY(QFile::copy(origine.filePath(nom), dossier.filePath(nom)));
    const QString projet = dossier.filePath(QFileInfo(m_projet).fileName());
    QStringList lignes = lignesProjet(projet);
    // The fixed offsets used below (a + 48, b + 33, b + 76) assume exactly this layout; a
    // line-count change fails here first.
    QCOMPARE(lignes.size(), 1561);
    // La copie nomme ses propres photos.
    for (QString &l : lignes)
        l.replace(origine.absolutePath() + QLatin1Char('/'), dossier.path() + QLatin1Char('/'));

    if (abime == QStringLiteral("photo effacée")) {
        QVERIFY(QFile::remove(dossier.filePath(QStringLiteral("0123456789_B.jpg"))));
    } else if (abime == QStringLiteral("photo illisible")) {
        QFile f(dossier.filePath(QStringLiteral("0123456789_C.jpg")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("pas un JPEG");
    } else if (abime == QStringLiteral("objet retiré")) {
        lignes = sansObjet(lignes, QStringLiteral("  object 0123456789_C:Image"));
    } else if (abime == QStringLiteral("titre retiré")) {
        lignes = sansObjet(lignes, QStringLiteral("  object Texte1:Text"));
    } else if (abime == QStringLiteral("nombres absurdes")) {
        // Vignette de B démesurée, A à une opacité négative à la fin, temps illisible.
        const qsizetype a = lignes.indexOf(QStringLiteral("  object 0123456789_A:Image"));
        const qsizetype b = lignes.indexOf(QStringLiteral("  object 0123456789_B:Image"));
        QVERIFY(a > 0 && b > 0);
        // Offsets count from each object's header line; 1e308 and -40 are out of range and "abc"
        // does not parse, which yields the two separate warnings expected.
        lignes[b + 76] = QStringLiteral("      ScaleX=1e308");
        lignes[a + 48] = QStringLiteral("      Opacity=-40");
        lignes[b + 33] = QStringLiteral("      Time=abc");
    } else if (abime == QStringLiteral("tronqué")) {
        // Coupé juste avant la photo D : le cadre qui entoure les photos reste ouvert.
        lignes = lignes.mid(0, lignes.indexOf(QStringLiteral("  object 0123456789_D:Image")));
    } else if (abime == QStringLiteral("sans durée")) {
        // Both keys go, so no default slide time is left for the reader to fall back on.
        lignes.removeIf([](const QString &l) {
            return l.startsWith(QStringLiteral("SlideTime=")) ||
                   l.startsWith(QStringLiteral("opt_def_slidetime="));
        });
    } else if (abime == QStringLiteral("étranger")) {
        // Well-formed key/value text, yet not a project: the reader must reject it as foreign.
        lignes = QStringList{QStringLiteral("[General]"), QStringLiteral("Adapter_Largeur=1")};
    } else if (abime == QStringLiteral("absent")) {
        QVERIFY(QFile::remove(projet));
    } else if (abime == QStringLiteral("déplacé")) {
        // 14 is the length of "    ImageName="; each photo is renamed to a Windows path in another
        // folder, keeping only the file name, and the reader must still find it beside the
        // project.
        for (QString &l : lignes)
            if (l.startsWith(QStringLiteral("    ImageName=")) && l.size() > 14)
                l = QStringLiteral("    ImageName=C:\\Users\\Zoe\\Documents\\Tetravue\\Temp\\") +
                    QFileInfo(l.mid(14)).fileName();
    }
    // The "absent" row must leave the deleted file missing, so nothing is rewritten.
    if (abime != QStringLiteral("absent"))
        QVERIFY(ecrireProjet(projet, lignes));

    // Even an unreadable project must render a full-size frame.
    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(projet));
    const QImage fin = rendu.image(16000, QSize(1920, 1080));
    QCOMPARE(fin.size(), QSize(1920, 1080));
    QCOMPARE(rendu.projet().lisible, lisible);
    const QString ligne = rendu.avertissement();
    if (attendus.isEmpty()) {
        QCOMPARE(ligne, QString());
    } else {
        // The warning's prefix depends on readability; it must be a single line containing every
        // expected fragment.
        QVERIFY2(ligne.startsWith(lisible ? QStringLiteral("Diaporama incomplet : ")
                                          : QStringLiteral("Diaporama impossible à montrer : ")),
                 qPrintable(ligne));
        QVERIFY(!ligne.contains(QLatin1Char('\n')));
        for (const QString &attendu : attendus)
            QVERIFY2(ligne.contains(attendu), qPrintable(ligne));
    }
    for (int photo : visibles)
        QVERIFY2(T::boite(fin, photo), qPrintable(QStringLiteral("photo %1 absente").arg(photo)));
    if (visibles.isEmpty())
        QVERIFY(!T::boiteNonNoire(fin, fin.rect()));
}

QTEST_MAIN(TestDiaporama)
#include "tst_diaporama.moc"
