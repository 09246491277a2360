// Créer et Tester depuis la fenêtre : états des commandes, voile, messages, création unique, et
// Tester qui passe par le bureau ou par le lecteur intégré selon l'application associée au projet.
#include "support/DialoguesScriptes.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/ShellDeTest.h"
#include "support/ui/BancFenetre.h"
#include "ui/F_Diaporama.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/widgets/ImageApercu.h"

#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// Registers the enum with the meta-type system so that tester_data can use it as a QTest column.
Q_DECLARE_METATYPE(OperationsShell::ApplicationAssociee)

namespace {

// Fixture: opens the main window, fills the member number and the title, and writes and assigns
// four 2400 × 1600 JPEGs to slots 1 to 4. Errors from AffecterImage are collected but not checked
// here.
struct Banc : BancFenetre {
    Banc() {
        auto &f = ouvrir();
        f.Num_Adherent->setText(QStringLiteral("01-2345-6789"));
        f.Nom_Tetravue->setText(QStringLiteral("Saisons"));
        for (int i = 1; i <= 4; ++i) {
            const QString chemin = maison.filePath(QStringLiteral("p%1.jpg").arg(i));
            FichiersTest::ecrireTout(chemin, FabriqueJpeg::Jpeg(2400, 1600, {}));
            QString erreur;
            f.AffecterImage(chemin, i, &erreur);
        }
        // Called once after every field is set, so the window recomputes its command states.
        // creationComplete, for one, starts by expecting Bt_Creer enabled.
        f.InfosChangent();
    }
};

} // namespace

class TestCreation : public QObject {
    Q_OBJECT

private slots:
    void creationComplete();
    void creationArreteeOuEchouee();
    void uneSeuleCreationEtFenetreGardee();
    void saisieModifieePendantLaCreation();
    void tester_data();
    void tester();
    void apercuDuMenu();
    void notesDesEmplacements();
};

void TestCreation::creationComplete() {
    Banc banc;
    auto &f = *banc.fenetre;
    f.show();
    QVERIFY(f.Bt_Creer->isEnabled());
    QStringList etats;
    bool voileVu = false;
    // Pendant la création, la boucle d'événements tourne entre deux images.
    QTimer sonde;
    // The zero-interval probe samples the status text and the veil on each event-loop turn during
    // the click. It fires only because creation lets events run between images.
    connect(&sonde, &QTimer::timeout, &f, [&] {
        etats << f.statut();
        voileVu |= f.PanelInfos->isVisible();
        // Whenever a status line is showing, Quitter must be disabled.
        QVERIFY(!f.Bt_Quitter->isEnabled() || f.statut().isEmpty());
    });
    sonde.start(0);
    QTest::mouseClick(f.Bt_Creer, Qt::LeftButton);
    sonde.stop();
    QCOMPARE(banc.dialogues.textesMessages(),
             QStringList{QStringLiteral("Tous les fichiers ont été créés.")});
    QVERIFY(voileVu);
    QVERIFY(etats.contains(QStringLiteral("   Préparation des fichiers de l'image A...")));
    QVERIFY(f.PanelInfos->isHidden());
    QVERIFY(f.statut().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip, f.Bt_Quitter, f.Bt_Creer})
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
    // A full creation lists six files to export, against two after the failed run in
    // creationArreteeOuEchouee.
    QCOMPARE(f.session().FichiersAExporter.size(), 6);
    // The project name joins the member number with its dashes removed ("01-2345-6789" gives
    // "0123456789") to the title.
    QCOMPARE(f.session().FichierPTESerie1,
             f.session().RepertoireDestination + QStringLiteral("0123456789-Saisons.pte"));
    // L'inscription garde ce que la création a fait de chaque image.
    QCOMPARE(f.inscription().emplacements[0].traitement,
             QStringLiteral("A : 2400 × 1600 → 1920 × 1280"));
    QVERIFY(f.session().DonneAEnregistrer); // la création ne change pas l'indicateur
}

