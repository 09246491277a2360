/*
 * Tests the preparation of one image slot, from a generated source JPEG to the file written in a
 * work folder. The preview loaded from the source decides the output size. Small sources are
 * copied byte for byte, larger ones are resampled with the Mitchell filter and re-encoded, and the
 * result reports the source and output sizes and the error text. Each test works in a freshly
 * emptied subfolder of one temporary directory. The last tests check background preparations,
 * which are handed back only while the slot, the file and its preview still match.
 */
#include "builder/ApercuJpeg.h"
#include "builder/PreparationImage.h"
#include "builder/PreparationsAnticipees.h"
#include "builder/ReechantillonneurMitchell.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/OutilsImages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Préparation d'un emplacement : copie des petites images, rééchantillonnage et encodage des
// grandes, tailles notées, remplacement des fichiers existants, échecs signalés.
class TestPreparationImage : public QObject {
    Q_OBJECT

private:
    // Shared by every test; initTestCase fails the run if it could not be created.
    QTemporaryDir m_dossier;
    // Prefix of prepared file names, which take the form key, underscore, slot letter, ".jpg".
    const QString m_cle = QStringLiteral("0123456789");

    // Taille inscrite dans le marqueur de début d'image, et son code (0xC0 : séquentiel de base).
    static QSize TailleSof(const QByteArray &jpeg, int *code = nullptr, int *composantes = nullptr) {
        for (int i = 2; i + 9 < jpeg.size(); ++i) {
            const auto m = static_cast<unsigned char>(jpeg[i + 1]);
            if (static_cast<unsigned char>(jpeg[i]) == 0xFF && m >= 0xC0 && m <= 0xC2) {
                if (code)
                    *code = m;
                if (composantes)
                    *composantes = static_cast<unsigned char>(jpeg[i + 9]);
                const auto octet = [&](int k) {
                    return static_cast<int>(static_cast<unsigned char>(jpeg[i + k]));
                };
                return QSize(octet(7) << 8 | octet(8), octet(5) << 8 | octet(6));
            }
        }
        return QSize();
    }

    QString NouveauDossier(const QString &nom) const {
        // The folder is emptied and recreated, so each data row starts without files from the
        // previous one.
        const QString chemin = m_dossier.filePath(nom);
        QDir(chemin).removeRecursively();
        QDir().mkpath(chemin);
        return chemin;
    }

private slots:
    void initTestCase() { QVERIFY(m_dossier.isValid()); }

    void tailleRedimensionnee_data() {
        QTest::addColumn<QSize>("apercu");
        QTest::addColumn<QSize>("attendue");
        // The longer side becomes 1920 and the other is scaled by the same ratio and truncated:
        // 250 × 1920 / 481 = 997.92 gives 997, and 1 × 1920 / 5000 = 0.38 is raised to 1.
        QTest::newRow("1500x1000") << QSize(1500, 1000) << QSize(1920, 1280);
        QTest::newRow("750x1125, portrait") << QSize(750, 1125) << QSize(1280, 1920);
        QTest::newRow("481x250 : 997,92 tronqué") << QSize(481, 250) << QSize(1920, 997);
        QTest::newRow("1500x1500, carré") << QSize(1500, 1500) << QSize(1920, 1920);
        QTest::newRow("270x481 : rapport 0,5613…") << QSize(270, 481) << QSize(1077, 1920);
        // Le rapport arrondi en précision étendue tombe juste sous l'entier exact.
        QTest::newRow("486x405 : 1599 et non 1600") << QSize(486, 405) << QSize(1920, 1599);
        // 21 × 1920 / 640 is exactly 63 in integers, yet 62 is expected, in the same way as the
        // row above.
        QTest::newRow("21x640 : 62 et non 63") << QSize(21, 640) << QSize(62, 1920);
        QTest::newRow("bande très fine : au moins un pixel") << QSize(5000, 1) << QSize(1920, 1);
    }
    void tailleRedimensionnee() {
        QFETCH(QSize, apercu);
        QFETCH(QSize, attendue);
        const TDimPhoto taille = TailleRedimensionnee(apercu.width(), apercu.height());
        QCOMPARE(QSize(taille.Largeur, taille.Hauteur), attendue);
    }

