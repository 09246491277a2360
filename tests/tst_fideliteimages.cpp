// Fidélité des images préparées, mesurée contre ImageMagick : netteté (réduction depuis la
// photographie entière), couleurs (profils ICC convertis en sRGB), orientation EXIF.
#include "builder/ApercuJpeg.h"
#include "builder/EchelleVignette.h"
#include "builder/PreparationImage.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/OutilsImages.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tools and the profile folder are fixed absolute paths. initTestCase checks both tools and
// one profile under this folder before any test runs.
const QString Convert = QStringLiteral("/usr/bin/convert");
const QString Djpeg = QStringLiteral("/usr/bin/djpeg");
const QString DossierProfils = QStringLiteral("/usr/share/color/icc/colord/");
// The key passed to every PreparerEmplacement call made by Preparer.
const QString Cle = QStringLiteral("0123456789");

// ImageMagick geometry with a trailing "!" forces the exact size whatever the aspect ratio. For
// example, QSize(1920, 1280) gives "1920x1280!".
QString Taille(QSize t) {
    return QStringLiteral("%1x%2!").arg(t.width()).arg(t.height());
}

} // namespace

class TestFideliteImages : public QObject {
    Q_OBJECT

    QTemporaryDir m_dossier;
    // The orientation JPEG is built on the first data row and reused by the later rows, because
    // the test object lives across rows. Only the orientation byte differs from one row to the
    // next.
    QByteArray m_orientee;

    // Every file the tests write lives in the temporary folder, which is removed together with the
    // test object.
    QString Chemin(const QString &nom) const { return m_dossier.filePath(nom); }

    // Prépare la photographie comme le fait la création : aperçu au quart, puis l'emplacement A.
    ResultatPreparation Preparer(const QString &source, QImage *apercu = nullptr) {
        QImage a;
        QString erreur;
        // qFatal stops the whole test program, not only the current test.
        if (!ChargerApercu(source, a, &erreur))
            qFatal("%s", qPrintable(erreur));
        // The preview is returned only when a pointer is given. Some tests compare it with
        // ImageMagick's reduction at the same size.
        if (apercu)
            *apercu = a;
        const QString travail = Chemin(QStringLiteral("travail"));
        // The work folder is wiped on each call. A caller that needs the bytes of an earlier
        // result must read them before calling Preparer again.
        QDir(travail).removeRecursively();
        QDir().mkpath(travail);
        // Only slot A is prepared. The returned cible is the JPEG that the tests decode and
        // compare.
        return PreparerEmplacement(a, source, Cle, travail, QLatin1Char('A'));
    }

    // Pixels d'un JPEG décodés par djpeg, l'outil de référence.
    QImage Decoder(const QString &jpeg) {
        // The PPM is written next to the JPEG, so decoding the same file twice overwrites the same
        // output.
        const QString ppm = jpeg + QStringLiteral(".ppm");
        QString journal;
        // djpeg decodes both our output and ImageMagick's reference JPEG, so the PSNR comparison
        // uses one decoder for both sides.
        if (!OutilsImages::Lancer(Djpeg, {QStringLiteral("-pnm"), QStringLiteral("-outfile"), ppm, jpeg},
                                  &journal))
            qFatal("%s", qPrintable(journal));
        return OutilsImages::LirePnm(ppm);
    }

    // `convert` sur la source, résultat en PPM.
    QImage Convertir(const QString &source, const QStringList &operations, const QString &nom) {
        const QString ppm = Chemin(nom + QStringLiteral(".ppm"));
        QString journal;
        // convert takes the input, then the operations, then the output. The .ppm extension
        // selects the output format.
        if (!OutilsImages::Lancer(Convert, QStringList{source} + operations + QStringList{ppm}, &journal))
            qFatal("%s", qPrintable(journal));
        return OutilsImages::LirePnm(ppm);
    }