void TestCreation::creationArreteeOuEchouee() {
    Banc banc;
    auto &f = *banc.fenetre;
    f.session().FichierPTESerie1 = QStringLiteral("/ancien/projet.pte");
    // L'image C, assez petite pour être copiée, a perdu sa source : la création échoue sans succès.
    const QString source = banc.maison.filePath(QStringLiteral("p3.jpg"));
    // Image C is replaced by an 800 × 600 source, then its file is deleted after assignment, so
    // creation fails when it reaches that image.
    FichiersTest::ecrireTout(source, FabriqueJpeg::Jpeg(800, 600, {}));
    QString erreur;
    QVERIFY(f.AffecterImage(source, 3, &erreur));
    // The failure must name the missing file, keep the export commands disabled, and leave the
    // previous project path unchanged. The status line and the override cursor must be cleared as
    // after a success.
    QFile::remove(source);
    f.session().DonneAEnregistrer = false;
    f.Bt_CreerClick();
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QVERIFY(banc.dialogues.messages.constFirst().texte.contains(QStringLiteral("p3.jpg")));
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(!b->isEnabled());
    QVERIFY(f.Bt_Quitter->isEnabled());
    QCOMPARE(f.session().FichierPTESerie1, QStringLiteral("/ancien/projet.pte"));
    QCOMPARE(f.session().FichiersAExporter.size(), 2);
    QVERIFY(f.statut().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);

    // Un titre qui ne peut pas nommer un fichier est refusé avant que rien ne soit effacé.
    f.Nom_Tetravue->setText(QStringLiteral("a/b"));
    banc.dialogues.messages.clear();
    f.Bt_CreerClick();
    QCOMPARE(banc.dialogues.messages.size(), 1);
    // The image written by the earlier run is still present, which shows that the refused title
    // was caught before any output was removed.
    QVERIFY(QFile::exists(f.session().RepertoireDestination + QStringLiteral("0123456789_A.jpg")));

    // Sans dossier de travail, rien n'est tenté.
    f.session().RepertoireDestination.clear();
    f.Bt_CreerClick();
    // With no destination directory, the click only adds one more message.
    QCOMPARE(banc.dialogues.messages.size(), 2);
}

// During the first creation the probe tries to start a second one and to close the window.
// CreerFichiers must return false, close must be refused, and no confirmation question may appear.
// The creation must then complete normally.
void TestCreation::uneSeuleCreationEtFenetreGardee() {
    Banc banc;
    auto &f = *banc.fenetre;
    f.show();
    int relances = 0;
    bool fermee = true;
    // premiere limits the probe to a single attempt, made on its first tick while creation is in
    // progress.
    bool premiere = true;
    QTimer sonde;
    connect(&sonde, &QTimer::timeout, &f, [&] {
        if (!f.creationEnCours() || !premiere)
            return;
        premiere = false;
        relances += f.CreerFichiers() ? 1 : 0;
        fermee = f.close();
    });
    sonde.start(0);
    f.Bt_CreerClick();
    sonde.stop();
    QVERIFY(!premiere);
    QCOMPARE(relances, 0);
    QVERIFY(!fermee);
    QVERIFY(f.isVisible());
    QVERIFY(banc.dialogues.questions.isEmpty());
    QVERIFY(f.Bt_Export->isEnabled());
}

// Editing the first name in mid-creation still gives the success message, followed by further
// text. The Tester, Export and Zip commands stay disabled, and Créer stays available.
void TestCreation::saisieModifieePendantLaCreation() {
    Banc banc;
    auto &f = *banc.fenetre;
    bool modifie = false;
    QTimer sonde;
    connect(&sonde, &QTimer::timeout, &f, [&] {
        if (f.creationEnCours() && !modifie) {
            modifie = true;
            f.Ed_Prenom->setText(QStringLiteral("Autre"));
        }
    });
    sonde.start(0);
    f.Bt_CreerClick();
    sonde.stop();
    QVERIFY(modifie);
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QVERIFY(banc.dialogues.messages.constFirst().texte.startsWith(
        QStringLiteral("Tous les fichiers ont été créés.\n")));
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(!b->isEnabled());
    QVERIFY(f.Bt_Creer->isEnabled());
}

