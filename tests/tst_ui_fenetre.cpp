// Fenêtre principale : démarrage, fermeture, disposition, saisie, emplacements d'image.
#include "support/DialoguesScriptes.h"
#include "support/ShellDeTest.h"
#include "support/ui/BancFenetre.h"
#include "ui/DialoguesQt.h"
#include "ui/F_Guide.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/StyleVezadizo.h"
#include "ui/widgets/ImageApercu.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Window title expected at every startup, whether or not an error message was shown.
const QString TitreAttendu =
    QStringLiteral("Création d'un Tetravue d'après le modèle de la LNA Version : 2.0.0.0");

// Un utilisateur neuf : dossier personnel temporaire, dialogues scriptés, fenêtre créée.
using Banc = BancFenetre;

// Frappe texte par texte, accents compris (QTest::keyClicks ne connaît que l'ASCII).
void taper(QWidget *champ, const QString &texte) {
    // ASCII characters go through keyClick, which turns them into key codes. Any other character
    // is sent as a press/release pair with key 0 that carries only the text, which QLineEdit
    // inserts.
    for (QChar c : texte) {
        if (c.unicode() < 128) {
            QTest::keyClick(champ, c.toLatin1());
            continue;
        }
        QKeyEvent appui(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(champ, &appui);
        QKeyEvent relache(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(champ, &relache);
    }
}

// Validation colours a field through its Base palette role, so the background is read from there.
QColor fond(const QLineEdit *champ) {
    return champ->palette().color(QPalette::Base);
}

const QColor Blanc(255, 255, 255);
const QColor RougeClair(255, 140, 140);

} // namespace

// One test per behaviour of the main window, almost all driven through BancFenetre, whose scripted
// dialogues record questions and messages and answer from queues.
class TestFenetre : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void demarrage();
    void fichiersLaissesDansLeDossierDeTravail();
    void documentsQuiEstUnFichier();
    void questionDeFermeture_data();
    void questionDeFermeture();
    void dispositionDesEmplacements_data();
    void dispositionDesEmplacements();
    void largeurMinimale();
    void filtresDeTouches();
    void ordreDeTabulation();
    void raccourcisDEdition_data();
    void raccourcisDEdition();
    void nomEnCapitales();
    void validation_data();
    void validation();
    void rafraichissementEtCommandes();
    void nouveau();
    void nouveauDemandeConfirmation_data();
    void nouveauDemandeConfirmation();
    void questionsAuClavier_data();
    void questionsAuClavier();
    void hauteurMinimale();
    void menuFichier();
    void dialogueAnnuleNeChangeRien();
    void apercuOuvreLeMemeDialogue();
    void mauvaisFichierGardeLEmplacement();
    void deposerUnFichier();
    void aide_data();
    void aide();
};

// With these variables unset, the documents folder is resolved from the home folder the bench sets
// and not from the environment the tests run in.
void TestFenetre::initTestCase() {
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DOCUMENTS_DIR");
    // Fonts are loaded once for all tests; the widths and positions checked below depend on them.
    StyleVezadizo::chargerPolices();
}