    // Une seule lecture par convert pour plusieurs réductions de la même image transformée.
    QList<QImage> ConvertirAuxTailles(const QString &source, const QStringList &operations,
                                      const QList<QSize> &tailles, const QString &nom) {
        // The filter option comes before the clones, so every resize below uses Mitchell.
        QStringList arguments = QStringList{source} + operations +
                                QStringList{QStringLiteral("-filter"), QStringLiteral("Mitchell")};
        QStringList sorties;
        for (int i = 0; i < tailles.size(); ++i) {
            sorties << Chemin(QStringLiteral("%1-%2.ppm").arg(nom).arg(i));
            // Each size gets a parenthesised branch that clones the transformed image, resizes it
            // to the exact size, writes it and drops the clone. With two sizes the files are
            // nom-0.ppm and nom-1.ppm, read back in that order, so the result follows the order of
            // tailles.
            arguments << QStringLiteral("(") << QStringLiteral("+clone") << QStringLiteral("-resize")
                      << Taille(tailles.at(i)) << QStringLiteral("-write") << sorties.last()
                      << QStringLiteral("+delete") << QStringLiteral(")");
        }
        // The null: output discards the final image, so only the per-size writes produce files.
        arguments << QStringLiteral("null:");
        QString journal;
        if (!OutilsImages::Lancer(Convert, arguments, &journal))
            qFatal("%s", qPrintable(journal));
        QList<QImage> images;
        for (const QString &ppm : std::as_const(sorties))
            images << OutilsImages::LirePnm(ppm);
        return images;
    }

    // PSNR de l'encodage qualité 90 d'ImageMagick lui-même sur l'image idéale : la barre à tenir.
    double PsnrDeReference(const QImage &ideale) {
        // The file names are fixed, so each call overwrites the previous reference files.
        const QString ppm = Chemin(QStringLiteral("ideale.ppm"));
        const QString jpeg = Chemin(QStringLiteral("reference-q90.jpg"));
        if (!OutilsImages::EcrirePpm(ideale, ppm))
            qFatal("écriture impossible");
        QString journal;
        if (!OutilsImages::Lancer(Convert, {ppm, QStringLiteral("-quality"), QStringLiteral("90"), jpeg},
                                  &journal))
            qFatal("%s", qPrintable(journal));
        // The reference PSNR is what a quality 90 JPEG of the ideal image reaches once decoded by
        // the same djpeg.
        return OutilsImages::Psnr(Decoder(jpeg), ideale);
    }

    // Réduction idéale d'ImageMagick : toute la photographie, filtre de Mitchell, à la taille donnée.
    QStringList Reduction(QSize taille) const {
        // These operations apply to the whole source rather than the quarter preview, so the ideal
        // keeps the full-resolution detail.
        return {QStringLiteral("-filter"), QStringLiteral("Mitchell"), QStringLiteral("-resize"),
                Taille(taille)};
    }

    void VerifierProche(const QImage &preparee, const QImage &ideale) {
        // Psnr compares pixel for pixel, so the sizes must match first.
        QCOMPARE(preparee.size(), ideale.size());
        const double nous = OutilsImages::Psnr(preparee, ideale);
        const double reference = PsnrDeReference(ideale);
        qInfo("PSNR contre la réduction idéale : %.2f dB (ImageMagick qualité 90 : %.2f dB)", nous,
              reference);
        // Our PSNR may fall at most 3 dB below ImageMagick's own quality 90 encoding. If the
        // reference reaches 40 dB, anything from 37 dB passes.
        QVERIFY2(nous >= reference - 3.0,
                 qPrintable(QStringLiteral("%1 dB contre %2 dB pour ImageMagick qualité 90")
                                .arg(nous, 0, 'f', 2)
                                .arg(reference, 0, 'f', 2)));
    }

    // Photographie texturée encodée en qualité 95, avec un profil embarqué par ImageMagick.
    QString PhotoAvecProfil(QSize taille, const QString &profil, const QString &nom) {
        const QString ppm = Chemin(nom + QStringLiteral(".ppm"));
        const QString jpeg = Chemin(nom + QStringLiteral(".jpg"));
        // The texture is made in memory and written as PPM, so convert, not FabriqueJpeg, encodes
        // the JPEG and embeds the profile.
        if (!OutilsImages::EcrirePpm(FabriqueJpeg::ImageTexturee(taille.width(), taille.height(), 5), ppm))
            qFatal("écriture impossible");
        QStringList arguments{ppm};
        // Sans profil d'origine, -profile attache le profil sans toucher aux pixels.
        if (!profil.isEmpty())
            arguments << QStringLiteral("-profile") << DossierProfils + profil;
        arguments << QStringLiteral("-quality") << QStringLiteral("95") << jpeg;
        QString journal;
        if (!OutilsImages::Lancer(Convert, arguments, &journal))
            qFatal("%s", qPrintable(journal));
        return jpeg;
    }

private slots:
    void initTestCase() {
        // Every later test writes into m_dossier.
        QVERIFY(m_dossier.isValid());
        // A missing tool fails here with its path, instead of in a qFatal deep inside a test.
        for (const QString &outil : {Convert, Djpeg})
            QVERIFY2(QFileInfo(outil).isExecutable(), qPrintable(outil + QStringLiteral(" manque")));
        QVERIFY2(QFileInfo::exists(DossierProfils + QStringLiteral("AdobeRGB1998.icc")),
                 "les profils de colord-data manquent");
    }

