/*
 * Tests ChargerApercu and ChargerApercuDepuisMemoire, which decode a JPEG at a quarter of its size
 * into an opaque ARGB32 image. FabriqueJpeg builds each JPEG in memory, and it is written to a
 * temporary folder when the file path is under test. Results are checked against djpeg output,
 * against an RGB encoding of the same picture, or against a clean variant. Rejection rows require
 * a false return, the caller's image left as it was, and a message naming the file and the reason.
 * A forked child process measures the memory peak for decompression bombs.
 */
#include "builder/ApercuJpeg.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/OutilsImages.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Registering these types lets Options and Couleurs be QTest data columns.
Q_DECLARE_METATYPE(FabriqueJpeg::Options)
Q_DECLARE_METATYPE(FabriqueJpeg::Couleurs)

// Décodage des aperçus au quart : tailles, pixels identiques à djpeg, variantes de JPEG
// acceptées, et refus propres (message nommant le fichier) pour tout le reste.
class TestApercuJpeg : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every slot; files are overwritten from row to row under fixed
    // names.
    QTemporaryDir m_dossier;

    QString Chemin(const QString &nom) const { return m_dossier.filePath(nom); }

    // Mémoire résidente du processus, en Kio.
    static long MemoireResidenteKio() {
        // Linux exposes the process status as text under /proc; -1 means it could not be read or
        // had no VmRSS line.
        QFile statut(QStringLiteral("/proc/self/status"));
        if (!statut.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &ligne : statut.readAll().split('\n'))
            if (ligne.startsWith("VmRSS:"))
                return ligne.mid(6).trimmed().split(' ').value(0).toLong();
        return -1;
    }

    // Un aperçu témoin : un refus ne doit pas le toucher.
    static QImage Temoin() {
        // Any fixed image works: comparing against a fresh copy after a failure shows the out
        // parameter was not replaced.
        QImage image(3, 2, QImage::Format_ARGB32);
        image.fill(0xFF123456u);
        return image;
    }