    // De la photo d'origine au fichier préparé ; la cible existe déjà et doit être remplacée.
    void preparerEmplacement_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("dimSource");
        QTest::addColumn<QSize>("dimPhoto");
        QTest::addColumn<bool>("copiee");
        // Expected values follow a quarter-size preview rounded up, times four: 1067 gives a
        // 267-pixel preview and a source size of 1068, and 1921 gives 481 and 1924, which exceeds
        // 1920 and is resampled to 997 high.
        QTest::newRow("6000x4000 rééchantillonnée")
            << QSize(6000, 4000) << QSize(6000, 4000) << QSize(1920, 1280) << false;
        QTest::newRow("1920x1080 copiée")
            << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1920, 1080) << true;
        QTest::newRow("1600x1067 copiée, taille estimée")
            << QSize(1600, 1067) << QSize(1600, 1068) << QSize(1600, 1068) << true;
        // A longest side of exactly 1920 is not above the limit, so the photo is copied.
        QTest::newRow("1920x1920 copiée : 1920 ne compte pas")
            << QSize(1920, 1920) << QSize(1920, 1920) << QSize(1920, 1920) << true;
        QTest::newRow("1921x1000") << QSize(1921, 1000) << QSize(1924, 1000) << QSize(1920, 997) << false;
        QTest::newRow("2000x2000") << QSize(2000, 2000) << QSize(2000, 2000) << QSize(1920, 1920) << false;
        QTest::newRow("1080x1921, portrait")
            << QSize(1080, 1921) << QSize(1080, 1924) << QSize(1077, 1920) << false;
    }
    void preparerEmplacement() {
        QFETCH(QSize, source);
        QFETCH(QSize, dimSource);
        QFETCH(QSize, dimPhoto);
        QFETCH(bool, copiee);
        const QString travail = NouveauDossier(QStringLiteral("travail"));
        const QString cheminSource = m_dossier.filePath(QStringLiteral("photo source.jpg"));
        FabriqueJpeg::Options o;
        // The source carries EXIF, which must survive a copy and be dropped by re-encoding.
        o.exif = true;
        const QByteArray octetsSource = FabriqueJpeg::Jpeg(source.width(), source.height(), o);
        QVERIFY(FichiersTest::ecrireTout(cheminSource, octetsSource));
        QImage apercu;
        QString erreur;
        QVERIFY2(ChargerApercu(cheminSource, apercu, &erreur), qPrintable(erreur));
        const QString cible = travail + QStringLiteral("/0123456789_C.jpg");
        // The target already exists with other content, to check that it is replaced.
        QVERIFY(FichiersTest::ecrireTout(cible, QByteArray("ancienne version")));

        const ResultatPreparation r =
            PreparerEmplacement(apercu, cheminSource, m_cle, travail, QLatin1Char('C'));
        QVERIFY2(r.ok, qPrintable(r.erreur));
        QVERIFY(r.erreur.isEmpty());
        QCOMPARE(r.cible, cible);
        QCOMPARE(QSize(r.DimSource.Largeur, r.DimSource.Hauteur), dimSource);
        QCOMPARE(QSize(r.DimPhoto.Largeur, r.DimPhoto.Hauteur), dimPhoto);

        const QByteArray ecrit = FichiersTest::lireTout(cible);
        if (copiee) {
            // A copy must equal the source byte for byte.
            QCOMPARE(ecrit, octetsSource); // métadonnées comprises
            return;
        }
        int code = 0, composantes = 0;
        // The re-encoded file must be baseline (0xC0), three-component and exactly the expected
        // output size.
        QCOMPARE(TailleSof(ecrit, &code, &composantes), dimPhoto);
        QCOMPARE(code, 0xC0);
        QCOMPARE(composantes, 3);
        // JFIF seul en tête : ni EXIF ni autre segment d'application de la source.
        const QList<int> marqueurs = FabriqueJpeg::MarqueursEnTete(ecrit);
        // SOI then APP0 (JFIF); any later APPn marker between 0xE0 and 0xEF would mean source
        // metadata was carried over.
        QCOMPARE(marqueurs.mid(0, 2), (QList<int>{0xD8, 0xE0}));
        for (int m : marqueurs.mid(2))
            QVERIFY2(m < 0xE0 || m > 0xEF, qPrintable(QString::number(m, 16)));
        QVERIFY(!ecrit.contains(QByteArray("Exif")));
        // No temporary file is left beside the target, and the folder holds nothing else.
        QVERIFY(!QFileInfo::exists(cible + QStringLiteral(".tmp")));
        QCOMPARE(QDir(travail).entryList(QDir::Files), QStringList{QStringLiteral("0123456789_C.jpg")});
    }

    // Mêmes pixels rééchantillonnés encodés par cjpeg -quality 90 -baseline : mêmes octets.
    void encodageIdentiqueACjpeg() {
        const QString travail = NouveauDossier(QStringLiteral("cjpeg"));
        QImage apercu;
        QString erreur;
        // 2404 × 1602 yields a 601 × 401 preview; 401 × 1920 / 601 = 1281.1, truncated to 1281.
        QVERIFY(ChargerApercuDepuisMemoire(FabriqueJpeg::Jpeg(2404, 1602), apercu, &erreur));
        QCOMPARE(apercu.size(), QSize(601, 401));
        const TDimPhoto taille = TailleRedimensionnee(apercu.width(), apercu.height());
        QCOMPARE(QSize(taille.Largeur, taille.Hauteur), QSize(1920, 1281));
        QByteArray jpeg;
        QVERIFY2(EncoderJpegQualite90(ReechantillonneurMitchell::Reechantillonner(apercu, QSize(1920, 1281)),
                                      jpeg, &erreur),
                 qPrintable(erreur));

        const QString ppm = travail + QStringLiteral("/pixels.ppm");
        const QString reference = travail + QStringLiteral("/reference.jpg");
        // The same resampling is run again and written as PPM for cjpeg; byte equality of the two
        // JPEGs requires the same quantisation and Huffman tables. The test depends on
        // /usr/bin/cjpeg being installed.
        QVERIFY(OutilsImages::EcrirePpm(
            ReechantillonneurMitchell::Reechantillonner(apercu, QSize(1920, 1281)), ppm));
        QString journal;
        QVERIFY2(
            OutilsImages::Lancer(QStringLiteral("/usr/bin/cjpeg"),
                                 {QStringLiteral("-quality"), QStringLiteral("90"),
                                  QStringLiteral("-baseline"), QStringLiteral("-outfile"), reference, ppm},
                                 &journal),
            qPrintable(journal));
        QVERIFY(QFileInfo(reference).size() > 0);
        QVERIFY(jpeg == FichiersTest::lireTout(reference));
    }

    // Une copie manquée laisserait le projet nommer un fichier absent : elle doit se voir.
    void copieQuiEchoue() {
        const QString travail = NouveauDossier(QStringLiteral("echec"));
        const QString cheminSource = m_dossier.filePath(QStringLiteral("disparue.jpg"));
        QVERIFY(FichiersTest::ecrireTout(cheminSource, FabriqueJpeg::Jpeg(800, 600)));
        QImage apercu;
        QString erreur;
        QVERIFY(ChargerApercu(cheminSource, apercu, &erreur));
        // The preview is loaded before the source is deleted, so preparation reaches the copy
        // branch (800 × 600 is small) and fails there.
        QVERIFY(QFile::remove(cheminSource));

        const ResultatPreparation r =
            PreparerEmplacement(apercu, cheminSource, m_cle, travail, QLatin1Char('A'));
        QVERIFY(!r.ok);
        QCOMPARE(r.erreur, QStringLiteral("Impossible de copier l'image « %1 » : le fichier n'existe plus.")
                               .arg(QDir::toNativeSeparators(cheminSource)));
        // On failure the output size stays 0 × 0 and no target file exists.
        QCOMPARE(QSize(r.DimPhoto.Largeur, r.DimPhoto.Hauteur), QSize(0, 0));
        QVERIFY(!QFileInfo::exists(r.cible));
    }

    // Dossier de travail absent : aucune des deux branches ne prétend avoir réussi.
    void cibleImpossibleAEcrire_data() {
        QTest::addColumn<QSize>("source");
        // One row per branch: 800 × 600 is copied, 2400 × 1600 is resampled.
        QTest::newRow("copie") << QSize(800, 600);
        QTest::newRow("rééchantillonnage") << QSize(2400, 1600);
    }
    void cibleImpossibleAEcrire() {
        QFETCH(QSize, source);
        const QString cheminSource = m_dossier.filePath(QStringLiteral("source.jpg"));
        QVERIFY(FichiersTest::ecrireTout(cheminSource, FabriqueJpeg::Jpeg(source.width(), source.height())));
        QImage apercu;
        QString erreur;
        QVERIFY(ChargerApercu(cheminSource, apercu, &erreur));
        const QString absent = m_dossier.filePath(QStringLiteral("absent"));
        const ResultatPreparation r =
            PreparerEmplacement(apercu, cheminSource, m_cle, absent, QLatin1Char('D'));
        QVERIFY(!r.ok);
        // The target path is reported and named in the error even though the folder does not
        // exist.
        QCOMPARE(r.cible, absent + QStringLiteral("/0123456789_D.jpg"));
        QVERIFY2(r.erreur.contains(QStringLiteral("« %1 »").arg(QDir::toNativeSeparators(r.cible))),
                 qPrintable(r.erreur));
        // The missing work folder is not created by the preparation.
        QVERIFY(!QFileInfo::exists(absent));
    }

    // Le travail fait pendant le choix ne sert que s'il vaut encore pour cette photographie-là.
    void preparationAnticipee() {
        const QString travail = NouveauDossier(QStringLiteral("anticipee"));
        const QString source = m_dossier.filePath(QStringLiteral("anticipee.jpg"));
        QVERIFY(FichiersTest::ecrireTout(source, FabriqueJpeg::Jpeg(2400, 1600)));
        QImage apercu;
        QString erreur;
        QVERIFY(ChargerApercu(source, apercu, &erreur));
        // A synchronous preparation for slot letter B serves as the reference for the background
        // result.
        const PreparationEnMemoire directe =
            PreparerEnMemoire(apercu, source, m_cle, travail, QLatin1Char('B'));
        QVERIFY(directe.resultat.ok);

        PreparationsAnticipees anticipees;
        // Slot 1 matches letter B, as the report text shows; attendre blocks until that slot's
        // work is finished.
        anticipees.lancer(1, source);
        anticipees.attendre(1);
        std::optional<PreparationEnMemoire> faite = anticipees.prendre(1, source, apercu);
        QVERIFY(faite.has_value());
        QVERIFY(faite->contenu == directe.contenu);
        QCOMPARE(faite->resultat.compteRendu.texte(), QStringLiteral("B : 2400 × 1600 → 1920 × 1280"));
        QCOMPARE(faite->resultat.DimPhoto, directe.resultat.DimPhoto);
        // Gardée pour une création suivante.
        QVERIFY(anticipees.prendre(1, source, apercu).has_value());
        // Autre emplacement, aperçu qui n'est pas celui de ce fichier, emplacement oublié : rien.
        QVERIFY(!anticipees.prendre(0, source, apercu).has_value());
        // A preview one column narrower counts as a different image, and the result is refused.
        const QImage autreApercu = apercu.copy(0, 0, apercu.width() - 1, apercu.height());
        QVERIFY(!anticipees.prendre(1, source, autreApercu).has_value());
        QVERIFY(!anticipees.prendre(1, source, QImage()).has_value());
        // After oublier, nothing is kept for the slot.
        anticipees.oublier(1);
        QVERIFY(!anticipees.prendre(1, source, apercu).has_value());

        // Photographie retouchée depuis son choix : le travail d'avant est écarté.
        anticipees.lancer(1, source);
        anticipees.attendre(1);
        QVERIFY(anticipees.prendre(1, source, apercu).has_value());
        QFile fichier(source);
        QVERIFY(fichier.open(QIODevice::ReadWrite));
        // Moving the modification time 5 seconds later is enough for the earlier work to be
        // discarded.
        QVERIFY(fichier.setFileTime(fichier.fileTime(QFileDevice::FileModificationTime).addSecs(5),
                                    QFileDevice::FileModificationTime));
        fichier.close();
        QVERIFY(!anticipees.prendre(1, source, apercu).has_value());

        // Une petite photographie se copie à la création : rien n'est gardé pour elle.
        const QString petite = m_dossier.filePath(QStringLiteral("petite.jpg"));
        QVERIFY(FichiersTest::ecrireTout(petite, FabriqueJpeg::Jpeg(800, 600)));
        QImage apercuPetite;
        QVERIFY(ChargerApercu(petite, apercuPetite, &erreur));
        // 800 × 600 falls in the copy branch, so the background work keeps nothing for it.
        anticipees.lancer(2, petite);
        anticipees.attendre(2);
        QVERIFY(!anticipees.prendre(2, petite, apercuPetite).has_value());
    }

    void emplacementsEtNoms() {
        QCOMPARE(NomImagePreparee(m_cle, QLatin1Char('A')), QStringLiteral("0123456789_A.jpg"));
        QCOMPARE(NomImagePreparee(m_cle, QLatin1Char('D')), QStringLiteral("0123456789_D.jpg"));
        QImage apercu(10, 10, QImage::Format_ARGB32);
        apercu.fill(0xFF000000u);
        // An empty source path fails with an error message, even with a valid preview.
        const ResultatPreparation r =
            PreparerEmplacement(apercu, QString(), m_cle, m_dossier.path(), QLatin1Char('E'));
        QVERIFY(!r.ok);
        QVERIFY(!r.erreur.isEmpty());
        // A null preview is refused before the source is read; the message names the slot letter
        // and the path as given.
        const ResultatPreparation sansApercu = PreparerEmplacement(QImage(), QStringLiteral("/x.jpg"), m_cle,
                                                                   m_dossier.path(), QLatin1Char('A'));
        QVERIFY(!sansApercu.ok);
        QCOMPARE(sansApercu.erreur, QStringLiteral("L'image A (« /x.jpg ») n'a pas d'aperçu."));
    }
};

QTEST_GUILESS_MAIN(TestPreparationImage)
#include "tst_preparationimage.moc"