    // Réduite depuis la photographie entière, l'image garde le détail que l'aperçu au quart perdait.
    void nettete_data() {
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<bool>("gris");
        QTest::addColumn<bool>("progressif");
        QTest::addColumn<QSize>("attendue");
        // Expected sizes keep the aspect ratio at width 1920. Both 3000x2000 and 6000x4000 give
        // 1920x1280, and 4000x3000 gives 1920x1440.
        QTest::newRow("forêt en gris 3000x2000") << QSize(3000, 2000) << true << false << QSize(1920, 1280);
        QTest::newRow("paysage 6000x4000") << QSize(6000, 4000) << false << false << QSize(1920, 1280);
        // The source is one pixel wider than 1920, so a reduction is still due.
        QTest::newRow("1921x1000") << QSize(1921, 1000) << false << false << QSize(1920, 997);
        QTest::newRow("progressif 4000x3000") << QSize(4000, 3000) << false << true << QSize(1920, 1440);
    }
    void nettete() {
        QFETCH(QSize, taille);
        QFETCH(bool, gris);
        QFETCH(bool, progressif);
        QFETCH(QSize, attendue);
        FabriqueJpeg::Options o;
        o.qualite = 95;
        o.progressif = progressif;
        o.couleurs = gris ? FabriqueJpeg::Couleurs::Gris : FabriqueJpeg::Couleurs::Rvb;
        const QString source = Chemin(QStringLiteral("nette.jpg"));
        // The source is encoded at quality 95, in gray or RGB, and progressive or baseline,
        // according to the row.
        QVERIFY(FichiersTest::ecrireTout(
            source,
            FabriqueJpeg::Encoder(FabriqueJpeg::ImageTexturee(taille.width(), taille.height(), 3), o)));

        const ResultatPreparation r = Preparer(source);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        // DimPhoto carries the prepared size, which must equal the row's expected size.
        QCOMPARE(QSize(r.DimPhoto.Largeur, r.DimPhoto.Hauteur), attendue);
        const QImage preparee = Decoder(r.cible);
        // The ideal image is convert's reading of the source: oriented, converted to sRGB, then
        // reduced from the full image to the expected size with Mitchell.
        const QImage ideale = Convertir(source,
                                        QStringList{QStringLiteral("-auto-orient"),
                                                    QStringLiteral("-colorspace"), QStringLiteral("sRGB")} +
                                            Reduction(attendue),
                                        QStringLiteral("ideale-nette"));
        VerifierProche(preparee, ideale);
        // The report line gives the slot, the original size and the new size. For the first row it
        // reads "A : 3000 × 2000 → 1920 × 1280".
        QCOMPARE(r.compteRendu.texte(), QStringLiteral("A : %1 × %2 → %3 × %4")
                                            .arg(taille.width())
                                            .arg(taille.height())
                                            .arg(attendue.width())
                                            .arg(attendue.height()));
    }

