// Création d'un Tetravue par le cœur : fichiers produits, projet, bordereau, refus et arrêts.
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "builder/ModelePTE.h"
#include "builder/PreparationsAnticipees.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/ShellDeTest.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

namespace {

// Une inscription complète : quatre photographies fabriquées et leurs aperçus.
struct Banc {
    QTemporaryDir maison;
    ShellDeTest shell;
    EntreeTetravue entree;

    explicit Banc(QList<QSize> tailles = {{1920, 1280}, {1280, 1920}, {1920, 1080}, {1600, 1067}}) {
        // HOME points into the temporary directory, so the work folder under Documents and the
        // user trash under .local/share/Trash (checked in ancienneInscriptionALaCorbeille) both
        // live inside it and disappear with the bench.
        qputenv("HOME", maison.path().toLocal8Bit());
        // The work folder is created before any build, so tests that expect old files to be sent
        // to the trash can drop them there right away.
        QDir().mkpath(travail());
        entree.inscription.numeroAdherent = QStringLiteral("01-2345-6789");
        entree.inscription.prenom = QStringLiteral("Jean");
        entree.inscription.nom = QStringLiteral("DUPONT");
        entree.inscription.mail = QStringLiteral("jean@exemple.fr");
        entree.inscription.titre = QStringLiteral("Saisons");
        entree.dossierTravail = travail();
        // Each of the four slots gets a generated JPEG of its own size; the seed i + 1 makes the
        // pixels differ even when two sizes match, so no duplicate-photo warning is triggered by
        // accident.
        for (int i = 0; i < 4; ++i) {
            const QString chemin = maison.filePath(QStringLiteral("source%1.jpg").arg(i));
            // Une photographie différente par emplacement, même à taille égale.
            FichiersTest::ecrireTout(chemin,
                                     FabriqueJpeg::Encoder(FabriqueJpeg::ImagePhoto(
                                         tailles.at(i).width(), tailles.at(i).height(), quint32(i + 1))));
            entree.inscription.emplacements[i].source = chemin;
            QString erreur;
            // The preview is loaded here as the real input would carry it; a failure aborts the
            // whole test binary with the loader's message, since no test could run on a half-built
            // entry.
            if (!ChargerApercu(chemin, entree.inscription.emplacements[i].apercu, &erreur))
                qFatal("%s", qPrintable(erreur));
        }
    }

    // The trailing slash lets callers append a file name directly, as every expected path in this
    // suite does.
    QString travail() const { return maison.path() + QStringLiteral("/Documents/Tetravue/Temp/"); }

    QStringList fichiersDuTravail() const {
        // Hidden files are listed too, so a leftover such as ".cache" would still show up, and
        // sorting by name gives a stable order to compare against.
        return QDir(travail()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// The result of open is not checked: a missing file yields an empty array, so the comparison that
// follows fails rather than the test crashing.
QByteArray lire(const QString &chemin) {
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The project is read as UTF-8 lines without its header and its final line break.
QStringList lignesProjet(const QString &chemin) {
    QByteArray octets = lire(chemin);
    // Drops the three-byte UTF-8 byte order mark that creationComplete checks at the start of the
    // project.
    octets.remove(0, 3);
    QStringList lignes = QString::fromUtf8(octets).split(QStringLiteral("\r\n"));
    // The file ends with CRLF, so the split leaves one empty last element: "a\r\nb\r\n" gives
    // ["a", "b", ""], trimmed to ["a", "b"].
    lignes.removeLast();
    return lignes;
}

} // namespace

class TestConstruction : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void creationComplete();
    void etapesAnnoncees();
    void bordereauSansNoms();
    void dateEtHeureDuBordereau();
    void titreAccentue();
    void optionsDesVignettes();
    void ancienneInscriptionALaCorbeille();
    void dossierVideNonTouche();
    void referenceImageManquante_data();
    void referenceImageManquante();
    void refusAvantToutEffacement_data();
    void refusAvantToutEffacement();
    void copieManquee_data();
    void copieManquee();
    void avertissements_data();
    void avertissements();
    void memesFichiersAvecAnticipation();
};

void TestConstruction::initTestCase() {
    // La suite tourne sous fr_FR.UTF-8 ; le bordereau suit la locale pour la date et l'heure.
    std::setlocale(LC_ALL, "");
}

void TestConstruction::creationComplete() {
    Banc banc;
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Complete));
    const QString t = banc.travail();
    // The member number "01-2345-6789" keeps only its digits, "0123456789", in every produced
    // name; the four images come first, then the project, then the summary.
    QCOMPARE(r.fichiers,
             QStringList({t + QStringLiteral("0123456789_A.jpg"), t + QStringLiteral("0123456789_B.jpg"),
                          t + QStringLiteral("0123456789_C.jpg"), t + QStringLiteral("0123456789_D.jpg"),
                          t + QStringLiteral("0123456789-Saisons.pte"),
                          t + QStringLiteral("0123456789_Bordereau.txt")}));
    for (const QString &f : r.fichiers)
        QVERIFY2(QFile::exists(f), qPrintable(f));
    QCOMPARE(r.nomFichierPTE, t + QStringLiteral("0123456789-Saisons.pte"));
    QCOMPARE(r.dimPhotos[0], (TDimPhoto{1920, 1280}));
    // The recorded height for D is 1068 while the source is 1067 pixels high and the step report
    // in etapesAnnoncees still says 1067.
    QCOMPARE(r.dimPhotos[3], (TDimPhoto{1600, 1068}));