// Each row sets whether the project file still exists, the application the simulated desktop
// associates with it, and whether opening through it succeeds. It then states whether the desktop
// received the project and whether the built-in player opened it.
void TestCreation::tester_data() {
    using A = OperationsShell::ApplicationAssociee;
    QTest::addColumn<bool>("projetPresent");
    QTest::addColumn<A>("association");
    QTest::addColumn<bool>("ouvertureReussit");
    QTest::addColumn<bool>("parLeBureau"); // le bureau a reçu le projet
    QTest::addColumn<bool>("lecteur");     // le lecteur intégré le joue

    QTest::newRow("application qui joue le projet") << true << A::Autre << true << true << false;
    // A failed desktop open falls back to the built-in player, so both expected routes are true.
    QTest::newRow("application qui échoue") << true << A::Autre << false << true << true;
    // A text-editor association is not used: the desktop receives nothing even though opening
    // would succeed, and the built-in player is used instead.
    QTest::newRow("éditeur de texte") << true << A::EditeurTexte << true << false << true;
    QTest::newRow("aucune application") << true << A::Aucune << false << false << true;
    QTest::newRow("projet effacé") << false << A::Autre << true << false << false;
}

void TestCreation::tester() {
    QFETCH(bool, projetPresent);
    QFETCH(OperationsShell::ApplicationAssociee, association);
    QFETCH(bool, ouvertureReussit);
    QFETCH(bool, parLeBureau);
    QFETCH(bool, lecteur);
    Banc banc;
    auto &f = *banc.fenetre;
    // Creates the project first, then clears the success message so that only messages caused by
    // Tester are counted.
    f.Bt_CreerClick();
    banc.dialogues.messages.clear();
    const QString projet = f.session().FichierPTESerie1;
    if (!projetPresent)
        QFile::remove(projet);
    banc.shell.associationSimulee = association;
    banc.shell.ouvertureReussit = ouvertureReussit;
    QTest::mouseClick(f.Bt_TesterQ1, Qt::LeftButton);
    QCOMPARE(banc.shell.documentsOuverts, parLeBureau ? QStringList{projet} : QStringList());
    // Only a deleted project gives one message, which names the expected project file; every other
    // row gives none.
    QCOMPARE(f.diaporama() != nullptr, lecteur);
    if (lecteur) {
        QCOMPARE(f.diaporama()->cheminProjet(), projet);
        QVERIFY(f.diaporama()->isFullScreen());
        QCOMPARE(f.diaporama()->avertissement(), QString());
    }
    QCOMPARE(banc.dialogues.messages.size(), projetPresent ? 0 : 1);
    if (!projetPresent)
        QVERIFY(
            banc.dialogues.messages.constFirst().texte.contains(QStringLiteral("0123456789-Saisons.pte")));
}

void TestCreation::apercuDuMenu() {
    Banc banc;
    auto &f = *banc.fenetre;
    // Emitting aboutToShow makes the File menu refresh its items as if it were opened. The preview
    // item stays disabled until a project exists.
    emit f.Fichier1->aboutToShow();
    QVERIFY(!f.ApercuDiaporama1->isEnabled());
    f.Bt_CreerClick();
    QVERIFY(f.ApercuDiaporama1->isEnabled());
    // Même quand le bureau sait jouer le projet, le menu ouvre le lecteur intégré.
    banc.shell.associationSimulee = OperationsShell::ApplicationAssociee::Autre;
    f.ApercuDiaporama1->trigger();
    QVERIFY(banc.shell.documentsOuverts.isEmpty());
    QPointer<TFen_Diaporama> premier = f.diaporama();
    QVERIFY(premier);
    // Un second aperçu remplace le premier plutôt que d'empiler les plein écrans.
    f.ApercuDiaporama1->trigger();
    // QTRY_VERIFY keeps processing events until the QPointer reports that the first player was
    // destroyed.
    QTRY_VERIFY(premier.isNull());
    QVERIFY(f.diaporama());
    f.diaporama()->close();
    QTRY_VERIFY(!f.diaporama());

    // Une saisie changée ne retire pas l'aperçu du dernier projet créé, tant qu'il existe.
    f.Nom_Tetravue->setText(QStringLiteral("Autre titre"));
    emit f.Fichier1->aboutToShow();
    QVERIFY(f.ApercuDiaporama1->isEnabled());
    // Deleting the project file is what disables the item at the next menu refresh.
    QVERIFY(QFile::remove(f.session().FichierPTESerie1));
    emit f.Fichier1->aboutToShow();
    QVERIFY(!f.ApercuDiaporama1->isEnabled());
}