    // Une photographie en gris garde tous ses niveaux : ni palette ni tramage, comme l'aperçu en a.
    void grisSansTrame() {
        // In this horizontal ramp the level is x * 256 / 2400. Column 0 gives 0, column 1199 gives
        // 127 and column 2399 gives 255, so each level covers about nine columns.
        QImage rampe(2400, 1600, QImage::Format_ARGB32);
        for (int y = 0; y < rampe.height(); ++y)
            for (int x = 0; x < rampe.width(); ++x)
                rampe.setPixel(x, y, qRgb(x * 256 / 2400, x * 256 / 2400, x * 256 / 2400));
        FabriqueJpeg::Options o;
        o.couleurs = FabriqueJpeg::Couleurs::Gris;
        // Quality 100 keeps the ramp's levels through the source encoding.
        o.qualite = 100;
        const QString source = Chemin(QStringLiteral("rampe.jpg"));
        QVERIFY(FichiersTest::ecrireTout(source, FabriqueJpeg::Encoder(rampe, o)));
        QImage apercu;
        const ResultatPreparation r = Preparer(source, &apercu);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        // Counts the distinct green values along the middle row.
        const auto niveaux = [](const QImage &image) {
            QSet<int> vus;
            for (int x = 0; x < image.width(); ++x)
                vus.insert(qGreen(image.pixel(x, image.height() / 2)));
            return vus.size();
        };
        // L'aperçu, lui, reste tramé sur 236 niveaux.
        QVERIFY(niveaux(apercu) <= 236);
        const QImage preparee = Decoder(r.cible);
        // At least 250 distinct levels must remain after the reduction to 1920 wide. The count is
        // printed on failure.
        QVERIFY2(niveaux(preparee) >= 250, qPrintable(QString::number(niveaux(preparee))));
        // No pixel may differ by more than 2 from convert's Mitchell reduction of the same source.
        QVERIFY(OutilsImages::EcartMax(
                    preparee, Convertir(source, Reduction(QSize(1920, 1280)), QStringLiteral("rampe"))) <= 2);
    }

    // Un profil embarqué est converti en sRGB : ce que voit le projecteur est ce que voulait l'appareil.
    void couleurs_data() {
        QTest::addColumn<QString>("profil");
        QTest::addColumn<QString>("nom");
        QTest::newRow("Adobe RGB (1998)")
            << QStringLiteral("AdobeRGB1998.icc") << QStringLiteral("d'Adobe RGB (1998)");
        QTest::newRow("ProPhoto RGB")
            << QStringLiteral("ProPhotoRGB.icc") << QStringLiteral("de ProPhoto RGB");
        QTest::newRow("Wide Gamut RGB")
            << QStringLiteral("WideGamutRGB.icc") << QStringLiteral("de Wide Gamut RGB");
    }
    void couleurs() {
        QFETCH(QString, profil);
        QFETCH(QString, nom);
        // A 2400x1600 texture tagged with the row's profile.
        const QString source = PhotoAvecProfil(QSize(2400, 1600), profil, QStringLiteral("profil"));
        QImage apercu;
        const ResultatPreparation r = Preparer(source, &apercu);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        // The report names the source profile through the nom column. The first row expects
        // "couleurs converties d'Adobe RGB (1998) en sRGB".
        QCOMPARE(r.compteRendu.texte(),
                 QStringLiteral("A : 2400 × 1600 → 1920 × 1280, couleurs converties %1 en sRGB").arg(nom));
        // One convert pass converts to the sRGB profile and writes two reductions. Index 0 is at
        // 1920x1280 for the prepared file, and index 1 is at the preview's own size.
        const QList<QImage> converties = ConvertirAuxTailles(
            source, {QStringLiteral("-profile"), DossierProfils + QStringLiteral("sRGB.icc")},
            {QSize(1920, 1280), apercu.size()}, QStringLiteral("couleurs"));
        VerifierProche(Decoder(r.cible), converties.at(0));
        // L'aperçu montre les mêmes couleurs que l'image livrée.
        const double psnr = OutilsImages::Psnr(apercu, converties.at(1));
        // The preview is held to a fixed 30 dB bar, not the relative bar of VerifierProche.
        QVERIFY2(psnr > 30, qPrintable(QString::number(psnr)));
        // Aucune métadonnée ne suit : le fichier préparé est du sRGB sans étiquette.
        QVERIFY(FabriqueJpeg::ProfilIcc(FichiersTest::lireTout(r.cible)).isEmpty());
    }