void TestFenetre::demarrage() {
    Banc banc;
    auto &f = banc.ouvrir();
    QCOMPARE(f.windowTitle(), TitreAttendu);
    QVERIFY(banc.dialogues.messages.isEmpty());
    // Startup creates the Temp work folder. The session paths keep a trailing slash.
    QVERIFY(QFileInfo(banc.documents() + QStringLiteral("/Tetravue/Temp")).isDir());
    QCOMPARE(f.session().RepertoireDestination, banc.documents() + QStringLiteral("/Tetravue/Temp/"));
    QCOMPARE(f.session().RepertoireSauvegardeDefaut, banc.documents() + QStringLiteral("/Tetravue/"));
    QVERIFY(!f.session().DonneAEnregistrer);
    QVERIFY(f.session().NomFichierTetravue.isEmpty());
    QVERIFY(f.session().FichiersAExporter.isEmpty());
    // Create, Test, Export and Transfer stay disabled until a creation has been done; Quit and
    // "Save as" are available at once.
    for (QPushButton *b : {f.Bt_Creer, f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(f.Bt_Quitter->isEnabled());
    QVERIFY(!f.Enregistrer1->isEnabled());
    QVERIFY(f.Enregistrersous1->isEnabled());
    QVERIFY(!f.Bt_TransferZip->isHidden());
    QVERIFY(f.PanelInfos->isHidden());
    QVERIFY(f.statut().isEmpty());
    QVERIFY(f.TypeCompetNational->isChecked());
    // Textes montrés tels qu'ils s'écrivent : la forme réelle du numéro, le transfert valable pour
    // toutes les compétitions.
    QCOMPARE(f.Bt_TransferZip->text(), QStringLiteral("Inscription et Transfert du Tetravue"));
    QCOMPARE(f.Num_Adherent->toolTip(),
             QStringLiteral("Votre numéro d'adhérent avec les tirets sans espace (xx-xxxx-xxxx)."));
    QCOMPARE(f.Bt_TransferZip->toolTip(), QStringLiteral("Envoie le Tetravue créé sur le serveur de la LNA, "
                                                         "pour le concours national comme pour les concours "
                                                         "régionaux."));
    // Avant le premier rafraîchissement, les champs validés ne sont pas rouges.
    QCOMPARE(fond(f.Num_Adherent), Blanc);
    QCOMPARE(fond(f.Nom_Tetravue), Blanc);
    for (int i = 1; i <= 4; ++i) {
        // Slot labels are "Image A" to "Image D": for i = 3, u'A' + 2 gives 'C'.
        QCOMPARE(f.libelle(i)->text(), QStringLiteral("Image ") + QChar(u'A' + i - 1));
        QVERIFY(f.apercu(i)->apercu().isNull());
    }
}

// A file left in the work folder is neither reported nor deleted at startup; its 2-byte size shows
// the content is untouched.
void TestFenetre::fichiersLaissesDansLeDossierDeTravail() {
    Banc banc;
    QVERIFY(QDir().mkpath(banc.documents() + QStringLiteral("/Tetravue/Temp")));
    QFile reste(banc.documents() + QStringLiteral("/Tetravue/Temp/0123456789.zip"));
    QVERIFY(reste.open(QIODevice::WriteOnly));
    reste.write("PK");
    reste.close();
    banc.ouvrir();
    QVERIFY(banc.dialogues.messages.isEmpty());
    QVERIFY(reste.exists());
    QCOMPARE(reste.size(), 2);
}

// A file where the documents folder should be makes the work folder impossible to create: one
// message, an empty destination, and verifierDossierTravail fails with a reason.
void TestFenetre::documentsQuiEstUnFichier() {
    Banc banc;
    QFile documents(banc.documents());
    QVERIFY(documents.open(QIODevice::WriteOnly));
    documents.close();
    auto &f = banc.ouvrir();
    QCOMPARE(
        banc.dialogues.textesMessages(),
        QStringList{QStringLiteral("Impossible de créer le répertoire de travail.\nOpération abandonnée.")});
    QVERIFY(f.session().RepertoireDestination.isEmpty());
    QCOMPARE(f.windowTitle(), TitreAttendu);
    QString raison;
    QVERIFY(!f.session().verifierDossierTravail(&raison));
    QVERIFY(!raison.isEmpty());
}

// Columns: whether something is typed, the scripted answer, whether the window closes, whether the
// question is asked. Impossible (no box could be shown) still lets the window close.
void TestFenetre::questionDeFermeture_data() {
    QTest::addColumn<bool>("modifier");
    QTest::addColumn<int>("reponse");
    QTest::addColumn<bool>("fermee");
    QTest::addColumn<bool>("questionPosee");
    QTest::newRow("rien changé") << false << int(Dialogues::Reponse::Non) << true << false;
    QTest::newRow("changé, Oui") << true << int(Dialogues::Reponse::Oui) << true << true;
    QTest::newRow("changé, Non") << true << int(Dialogues::Reponse::Non) << false << true;
    QTest::newRow("changé, fermée") << true << int(Dialogues::Reponse::Fermee) << false << true;
    QTest::newRow("changé, impossible à montrer")
        << true << int(Dialogues::Reponse::Impossible) << true << true;
}

void TestFenetre::questionDeFermeture() {
    QFETCH(bool, modifier);
    QFETCH(int, reponse);
    QFETCH(bool, fermee);
    QFETCH(bool, questionPosee);
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    if (modifier)
        QTest::keyClicks(f.Ed_Prenom, QStringLiteral("J"));
    // Queued even when no question is expected; it then simply stays unused.
    banc.dialogues.reponses.enqueue(Dialogues::Reponse(reponse));
    // close() returns false when the window refuses the close event, i.e. after "Non" or when the
    // box is dismissed.
    QCOMPARE(f.close(), fermee);
    QCOMPARE(f.isVisible(), !fermee);
    QCOMPARE(banc.dialogues.questions.size(), questionPosee ? 1 : 0);
    if (questionPosee) {
        const auto &q = banc.dialogues.questions.constFirst();
        QCOMPARE(q.titreFenetre, QStringLiteral("Outil Tetravue"));
        QCOMPARE(q.instruction, QStringLiteral("Vous avez des données non enregistrées."));
        QCOMPARE(q.contenu, QStringLiteral("Voulez-vous quitter sans enregistrer ces données ?"));
        // Entrée garde la fenêtre et la saisie.
        QCOMPARE(int(q.parDefaut), int(Dialogues::Reponse::Non));
    }
    if (modifier)
        QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("J"));
}

// Preview width is (panel − 51) / 4, truncated: (799 − 51) / 4 = 187, (1001 − 51) / 4 = 237.5 →
// 237. Lefts step by width + 7 then width + 10, and each button sits 85 px before its preview's
// right edge: 13 + 187 − 85 = 115.
void TestFenetre::dispositionDesEmplacements_data() {
    QTest::addColumn<int>("panneau");
    QTest::addColumn<int>("largeur");
    QTest::addColumn<QList<int>>("gauchesApercus");
    QTest::addColumn<QList<int>>("gauchesBoutons");
    QTest::newRow("conception 799") << 799 << 187 << QList<int>{13, 207, 404, 601}
                                    << QList<int>{115, 309, 506, 703};
    QTest::newRow("1001 tronqué") << 1001 << 237 << QList<int>{13, 257, 504, 751}
                                  << QList<int>{165, 409, 656, 903};
    QTest::newRow("704 minimum") << 704 << 163 << QList<int>{13, 183, 356, 529}
                                 << QList<int>{91, 261, 434, 607};
}

void TestFenetre::dispositionDesEmplacements() {
    QFETCH(int, panneau);
    QFETCH(int, largeur);
    QFETCH(QList<int>, gauchesApercus);
    QFETCH(QList<int>, gauchesBoutons);
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCoreApplication::processEvents();
    // Zone cliente minimale d'une fenêtre Windows de 720 pixels (bords de 8) : le dessin à 704.
    f.centralWidget()->setMinimumWidth(704);
    // Flushes pending layout requests so the new minimum applies before the resize.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.resize(panneau, f.height());
    // Polled because the window manager may apply the resize later.
    QTRY_COMPARE(f.Panel1->width(), panneau);
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(f.apercu(i)->width(), largeur);
        QCOMPARE(f.apercu(i)->x(), gauchesApercus.at(i - 1));
        QCOMPARE(f.bouton(i)->x(), gauchesBoutons.at(i - 1));
        QCOMPARE(f.libelle(i)->x(), gauchesApercus.at(i - 1));
        QCOMPARE(f.libelle(i)->width(), largeur);
    }
    // Ancrages : le courriel s'étire, les boutons de droite suivent le bord.
    QCOMPARE(f.Ed_Mail->x() + f.Ed_Mail->width(), panneau - 7);
    QCOMPARE(f.Bt_Quitter->x(), 682 + panneau - 799);
    QCOMPARE(f.Bt_TesterQ1->x(), 627 + panneau - 799);
    QCOMPARE(f.Num_Adherent->geometry(), QRect(113, 7, 84, 21));
}