// Avant la création, les avertissements ; après, ce qui a été fait de chaque image, sous son aperçu.
void TestCreation::notesDesEmplacements() {
    // Slot 2 receives the same file as slot 1. Slot 4 receives a 1000 × 700 JPEG with EXIF
    // orientation 6, a quarter turn, so the notes speak of an upright 700 × 1000 portrait.
    Banc banc;
    auto &f = *banc.fenetre;
    f.show();
    const QString petite = banc.maison.filePath(QStringLiteral("petite.jpg"));
    FabriqueJpeg::Options o;
    o.orientation = 6;
    QVERIFY(FichiersTest::ecrireTout(petite, FabriqueJpeg::Jpeg(1000, 700, o)));
    QString erreur;
    QVERIFY(f.AffecterImage(f.cheminEmplacement(1), 2, &erreur));
    QVERIFY(f.AffecterImage(petite, 4, &erreur));
    QCOMPARE(f.apercu(1)->note(), QString());
    QCOMPARE(f.apercu(2)->note(), QStringLiteral("L'image B est la même photographie que l'image A."));
    QCOMPARE(f.apercu(4)->note(),
             QStringLiteral("L'image D ne mesure que 700 × 1000 pixels : elle sera montrée "
                            "plus petite que l'écran de 1920 × 1080."));
    QLabel *note = f.apercu(2)->findChild<QLabel *>(QStringLiteral("NoteApercu"));
    QVERIFY(note && note->isVisible());
    // The note label must reach the bottom edge of its preview.
    QCOMPARE(note->geometry().bottom(), f.apercu(2)->height() - 1);

    // Les avertissements n'empêchent rien.
    f.InfosChangent();
    QVERIFY(f.Bt_Creer->isEnabled());
    f.Bt_CreerClick();
    QCOMPARE(banc.dialogues.textesMessages(),
             QStringList{QStringLiteral("Tous les fichiers ont été créés.")});
    // After creation, A's note shows its processing: a 0.8 scale, 2400 → 1920 and 1600 → 1280. D
    // keeps its warning and gets its processing appended on a new line.
    QCOMPARE(f.apercu(1)->note(), QStringLiteral("A : 2400 × 1600 → 1920 × 1280"));
    QCOMPARE(f.apercu(4)->note(),
             QStringLiteral("L'image D ne mesure que 700 × 1000 pixels : elle sera montrée "
                            "plus petite que l'écran de 1920 × 1080.\n"
                            "D : redressée (portrait), 700 × 1000"));
    // The same processing text is stored in the session's inscription, at zero-based index 3 for
    // slot D.
    QCOMPARE(f.session().inscription.emplacements[3].traitement,
             QStringLiteral("D : redressée (portrait), 700 × 1000"));

    // Une autre photographie efface le compte rendu de son emplacement ; « Nouveau » efface tout.
    QVERIFY(f.AffecterImage(banc.maison.filePath(QStringLiteral("p3.jpg")), 1, &erreur));
    // Assigning a new photo clears only that slot's report.
    QCOMPARE(f.apercu(1)->note(), QString());
    // Bt_EffacerQ1Click clears all four notes and hides the label.
    f.Bt_EffacerQ1Click();
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(f.apercu(i)->note(), QString());
    QVERIFY(!note->isVisible());
}

QTEST_MAIN(TestCreation)
#include "tst_ui_creation.moc"