    // Un profil sRGB ne change rien : mêmes octets que sans profil, et une petite image reste copiée.
    void profilSrgbIntact() {
        // The same texture is made twice, once untagged and once tagged sRGB. The tag leaves the
        // pixels alone, so both files hold the same image.
        const QString sans = PhotoAvecProfil(QSize(2400, 1600), QString(), QStringLiteral("sans-profil"));
        const QString avec =
            PhotoAvecProfil(QSize(2400, 1600), QStringLiteral("sRGB.icc"), QStringLiteral("srgb"));
        // The sRGB file must really carry a profile, or the byte comparison below would compare
        // two untagged files.
        QVERIFY(!FabriqueJpeg::ProfilIcc(FichiersTest::lireTout(avec)).isEmpty());
        const ResultatPreparation rSans = Preparer(sans);
        // These bytes are read now, because the next Preparer wipes the work folder.
        const QByteArray attendu = FichiersTest::lireTout(rSans.cible);
        const ResultatPreparation rAvec = Preparer(avec);
        QVERIFY2(rAvec.ok, qPrintable(rAvec.erreur));
        // The tagged file must prepare to exactly the same bytes as the untagged one.
        QVERIFY(FichiersTest::lireTout(rAvec.cible) == attendu);
        QCOMPARE(rAvec.compteRendu.texte(), QStringLiteral("A : 2400 × 1600 → 1920 × 1280"));

        // At 1600 wide, below 1920, this image needs no reduction.
        const QString petite =
            PhotoAvecProfil(QSize(1600, 1067), QStringLiteral("sRGB.icc"), QStringLiteral("petite"));
        const ResultatPreparation rPetite = Preparer(petite);
        // The prepared file is a byte-for-byte copy of the source, profile included.
        QVERIFY(FichiersTest::lireTout(rPetite.cible) == FichiersTest::lireTout(petite));
        QCOMPARE(rPetite.compteRendu.texte(), QStringLiteral("A : copiée telle quelle (1600 × 1067)"));
    }

    // Un profil réparti sur trois segments APP2 se lit comme d'un seul tenant.
    void profilEnTroisMorceaux() {
        const QString entier =
            PhotoAvecProfil(QSize(2400, 1600), QStringLiteral("AdobeRGB1998.icc"), QStringLiteral("adobe"));
        const QByteArray octets = FichiersTest::lireTout(entier);
        // ScinderProfil re-cuts the embedded profile into three APP2 segments.
        const QByteArray scinde = FabriqueJpeg::ScinderProfil(octets, 3);
        // The scan count is unchanged, so only the profile segments were touched.
        QCOMPARE(FabriqueJpeg::NombrePasses(scinde), FabriqueJpeg::NombrePasses(octets));
        // The marker string appears once per segment, three times in all.
        QCOMPARE(scinde.count(QByteArray("ICC_PROFILE")), 3);
        // The reassembled profile equals the original one.
        QCOMPARE(FabriqueJpeg::ProfilIcc(scinde), FabriqueJpeg::ProfilIcc(octets));
        const QString trois = Chemin(QStringLiteral("trois.jpg"));
        QVERIFY(FichiersTest::ecrireTout(trois, scinde));
        // This is the result of the unsplit file, read before the next Preparer wipes the work
        // folder. The split file must give exactly these bytes.
        const QByteArray attendu = FichiersTest::lireTout(Preparer(entier).cible);
        const ResultatPreparation r = Preparer(trois);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        QVERIFY(FichiersTest::lireTout(r.cible) == attendu);
        QVERIFY(r.compteRendu.texte().contains(QStringLiteral("couleurs converties d'Adobe RGB (1998)")));
    }