void TestFenetre::largeurMinimale() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    // 300 is below the minimum, so the outer width stops at the constant whatever frame the
    // platform draws.
    f.resize(300, f.height());
    // La zone cliente perd la largeur du cadre réel, quel qu'il soit.
    QTRY_COMPARE(f.frameGeometry().width(), TFen_PrincipaleZidideror::LargeurExterieureMinimale);
    QCOMPARE(f.Panel1->width(), f.width());
}

void TestFenetre::filtresDeTouches() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    // Only digits and "-" get through: "1a2é+ 3-" becomes "123-".
    taper(f.Num_Adherent, QStringLiteral("1a2é+ 3-"));
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("123-"));
    QTest::keyClick(f.Num_Adherent, Qt::Key_Backspace);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("123"));
    // Typing stops at 12 characters: "123" plus 13 more digits keeps only "123456789012".
    QTest::keyClicks(f.Num_Adherent, QStringLiteral("4567890123456"));
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("123456789012"));
    // Set here for the Ctrl+V paste into the title field below.
    QGuiApplication::clipboard()->setText(QStringLiteral("999"));

    // Characters forbidden in file names are dropped; letters such as "œ" and "é" stay.
    taper(f.Nom_Tetravue, QStringLiteral("a/b?c\"d:*<>[]\\|%eœé"));
    QCOMPARE(f.Nom_Tetravue->text(), QStringLiteral("abcdeœé"));
    // Ctrl+V colle : un raccourci d'édition n'est pas une frappe filtrée.
    QTest::keyClick(f.Nom_Tetravue, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(f.Nom_Tetravue->text(), QStringLiteral("abcdeœé999"));

    // Un numéro plus long posé par le programme (comme à l'ouverture d'un fichier) peut être
    // raccourci, jamais allongé.
    f.Num_Adherent->setMaxLength(13);
    f.Num_Adherent->setText(QStringLiteral("01-2345-67890"));
    QTest::keyClick(f.Num_Adherent, Qt::Key_5);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("01-2345-67890"));
    QTest::keyClick(f.Num_Adherent, Qt::Key_Backspace);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("01-2345-6789"));
    QTest::keyClick(f.Num_Adherent, Qt::Key_5);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("01-2345-6789"));
    f.Num_Adherent->setText(QStringLiteral("123456789012"));

    // Les filtres laissent passer Tab et Maj+Tab : on quitte les champs filtrés dans l'ordre prévu.
    f.Num_Adherent->setFocus();
    QTest::keyClick(f.Num_Adherent, Qt::Key_Tab);
    QCOMPARE(f.focusWidget(), f.Ed_Prenom);
    f.Num_Adherent->setFocus();
    QTest::keyClick(f.Num_Adherent, Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from the number goes to preview 4, because the tab chain wraps around (see
    // ordreDeTabulation).
    QCOMPARE(f.focusWidget(), static_cast<QWidget *>(f.apercu(4)));
    f.Nom_Tetravue->setFocus();
    QTest::keyClick(f.Nom_Tetravue, Qt::Key_Tab);
    QVERIFY(f.focusWidget() != f.Nom_Tetravue);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("123456789012"));
    QCOMPARE(f.Nom_Tetravue->text(), QStringLiteral("abcdeœé999"));
}