private slots:
    void initTestCase() { QVERIFY(m_dossier.isValid()); }

    void tailleAuQuart_data() {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("attendue");
        QTest::newRow("6000x4000") << QSize(6000, 4000) << QSize(1500, 1000);
        // Sizes round up: 4001 / 4 = 1000.25 gives 1001 and 3001 / 4 = 750.25 gives 751. Likewise
        // 1602 × 1067 gives 401 × 267, and 1 × 1 stays 1 × 1.
        QTest::newRow("4001x3001") << QSize(4001, 3001) << QSize(1001, 751);
        QTest::newRow("1x1") << QSize(1, 1) << QSize(1, 1);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(480, 270);
        QTest::newRow("1602x1067") << QSize(1602, 1067) << QSize(401, 267);
    }
    void tailleAuQuart() {
        QFETCH(QSize, source);
        QFETCH(QSize, attendue);
        const QString chemin = Chemin(QStringLiteral("taille.jpg"));
        QVERIFY(FichiersTest::ecrireTout(chemin, FabriqueJpeg::Jpeg(source.width(), source.height())));
        QImage apercu;
        QString erreur;
        QVERIFY2(ChargerApercu(chemin, apercu, &erreur), qPrintable(erreur));
        QCOMPARE(apercu.size(), attendue);
        QCOMPARE(apercu.format(), QImage::Format_ARGB32);
        QVERIFY(OutilsImages::Opaque(apercu));
    }

    // Mêmes réglages que djpeg -scale 1/4 -dct fast (lissage des blocs et suréchantillonnage
    // soigné par défaut) : les pixels doivent être exactement les siens.
    void memesPixelsQueDjpeg_data() {
        QTest::addColumn<QSize>("taille");
        QTest::addColumn<FabriqueJpeg::Options>("options");
        QTest::addColumn<QStringList>("argumentsEnPlus");
        // Options are reset with Options() between groups. The arithmetic rows build on each
        // other, so "progressif arithmétique" keeps arithmetique set, and "gris progressif" keeps
        // Gris.
        FabriqueJpeg::Options o;
        QTest::newRow("séquentiel 4:2:0") << QSize(643, 479) << o << QStringList();
        o.chrominancePleine = true;
        QTest::newRow("séquentiel 4:4:4") << QSize(640, 480) << o << QStringList();
        o = FabriqueJpeg::Options();
        o.progressif = true;
        QTest::newRow("progressif") << QSize(641, 483) << o << QStringList();
        o = FabriqueJpeg::Options();
        o.arithmetique = true;
        QTest::newRow("arithmétique") << QSize(600, 400) << o << QStringList();
        o.progressif = true;
        QTest::newRow("progressif arithmétique") << QSize(602, 398) << o << QStringList();
        o = FabriqueJpeg::Options();
        o.couleurs = FabriqueJpeg::Couleurs::Gris;
        // For grey images, djpeg is asked to quantise to 236 colours with ordered dithering in one
        // pass, and the preview must give the same pixels.
        QTest::newRow("gris tramé sur 236 niveaux")
            << QSize(500, 333) << o
            << QStringList{QStringLiteral("-colors"), QStringLiteral("236"), QStringLiteral("-dither"),
                           QStringLiteral("ordered"), QStringLiteral("-onepass")};
        o.progressif = true;
        QTest::newRow("gris progressif")
            << QSize(333, 500) << o
            << QStringList{QStringLiteral("-colors"), QStringLiteral("236"), QStringLiteral("-dither"),
                           QStringLiteral("ordered"), QStringLiteral("-onepass")};
    }
    void memesPixelsQueDjpeg() {
        QFETCH(QSize, taille);
        QFETCH(FabriqueJpeg::Options, options);
        QFETCH(QStringList, argumentsEnPlus);
        const QString jpeg = Chemin(QStringLiteral("reference.jpg"));
        const QString pnm = Chemin(QStringLiteral("reference.pnm"));
        QVERIFY(FichiersTest::ecrireTout(jpeg, FabriqueJpeg::Jpeg(taille.width(), taille.height(), options)));
        QString journal;
        // djpeg receives the fixed scaling options, then the row's extra arguments, then the
        // output file before the input.
        QVERIFY2(OutilsImages::Lancer(QStringLiteral("/usr/bin/djpeg"),
                                      QStringList{QStringLiteral("-scale"), QStringLiteral("1/4"),
                                                  QStringLiteral("-dct"), QStringLiteral("fast")} +
                                          argumentsEnPlus +
                                          QStringList{QStringLiteral("-outfile"), pnm, jpeg},
                                      &journal),
                 qPrintable(journal));
        const QImage reference = OutilsImages::LirePnm(pnm);
        QVERIFY(!reference.isNull());

        QImage apercu;
        QString erreur;
        QVERIFY2(ChargerApercu(jpeg, apercu, &erreur), qPrintable(erreur));
        QCOMPARE(apercu.size(), reference.size());
        // An error of 0 requires every pixel to be identical, not just close.
        QCOMPARE(OutilsImages::EcartMax(apercu, reference), 0);
        QVERIFY(OutilsImages::Opaque(apercu));
    }

    // Le tramage ne garde que 236 niveaux de gris.
    void grisReduitA236Niveaux() {
        // Each grey x / 4 from 0 to 255 covers four columns, so all 256 levels are present before
        // encoding.
        QImage degrade(1024, 64, QImage::Format_ARGB32);
        for (int y = 0; y < degrade.height(); ++y)
            for (int x = 0; x < degrade.width(); ++x)
                degrade.setPixel(x, y, qRgb(x / 4, x / 4, x / 4));
        FabriqueJpeg::Options o;
        o.couleurs = FabriqueJpeg::Couleurs::Gris;
        // Quality 100 keeps the encoder from merging levels, so any loss comes from the preview's
        // reduction.
        o.qualite = 100;
        QImage apercu;
        QString erreur;
        QVERIFY2(ChargerApercuDepuisMemoire(FabriqueJpeg::Encoder(degrade, o), apercu, &erreur),
                 qPrintable(erreur));
        QSet<int> niveaux;
        for (int y = 0; y < apercu.height(); ++y)
            for (int x = 0; x < apercu.width(); ++x) {
                const QRgb p = apercu.pixel(x, y);
                QCOMPARE(qRed(p), qGreen(p));
                QCOMPARE(qRed(p), qBlue(p));
                niveaux.insert(qRed(p));
            }
        // At most 236 distinct greys, yet more than 200, so the gradient is spread over nearly the
        // whole reduced palette.
        QVERIFY2(niveaux.size() <= 236, qPrintable(QString::number(niveaux.size())));
        QVERIFY(niveaux.size() > 200);
    }

    // CMJN et YCCK, encres inversées (Adobe) ou non : mêmes couleurs que la photo en RVB.
    void cmjnEnRvb_data() {
        QTest::addColumn<FabriqueJpeg::Couleurs>("couleurs");
        QTest::addColumn<bool>("adobe");
        QTest::newRow("CMJN Adobe inversé") << FabriqueJpeg::Couleurs::Cmjn << true;
        QTest::newRow("CMJN sans marqueur Adobe") << FabriqueJpeg::Couleurs::Cmjn << false;
        QTest::newRow("YCCK Adobe inversé") << FabriqueJpeg::Couleurs::Ycck << true;
    }
    void cmjnEnRvb() {
        QFETCH(FabriqueJpeg::Couleurs, couleurs);
        QFETCH(bool, adobe);
        // Both encodings start from the same 480 × 320 picture, so their quarter-size previews are
        // 120 × 80 and can be compared pixel by pixel.
        const QImage photo = FabriqueJpeg::ImagePhoto(480, 320, 7);
        FabriqueJpeg::Options o;
        o.couleurs = couleurs;
        o.adobe = adobe;
        o.qualite = 95;
        FabriqueJpeg::Options rvb;
        rvb.qualite = 95;
        // Full chroma keeps subsampling from blurring the RGB reference's colours.
        rvb.chrominancePleine = true;
        QImage apercuCmjn, apercuRvb;
        QString erreur;
        QVERIFY2(ChargerApercuDepuisMemoire(FabriqueJpeg::Encoder(photo, o), apercuCmjn, &erreur),
                 qPrintable(erreur));
        QVERIFY(ChargerApercuDepuisMemoire(FabriqueJpeg::Encoder(photo, rvb), apercuRvb, &erreur));
        QCOMPARE(apercuCmjn.size(), QSize(120, 80));
        QVERIFY(OutilsImages::Opaque(apercuCmjn));
        // Des encres mal interprétées (inversées) tombent sous 15 dB.
        const double psnr = OutilsImages::Psnr(apercuCmjn, apercuRvb);
        QVERIFY2(psnr > 28, qPrintable(QString::number(psnr)));
    }

    // Sans effet sur l'image : accepté.
    void variantesAcceptees_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QByteArray>("propre");
        const QByteArray propre = FabriqueJpeg::Jpeg(200, 150);
        QTest::newRow("octets parasites avant un marqueur")
            << FabriqueJpeg::AvecOctetsParasites(propre) << propre;
        FabriqueJpeg::Options o;
        o.exif = true;
        const QByteArray exif = FabriqueJpeg::Jpeg(200, 150, o);
        QTest::newRow("EXIF") << exif << propre;
        o = FabriqueJpeg::Options();
        // Exactly the maximum number of passes is accepted. The empty clean column makes the slot
        // check only that decoding succeeds.
        o.passes = LimitesApercu::PassesMax;
        const QByteArray passes = FabriqueJpeg::Jpeg(64, 48, o);
        QTest::newRow("progressif à la limite des passes") << passes << QByteArray();
    }
    void variantesAcceptees() {
        QFETCH(QByteArray, jpeg);
        QFETCH(QByteArray, propre);
        QImage apercu;
        QString erreur;
        QVERIFY2(ChargerApercuDepuisMemoire(jpeg, apercu, &erreur), qPrintable(erreur));
        if (!propre.isEmpty()) {
            QImage attendu;
            QVERIFY(ChargerApercuDepuisMemoire(propre, attendu, &erreur));
            QCOMPARE(apercu, attendu);
        }
    }

    // Aucun plantage, l'aperçu intact et un message qui nomme le fichier et dit pourquoi.
    void entreesRefusees_data() {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("raison");
        const QByteArray photo = FabriqueJpeg::Jpeg(400, 300);
        const QString tronque = QStringLiteral("le fichier JPEG est tronqué");
        QTest::newRow("texte nommé .jpg")
            << QByteArray("Bonjour, ceci n'est pas une image.\n")
            << QStringLiteral("ce n'est pas un fichier JPEG (il commence par les "
                              "octets 0x42 0x6f)");
        QTest::newRow("fichier vide") << QByteArray() << QStringLiteral("le fichier est vide");
        QTest::newRow("un octet") << QByteArray("\xFF", 1) << QStringLiteral("trop court pour être un JPEG");
        // Only the start-of-image marker is present, which counts as truncated rather than too
        // short.
        QTest::newRow("début de JPEG seul") << QByteArray("\xFF\xD8", 2) << tronque;
        QTest::newRow("tronqué à 10 %") << FabriqueJpeg::Tronquer(photo, 0.10) << tronque;
        QTest::newRow("tronqué à 50 %") << FabriqueJpeg::Tronquer(photo, 0.50) << tronque;
        QTest::newRow("tronqué à 99 %") << FabriqueJpeg::Tronquer(photo, 0.99) << tronque;
        FabriqueJpeg::Options o;
        o.progressif = true;
        QTest::newRow("progressif tronqué à 60 %")
            << FabriqueJpeg::Tronquer(FabriqueJpeg::Jpeg(400, 300, o), 0.60) << tronque;
        // Le décodeur rapide de libjpeg-turbo lit un code invalide comme un zéro sans rien dire ;
        // seul son chemin lent, sur les derniers kilo-octets d'une passe, le signale.
        QTest::newRow("code de Huffman invalide")
            << FabriqueJpeg::CorrompreEntropie(photo, 0.98)
            << QStringLiteral("données JPEG corrompues (code de Huffman invalide)");
        QTest::newRow("marqueur au milieu des données")
            << FabriqueJpeg::InterrompreEntropie(photo, 0.5)
            << QStringLiteral("données JPEG corrompues (segment de données interrompu)");
        // 60000 × 60000 is 3.6 billion pixels, far over the limit, and the message repeats the
        // announced size.
        QTest::newRow("dimensions énormes annoncées")
            << FabriqueJpeg::AvecDimensions(FabriqueJpeg::Jpeg(16, 16), 60000, 60000)
            << QStringLiteral("l'image annonce 60000 × 60000 pixels, au-delà de la limite de 250 mégapixels");
        o.progressif = true;
        // 25000 × 10001 = 250,025,000 pixels, just over 250,000,000. Options still has progressif
        // set from the earlier row.
        QTest::newRow("progressif juste au-delà de la limite en pixels")
            << FabriqueJpeg::AvecDimensions(FabriqueJpeg::Jpeg(16, 16, o), 25000, 10001)
            << QStringLiteral("au-delà de la limite de 250 mégapixels");
        o = FabriqueJpeg::Options();
        o.passes = 700;
        const QByteArray passes = FabriqueJpeg::Jpeg(64, 48, o);
        QTest::newRow("progressif à 700 passes")
            << passes << QStringLiteral("le JPEG progressif compte plus de 500 passes");
        // Bombes : quelques kilo-octets qui demanderaient des gigaoctets ou des minutes.
        QTest::newRow("progressif 4 composantes 15800x15800 en 1477 octets")
            << FabriqueJpeg::ProgressifEconome(15800, 15800, 4, 4)
            << QStringLiteral("l'image de 15800 × 15800 pixels demanderait 1904 Mio de mémoire au décodeur, "
                              "au-delà de la limite de 768 Mio");
        // With one component the same arithmetic gives 476 MiB, under the 768 MiB limit, so this
        // bomb is refused for its amount of work instead.
        QTest::newRow("progressif 15800x15800 en 500 passes")
            << FabriqueJpeg::ProgressifEconome(15800, 15800, 1, 500)
            << QStringLiteral("l'image de 15800 × 15800 pixels en 500 passes demanderait trop de travail au "
                              "décodeur");
    }
    void entreesRefusees() {
        QFETCH(QByteArray, octets);
        QFETCH(QString, raison);
        const QString chemin = Chemin(QStringLiteral("refusée.jpg"));
        QVERIFY(FichiersTest::ecrireTout(chemin, octets));
        QImage apercu = Temoin();
        QString erreur;
        QVERIFY(!ChargerApercu(chemin, apercu, &erreur));
        QCOMPARE(apercu, Temoin());
        // The message starts with the native path in French quotes and ends with a full stop.
        QVERIFY2(erreur.startsWith(QStringLiteral("Impossible de lire l'image « ") +
                                   QDir::toNativeSeparators(chemin) + QStringLiteral(" » : ")),
                 qPrintable(erreur));
        QVERIFY2(erreur.contains(raison), qPrintable(erreur));
        QVERIFY(erreur.endsWith(QLatin1Char('.')));
    }

    // Refusées sans rien allouer de gros : le pic de mémoire d'un processus qui les décode reste bas.
    void bombesSansMemoire_data() {
        QTest::addColumn<QByteArray>("octets");
        QTest::newRow("4 composantes 15800x15800") << FabriqueJpeg::ProgressifEconome(15800, 15800, 4, 4);
        QTest::newRow("500 passes sur 15800x15800") << FabriqueJpeg::ProgressifEconome(15800, 15800, 1, 500);
    }
    void bombesSansMemoire() {
        QFETCH(QByteArray, octets);
        int tube[2];
        QCOMPARE(::pipe(tube), 0);
        // Decoding in a forked child isolates its peak. wait4 returns the child's maximum resident
        // size in ru_maxrss, in KiB on Linux, like VmRSS.
        const pid_t enfant = ::fork();
        QVERIFY(enfant >= 0);
        if (enfant == 0) {
            // La mémoire de départ se mesure dans l'enfant : il ne compte pas tout ce que le parent tient.
            const long depart = MemoireResidenteKio();
            // The starting size reaches the parent through the pipe. Exit code 2 reports a failed
            // write, 1 an image that was accepted, and 0 a refusal.
            const bool transmis = ::write(tube[1], &depart, sizeof depart) == sizeof depart;
            QImage apercu;
            QString erreur;
            ::_exit(!transmis ? 2 : ChargerApercuDepuisMemoire(octets, apercu, &erreur) ? 1 : 0);
        }
        ::close(tube[1]);
        long depart = -1;
        const bool lu = ::read(tube[0], &depart, sizeof depart) == sizeof depart;
        ::close(tube[0]);
        int statut = 0;
        rusage usage{};
        QCOMPARE(::wait4(enfant, &statut, 0, &usage), enfant);
        // A start of -1 would mean /proc could not be read in the child.
        QVERIFY(lu && depart > 0);
        QVERIFY2(WIFEXITED(statut) && WEXITSTATUS(statut) == 0, "l'image n'a pas été refusée");
        // The growth above the child's starting size must stay under 100 MiB, that is 102400 KiB.
        const long pic = usage.ru_maxrss - depart;
        QVERIFY2(pic < 100 * 1024, qPrintable(QStringLiteral("pic de %1 Kio").arg(pic)));
    }

    // La fabrique produit bien ce que les lignes précédentes prétendent tester.
    void fabriqueDesCasLimites() {
        FabriqueJpeg::Options o;
        o.passes = 700;
        QCOMPARE(FabriqueJpeg::NombrePasses(FabriqueJpeg::Jpeg(64, 48, o)), 700);
        const QByteArray enorme = FabriqueJpeg::AvecDimensions(FabriqueJpeg::Jpeg(16, 16), 60000, 60000);
        QVERIFY(enorme.contains(QByteArray("\xEA\x60\xEA\x60", 4)));
        // Les bombes sont de vrais JPEG : en petit, la même construction se décode sans faute.
        QCOMPARE(FabriqueJpeg::ProgressifEconome(15800, 15800, 4, 4).size(), 1477);
        QCOMPARE(FabriqueJpeg::NombrePasses(FabriqueJpeg::ProgressifEconome(15800, 15800, 1, 500)), 500);
        QImage petite;
        QString erreur;
        // The same construction at 640 × 480 with 3 components and 30 passes decodes normally to
        // 160 × 120.
        QVERIFY2(
            ChargerApercuDepuisMemoire(FabriqueJpeg::ProgressifEconome(640, 480, 3, 30), petite, &erreur),
            qPrintable(erreur));
        QCOMPARE(petite.size(), QSize(160, 120));
    }

    void fichiersIllisibles() {
        QImage apercu = Temoin();
        QString erreur;
        const QString absent = Chemin(QStringLiteral("absent.jpg"));
        QVERIFY(!ChargerApercu(absent, apercu, &erreur));
        // A missing file gets its own message at the opening stage, not the reading stage.
        QCOMPARE(erreur, QStringLiteral("Impossible d'ouvrir le fichier « %1 » : il n'existe pas.")
                             .arg(QDir::toNativeSeparators(absent)));

        const QString dossier = Chemin(QStringLiteral("dossier.jpg"));
        QVERIFY(QDir().mkpath(dossier));
        QVERIFY(!ChargerApercu(dossier, apercu, &erreur));
        QCOMPARE(erreur, QStringLiteral("Impossible d'ouvrir le fichier « %1 » : c'est un dossier.")
                             .arg(QDir::toNativeSeparators(dossier)));

        // Un tube se lirait sans fin : refusé sans l'ouvrir.
        const QString tube = Chemin(QStringLiteral("tube.jpg"));
        // mkfifo creates a named pipe with owner-only permissions; 0 means it was created.
        QCOMPARE(::mkfifo(QFile::encodeName(tube).constData(), 0600), 0);
        QVERIFY(!ChargerApercu(tube, apercu, &erreur));
        QVERIFY2(erreur.contains(QStringLiteral("ce n'est pas un fichier ordinaire")), qPrintable(erreur));
        // After three refusals in a row, the preview is still the untouched witness image.
        QCOMPARE(apercu, Temoin());
    }

    void depuisLaMemoire() {
        const QByteArray jpeg = FabriqueJpeg::Jpeg(97, 61);
        QImage apercu;
        QString erreur;
        QVERIFY(ChargerApercuDepuisMemoire(jpeg, apercu, &erreur));
        // 97 / 4 = 24.25 gives 25 and 61 / 4 = 15.25 gives 16.
        QCOMPARE(apercu.size(), QSize(25, 16));
        QVERIFY(!ChargerApercuDepuisMemoire(FabriqueJpeg::Tronquer(jpeg, 0.5), apercu, &erreur));
        // With no file, the message names the data in memory in place of a path and gives the
        // truncation detail in parentheses.
        QCOMPARE(erreur,
                 QStringLiteral("Impossible de lire l'image « (données en mémoire) » : le fichier JPEG est "
                                "tronqué (fin prématurée des données)."));
    }
};

QTEST_GUILESS_MAIN(TestApercuJpeg)
#include "tst_apercujpeg.moc"