    // Un profil abîmé est écarté avec une remarque : l'image est traitée comme sans profil, sans plantage.
    void profilAbime_data() {
        QTest::addColumn<int>("forme");
        QTest::addColumn<QString>("remarque");
        QTest::newRow("profil tronqué") << 0 << QStringLiteral("profil de couleurs illisible, ignoré");
        QTest::newRow("morceau manquant") << 1 << QStringLiteral("profil de couleurs incomplet, ignoré");
        QTest::newRow("profil RVB sur une photographie en gris")
            << 2 << QStringLiteral("profil de couleurs d'un autre espace que l'image, ignoré");
    }
    void profilAbime() {
        QFETCH(int, forme);
        QFETCH(QString, remarque);
        // The Adobe RGB profile from the system folder is damaged in one of three ways below.
        QFile fichierProfil(DossierProfils + QStringLiteral("AdobeRGB1998.icc"));
        QVERIFY(fichierProfil.open(QIODevice::ReadOnly));
        const QByteArray profil = fichierProfil.readAll();
        FabriqueJpeg::Options o;
        // Row 2 uses a gray image, so an RGB profile does not match the image's color space.
        o.couleurs = forme == 2 ? FabriqueJpeg::Couleurs::Gris : FabriqueJpeg::Couleurs::Rvb;
        const QByteArray sans = FabriqueJpeg::Jpeg(2400, 1600, o);
        QByteArray abime;
        switch (forme) {
        case 0:
            // Keeps only the first 300 bytes of the profile.
            abime = FabriqueJpeg::AvecProfil(sans, profil.left(300));
            break;
        case 1:
            // The profile is split over three segments, then one piece is removed.
            abime = FabriqueJpeg::RetirerMorceauProfil(FabriqueJpeg::AvecProfil(sans, profil, 3), 2);
            break;
        default:
            abime = FabriqueJpeg::AvecProfil(sans, profil);
            break;
        }
        const QString cheminSans = Chemin(QStringLiteral("sans.jpg"));
        QVERIFY(FichiersTest::ecrireTout(cheminSans, sans));
        // The same image without any profile sets the expected bytes. They are read before the
        // next Preparer wipes the work folder.
        const QByteArray attendu = FichiersTest::lireTout(Preparer(cheminSans).cible);
        const QString chemin = Chemin(QStringLiteral("abime.jpg"));
        QVERIFY(FichiersTest::ecrireTout(chemin, abime));
        const ResultatPreparation r = Preparer(chemin);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        // A damaged profile does not cause an error. Preparation succeeds, and the report ends
        // with the row's remark.
        QCOMPARE(r.compteRendu.texte(), QStringLiteral("A : 2400 × 1600 → 1920 × 1280, ") + remarque);
        // The output is byte-identical to the output for the image with no profile.
        QVERIFY(FichiersTest::lireTout(r.cible) == attendu);
    }