// Tab suit le formulaire tel qu'il se lit : après le numéro, le prénom, le nom, l'adresse, le
// type de compétition puis le titre (un nom tapé après deux Tab n'atterrit plus dans le titre).
void TestFenetre::ordreDeTabulation() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    f.Num_Adherent->setFocus();
    taper(f.Num_Adherent, QStringLiteral("12-3456-7890"));
    for (const QString &texte :
         {QStringLiteral("Jean"), QStringLiteral("dupont"), QStringLiteral("jean@exemple.fr")}) {
        // Each Tab moves on before typing; "dupont" lands in Ed_Nom, which turns it to capitals.
        QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
        taper(f.focusWidget(), texte);
    }
    QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("Jean"));
    QCOMPARE(f.Ed_Nom->text(), QStringLiteral("DUPONT"));
    QCOMPARE(f.Ed_Mail->text(), QStringLiteral("jean@exemple.fr"));
    QVERIFY(f.Nom_Tetravue->text().isEmpty());

    // Toute la chaîne, commandes du bas comprises (une création faite les rend disponibles).
    f.Bt_Creer->setEnabled(true);
    f.creationTerminee();
    const QStringList attendue{QStringLiteral("Num_Adherent"),
                               QStringLiteral("Ed_Prenom"),
                               QStringLiteral("Ed_Nom"),
                               QStringLiteral("Ed_Mail"),
                               QStringLiteral("TypeCompetNational"),
                               QStringLiteral("TypeCompetRegionaux"),
                               QStringLiteral("Nom_Tetravue"),
                               QStringLiteral("Button1"),
                               QStringLiteral("Button2"),
                               QStringLiteral("Button3"),
                               QStringLiteral("Button4"),
                               QStringLiteral("Adapter_LargeurQ1"),
                               QStringLiteral("SupprimerSeparateursQ1"),
                               QStringLiteral("Bt_Creer"),
                               QStringLiteral("Bt_TesterQ1"),
                               QStringLiteral("Bt_TransferZip"),
                               QStringLiteral("Bt_Export"),
                               QStringLiteral("Bt_Quitter"),
                               QStringLiteral("Image1"),
                               QStringLiteral("Image2"),
                               QStringLiteral("Image3"),
                               QStringLiteral("Image4"),
                               QStringLiteral("Num_Adherent")};
    f.Num_Adherent->setFocus();
    QStringList chaine{f.focusWidget()->objectName()};
    // Starting on Num_Adherent, 22 Tabs must visit the listed order and come back to Num_Adherent,
    // proving the chain is a closed loop.
    for (qsizetype i = 1; i < attendue.size(); ++i) {
        QTest::keyClick(f.focusWidget(), Qt::Key_Tab);
        chaine << f.focusWidget()->objectName();
    }
    QCOMPARE(chaine, attendue);
    // Maj+Tab revient sur ses pas, filtres compris.
    f.Nom_Tetravue->setFocus();
    QTest::keyClick(f.Nom_Tetravue, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(f.focusWidget(), f.TypeCompetRegionaux);
}

// Digits are typed; letters mean Ctrl+letter. "AXZ" selects all, cuts, then undoes, bringing back
// the text while the clipboard keeps the cut text.
void TestFenetre::raccourcisDEdition_data() {
    QTest::addColumn<bool>("titre"); // le champ du titre, sinon celui du numéro
    QTest::addColumn<QString>("avant");
    QTest::addColumn<QString>("touches"); // une lettre par raccourci Ctrl+lettre
    QTest::addColumn<QString>("apres");
    QTest::addColumn<QString>("pressePapiers");
    for (const bool titre : {false, true}) {
        const QString avant = titre ? QStringLiteral("Saisons") : QStringLiteral("01-2345-6789");
        const QByteArray champ = titre ? "titre, " : "numéro, ";
        // Ctrl+A sélectionne tout : la frappe suivante remplace le texte.
        QTest::newRow(QByteArray(champ + "Ctrl+A puis frappe").constData()) << titre << avant << "A7"
                                                                            << "7"
                                                                            << "presse";
        QTest::newRow(QByteArray(champ + "Ctrl+A, Ctrl+C").constData())
            << titre << avant << "AC" << avant << avant;
        QTest::newRow(QByteArray(champ + "Ctrl+A, Ctrl+X").constData()) << titre << avant << "AX"
                                                                        << "" << avant;
        QTest::newRow(QByteArray(champ + "Ctrl+A, Ctrl+V").constData()) << titre << avant << "AV"
                                                                        << "presse"
                                                                        << "presse";
        QTest::newRow(QByteArray(champ + "Ctrl+A, Ctrl+X, Ctrl+Z").constData())
            << titre << avant << "AXZ" << avant << avant;
    }
}

// Les raccourcis d'édition marchent dans les champs filtrés comme partout ; un texte collé dans le
// numéro n'est pas filtré, c'est la couleur et Créer qui le refusent.
void TestFenetre::raccourcisDEdition() {
    QFETCH(bool, titre);
    QFETCH(QString, avant);
    QFETCH(QString, touches);
    QFETCH(QString, apres);
    QFETCH(QString, pressePapiers);
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    QLineEdit *champ = titre ? f.Nom_Tetravue : f.Num_Adherent;
    champ->setText(avant);
    champ->setFocus();
    QGuiApplication::clipboard()->setText(QStringLiteral("presse"));
    // Qt's key codes for A to Z follow each other, so 'X' − 'A' added to Key_A gives Key_X.
    for (QChar c : touches) {
        if (c.isDigit())
            QTest::keyClick(champ, c.toLatin1());
        else
            QTest::keyClick(champ, Qt::Key(Qt::Key_A + (c.unicode() - u'A')), Qt::ControlModifier);
    }
    QCOMPARE(champ->text(), apres);
    QCOMPARE(QGuiApplication::clipboard()->text(), pressePapiers);
    // The pasted "presse" stays in the number field, which then shows light red.
    if (!titre && apres == QLatin1String("presse"))
        QCOMPARE(fond(f.Num_Adherent), RougeClair);
}

void TestFenetre::nomEnCapitales() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    taper(f.Ed_Nom, QStringLiteral("dupont-é"));
    QCOMPARE(f.Ed_Nom->text(), QStringLiteral("DUPONT-É"));
    QTest::keyClicks(f.Ed_Prenom, QStringLiteral("jean"));
    QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("jean"));
}