    const QByteArray projet = lire(r.nomFichierPTE);
    QVERIFY(projet.startsWith("\xEF\xBB\xBF[main]\r\n"));
    QVERIFY(projet.endsWith("end\r\n"));
    const QStringList l = lignesProjet(r.nomFichierPTE);
    QCOMPARE(l.size(), 1561);
    QCOMPARE(l.at(9), QStringLiteral("ProjectFilePath=") + r.nomFichierPTE);
    QCOMPARE(l.at(222), QStringLiteral("SlideID=0123456789"));
    QCOMPARE(l.at(667), QStringLiteral("    Text=\"Saisons\""));
    QCOMPARE(l.at(289), QStringLiteral("  object 0123456789_A:Image"));
    QCOMPARE(l.at(316), QStringLiteral("    ImageName=") + t + QStringLiteral("0123456789_A.jpg"));
    QCOMPARE(l.at(339), QStringLiteral("      ScaleX=29.012346"));
    QCOMPARE(l.at(340), QStringLiteral("      ScaleY=29.012346"));
    QCOMPARE(l.at(358), QStringLiteral("  object 0123456789_B:Image"));
    QCOMPARE(l.at(434), QStringLiteral("      ScaleX=65.277778"));
    QCOMPARE(l.at(529), QStringLiteral("      ScaleX=24.479167"));
    QCOMPARE(l.at(575), QStringLiteral("    ImageName=") + t + QStringLiteral("0123456789_D.jpg"));
    QCOMPARE(l.at(625), QStringLiteral("      ScaleY=29.066172"));
    // Hors des lignes remplacées, le projet est le modèle.
    ModelePTE modele;
    QVERIFY(modele.chargerRessource());
    int differences = 0;
    // The project has exactly as many lines as the template, so lines are compared index by index;
    // 19 lines differ, the substituted ones.
    for (int i = 0; i < l.size(); ++i)
        differences += l.at(i) != modele.lignes().at(i);
    QCOMPARE(differences, 19);

    const QByteArray bordereau = lire(t + QStringLiteral("0123456789_Bordereau.txt"));
    // Splitting on '\n' keeps the '\r' on each line; the text ends with "\r\n\r\n", so the ninth
    // element is empty and the eighth is a lone "\r".
    const QList<QByteArray> lignes = bordereau.split('\n');
    QCOMPARE(lignes.size(), 9);
    QVERIFY(bordereau.endsWith("\r\n\r\n"));
    QCOMPARE(lignes.at(0),
             QByteArray("Fichier g\xE9n\xE9r\xE9 automatiquement par Zidideror.exe, ne pas modifier "
                        "manuellement.\r"));
    QCOMPARE(lignes.at(1), QByteArray("Num_Adherent : 01-2345-6789\r"));
    QCOMPARE(lignes.at(3), QByteArray("Nom : DUPONT\r"));
    QCOMPARE(lignes.at(5), QByteArray("Titre du tetravue : Saisons\r"));
    // The creation time cannot be fixed here, so only its shape is checked; the exact text is
    // tested through LignesBordereau in dateEtHeureDuBordereau.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^Cr\u00E9\u00E9 le \\d\\d/\\d\\d/\\d{4} \u00E0 \\d\\d:\\d\\d:\\d\\d\r$"))
                 .match(QString::fromLatin1(lignes.at(6)))
                 .hasMatch(),
             lignes.at(6).constData());
}