    // Les huit orientations EXIF : aperçu et image préparée dans le sens de convert -auto-orient.
    void orientation_data() {
        QTest::addColumn<int>("orientation");
        // One row for each EXIF orientation value, from 1 to 8.
        for (int o = 1; o <= 8; ++o)
            QTest::newRow(qPrintable(QStringLiteral("orientation %1").arg(o))) << o;
    }
    void orientation() {
        QFETCH(int, orientation);
        // Une seule photographie asymétrique (dégradés, motifs propres à chaque coin), dont seule
        // la balise d'orientation change d'une ligne à l'autre.
        if (m_orientee.isEmpty()) {
            FabriqueJpeg::Options o;
            o.qualite = 95;
            o.orientation = 1;
            // The 3000x2000 image is stored with orientation 1, and each row then rewrites that
            // value.
            m_orientee = FabriqueJpeg::Jpeg(3000, 2000, o);
        }
        // A fixed eight-byte pattern that is looked up in the generated file. The byte that
        // follows it is the one each row rewrites.
        const QByteArray balise("\x12\x01\x03\0\x01\0\0\0", 8);
        QByteArray octets = m_orientee;
        const qsizetype position = octets.indexOf(balise);
        // The pattern must be found, and not at offset 0.
        QVERIFY(position > 0);
        // Writes the row's orientation, 1 to 8, into the byte just after the pattern. Nothing else
        // in the file changes.
        octets[position + 8] = static_cast<char>(orientation);
        const QString source = Chemin(QStringLiteral("orientation.jpg"));
        QVERIFY(FichiersTest::ecrireTout(source, octets));
        // EXIF orientations 5 to 8 swap width and height, so those rows expect portrait sizes.
        const bool portrait = orientation >= 5;
        // The preview is a quarter of the source: 3000x2000 gives 750x500, or 500x750 once turned.
        const QSize apercuAttendu = portrait ? QSize(500, 750) : QSize(750, 500);
        const QSize prepareeAttendue = portrait ? QSize(1280, 1920) : QSize(1920, 1280);

        QImage apercu;
        const ResultatPreparation r = Preparer(source, &apercu);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        QCOMPARE(apercu.size(), apercuAttendu);
        // DimSource is the preview size times four. For example, 750x500 gives 3000x2000.
        QCOMPARE(QSize(r.DimSource.Largeur, r.DimSource.Hauteur), apercuAttendu * 4);
        QCOMPARE(QSize(r.DimPhoto.Largeur, r.DimPhoto.Hauteur), prepareeAttendue);
        // The thumbnail scale depends only on the prepared size, so portrait rows and landscape
        // rows each expect one fixed value.
        QCOMPARE(EchelleVignette(r.DimPhoto, false, false),
                 portrait ? QStringLiteral("65.277778") : QStringLiteral("29.012346"));
        // The report mentions straightening for every orientation except 1.
        QCOMPARE(r.compteRendu.texte().contains(QStringLiteral("redressée")), orientation != 1);

        // One convert pass produces the auto-oriented ideals: index 0 at the preview size and
        // index 1 at the prepared size.
        const QList<QImage> ideales =
            ConvertirAuxTailles(source, {QStringLiteral("-auto-orient")}, {apercuAttendu, prepareeAttendue},
                                QStringLiteral("orientee"));
        const double psnrApercu = OutilsImages::Psnr(apercu, ideales.at(0));
        // The preview bar is 28 dB, while the prepared image below must exceed 30 dB.
        QVERIFY2(psnrApercu > 28, qPrintable(QString::number(psnrApercu)));
        const QImage preparee = Decoder(r.cible);
        const double psnr = OutilsImages::Psnr(preparee, ideales.at(1));
        QVERIFY2(psnr > 30, qPrintable(QString::number(psnr)));
        // La photographie n'est pas symétrique : laissée dans le sens rangé, elle ne passerait pas.
        if (orientation != 1 && !portrait) {
            // This check runs only for orientations 2 to 4. There the unrotated file already has
            // the landscape target shape, so a low PSNR can come only from how the pixels are
            // arranged.
            const QImage couchee = Convertir(source, Reduction(prepareeAttendue), QStringLiteral("couchee"));
            const double psnrCouchee = OutilsImages::Psnr(couchee, ideales.at(1));
            // Below 20 dB, the unrotated reduction is far from the ideal, so the 30 dB check above
            // cannot pass by chance.
            QVERIFY2(psnrCouchee < 20, qPrintable(QString::number(psnrCouchee)));
        }
    }

    // Petite photographie couchée : encodée redressée à sa propre taille, échelle comme copiée.
    void petiteImageRedressee() {
        FabriqueJpeg::Options o;
        o.qualite = 95;
        // Orientation 6 turns the stored 1600x1067 image into a portrait.
        o.orientation = 6;
        const QString source = Chemin(QStringLiteral("petite-couchee.jpg"));
        QVERIFY(FichiersTest::ecrireTout(source, FabriqueJpeg::Jpeg(1600, 1067, o)));
        const ResultatPreparation r = Preparer(source);
        QVERIFY2(r.ok, qPrintable(r.erreur));
        // The recorded dimensions say 1068 wide, while the encoded image checked below keeps the
        // true width of 1067.
        QCOMPARE(QSize(r.DimSource.Largeur, r.DimSource.Hauteur), QSize(1068, 1600));
        QCOMPARE(QSize(r.DimPhoto.Largeur, r.DimPhoto.Hauteur), QSize(1068, 1600));
        // 1068 × 1600 ramené à 1080 de haut : 720 de large, et 470 / 720.
        QCOMPARE(EchelleVignette(r.DimPhoto, false, false), QStringLiteral("65.277778"));
        // The report names the straightening and the real 1067 × 1600 size, with no arrow because
        // no reduction took place.
        QCOMPARE(r.compteRendu.texte(), QStringLiteral("A : redressée (portrait), 1067 × 1600"));
        const QImage preparee = Decoder(r.cible);
        QCOMPARE(preparee.size(), QSize(1067, 1600));
        const QImage ideale =
            Convertir(source, {QStringLiteral("-auto-orient")}, QStringLiteral("petite-ideale"));
        // Compared at full size with convert's auto-oriented image, with no reduction on either
        // side.
        VerifierProche(preparee, ideale);
    }
};

QTEST_GUILESS_MAIN(TestFideliteImages)
#include "tst_fideliteimages.moc"