void TestFenetre::validation_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<bool>("avecImages");
    QTest::addColumn<QColor>("couleurNumero");
    QTest::addColumn<QColor>("couleurTitre");
    QTest::addColumn<bool>("creer");
    QTest::newRow("12-3456-7890 Été") << "12-3456-7890"
                                      << "Été" << true << Blanc << Blanc << true;
    // Créer exige la règle de la couleur : un numéro rouge ne crée rien.
    QTest::newRow("douze chiffres") << "123456789012"
                                    << "Été" << true << RougeClair << Blanc << false;
    QTest::newRow("12-345-78909") << "12-345-78909"
                                  << "Été" << true << RougeClair << Blanc << false;
    QTest::newRow("12-3456-789") << "12-3456-789"
                                 << "Été" << true << RougeClair << Blanc << false;
    QTest::newRow("titre A") << "12-3456-7890"
                             << "A" << true << Blanc << RougeClair << true;
    QTest::newRow("titre vide") << "12-3456-7890"
                                << "" << true << Blanc << RougeClair << false;
    QTest::newRow("sans images") << "12-3456-7890"
                                 << "Été" << false << Blanc << Blanc << false;
}

void TestFenetre::validation() {
    QFETCH(QString, numero);
    QFETCH(QString, titre);
    QFETCH(bool, avecImages);
    QFETCH(QColor, couleurNumero);
    QFETCH(QColor, couleurTitre);
    QFETCH(bool, creer);
    Banc banc;
    auto &f = banc.ouvrir();
    if (avecImages)
        for (int i = 1; i <= 4; ++i)
            banc.choisir(i, banc.photo(QStringLiteral("p%1.jpg").arg(i)));
    // Setting "x" first makes the title field change at least once even when the row's title is
    // empty.
    f.Nom_Tetravue->setText(QStringLiteral("x"));
    f.Nom_Tetravue->setText(titre);
    f.Num_Adherent->setText(numero);
    // Colour and the Create button follow separate rules for the title: "A" is red yet allows
    // Create, while an empty title is red and blocks it.
    QCOMPARE(fond(f.Num_Adherent), couleurNumero);
    QCOMPARE(fond(f.Nom_Tetravue), couleurTitre);
    QCOMPARE(f.Bt_Creer->isEnabled(), creer);
    QVERIFY(f.session().DonneAEnregistrer);

    if (avecImages && creer) {
        // Une image disparue fait échouer la condition au rafraîchissement suivant, sans message.
        QVERIFY(QFile::remove(f.cheminEmplacement(3)));
        f.InfosChangent();
        QVERIFY(!f.Bt_Creer->isEnabled());
        QVERIFY(banc.dialogues.messages.isEmpty());
    }
}