void TestConstruction::etapesAnnoncees() {
    Banc banc;
    QStringList vu;
    QStringList comptesRendus;
    // Each step is recorded as "type/image/status", where image is -1 for the steps that do not
    // belong to one image.
    ConstructionTetravue::construire(banc.entree, banc.shell, [&](const EtapeConstruction &e) {
        // Les attentes dépendent de la vitesse de la machine ; seul leur rang compte.
        if (e.type == EtapeConstruction::Type::Attente) {
            // Waiting steps depend on timing, so they are not recorded; they must only follow the
            // start step (type 1) of the same image. A failing QVERIFY here returns from the
            // callback, and the test still reports the failure.
            QVERIFY(!vu.isEmpty() && vu.last().startsWith(QStringLiteral("1/%1/").arg(e.image)));
            return;
        }
        vu << QStringLiteral("%1/%2/%3").arg(int(e.type)).arg(e.image).arg(e.statut);
        // Only finished-image steps carry a report, collected to check the wording of each copied
        // image.
        if (e.type == EtapeConstruction::Type::ImageTerminee)
            comptesRendus << e.compteRendu;
    });
    // Expected order: global start (0), then for each image its start (1) and end (2), and last
    // the project step (3).
    QCOMPARE(vu,
             QStringList(
                 {QStringLiteral("0/-1/"), QStringLiteral("1/0/   Préparation des fichiers de l'image A..."),
                  QStringLiteral("2/0/"), QStringLiteral("1/1/   Préparation des fichiers de l'image B..."),
                  QStringLiteral("2/1/"), QStringLiteral("1/2/   Préparation des fichiers de l'image C..."),
                  QStringLiteral("2/2/"), QStringLiteral("1/3/   Préparation des fichiers de l'image D..."),
                  QStringLiteral("2/3/"), QStringLiteral("3/-1/   Préparation du fichier PTE...")}));
    QCOMPARE(comptesRendus, QStringList({QStringLiteral("A : copiée telle quelle (1920 × 1280)"),
                                         QStringLiteral("B : copiée telle quelle (1280 × 1920)"),
                                         QStringLiteral("C : copiée telle quelle (1920 × 1080)"),
                                         QStringLiteral("D : copiée telle quelle (1600 × 1067)")}));
}

