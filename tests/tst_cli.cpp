// tetravue-cli lancé comme un utilisateur le lance : créer, exporter, emballer, rendre le diaporama,
// et les refus.
#include "files/DonneesTetravue.h"
#include "files/TexteWindows1252.h"
#include "inscription/DerniereInscription.h"
#include "support/DeploiementDeTest.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurSmtpPython.h"
#include "support/VerificationZip.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// Result of one run of the tool. code stays -1 when the process timed out or did not exit
// normally, so any comparison of the code then fails.
struct Execution {
    int code = -1;
    QString sortie;
    QString erreur;
};

// Empty lines are dropped, including the one after the final newline, so the indexes used with
// mid() count only lines that have text.
QStringList lignes(const QString &texte) {
    return texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Chaque fichier sous `racine` avec sa taille et sa date, hors des dossiers exclus (et de la
// corbeille du bureau, où Créer envoie l'inscription précédente).
QStringList arborescence(const QString &racine, const QString &exclu1, const QString &exclu2 = QString()) {
    QStringList vus;
    // Hidden and system entries are listed too, so a stray dot-file written outside the working
    // folder would still show up in the comparison.
    QDirIterator it(racine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        // A slash is added to both sides so that a sibling such as "Temp2" doesn't count as inside
        // "Temp", while the excluded folder itself does count. An empty exclusion matches nothing.
        const auto dans = [&](const QString &dossier) {
            const QString avecSeparateur = chemin + QLatin1Char('/');
            return !dossier.isEmpty() &&
                   avecSeparateur.startsWith(QDir::cleanPath(dossier) + QLatin1Char('/'));
        };
        // travail() ends with a slash, and cleanPath strips it before the comparison, so
        // ".../Temp" + "/" matches ".../Temp/".
        if (dans(exclu1) || dans(exclu2) || chemin.contains(QStringLiteral("/.local/share/Trash")))
            continue;
        const QFileInfo info(chemin);
        // Size and modification time in milliseconds are kept, so rewriting a file, even with
        // identical bytes, changes its line.
        vus << chemin + QLatin1Char(' ') + QString::number(info.size()) + QLatin1Char(' ') +
                   QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // Sorted so the comparison does not depend on the order the iterator walks the folders.
    vus.sort();
    return vus;
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_maison;
    // The four source JPEGs in the order of images A to D. They are made once and shared by every
    // test.
    QStringList m_photos;

    // Ends with a slash so a file name can be appended directly; the folder lies under HOME, which
    // environnement() redirects.
    QString travail() const { return m_maison.path() + QStringLiteral("/Documents/Tetravue/Temp/"); }

    // L'environnement de tetravue-cli : le dossier de travail par défaut se trouve sous les
    // Documents de cette maison jetable.
    QProcessEnvironment environnement(bool sansEcran = false) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With sansEcran set, the child has no display and no chosen Qt platform, so the command
        // must work headless.
        if (sansEcran) {
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        env.insert(QStringLiteral("HOME"), m_maison.path());
        // With these variables removed, the XDG config and data folders fall back to folders under
        // the HOME set just above.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        // A fixed locale keeps the tool's behaviour the same whatever the settings of the machine
        // running the tests.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        return env;
    }

    // Output is read only after the process ends. After a timeout of 120 s or a crash, the empty
    // default Execution is returned.
    Execution lancer(const QStringList &arguments, bool sansEcran = false) const {
        QProcess p;
        p.setProcessEnvironment(environnement(sansEcran));
        // Relative paths given to the tool, such as "absent.pte" or "pas/de/dossier.png", resolve
        // inside the throwaway home.
        p.setWorkingDirectory(m_maison.path());
        p.start(QStringLiteral(TETRAVUE_DOSSIER_BIN "/tetravue-cli"), arguments);
        Execution e;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return e;
        e.code = p.exitCode();
        e.sortie = QString::fromUtf8(p.readAllStandardOutput());
        e.erreur = QString::fromUtf8(p.readAllStandardError());
        return e;
    }

    // Photographs go last, after every option.
    QStringList argumentsCreer(const QStringList &options) const {
        return QStringList{QStringLiteral("creer")} + options + m_photos;
    }

    // Les serveurs des tests, dans un fichier de déploiement ; `remplacement` change quelques clés.
    QString fichierDeploiement(const ServeurFTPTest &ftp, quint16 portSmtp,
                               const QJsonObject &remplacement) const {
        // Integers such as ftpPort and reponseMs are stored as JSON numbers, but smtpPort is
        // written as a string.
        QJsonObject o{{QStringLiteral("ftpHote"), ftp.hote()},
                      {QStringLiteral("ftpPort"), ftp.port()},
                      {QStringLiteral("ftpCompte"), ftp.utilisateur()},
                      {QStringLiteral("ftpMotDePasse"), ftp.motDePasse()},
                      {QStringLiteral("smtpHote"), QStringLiteral("127.0.0.1")},
                      {QStringLiteral("smtpPort"), QString::number(portSmtp)},
                      {QStringLiteral("smtpCompte"), DeploiementDeTest::CompteSmtp},
                      {QStringLiteral("smtpMotDePasse"), DeploiementDeTest::MotDePasseSmtp},
                      {QStringLiteral("expediteurDefaut"), DeploiementDeTest::ExpediteurDefaut},
                      {QStringLiteral("destinataire"), DeploiementDeTest::Destinataire},
                      {QStringLiteral("copieCachee"), DeploiementDeTest::CopieCachee},
                      {QStringLiteral("reponseMs"), 10000}};
        // QJsonObject::insert replaces an existing key, so remplacement overrides the defaults one
        // key at a time, for example ftpMotDePasse set to "faux".
        for (auto it = remplacement.begin(); it != remplacement.end(); ++it)
            o.insert(it.key(), it.value());
        // The same path is rewritten on every call, so the last call decides what the next run
        // reads.
        const QString chemin = m_maison.filePath(QStringLiteral("deploiement.json"));
        FichiersTest::ecrireTout(chemin, QJsonDocument(o).toJson());
        return chemin;
    }

    // The files the tool creates are named after the digits alone, 0123456789, as the expected
    // names in the tests show.
    QStringList inscription() const {
        return {QStringLiteral("--adherent"), QStringLiteral("01-2345-6789"), QStringLiteral("--titre"),
                QStringLiteral("Saisons")};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_maison.isValid());
        QVERIFY(QFileInfo::exists(QStringLiteral(TETRAVUE_DOSSIER_BIN "/tetravue-cli")));
        // A is larger than the 1920 × 1080 screen, B is portrait, C fits the screen exactly, and D
        // is smaller; the expected output of creerExporterEmballer relies on these sizes.
        const QList<QSize> tailles{{2400, 1600}, {1280, 1920}, {1920, 1080}, {1600, 1067}};
        for (int i = 0; i < 4; ++i) {
            const QString chemin = m_maison.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QVERIFY(FichiersTest::ecrireTout(
                chemin, FabriqueJpeg::Jpeg(tailles.at(i).width(), tailles.at(i).height())));
            m_photos << chemin;
        }
    }

    // Runs before each test function and each data row. Removing Documents clears the working
    // folder and the send log, but the diaporama folder survives, which projetDiaporama relies on.
    void init() {
        QDir(m_maison.path() + QStringLiteral("/Documents")).removeRecursively();
        QDir(m_maison.path() + QStringLiteral("/export")).removeRecursively();
    }

    void versionEtAide() {
        const Execution version = lancer({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        QVERIFY(version.sortie.startsWith(QStringLiteral("Outil Tetravue, version ")));
        const Execution aide = lancer({QStringLiteral("creer"), QStringLiteral("--aide")});
        QCOMPARE(aide.code, 0);
        QVERIFY(aide.sortie.contains(QStringLiteral("--adherent NUMÉRO")));
        const Execution rien = lancer({});
        // Running with no command at all gives exit code 2, the code the refusal tests also expect
        // for wrong usage.
        QCOMPARE(rien.code, 2);
        QVERIFY(rien.erreur.contains(QStringLiteral("Aucune commande donnée.")));
    }

    // Créer puis exporter et emballer la même inscription, dans le dossier de travail par défaut.
    void creerExporterEmballer() {
        const Execution creation = lancer(
            argumentsCreer(inscription() + QStringList{QStringLiteral("--nom"), QStringLiteral("dupont"),
                                                       QStringLiteral("--prenom"), QStringLiteral("Zoé")}));
        QCOMPARE(creation.code, 0);
        const QStringList sortie = lignes(creation.sortie);
        // Six progress lines come first: one per image, then the PTE, then the summary.
        QCOMPARE(sortie.mid(0, 6), QStringList({QStringLiteral("Préparation des fichiers de l'image A..."),
                                                QStringLiteral("Préparation des fichiers de l'image B..."),
                                                QStringLiteral("Préparation des fichiers de l'image C..."),
                                                QStringLiteral("Préparation des fichiers de l'image D..."),
                                                QStringLiteral("Préparation du fichier PTE..."),
                                                QStringLiteral("Tous les fichiers ont été créés.")}));
        // Ce qui a été fait de chaque photographie, puis les fichiers créés.
        QCOMPARE(sortie.mid(6, 4), QStringList({QStringLiteral("  A : 2400 × 1600 → 1920 × 1280"),
                                                QStringLiteral("  B : copiée telle quelle (1280 × 1920)"),
                                                QStringLiteral("  C : copiée telle quelle (1920 × 1080)"),
                                                QStringLiteral("  D : copiée telle quelle (1600 × 1067)")}));
        // Each created file is listed with a two-space indent and its absolute path inside the
        // default working folder.
        QStringList attendus;
        for (const char *nom : {"0123456789_A.jpg", "0123456789_B.jpg", "0123456789_C.jpg",
                                "0123456789_D.jpg", "0123456789-Saisons.pte", "0123456789_Bordereau.txt"})
            attendus << QStringLiteral("  ") + travail() + QString::fromLatin1(nom);
        QCOMPARE(sortie.mid(10), attendus);

        QFile bordereau(travail() + QStringLiteral("0123456789_Bordereau.txt"));
        QVERIFY(bordereau.open(QIODevice::ReadOnly));
        // The slip is decoded from Windows-1252 and split on CRLF. mid(1, 4) skips its first line
        // and takes the member fields.
        const QStringList lignesBordereau =
            TexteWindows1252::decoder(bordereau.readAll()).split(QStringLiteral("\r\n"));
        // Le nom s'écrit en capitales, comme dans la fenêtre.
        QCOMPARE(lignesBordereau.mid(1, 4),
                 QStringList({QStringLiteral("Num_Adherent : 01-2345-6789"), QStringLiteral("Prenom : Zoé"),
                              QStringLiteral("Nom : DUPONT"), QStringLiteral("Email : ")}));

        QVERIFY(QDir().mkpath(m_maison.path() + QStringLiteral("/export")));
        const Execution exportation =
            lancer({QStringLiteral("exporter"), m_maison.path() + QStringLiteral("/export")});
        QCOMPARE(exportation.code, 0);
        QVERIFY(exportation.sortie.contains(
            QStringLiteral("Les fichiers du ou des tetravues ont été exportés.")));
        // The export goes into a subfolder named after the full member number with dashes, and
        // holds the six created files.
        QCOMPARE(QDir(m_maison.path() + QStringLiteral("/export/01-2345-6789")).entryList(QDir::Files).size(),
                 6);

        // With no argument, paquet works on the default working folder and names the zip after the
        // digits of the number.
        const Execution emballage = lancer({QStringLiteral("paquet")});
        QCOMPARE(emballage.code, 0);
        QVERIFY(emballage.sortie.contains(QStringLiteral("Paquet créé : ") + travail() +
                                          QStringLiteral("0123456789.zip")));
        // Le paquet tient les six fichiers créés, octet pour octet, lisibles par les trois lecteurs.
        QStringList produits;
        // trimmed() removes the two-space indent, which turns the listed lines back into plain
        // paths.
        for (const QString &ligne : sortie.mid(10))
            produits << ligne.trimmed();
        VerificationZip::verifierPaquet(travail() + QStringLiteral("0123456789.zip"), produits);
    }

    // Les avertissements s'affichent sans empêcher la création.
    void avertissementsSansBlocage() {
        // A is passed twice, so B duplicates A. D is under screen size, while C is exactly screen
        // size and must not warn.
        const QStringList photos{m_photos.at(0), m_photos.at(0), m_photos.at(2), m_photos.at(3)};
        const Execution e = lancer(QStringList{QStringLiteral("creer")} + inscription() + photos);
        QCOMPARE(e.code, 0);
        // Warnings go to standard error, the exit code stays 0, and the files are still created.
        QCOMPARE(
            lignes(e.erreur),
            QStringList({QStringLiteral("Attention : L'image B est la même photographie que l'image A."),
                         QStringLiteral("Attention : L'image D ne mesure que 1600 × 1067 pixels : elle sera "
                                        "montrée plus petite que l'écran de 1920 × 1080.")}));
        QVERIFY(e.sortie.contains(QStringLiteral("Tous les fichiers ont été créés.")));
    }

    // Une inscription enregistrée par la fenêtre se crée telle quelle, dans le dossier demandé.
    void creerDepuisFichierDeReglages() {
        // Value-initialised, so every field not set here keeps its default. Photo() is indexed
        // from 1 to 4.
        TDonneesTetravue d{};
        d.NumAdherent.affecter(u"01-2345-6789");
        d.Titre.affecter(u"Été");
        d.Nom.affecter(u"martin");
        for (int i = 1; i <= 4; ++i)
            d.Photo(i).affecter(m_photos.at(i - 1));
        d.ModeAdapte.affecter(true);
        const QString fichier = m_maison.filePath(QStringLiteral("inscription.tvx"));
        qint64 ecrits = 0;
        // Written the way the window saves it; the settings file then replaces every option on the
        // command line.
        QVERIFY(EnregistrerFichierTetravue(fichier, d, &ecrits, nullptr));
        const QString dossier = m_maison.filePath(QStringLiteral("ailleurs"));

        const Execution e = lancer({QStringLiteral("creer"), fichier, QStringLiteral("--dossier"), dossier});
        QCOMPARE(e.code, 0);
        QVERIFY(QFileInfo::exists(dossier + QStringLiteral("/0123456789-Été.pte")));
        QVERIFY(QFileInfo::exists(dossier + QStringLiteral("/0123456789_Bordereau.txt")));
        // init() removed Documents, so the default working folder still being absent proves that
        // nothing went there.
        QVERIFY(!QFileInfo::exists(travail()));

        // Une photographie disparue arrête tout, en la nommant.
        d.Photo(3).affecter(m_maison.filePath(QStringLiteral("disparue.jpg")));
        QVERIFY(EnregistrerFichierTetravue(fichier, d, &ecrits, nullptr));
        const Execution manque =
            lancer({QStringLiteral("creer"), fichier, QStringLiteral("--dossier"), dossier});
        QCOMPARE(manque.code, 1);
        QVERIFY(manque.erreur.contains(QStringLiteral("disparue.jpg")));
    }

    // Chaque refus laisse le dossier de travail tel qu'il était.
    void refus_data() {
        QTest::addColumn<QStringList>("options");
        // A positive value is how many of the four photos are passed. -1, -2 and -3 each swap
        // photo C for a bad file, as set up in refus().
        QTest::addColumn<int>("photos"); // nombre de photographies passées
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        const QStringList titre{QStringLiteral("--titre"), QStringLiteral("Saisons")};
        const QStringList adherent{QStringLiteral("--adherent"), QStringLiteral("01-2345-6789")};
        // Wrong usage (photo count, unknown option, missing title) exits with 2, while a bad value
        // exits with 1.
        QTest::newRow("trois photos")
            << (adherent + titre) << 3 << 2 << QStringLiteral("quatre photographies");
        QTest::newRow("option inconnue") << (adherent + titre + QStringList{QStringLiteral("--couleur")}) << 4
                                         << 2 << QStringLiteral("Option inconnue : --couleur");
        QTest::newRow("sans titre") << adherent << 4 << 2 << QStringLiteral("--titre");
        QTest::newRow("lettre dans le numéro")
            << (QStringList{QStringLiteral("--adherent"), QStringLiteral("01-2345-678A")} + titre) << 4 << 1
            << QStringLiteral("chiffres et des tirets");
        QTest::newRow("numéro court")
            << (QStringList{QStringLiteral("--adherent"), QStringLiteral("01-2345-678")} + titre) << 4 << 1
            << QStringLiteral("12 caractères");
        // Twelve characters made of digits and dashes, but with the dashes in the wrong places, so
        // only the layout check can reject it.
        QTest::newRow("numéro mal formé")
            << (QStringList{QStringLiteral("--adherent"), QStringLiteral("12-345-78909")} + titre) << 4 << 1
            << QStringLiteral("doit avoir la forme 01-2345-6789");
        QTest::newRow("titre avec barre")
            << (adherent + QStringList{QStringLiteral("--titre"), QStringLiteral("../x")}) << 4 << 1
            << QStringLiteral("« / »");
        // ".." contains no slash, so it needs a check of its own.
        QTest::newRow("titre point-point")
            << (adherent + QStringList{QStringLiteral("--titre"), QStringLiteral("..")}) << 4 << 1
            << QStringLiteral("Le titre du Tetravue");
        QTest::newRow("photo absente") << (adherent + titre) << -1 << 1 << QStringLiteral("absente.jpg");
        QTest::newRow("pas un JPEG") << (adherent + titre) << -2 << 1 << QStringLiteral("texte.jpg");
        QTest::newRow("photo dans le dossier de travail")
            << (adherent + titre) << -3 << 1 << QStringLiteral("dossier de travail");
    }

    // Each row first puts a decoy named like image A's output into the working folder. At the end,
    // that decoy must be the only file there, so a refused run has created nothing.
    void refus() {
        QFETCH(QStringList, options);
        QFETCH(int, photos);
        QFETCH(int, code);
        QFETCH(QString, message);

        QVERIFY(QDir().mkpath(travail()));
        const QString temoin = travail() + QStringLiteral("0123456789_A.jpg");
        QVERIFY(FichiersTest::ecrireTout(temoin, FabriqueJpeg::Jpeg(64, 48)));

        // qMax keeps three photos both for the three-photo row and for the negative codes. For
        // example, -2 gives A, B, texte.jpg, and then D is added below.
        QStringList sources = m_photos.mid(0, qMax(photos, 3));
        if (photos == -1)
            sources[2] = m_maison.filePath(QStringLiteral("absente.jpg"));
        if (photos == -2) {
            sources[2] = m_maison.filePath(QStringLiteral("texte.jpg"));
            QVERIFY(FichiersTest::ecrireTout(sources[2], "ceci n'est pas une image"));
        }
        // The photo then lies inside the very folder the tool would write to.
        if (photos == -3)
            sources[2] = temoin;
        if (photos < 0)
            sources << m_photos.at(3);

        const Execution e = lancer(QStringList{QStringLiteral("creer")} + options + sources);
        QCOMPARE(e.code, code);
        QVERIFY2(e.erreur.contains(message), qPrintable(e.erreur));
        QVERIFY(!e.sortie.contains(QStringLiteral("Tous les fichiers ont été créés.")));
        // Only file names are compared, so any output left behind, other than a file with the
        // decoy's own name, makes the row fail.
        QCOMPARE(QDir(travail()).entryList(QDir::Files), QStringList{QStringLiteral("0123456789_A.jpg")});
    }

    // Projet créé une fois pour les rendus du diaporama, et sa copie dont les photos manquent.
    QString projetDiaporama() {
        // The project is built once under diaporama/, which init() never removes, so later data
        // rows reuse it. An empty return makes the caller's QVERIFY fail.
        const QString dossier = m_maison.path() + QStringLiteral("/diaporama/");
        const QString projet = dossier + QStringLiteral("travail/0123456789-Saisons.pte");
        if (QFileInfo::exists(projet))
            return projet;
        const Execution creation = lancer(argumentsCreer(
            inscription() + QStringList{QStringLiteral("--dossier"), dossier + QStringLiteral("travail")}));
        if (creation.code != 0)
            return QString();
        QFile source(projet);
        QByteArray texte = source.open(QIODevice::ReadOnly) ? source.readAll() : QByteArray();
        // Every occurrence of the travail/ path in the project text is pointed at sans_photos/,
        // where no photo is copied, so the copy refers to missing pictures.
        texte.replace((dossier + QStringLiteral("travail/")).toUtf8(),
                      (dossier + QStringLiteral("sans_photos/")).toUtf8());
        QDir().mkpath(dossier + QStringLiteral("sans_photos"));
        QFile copie(dossier + QStringLiteral("sans_photos/0123456789-Saisons.pte"));
        if (!copie.open(QIODevice::WriteOnly) || copie.write(texte) != texte.size())
            return QString();
        // A file with the .pte extension but content that is not a slideshow project.
        QFile etranger(dossier + QStringLiteral("etranger.pte"));
        if (!etranger.open(QIODevice::WriteOnly) || etranger.write("[General]\nvolume=3\n") <= 0)
            return QString();
        return projet;
    }

    // PROJET, SANS_PHOTOS, ETRANGER and IMAGE are placeholders that diaporama() swaps for real
    // paths.
    void diaporama_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QSize>("taille"); // de l'image écrite ; invalide quand rien ne doit l'être
        QTest::addColumn<QString>("message");

        const QString p = QStringLiteral("PROJET"), i = QStringLiteral("IMAGE");
        QTest::newRow("instant") << QStringList{p, QStringLiteral("--instant"), QStringLiteral("0"), i} << 0
                                 << QSize(1920, 1080) << QStringLiteral("Image écrite : ");
        QTest::newRow("instant et taille")
            << QStringList{p, QStringLiteral("--instant=16000"), QStringLiteral("--taille"),
                           QStringLiteral("640x360"), i}
            << 0 << QSize(640, 360) << QString();
        QTest::newRow("fin") << QStringList{p, QStringLiteral("--instant"), QStringLiteral("fin"), i} << 0
                             << QSize(1920, 1080) << QString();
        // Huit cases de 480 × 270 : quatre colonnes, deux rangées, titre et légendes.
        QTest::newRow("planche, sans écran") << QStringList{p, QStringLiteral("--planche"), i} << 0
                                             << QSize(2016, 708) << QStringLiteral("Planche écrite : ");
        // A sheet adds a fixed 96 pixels in width and 168 in height to the grid: 4 × 480 + 96 =
        // 2016 and 2 × 270 + 168 = 708; with 320 × 180 cells, 4 × 320 + 96 = 1376 and 2 × 180 +
        // 168 = 528.
        QTest::newRow("planche aux cases données")
            << QStringList{p, QStringLiteral("--planche"), QStringLiteral("--taille"),
                           QStringLiteral("320x180"), i}
            << 0 << QSize(1376, 528) << QString();
        // Missing photos make the exit code 1, yet the image is still written at full size.
        QTest::newRow("photos manquantes")
            << QStringList{QStringLiteral("SANS_PHOTOS"), QStringLiteral("--instant"), QStringLiteral("0"), i}
            << 1 << QSize(1920, 1080)
            << QStringLiteral("Diaporama incomplet : photo introuvable : 0123456789_A.jpg ; ");
        QTest::newRow("fichier étranger")
            << QStringList{QStringLiteral("ETRANGER"), QStringLiteral("--instant"), QStringLiteral("0"), i}
            << 1 << QSize()
            << QStringLiteral(
                   "Diaporama impossible à montrer : ce fichier n'est pas un projet de diaporama.");
        QTest::newRow("projet absent")
            << QStringList{QStringLiteral("absent.pte"), QStringLiteral("--planche"), i} << 1 << QSize()
            << QStringLiteral("introuvable ou illisible");
        // The folder "pas/de" doesn't exist, so writing fails and no image appears.
        QTest::newRow("image impossible à écrire")
            << QStringList{p, QStringLiteral("--instant"), QStringLiteral("0"),
                           QStringLiteral("pas/de/dossier.png")}
            << 1 << QSize() << QStringLiteral("n'a pas pu être écrite");
        QTest::newRow("ni instant ni planche") << QStringList{p, i} << 2 << QSize()
                                               << QStringLiteral("Donnez soit --instant MS, soit --planche.");
        QTest::newRow("instant et planche")
            << QStringList{p, QStringLiteral("--planche"), QStringLiteral("--instant"), QStringLiteral("0"),
                           i}
            << 2 << QSize() << QStringLiteral("Donnez soit --instant MS, soit --planche.");
        QTest::newRow("instant négatif")
            << QStringList{p, QStringLiteral("--instant"), QStringLiteral("-5"), i} << 2 << QSize()
            << QStringLiteral("Instant invalide : -5");
        // A size of 8 × 8 is refused as wrong usage, before any rendering.
        QTest::newRow("taille trop petite") << QStringList{p,
                                                           QStringLiteral("--instant"),
                                                           QStringLiteral("0"),
                                                           QStringLiteral("--taille"),
                                                           QStringLiteral("8x8"),
                                                           i}
                                            << 2 << QSize() << QStringLiteral("Taille invalide : 8x8");
        QTest::newRow("image oubliée") << QStringList{p, QStringLiteral("--planche")} << 2 << QSize()
                                       << QStringLiteral("Donnez le projet puis l'image à écrire.");
    }

    // Every row shares one project and one output image path.
    void diaporama() {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QSize, taille);
        QFETCH(QString, message);
        const QString projet = projetDiaporama();
        QVERIFY(!projet.isEmpty());
        const QString dossier = m_maison.path() + QStringLiteral("/diaporama/");
        const QString image = dossier + QStringLiteral("rendu.png");
        // The image is removed first, so whether it exists afterwards reflects this run alone.
        QFile::remove(image);
        // Each argument is taken by reference, so the placeholders are replaced in the fetched
        // list itself.
        for (QString &a : arguments) {
            if (a == QStringLiteral("PROJET"))
                a = projet;
            else if (a == QStringLiteral("SANS_PHOTOS"))
                a = dossier + QStringLiteral("sans_photos/0123456789-Saisons.pte");
            else if (a == QStringLiteral("ETRANGER"))
                a = dossier + QStringLiteral("etranger.pte");
            else if (a == QStringLiteral("IMAGE"))
                a = image;
        }
        // La planche se rend aussi sans écran ni plateforme graphique choisie.
        const bool sansEcran =
            QString::fromUtf8(QTest::currentDataTag()).contains(QStringLiteral("sans écran"));
        const Execution e = lancer(QStringList{QStringLiteral("diaporama")} + arguments, sansEcran);
        QCOMPARE(e.code, code);
        const QString tout = e.sortie + e.erreur;
        QVERIFY2(tout.contains(message), qPrintable(tout));
        // Every failure must also explain itself on standard error, whatever the message checked
        // above.
        if (code != 0)
            QVERIFY(!e.erreur.isEmpty());
        // The image exists exactly when the row gives a valid size, which covers both "written"
        // and "not written".
        QCOMPARE(QFileInfo::exists(image), taille.isValid());
        if (taille.isValid())
            QCOMPARE(QImage(image).size(), taille);
    }

    // Des titres que le bordereau, en Windows-1252, ne sait pas écrire tels quels : « Věra » y devient
    // « Vera », et la barre de division « ∕ » une barre « / ». La dernière inscription est relue
    // d'après les noms exacts, et rien n'est lu ni écrit hors du dossier de travail, même quand un
    // sous-dossier « 0123456789- » s'y trouve et qu'un fichier attend là où mènerait « /../../ ».
    void titresHorsWindows1252_data() {
        QTest::addColumn<QString>("titre");
        QTest::newRow("Věra") << QStringLiteral("Věra");
        // The title uses the division slash U+2215, not "/", so it must not become a path
        // separator when file names are built.
        QTest::newRow("∕..∕..∕secret") << QStringLiteral("∕..∕..∕secret");
    }

    void titresHorsWindows1252() {
        QFETCH(QString, titre);
        // If the division slashes became real slashes, "0123456789-∕..∕..∕secret.pte" would
        // resolve as Temp/0123456789-/../../secret.pte, which is Documents/Tetravue/secret.pte:
        // the decoy written below.
        QVERIFY(QDir().mkpath(travail() + QStringLiteral("0123456789-")));
        const QString leurre = m_maison.path() + QStringLiteral("/Documents/Tetravue/secret.pte");
        QVERIFY(FichiersTest::ecrireTout(leurre, "hors du dossier de travail"));
        // This snapshot leaves out the working folder, where creation is supposed to write.
        const QStringList avant = arborescence(m_maison.path(), travail());

        const Execution creation =
            lancer(argumentsCreer({QStringLiteral("--adherent"), QStringLiteral("01-2345-6789"),
                                   QStringLiteral("--titre"), titre}));
        QCOMPARE(creation.code, 0);
        QStringList produits;
        for (const char *nom :
             {"0123456789_A.jpg", "0123456789_B.jpg", "0123456789_C.jpg", "0123456789_D.jpg"})
            produits << travail() + QString::fromLatin1(nom);
        // The project file keeps the title exactly as given, division slashes included.
        produits << travail() + QStringLiteral("0123456789-") + titre + QStringLiteral(".pte")
                 << travail() + QStringLiteral("0123456789_Bordereau.txt");

        const Execution emballage = lancer({QStringLiteral("paquet")});
        QVERIFY2(emballage.code == 0, qPrintable(emballage.erreur));
        VerificationZip::verifierPaquet(travail() + QStringLiteral("0123456789.zip"), produits);
        // verifierPaquet reports through QTest checks but can't stop this function, so a failure
        // there is caught here before the export runs on a bad state.
        if (QTest::currentTestFailed())
            return;

        const QString exportation = m_maison.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(exportation));
        const Execution copie = lancer({QStringLiteral("exporter"), exportation});
        QVERIFY2(copie.code == 0, qPrintable(copie.erreur));
        // Hidden entries are listed too, so an extra dot-file in the export would make the
        // comparison fail.
        QStringList copies = QDir(exportation + QStringLiteral("/01-2345-6789"))
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QStringList attendues;
        for (const QString &p : produits)
            attendues << QFileInfo(p).fileName();
        copies.sort();
        attendues.sort();
        QCOMPARE(copies, attendues);

        // Hors du dossier de travail et de l'exportation, rien n'a changé.
        QCOMPARE(arborescence(m_maison.path(), travail(), exportation), avant);
        // The comparison just above also excludes the export folder and the desktop trash. The
        // decoy's content is checked on top of that, since a rewrite with the same bytes would
        // show only in its date.
        QCOMPARE(FichiersTest::lireTout(leurre), QByteArray("hors du dossier de travail"));
    }

    // L'envoi en ligne de commande, vers un vrai serveur FTP et un vrai relais : le paquet arrive
    // octet pour octet, l'avis au relais, et le code de sortie ne vaut 0 que si tout a abouti.
    void envoyer() {
        ServeurFTPTest ftp;
        ServeurFTPTest::Options options;
        // Two upload folders: UR00 for the national contest and UR01 for the region.
        options.dossiers = {QStringLiteral("UR00"), QStringLiteral("UR01")};
        QVERIFY2(ftp.demarrer(options), qPrintable(ftp.erreur()));
        ServeurSmtpPython smtp;
        QString erreur;
        QVERIFY2(smtp.demarrer(DeploiementDeTest::CompteSmtp, DeploiementDeTest::MotDePasseSmtp, &erreur),
                 qPrintable(erreur));
        const QString deploiement = fichierDeploiement(ftp, smtp.port(), {});

        // Adding a name makes it appear in capitals in the notice sent to the relay.
        QCOMPARE(lancer(argumentsCreer(inscription() +
                                       QStringList{QStringLiteral("--nom"), QStringLiteral("martin")}))
                     .code,
                 0);
        const Execution national =
            lancer({QStringLiteral("envoyer"), QStringLiteral("--deploiement"), deploiement});
        QVERIFY2(national.code == 0, qPrintable(national.sortie + national.erreur));
        // The exit code is 0 only if both the upload and the notice succeeded.
        QVERIFY(national.sortie.contains(QStringLiteral("Concours national : envoi dans /UR00.")));
        QVERIFY(national.sortie.contains(
            QStringLiteral("Votre tetravue a bien été transféré sur le Serveur LNA.")));
        QVERIFY(national.sortie.contains(QStringLiteral("100 %")));
        QVERIFY(national.sortie.contains(QStringLiteral("L'avis par courriel a été remis au relais.")));
        const QByteArray paquet = FichiersTest::lireTout(travail() + QStringLiteral("0123456789.zip"));
        QVERIFY(paquet.size() > 1000);
        // The server's copy must match the local zip byte for byte.
        QCOMPARE(FichiersTest::lireTout(ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))), paquet);
        // Polls until the relay has stored the message, since delivery can finish after the
        // command has returned.
        QTRY_COMPARE(smtp.messagesRecus().size(), 1);
        QVERIFY(smtp.messagesRecus().at(0).octets.contains(
            "MARTIN  N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : Saisons."));
        QVERIFY(national.sortie.contains(QStringLiteral("Vérification par le serveur…")));
        // Une ligne au journal des envois, avec l'empreinte du paquet parti.
        const QList<QByteArray> journal =
            FichiersTest::lireTout(m_maison.path() + QStringLiteral("/Documents/Tetravue/envois.txt"))
                .split('\n');
        // One log line plus the empty piece after its final newline gives two.
        QCOMPARE(journal.size(), 2);
        // Only the end of the line is checked: number, folder, size, SHA-256 of the zip as sent,
        // and the two outcomes. Whatever comes before the first tab is not checked.
        const QByteArray attendu = "\t0123456789\t/UR00\t" + QByteArray::number(paquet.size()) +
                                   " octets\tSHA-256 " +
                                   QCryptographicHash::hash(paquet, QCryptographicHash::Sha256).toHex() +
                                   "\tenvoi : transféré\tavis : remis";
        QVERIFY2(journal.at(0).endsWith(attendu), journal.at(0).constData());

        // Régional : le dossier de la région, et pas d'avis.
        const Execution regional = lancer({QStringLiteral("envoyer"), QStringLiteral("--regionaux"),
                                           QStringLiteral("--deploiement"), deploiement});
        // The regional send runs on the same package and deployment file.
        QVERIFY2(regional.code == 0, qPrintable(regional.sortie + regional.erreur));
        QVERIFY(regional.sortie.contains(QStringLiteral("le site des concours de l'UR01")));
        QVERIFY(!regional.sortie.contains(QStringLiteral("avis")));
        QCOMPARE(FichiersTest::lireTout(ftp.cheminLocal(QStringLiteral("/UR01/0123456789.zip"))), paquet);
        // The count is still one, so the regional send wrote no notice.
        QCOMPARE(smtp.messagesRecus().size(), 1);
    }

    void envoyerEchecs_data() {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // "cas" tells envoyerEchecs which single fault to set up before running envoyer.
        QTest::newRow("mot de passe FTP refusé")
            << "ftp" << 1
            << "Le Serveur LNA a refusé l'identification de l'Outil Tetravue. \nCette version de l'outil";
        QTest::newRow("relais qui refuse le mot de passe")
            << "smtp" << 1
            << "Votre tetravue a bien été transféré sur le Serveur LNA, mais l'avis par courriel qui "
               "prévient la "
               "LNA n'a pas pu être envoyé : le relais de courrier a refusé l'identification de l'outil.\n"
               "Réponse du relais : 535 ";
        // This number is accepted by the JSON file but refused when the send is attempted.
        QTest::newRow("numéro mal formé dans la dernière inscription")
            << "numero" << 1 << "son numéro d'adhérent « 12-345-78909 » n'a pas la forme 01-2345-6789";
        QTest::newRow("option inconnue") << "option" << 2 << "Option inconnue : --vite";
        QTest::newRow("fichier de déploiement absent") << "deploiement" << 1 << "ne peut pas servir";
        // Nothing is created, so envoyer finds only an empty working folder.
        QTest::newRow("aucun Tetravue créé") << "rien" << 1 << "Aucun Tetravue n'a été créé";
    }

    void envoyerEchecs() {
        QFETCH(QString, cas);
        QFETCH(int, code);
        QFETCH(QString, message);
        // A default server, with no folder options, is used for every failure case.
        ServeurFTPTest ftp;
        QVERIFY2(ftp.demarrer(), qPrintable(ftp.erreur()));
        ServeurSmtpPython smtp;
        QString erreur;
        QVERIFY2(smtp.demarrer(DeploiementDeTest::CompteSmtp, DeploiementDeTest::MotDePasseSmtp, &erreur),
                 qPrintable(erreur));
        QJsonObject remplacement;
        if (cas == QLatin1String("ftp"))
            remplacement.insert(QStringLiteral("ftpMotDePasse"), QStringLiteral("faux"));
        if (cas == QLatin1String("smtp"))
            remplacement.insert(QStringLiteral("smtpMotDePasse"), QStringLiteral("faux"));
        // Only the password named by the case is replaced, so each row has exactly one fault.
        QString deploiement = fichierDeploiement(ftp, smtp.port(), remplacement);
        // This path is never written, so the tool gets a deployment file that doesn't exist.
        if (cas == QLatin1String("deploiement"))
            deploiement = m_maison.filePath(QStringLiteral("absent.json"));
        // Every case except "rien" first creates a normal inscription for envoyer to send.
        if (cas == QLatin1String("rien"))
            QVERIFY(QDir().mkpath(travail()));
        else
            QCOMPARE(lancer(argumentsCreer(inscription())).code, 0);
        if (cas == QLatin1String("numero")) {
            // Une inscription notée par une version qui acceptait un numéro mal formé.
            const QString note = DerniereInscription::CheminEnregistrement(travail());
            QByteArray json = FichiersTest::lireTout(note);
            // Checking that the number is present first means the replace below cannot silently do
            // nothing.
            QVERIFY2(json.contains("\"01-2345-6789\""), json.constData());
            json.replace("\"01-2345-6789\"", "\"12-345-78909\"");
            QVERIFY(FichiersTest::ecrireTout(note, json));
        }
        // The deployment path always follows --deploiement, and the extra option, when present,
        // comes last.
        QStringList arguments{QStringLiteral("envoyer"), QStringLiteral("--deploiement"), deploiement};
        if (cas == QLatin1String("option"))
            arguments << QStringLiteral("--vite");
        const Execution e = lancer(arguments);
        QCOMPARE(e.code, code);
        // The message is checked on standard error alone.
        QVERIFY2(e.erreur.contains(message), qPrintable(e.erreur));
        // Le relais a refusé l'avis : le paquet, lui, est arrivé, et le message le dit ; l'avis seul
        // se renvoie ensuite, sans le paquet.
        if (cas == QLatin1String("smtp")) {
            // The error tells the user which command resends only the notice.
            QVERIFY(e.erreur.contains(QStringLiteral("tetravue-cli envoyer --avis-seul")));
            QVERIFY(QFile::exists(ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));
            // The upload went through, but the relay accepted no message.
            QVERIFY(smtp.messagesRecus().isEmpty());
            // A new deployment file with the right password is written, and only the notice is
            // sent.
            const Execution renvoi =
                lancer({QStringLiteral("envoyer"), QStringLiteral("--avis-seul"),
                        QStringLiteral("--deploiement"), fichierDeploiement(ftp, smtp.port(), {})});
            QVERIFY2(renvoi.code == 0, qPrintable(renvoi.sortie + renvoi.erreur));
            QVERIFY(renvoi.sortie.contains(QStringLiteral("L'avis par courriel a été remis au relais.")));
            // Nothing about the package is printed, so it was not sent a second time.
            QVERIFY(!renvoi.sortie.contains(QStringLiteral("Paquet")));
            QTRY_COMPARE(smtp.messagesRecus().size(), 1);
            return;
        }
        // For a refused FTP login or a bad stored number, nothing reaches the server.
        if (cas == QLatin1String("ftp") || cas == QLatin1String("numero"))
            QCOMPARE(QDir(ftp.cheminLocal(QStringLiteral("/UR00"))).entryList(QDir::Files), QStringList());
        // No case in this table leads to a delivered notice.
        QVERIFY(smtp.messagesRecus().isEmpty());
    }

    // Ctrl+C pendant l'envoi l'annule comme le bouton de la fenêtre : rien sous le nom final, un
    // message qui le dit, et le code de sortie d'une commande interrompue.
    void envoyerInterrompu() {
        ServeurFTPTest ftp;
        ServeurFTPTest::Options options;
        // Limits the server to 20 ko/s, so the upload is still running when the interrupt comes.
        options.debitMax = 20 * 1000;
        QVERIFY2(ftp.demarrer(options), qPrintable(ftp.erreur()));
        QCOMPARE(lancer(argumentsCreer(inscription())).code, 0);
        // The interrupt arrives during the upload, before any notice, so the SMTP port is given as
        // 0.
        const QString deploiement = fichierDeploiement(ftp, 0, {});

        // Started by hand instead of through lancer(), because the test must act while the process
        // is still running.
        QProcess p;
        p.setProcessEnvironment(environnement());
        p.start(QStringLiteral(TETRAVUE_DOSSIER_BIN "/tetravue-cli"),
                {QStringLiteral("envoyer"), QStringLiteral("--deploiement"), deploiement});
        QVERIFY(p.waitForStarted());
        QString sortie;
        // The upload first goes to a ".envoi" name; the final name appears only once the transfer
        // has finished.
        const QString temporaire = ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip.envoi"));
        // The comma expression reads standard output on each poll and then checks that the
        // temporary file holds bytes, which means the transfer is under way.
        QTRY_VERIFY_WITH_TIMEOUT(
            (sortie += QString::fromUtf8(p.readAllStandardOutput()), QFileInfo(temporaire).size() > 0),
            20000);
        QVERIFY2(sortie.contains(QStringLiteral("Connecté au serveur")), qPrintable(sortie));
        // À 20 ko/s, l'envoi durerait encore bien plus longtemps : la commande rend la main plus tôt
        // que le plus court des délais de l'outil (5 s pour la réponse à QUIT), sans en attendre
        // aucun. La latence d'Annuler elle-même se mesure dans bench_ftp.
        ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        // Three seconds is less than the five-second QUIT timeout, so ending in time shows that
        // the tool did not wait for any of its own timeouts.
        QVERIFY(p.waitForFinished(3000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // 130 is 128 plus SIGINT's value of 2, the usual exit code for a command stopped by
        // Ctrl+C.
        QCOMPARE(p.exitCode(), 130);
        const QString erreur = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(erreur.contains(QStringLiteral("Le transfert a été annulé")), qPrintable(erreur));
        // Only the temporary name could have been written, and the final name must not exist.
        QVERIFY(!QFileInfo::exists(ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));
        const QList<QByteArray> journal =
            FichiersTest::lireTout(m_maison.path() + QStringLiteral("/Documents/Tetravue/envois.txt"))
                .split('\n');
        QCOMPARE(journal.size(), 2);
        // The cancelled send is still logged, with its outcome marked as cancelled.
        QVERIFY2(journal.at(0).contains("\tenvoi : annulé"), journal.at(0).constData());
    }

    void exporterOuEmballerSansTetravue_data() {
        QTest::addColumn<QStringList>("arguments");
        // The system temporary folder exists, so the refusal can only come from there being no
        // Tetravue.
        QTest::newRow("exporter") << QStringList{QStringLiteral("exporter"), QDir::tempPath()};
        QTest::newRow("paquet") << QStringList{QStringLiteral("paquet")};
    }

    // The working folder exists but is empty, which separates "nothing created" from "no working
    // folder".
    void exporterOuEmballerSansTetravue() {
        QFETCH(QStringList, arguments);
        QVERIFY(QDir().mkpath(travail()));
        const Execution e = lancer(arguments);
        // Both commands refuse with exit code 1 and the same message.
        QCOMPARE(e.code, 1);
        QVERIFY2(e.erreur.contains(QStringLiteral("Aucun Tetravue n'a été créé")), qPrintable(e.erreur));
        // Neither command leaves anything in the working folder, not even an empty zip.
        QVERIFY(QDir(travail()).isEmpty());
    }
};

// No GUI application object is created; the graphical work happens only in the tetravue-cli child
// processes.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