void TestFenetre::rafraichissementEtCommandes() {
    Banc banc;
    auto &f = banc.ouvrir();
    // Marks a creation as done, which enables Test, Export and Transfer.
    f.creationTerminee();
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(b->isEnabled());
    // Changer de type de compétition ne rafraîchit rien.
    f.TypeCompetRegionaux->setChecked(true);
    // Regional competition reads as 1, and choosing it neither marks the data unsaved nor disables
    // the commands.
    QCOMPARE(f.typeCompetition(), 1);
    QVERIFY(!f.session().DonneAEnregistrer);
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(b->isEnabled());
    // Une option cochée demande une nouvelle création.
    f.Adapter_LargeurQ1->setChecked(true);
    QVERIFY(f.session().DonneAEnregistrer);
    for (QPushButton *b : {f.Bt_TesterQ1, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(!b->isEnabled());
    f.creationTerminee();
    f.SupprimerSeparateursQ1->setChecked(true);
    QVERIFY(!f.Bt_Export->isEnabled());
    // Un numéro devenu mal formé après une création n'est ni créé, ni exporté, ni transféré.
    for (int i = 1; i <= 4; ++i)
        banc.choisir(i, banc.photo(QStringLiteral("p%1.jpg").arg(i)));
    f.Nom_Tetravue->setText(QStringLiteral("Saisons"));
    f.Num_Adherent->setText(QStringLiteral("12-3456-7890"));
    QVERIFY(f.Bt_Creer->isEnabled());
    f.creationTerminee();
    // A number that becomes malformed after a creation disables Create, Export and Transfer
    // together.
    f.Num_Adherent->setText(QStringLiteral("12-345-78909"));
    for (QPushButton *b : {f.Bt_Creer, f.Bt_Export, f.Bt_TransferZip})
        QVERIFY(!b->isEnabled());
}

void TestFenetre::nouveau() {
    Banc banc;
    auto &f = banc.ouvrir();
    for (int i = 1; i <= 4; ++i)
        banc.choisir(i, banc.photo(QStringLiteral("p%1.jpg").arg(i), QSize(40, 20)));
    f.Num_Adherent->setText(QStringLiteral("12-3456-7890"));
    f.Nom_Tetravue->setText(QStringLiteral("Saisons"));
    f.Ed_Prenom->setText(QStringLiteral("Jean"));
    f.Ed_Nom->setText(QStringLiteral("DUPONT"));
    f.Ed_Mail->setText(QStringLiteral("j@d.fr"));
    f.TypeCompetRegionaux->setChecked(true);
    f.Adapter_LargeurQ1->setChecked(true);
    // Session fields are set directly, to check which of them "Nouveau Tetravue" clears.
    f.session().NomFichierTetravue = QStringLiteral("/tmp/x.tvx");
    f.session().FichierPTESerie1 = QStringLiteral("/tmp/x.pte");
    f.session().FichiersAExporter = QStringList{QStringLiteral("/tmp/a")};
    QVERIFY(f.Bt_Creer->isEnabled());

    // Data has been entered, so the question is asked and answered "Oui".
    banc.dialogues.reponses.enqueue(Dialogues::Reponse::Oui);
    f.NouveauTetravue1->trigger();
    QCOMPARE(banc.dialogues.questions.size(), 1);
    for (QLineEdit *e : {f.Num_Adherent, f.Ed_Prenom, f.Ed_Nom, f.Ed_Mail, f.Nom_Tetravue})
        QVERIFY(e->text().isEmpty());
    QCOMPARE(fond(f.Num_Adherent), RougeClair);
    QCOMPARE(fond(f.Nom_Tetravue), RougeClair);
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(f.libelle(i)->text(), QStringLiteral("Image ") + QChar(u'A' + i - 1));
        QVERIFY(f.cheminEmplacement(i).isEmpty());
        QVERIFY(f.apercu(i)->toolTip().isEmpty());
        const QImage apercu = f.apercu(i)->apercu();
        // The preview stays 10×5, the size a 40×20 photo gives, but is painted opaque black.
        QCOMPARE(apercu.size(), QSize(10, 5));
        QCOMPARE(apercu.pixel(3, 2), qRgba(0, 0, 0, 255));
    }
    QVERIFY(!f.Bt_Creer->isEnabled());
    QVERIFY(f.session().DonneAEnregistrer);
    QVERIFY(f.session().NomFichierTetravue.isEmpty());
    QVERIFY(f.session().FichierPTESerie1.isEmpty());
    // File names are cleared but the export list, the competition type and the option are kept.
    QCOMPARE(f.session().FichiersAExporter, QStringList{QStringLiteral("/tmp/a")});
    QVERIFY(!f.Enregistrer1->isEnabled());
    QCOMPARE(f.typeCompetition(), 1);
    QVERIFY(f.Adapter_LargeurQ1->isChecked());
}

// saisie: typed and unsaved, saved, or typed then cleared. The question is asked only when unsaved
// data is present; any answer but "Oui" keeps everything.
void TestFenetre::nouveauDemandeConfirmation_data() {
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<int>("reponse");
    QTest::addColumn<bool>("questionPosee");
    QTest::addColumn<bool>("effacee");
    const int oui = int(Dialogues::Reponse::Oui), non = int(Dialogues::Reponse::Non);
    QTest::newRow("non enregistrée, Oui") << "modifiee" << oui << true << true;
    QTest::newRow("non enregistrée, Non") << "modifiee" << non << true << false;
    QTest::newRow("non enregistrée, fermée")
        << "modifiee" << int(Dialogues::Reponse::Fermee) << true << false;
    QTest::newRow("enregistrée") << "enregistree" << non << false << true;
    QTest::newRow("déjà vide") << "vide" << non << false << true;
}

// « Nouveau Tetravue » n'efface une saisie non enregistrée qu'après la même question que la
// fermeture ; « Non », son bouton par défaut, et Échap gardent tout.
void TestFenetre::nouveauDemandeConfirmation() {
    QFETCH(QString, saisie);
    QFETCH(int, reponse);
    QFETCH(bool, questionPosee);
    QFETCH(bool, effacee);
    Banc banc;
    auto &f = banc.ouvrir();
    const QString photo = banc.photo(QStringLiteral("a.jpg"));
    if (saisie != QLatin1String("vide")) {
        f.Ed_Prenom->setText(QStringLiteral("Jean"));
        banc.choisir(1, photo);
    } else {
        // Typing then clearing leaves nothing to lose, and no question is asked.
        f.Ed_Prenom->setText(QStringLiteral("x"));
        f.Ed_Prenom->clear();
    }
    if (saisie == QLatin1String("enregistree"))
        f.session().DonneAEnregistrer = false;
    banc.dialogues.reponses.enqueue(Dialogues::Reponse(reponse));
    f.NouveauTetravue1->trigger();
    QCOMPARE(banc.dialogues.questions.size(), questionPosee ? 1 : 0);
    if (questionPosee) {
        const auto &q = banc.dialogues.questions.constFirst();
        QCOMPARE(q.titreFenetre, QStringLiteral("Outil Tetravue"));
        QCOMPARE(q.instruction, QStringLiteral("Vous avez des données non enregistrées."));
        QCOMPARE(q.contenu, QStringLiteral("Voulez-vous les effacer sans les enregistrer ?"));
        QCOMPARE(int(q.parDefaut), int(Dialogues::Reponse::Non));
    }
    // In the empty case there is no text or image left to check.
    if (saisie != QLatin1String("vide")) {
        QCOMPARE(f.Ed_Prenom->text().isEmpty(), effacee);
        QCOMPARE(f.cheminEmplacement(1).isEmpty(), effacee);
    }
}

// O stands for clicking the "Oui" button directly rather than sending a key.
void TestFenetre::questionsAuClavier_data() {
    QTest::addColumn<QString>("commande");
    QTest::addColumn<int>("touche");
    QTest::addColumn<bool>("saisieGardee");
    QTest::newRow("fermer, Échap") << "fermer" << int(Qt::Key_Escape) << true;
    QTest::newRow("fermer, Entrée") << "fermer" << int(Qt::Key_Return) << true;
    QTest::newRow("fermer, O (Oui)") << "fermer" << int(Qt::Key_O) << false;
    QTest::newRow("nouveau, Échap") << "nouveau" << int(Qt::Key_Escape) << true;
    QTest::newRow("nouveau, Entrée") << "nouveau" << int(Qt::Key_Return) << true;
}

// Les vraies boîtes de l'outil : Échap et Entrée gardent la fenêtre et la saisie ; seul « Oui »
// les abandonne.
void TestFenetre::questionsAuClavier() {
    QFETCH(QString, commande);
    QFETCH(int, touche);
    QFETCH(bool, saisieGardee);
    Banc banc;
    // A real DialoguesQt, so the keys reach a real QMessageBox and its default and escape buttons.
    DialoguesQt dialogues;
    TFen_PrincipaleZidideror f(dialogues, banc.shell);
    dialogues.setProprietaire(&f);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    f.Ed_Prenom->setText(QStringLiteral("Jean"));
    bool vue = false;
    // Polls every 10 ms until the modal box appears. Giving the window as timer context keeps the
    // retries from running after the window is destroyed.
    std::function<void()> jouer = [&] {
        auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!boite) {
            QTimer::singleShot(10, &f, jouer);
            return;
        }
        vue = true;
        if (touche == Qt::Key_O) {
            for (QAbstractButton *b : boite->buttons())
                if (b->text() == QStringLiteral("Oui"))
                    b->click();
            return;
        }
        QTest::keyClick(boite, Qt::Key(touche));
    };
    QTimer::singleShot(0, &f, jouer);
    // close() returns true only when "Oui" let the window close.
    if (commande == QLatin1String("fermer"))
        QCOMPARE(f.close(), !saisieGardee);
    else
        f.NouveauTetravue1->trigger();
    QVERIFY(vue);
    if (commande == QLatin1String("fermer"))
        QCOMPARE(f.isVisible(), saisieGardee);
    else
        QCOMPARE(f.Ed_Prenom->text() == QStringLiteral("Jean"), saisieGardee);
    // La fenêtre se détruit sans autre question.
    f.session().DonneAEnregistrer = false;
}