void TestConstruction::bordereauSansNoms() {
    Banc banc;
    // Empty first name, name and e-mail still produce their labelled lines, so the summary keeps
    // its nine elements.
    banc.entree.inscription.prenom.clear();
    banc.entree.inscription.nom.clear();
    banc.entree.inscription.mail.clear();
    QCOMPARE(int(ConstructionTetravue::construire(banc.entree, banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    const QList<QByteArray> lignes =
        lire(banc.travail() + QStringLiteral("0123456789_Bordereau.txt")).split('\n');
    QCOMPARE(lignes.size(), 9);
    QCOMPARE(lignes.at(2), QByteArray("Prenom : \r"));
    QCOMPARE(lignes.at(3), QByteArray("Nom : \r"));
    QCOMPARE(lignes.at(4), QByteArray("Email : \r"));
}

void TestConstruction::dateEtHeureDuBordereau() {
    // Skipped under any other locale, because the date and time format comes from the system
    // locale.
    if (QLocale::system().name() != QStringLiteral("fr_FR"))
        QSKIP("la date et l'heure suivent la locale : ce cas se vérifie sous fr_FR.UTF-8");
    EntreeTetravue entree;
    entree.inscription.numeroAdherent = QStringLiteral("01-2345-6789");
    const QStringList lignes =
        ConstructionTetravue::LignesBordereau(entree, QDateTime(QDate(2018, 1, 6), QTime(14, 12, 11)));
    QCOMPARE(lignes.value(6), QStringLiteral("Créé le 06/01/2018 à 14:12:11"));
}

void TestConstruction::titreAccentue() {
    Banc banc;
    // A leading space and accented letters must survive both in the project file name and in the
    // texts.
    banc.entree.inscription.titre = QStringLiteral(" Été");
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Complete));
    QCOMPARE(r.nomFichierPTE, banc.travail() + QStringLiteral("0123456789- Été.pte"));
    const QByteArray projet = lire(r.nomFichierPTE);
    // In the project the title is UTF-8: É is 0xC3 0x89 and é is 0xC3 0xA9.
    QVERIFY(projet.contains("    Text=\" \xC3\x89t\xC3\xA9\"\r\n"));
    const QByteArray bordereau = lire(banc.travail() + QStringLiteral("0123456789_Bordereau.txt"));
    // In the summary the same title is Latin-1 (0xC9, 0xE9); the two spaces are the label's
    // separator followed by the title's own leading space.
    QVERIFY(bordereau.contains("Titre du tetravue :  \xC9t\xE9\r\n"));
    QVERIFY(bordereau.contains("Cr\xE9\xE9 le "));
}

void TestConstruction::optionsDesVignettes() {
    // A is a narrow portrait, 800 × 1920, so fitting the width visibly changes its scale.
    Banc banc({{800, 1920}, {1920, 1280}, {1920, 1280}, {1920, 1280}});
    banc.entree.inscription.adapterLargeur = true;
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(lignesProjet(r.nomFichierPTE).at(339), QStringLiteral("      ScaleX=100.000000"));
    banc.entree.inscription.adapterLargeur = false;
    banc.entree.inscription.supprimerSeparateurs = true;
    ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(lignesProjet(r.nomFichierPTE).at(434), QStringLiteral("      ScaleX=29.629630"));
}

void TestConstruction::ancienneInscriptionALaCorbeille() {
    Banc banc;
    const QString t = banc.travail();
    // Leftovers from another entry at the top of the work folder, including a hidden file, must
    // all go to the trash.
    for (const char *nom : {"9999999999.zip", "9999999999-Ancien.pte", ".cache"})
        FichiersTest::ecrireTout(t + QString::fromLatin1(nom), "ancien");
    QVERIFY(QDir().mkpath(t + QStringLiteral("sous-dossier")));
    // A subfolder and its contents are left in place.
    FichiersTest::ecrireTout(t + QStringLiteral("sous-dossier/garde.txt"), "garde");
    QCOMPARE(int(ConstructionTetravue::construire(banc.entree, banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    QCOMPARE(banc.fichiersDuTravail(),
             QStringList({QStringLiteral("0123456789-Saisons.pte"), QStringLiteral("0123456789_A.jpg"),
                          QStringLiteral("0123456789_B.jpg"), QStringLiteral("0123456789_Bordereau.txt"),
                          QStringLiteral("0123456789_C.jpg"), QStringLiteral("0123456789_D.jpg")}));
    QVERIFY(QFile::exists(t + QStringLiteral("sous-dossier/garde.txt")));
    // Les fichiers sont dans la corbeille de l'utilisateur, pas perdus.
    QVERIFY(QFile::exists(banc.maison.path() + QStringLiteral("/.local/share/Trash/files/9999999999.zip")));
    // The test shell records three trash requests, one per top-level leftover file.
    QCOMPARE(banc.shell.envoisCorbeille.size(), 3);
}

void TestConstruction::dossierVideNonTouche() {
    Banc banc;
    // A first build fills the folder; its trash requests are then cleared so only the second
    // build's are counted.
    ConstructionTetravue::construire(banc.entree, banc.shell);
    banc.shell.envoisCorbeille.clear();
    // The folder is emptied and recreated, so the second build finds nothing to send to the trash.
    QDir(banc.travail()).removeRecursively();
    QDir().mkpath(banc.travail());
    QVERIFY(ConstructionTetravue::RepertoireEstVide(banc.travail()));
    QCOMPARE(int(ConstructionTetravue::construire(banc.entree, banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    QVERIFY(banc.shell.envoisCorbeille.isEmpty());
}

void TestConstruction::referenceImageManquante_data() {
    // Each row names the template image anchor that is broken before the build.
    QTest::addColumn<int>("numero");
    QTest::newRow("image 1") << 1;
    QTest::newRow("image 3") << 3;
}

void TestConstruction::referenceImageManquante() {
    QFETCH(int, numero);
    Banc banc;
    ModelePTE modele;
    QVERIFY(modele.chargerRessource());
    const QString ancre = QStringLiteral("  object image %1:Image").arg(numero);
    // The anchor line is renamed so it can no longer be found when the project is written.
    QVERIFY(modele.remplacerLigne(modele.trouverAncre(ancre), QStringLiteral("  object autre:Image")));
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell, {}, &modele);
    // The build stops after writing the four images: they remain, the project name is already set,
    // but no project file exists.
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Arretee));
    QCOMPARE(r.message, QStringLiteral("Impossible de trouver la référence à l'image %1 dans le modèle.\n"
                                       "\"  object image %1:Image\"\nOpération abandonnée")
                            .arg(numero));
    QCOMPARE(r.fichiers.size(), 4);
    QCOMPARE(banc.fichiersDuTravail().size(), 4);
    QCOMPARE(r.nomFichierPTE, banc.travail() + QStringLiteral("0123456789-Saisons.pte"));
    QVERIFY(!QFile::exists(r.nomFichierPTE));
}

void TestConstruction::refusAvantToutEffacement_data() {
    // Each row is an invalid input that must be refused before anything in the work folder is
    // touched.
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<bool>("sourceDansLeTravail");
    QTest::addColumn<bool>("sansDossier");
    QTest::newRow("titre avec /") << "01-2345-6789"
                                  << "../../dehors" << false << false;
    QTest::newRow("titre avec deux-points") << "01-2345-6789"
                                            << "Été: hiver" << false << false;
    QTest::newRow("titre avec retour à la ligne") << "01-2345-6789"
                                                  << "Deux\nlignes" << false << false;
    QTest::newRow("numéro avec /") << "01/2345/678"
                                   << "Saisons" << false << false;
    QTest::newRow("numéro sans chiffre") << "------------"
                                         << "Saisons" << false << false;
    // A 300-character title.
    QTest::newRow("titre trop long") << "01-2345-6789" << QString(300, QLatin1Char('x')) << false << false;
    QTest::newRow("source dans le dossier de travail") << "01-2345-6789"
                                                       << "Saisons" << true << false;
    QTest::newRow("dossier de travail vide") << "01-2345-6789"
                                             << "Saisons" << false << true;
}

void TestConstruction::refusAvantToutEffacement() {
    QFETCH(QString, numero);
    QFETCH(QString, titre);
    QFETCH(bool, sourceDansLeTravail);
    QFETCH(bool, sansDossier);
    Banc banc;
    // An old file in the work folder must still be there after the refusal, and the shell must
    // have no trash request.
    const QString ancien = banc.travail() + QStringLiteral("ancien.zip");
    FichiersTest::ecrireTout(ancien, "ancien");
    banc.entree.inscription.numeroAdherent = numero;
    banc.entree.inscription.titre = titre;
    // The source of slot C is replaced by a copy placed inside the work folder itself.
    if (sourceDansLeTravail) {
        const QString dedans = banc.travail() + QStringLiteral("photo.jpg");
        QVERIFY(QFile::copy(banc.entree.inscription.emplacements[2].source, dedans));
        banc.entree.inscription.emplacements[2].source = dedans;
    }
    // Here "empty" means an empty folder path, not a folder with no files.
    if (sansDossier)
        banc.entree.dossierTravail.clear();
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Refusee));
    QVERIFY(!r.message.isEmpty());
    QVERIFY(QFile::exists(ancien));
    QVERIFY(banc.shell.envoisCorbeille.isEmpty());
    QVERIFY(r.fichiers.isEmpty());
    // Guards against the title "../../dehors" making a file appear outside the work folder.
    QVERIFY(!QFile::exists(banc.maison.path() + QStringLiteral("/Documents/dehors.pte")));
}

void TestConstruction::copieManquee_data() {
    QTest::addColumn<int>("image");
    QTest::newRow("image B") << 1;
    QTest::newRow("image D") << 3;
}

void TestConstruction::copieManquee() {
    QFETCH(int, image);
    // Les images préparées à la fois ne s'écrivent qu'après celles qui les précèdent : rien après
    // l'image qui échoue, comme si elles avaient été préparées l'une après l'autre.
    Banc banc({{2000, 1200}, {1280, 1920}, {2000, 1200}, {1600, 1067}});
    // La source, assez petite pour être copiée, a disparu depuis son choix.
    QVERIFY(QFile::remove(banc.entree.inscription.emplacements[image].source));
    const ResultatConstruction r = ConstructionTetravue::construire(banc.entree, banc.shell);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Echec));
    // The failure message names the missing source file.
    QVERIFY2(r.message.contains(QStringLiteral("source%1.jpg").arg(image)), qPrintable(r.message));
    QCOMPARE(r.fichiers.size(), image);
    QCOMPARE(banc.fichiersDuTravail().size(), image);
    QVERIFY(!QFile::exists(banc.travail() + QStringLiteral("0123456789-Saisons.pte")));
}