// Fenêtre réduite au plus bas : les aperçus gardent une hauteur utile et restent au-dessus de
// leurs boutons.
void TestFenetre::hauteurMinimale() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // 100 px is below the minimum, so the height stops at the layout's minimum size hint.
    f.resize(f.width(), 100);
    QTRY_COMPARE(f.height(), f.minimumSizeHint().height());
    for (int i = 1; i <= 4; ++i) {
        // At that height each preview must still be at least 120 px tall, stay above its button,
        // and leave GroupBox1 below the buttons.
        QVERIFY2(f.apercu(i)->height() >= 120, qPrintable(QString::number(f.apercu(i)->height())));
        QVERIFY(f.apercu(i)->geometry().bottom() < f.bouton(i)->y());
    }
    QVERIFY(f.GroupBox1->y() > f.bouton(1)->geometry().bottom());
}

void TestFenetre::menuFichier() {
    Banc banc;
    auto &f = banc.ouvrir();
    // Opening the File menu enables Save only when the session has a file name; Bt_EffacerQ1Click
    // removes it.
    f.Fichier1Click();
    QVERIFY(!f.Enregistrer1->isEnabled());
    f.session().NomFichierTetravue = QStringLiteral("/tmp/x.tvx");
    f.Fichier1Click();
    QVERIFY(f.Enregistrer1->isEnabled());
    f.Bt_EffacerQ1Click();
    f.Fichier1Click();
    QVERIFY(!f.Enregistrer1->isEnabled());
}

void TestFenetre::dialogueAnnuleNeChangeRien() {
    Banc banc;
    auto &f = banc.ouvrir();
    const QString photo = banc.photo(QStringLiteral("a.jpg"));
    banc.choisir(1, photo);
    f.session().DonneAEnregistrer = false;
    f.creationTerminee();
    // std::nullopt stands for a cancelled dialog: the session, the commands and the slot are left
    // as they were.
    banc.dialogues.fichiersAOuvrir.enqueue(std::nullopt);
    f.Bt_ChoisirClick(1);
    QVERIFY(!f.session().DonneAEnregistrer);
    QVERIFY(f.Bt_Export->isEnabled());
    QCOMPARE(f.cheminEmplacement(1), photo);
    // La boîte repart du dernier fichier choisi.
    QCOMPARE(banc.dialogues.demandesOuverture.last().nomFichier, photo);
}

// Both the button and the preview of a slot ask for a file, so after i slots there are 2i
// requests, each with that slot's title, filter and default extension.
void TestFenetre::apercuOuvreLeMemeDialogue() {
    Banc banc;
    auto &f = banc.ouvrir();
    f.show();
    const QStringList titres{QStringLiteral("Choisissez la première image de votre tetravue"),
                             QStringLiteral("Choisissez la seconde image de votre tetravue"),
                             QStringLiteral("Choisissez la troisième image de votre tetravue"),
                             QStringLiteral("Choisissez la quatrième image de votre tetravue")};
    for (int i = 1; i <= 4; ++i) {
        QTest::mouseClick(f.bouton(i), Qt::LeftButton);
        QTest::mouseClick(f.apercu(i), Qt::LeftButton);
        const auto &d = banc.dialogues.demandesOuverture;
        QCOMPARE(d.size(), 2 * i);
        QCOMPARE(d.at(2 * i - 2).titre, titres.at(i - 1));
        QCOMPARE(d.at(2 * i - 1).titre, titres.at(i - 1));
        QCOMPARE(d.last().filtre, QStringLiteral("Images JPEG|*.jpg;*.jpeg;*.jpe|Tous les fichiers|*.*"));
        QCOMPARE(d.last().extensionDefaut, QStringLiteral("jpg"));
    }
}

// A text file named .jpg is rejected with one message while slot 2 keeps its image, label and
// tooltip.
void TestFenetre::mauvaisFichierGardeLEmplacement() {
    Banc banc;
    auto &f = banc.ouvrir();
    const QString bonne = banc.photo(QStringLiteral("bonne.jpg"));
    banc.choisir(2, bonne);
    QFile texte(banc.maison.filePath(QStringLiteral("texte.jpg")));
    QVERIFY(texte.open(QIODevice::WriteOnly));
    texte.write("Ceci n'est pas une image.\n");
    texte.close();
    f.session().DonneAEnregistrer = false;
    f.creationTerminee();

    banc.choisir(2, texte.fileName());
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QVERIFY(!banc.dialogues.messages.constFirst().texte.isEmpty());
    QCOMPARE(f.cheminEmplacement(2), bonne);
    QCOMPARE(f.libelle(2)->text(), QStringLiteral("bonne.jpg"));
    QCOMPARE(f.apercu(2)->toolTip(), bonne);
    // Le rafraîchissement a tout de même eu lieu.
    QVERIFY(f.session().DonneAEnregistrer);
    QVERIFY(!f.Bt_Export->isEnabled());
}

void TestFenetre::deposerUnFichier() {
    Banc banc;
    auto &f = banc.ouvrir();
    const QString photo = banc.photo(QStringLiteral("déposée.jpg"), QSize(80, 40));
    // The drop signal is emitted directly; an 80×40 photo gives a 20×10 preview. A missing file
    // gives one message and leaves the slot unchanged.
    emit f.apercu(4)->fichierDepose(photo);
    QCOMPARE(f.cheminEmplacement(4), photo);
    QCOMPARE(f.libelle(4)->text(), QStringLiteral("déposée.jpg"));
    QCOMPARE(f.apercu(4)->apercu().size(), QSize(20, 10));
    QVERIFY(f.session().DonneAEnregistrer);
    emit f.apercu(4)->fichierDepose(banc.maison.filePath(QStringLiteral("absente.jpg")));
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QCOMPARE(f.cheminEmplacement(4), photo);
}

// With a PDF reader the help PDF is tried; when opening fails the guide shows inside the tool.
// With no reader nothing is tried.
void TestFenetre::aide_data() {
    QTest::addColumn<bool>("lecteur");
    QTest::addColumn<bool>("ouvertureReussit");
    QTest::addColumn<bool>("guideDansLOutil");
    QTest::newRow("lecteur de PDF présent") << true << true << false;
    // Le bureau n'a aucune application pour le PDF : il ne faut même pas essayer.
    QTest::newRow("aucun lecteur de PDF") << false << true << true;
    QTest::newRow("ouverture impossible (guide absent)") << true << false << true;
}

// Sans lecteur de PDF, « Aide Tetravue » montre le guide dans une fenêtre de l'outil, une seule
// même si on le redemande.
void TestFenetre::aide() {
    QFETCH(bool, lecteur);
    QFETCH(bool, ouvertureReussit);
    QFETCH(bool, guideDansLOutil);
    Banc banc;
    // The expected PDF path is this folder followed by "Aide_Outil_Tetravue.pdf".
    banc.shell.dossierExecutableSimule = QStringLiteral("/opt/Outil Tetravue/bin/");
    banc.shell.associationSimulee =
        lecteur ? OperationsShell::ApplicationAssociee::Autre : OperationsShell::ApplicationAssociee::Aucune;
    banc.shell.ouvertureReussit = ouvertureReussit;
    auto &f = banc.ouvrir();
    f.show();
    f.Aide2->trigger();
    const QStringList essais =
        lecteur ? QStringList{QStringLiteral("/opt/Outil Tetravue/bin/Aide_Outil_Tetravue.pdf")}
                : QStringList();
    QCOMPARE(banc.shell.documentsOuverts, essais);
    // In every case the help opens without an error message.
    QVERIFY(banc.dialogues.messages.isEmpty());
    QCOMPARE(f.guide() != nullptr, guideDansLOutil);
    if (!guideDansLOutil)
        return;
    QVERIFY(f.guide()->isVisible());
    QCOMPARE(f.guide()->windowTitle(), QStringLiteral("Aide de l'Outil Tetravue"));
    // Le texte du guide, mis en forme : titres et tableaux du Markdown, pas ses symboles.
    const QString texte = f.guide()->Texte->toPlainText();
    QVERIFY(texte.startsWith(QStringLiteral("Aide de l'Outil Tetravue")));
    QVERIFY(texte.contains(QStringLiteral("La fenêtre principale")));
    QVERIFY(!texte.contains(QStringLiteral("## ")));
    // Markdown tables become child frames of the document's root frame.
    QVERIFY(!f.guide()->Texte->document()->rootFrame()->childFrames().isEmpty()); // tableaux
    TFen_Guide *premiere = f.guide();
    // Asking again reuses the open guide instead of making a second one.
    f.Aide2->trigger();
    QCOMPARE(f.guide(), premiere);
    premiere->Bt_Fermer->click();
    // Polled, since the window's pointer clears only once the closed guide is gone.
    QTRY_VERIFY(!f.guide());
}

QTEST_MAIN(TestFenetre)
#include "tst_ui_fenetre.moc"