void TestConstruction::avertissements_data() {
    QTest::addColumn<QList<QSize>>("tailles");
    // A value of -2 instead places a copy of A's file under another name in the slot.
    QTest::addColumn<QList<int>>("copies"); // image dont la source est celle d'une autre (-1 : non)
    QTest::addColumn<QStringList>("attendus");
    // 1920 × 1080 : à la taille de l'écran, rien à signaler pour la taille.
    const QList<QSize> grandes{{1920, 1080}, {1920, 1080}, {1920, 1080}, {1920, 1080}};
    // Each of these sizes reaches 1920 in width or 1080 in height, so none warns.
    QTest::newRow("rien à signaler") << QList<QSize>{{2000, 900}, {1920, 1000}, {1000, 1080}, {1920, 1080}}
                                     << QList<int>{-1, -1, -1, -1} << QStringList();
    QTest::newRow("même fichier choisi deux fois")
        << grandes << QList<int>{-1, -1, 1, -1}
        << QStringList{QStringLiteral("2:L'image C est la même photographie que l'image B.")};
    QTest::newRow("même photographie sous un autre nom")
        << grandes << QList<int>{-1, -1, -1, -2}
        << QStringList{QStringLiteral("3:L'image D est la même photographie que l'image A.")};
    QTest::newRow("plus petite que l'écran sur les deux côtés")
        << QList<QSize>{{1919, 1079}, {800, 600}, {1080, 1920}, {1920, 1079}} << QList<int>{-1, -1, -1, -1}
        << QStringList{QStringLiteral("0:L'image A ne mesure que 1919 × 1079 pixels : elle sera montrée plus "
                                      "petite que l'écran de 1920 × 1080."),
                       QStringLiteral("1:L'image B ne mesure que 800 × 600 pixels : elle sera montrée plus "
                                      "petite que l'écran de 1920 × 1080.")};
}

void TestConstruction::avertissements() {
    QFETCH(QList<QSize>, tailles);
    QFETCH(QList<int>, copies);
    QFETCH(QStringList, attendus);
    Banc banc(tailles);
    for (int i = 0; i < 4; ++i) {
        // The slot takes the exact path of the indicated slot, so the duplicate is detected on a
        // shared file.
        if (copies.at(i) >= 0)
            banc.entree.inscription.emplacements[i].source =
                banc.entree.inscription.emplacements[copies.at(i)].source;
        if (copies.at(i) == -2) {
            // Même photographie, autre chemin : une copie du fichier de l'image A.
            const QString copie = banc.maison.filePath(QStringLiteral("copie de A.jpg"));
            QVERIFY(QFile::copy(banc.entree.inscription.emplacements[0].source, copie));
            banc.entree.inscription.emplacements[i].source = copie;
        }
    }
    QStringList vus;
    // Warnings are read from the sources alone, without building; each is printed as "index:text"
    // with the index counted from 0.
    for (const AvertissementPhoto &a :
         ConstructionTetravue::AvertissementsAvantCreation(banc.entree.inscription.sources()))
        vus << QString::number(a.image) + QLatin1Char(':') + a.texte;
    QCOMPARE(vus, attendus);
}

void TestConstruction::memesFichiersAvecAnticipation() {
    // A, B and D are larger than the screen and get resized; C is copied as it is.
    Banc banc({{2400, 1600}, {1600, 2400}, {1280, 1920}, {3000, 2000}});
    QVERIFY(ConstructionTetravue::construire(banc.entree, banc.shell).issue ==
            ResultatConstruction::Issue::Complete);
    // The bytes from the build without anticipation are kept before the second build overwrites
    // the same paths.
    QList<QByteArray> sans;
    for (QChar l : {u'A', u'B', u'C', u'D'})
        sans << lire(banc.travail() + QStringLiteral("0123456789_") + l + QStringLiteral(".jpg"));

    PreparationsAnticipees anticipees;
    // Preparation of each slot is started before the build, which then uses the results of these
    // preparations.
    for (int i = 0; i < 4; ++i)
        anticipees.lancer(i, banc.entree.inscription.emplacements[i].source);
    const ResultatConstruction r =
        ConstructionTetravue::construire(banc.entree, banc.shell, {}, nullptr, &anticipees);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Complete));
    // With or without anticipation, each image file must be byte-for-byte the same.
    for (int i = 0; i < 4; ++i)
        QVERIFY2(lire(r.fichiers.at(i)) == sans.at(i), qPrintable(r.fichiers.at(i)));
    // The report for D gives the resize from 3000 × 2000 down to 1920 × 1280.
    QCOMPARE(r.comptesRendus[3].texte(), QStringLiteral("D : 3000 × 2000 → 1920 × 1280"));
}

// Runs the suite with a non-graphical application object, which fits tests that only handle files
// and images in memory.
QTEST_GUILESS_MAIN(TestConstruction)
#include "tst_construction.moc"
