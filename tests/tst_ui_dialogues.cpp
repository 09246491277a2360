// Boîtes réelles de Qt derrière les dialogues : la question distingue Échap et la case de
// fermeture d'un « Non » et garde Entrée pour le bouton voulu ; les boîtes prennent la taille de
// leur texte et de leur titre ; l'enregistrement demande avant de créer un nouveau fichier ; les
// boîtes de fichiers de la fenêtre montrent leurs filtres une fois, toutes les photos JPEG, et
// parlent français.
#include "platform/TraductionsFrancaises.h"
#include "support/ui/BancFenetre.h"
#include "ui/DialoguesQt.h"
#include "ui/F_PrincipaleTetravue.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTreeView>
#include <functional>

// Qt Test fixture: each private slot is run as a test by QTEST_MAIN, and each slot ending in _data
// fills the table of rows that the same-named test reads back through QFETCH, once per row.
class TestDialogues : public QObject {
    Q_OBJECT

private slots:
    // Runs once before every test and installs the French translations on the application, so that
    // Qt's own dialog strings ("Oui", "Non", file-view headers) match the French texts the tests
    // compare against.
    void initTestCase();
    void question_data();
    void question();
    void boitesALaTailleDuTexte_data();
    void boitesALaTailleDuTexte();
    void creationConfirmee_data();
    void creationConfirmee();
    void filtresQt_data();
    void filtresQt();
    void boiteDesPhotos();
    void boiteDEnregistrement();
};

namespace {

// Joue les gestes l'un après l'autre, chacun sur la prochaine boîte modale qui s'ouvre. Ses
// minuteries meurent avec lui : aucune ne se réveille dans le test suivant.
class Scenario {
public:
    using Geste = std::function<void(QWidget *)>;
    // The first check is posted with a zero delay, so it runs only once an event loop spins, which
    // is when the code under test enters the modal loop of its first box.
    explicit Scenario(QList<Geste> gestes)
        : m_gestes(std::move(gestes)) {
        QTimer::singleShot(0, &m_contexte, [this] { suivant(); });
    }
    // Lets a test check afterwards that every gesture found its box, and not that the call simply
    // returned with fewer boxes than expected.
    int joues() const { return m_joues; }

private:
    // Polls the active modal widget every 10 ms and plays the next gesture on it. For example,
    // with a file dialog then a message box: the dialog gets gesture 0; later polls still see that
    // same dialog while it closes and wait; the message box then gets gesture 1.
    void suivant() {
        QWidget *boite = QApplication::activeModalWidget();
        // Three reasons to wait instead of playing: no box is open yet; the box already handled is
        // still the active one; or every gesture has been played.
        if (!boite || boite == m_derniere || m_joues == m_gestes.size()) {
            // Polling stops once all gestures have run, so a finished scenario posts no more
            // timers.
            if (m_joues < m_gestes.size())
                QTimer::singleShot(10, &m_contexte, [this] { suivant(); });
            return;
        }
        // Recorded before the gesture runs, because the gesture usually closes the box. Being a
        // QPointer, it turns null if that box is deleted, so a later box can never compare equal
        // to a dead one.
        m_derniere = boite;
        m_gestes.at(m_joues++)(boite);
        QTimer::singleShot(10, &m_contexte, [this] { suivant(); });
    }

    // Context object of every timer. The lambdas capture this, so tying them to a member means
    // that destroying the Scenario cancels any of them still pending.
    QObject m_contexte;
    QList<Geste> m_gestes;
    QPointer<QWidget> m_derniere;
    int m_joues = 0;
};

// The caller must pass a QMessageBox, because the cast is not checked. Every button whose text
// matches exactly is clicked, so the text must be the translated label as shown.
void cliquer(QWidget *boite, const QString &texte) {
    for (QAbstractButton *bouton : static_cast<QMessageBox *>(boite)->buttons())
        if (bouton->text() == texte)
            bouton->click();
}

// Espaces insécables et sauts de ligne internes rendus en espaces ordinaires.
QString simplifie(QString texte) {
    // French typography puts non-breaking spaces before "?" and "!", which would make comparisons
    // with ordinary spaces fail.
    texte.replace(QChar(0x00A0), QLatin1Char(' '));
    texte.replace(QChar(QChar::LineSeparator), QLatin1Char(' '));
    // Trimming drops the space that wrapping leaves at the end of a line, so a displayed line
    // compares equal to its expected text.
    return texte.trimmed();
}

// Les lignes telles que l'étiquette les montre à sa largeur : ses textes repliés comme le fait Qt.
QStringList lignesAffichees(const QLabel *etiquette) {
    // Rebuilds the label's text in a document with the label's font, no margin and the label's
    // content width, so that the line breaks fall where the label itself breaks them.
    QTextDocument document;
    document.setDefaultFont(etiquette->font());
    document.setDocumentMargin(0);
    // Follows QLabel's own rule: rich text when forced, or when the format is automatic and
    // Qt::mightBeRichText says the text looks like HTML.
    if (etiquette->textFormat() == Qt::RichText ||
        (etiquette->textFormat() == Qt::AutoText && Qt::mightBeRichText(etiquette->text())))
        document.setHtml(etiquette->text());
    else
        document.setPlainText(etiquette->text());
    document.setTextWidth(etiquette->contentsRect().width());
    // Block layouts stay empty (lineCount 0) until something asks for the document size, which
    // runs the layout.
    document.size(); // la mise en page se fait à la demande
    QStringList lignes;
    for (QTextBlock bloc = document.begin(); bloc.isValid(); bloc = bloc.next()) {
        const QTextLayout *disposition = bloc.layout();
        for (int i = 0; i < disposition->lineCount(); ++i) {
            const QTextLine ligne = disposition->lineAt(i);
            // Each QTextLine gives a start and a length inside its block's text. A line that is
            // empty after simplifying, such as a blank separator line, is not counted.
            const QString texte = simplifie(bloc.text().mid(ligne.textStart(), ligne.textLength()));
            if (!texte.isEmpty())
                lignes << texte;
        }
    }
    return lignes;
}

// Les lignes de toutes les étiquettes de texte d'une boîte de message.
QStringList lignesDeLaBoite(const QMessageBox *boite) {
    // findChildren searches the whole subtree. Hidden labels, and labels with no text such as one
    // that only holds the icon, add nothing.
    QStringList lignes;
    for (const QLabel *etiquette : boite->findChildren<QLabel *>())
        if (etiquette->isVisible() && !etiquette->text().isEmpty())
            lignes << lignesAffichees(etiquette);
    return lignes;
}

// Noms affichés par une boîte de fichiers Qt, une fois son dossier lu.
QStringList nomsAffiches(QFileDialog *dialogue) {
    // Looks for the view by the object name Qt gives it inside its widget-based file dialog. If no
    // such child exists, the result is an empty list.
    auto *vue = dialogue->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!vue)
        return {};
    QStringList noms;
    const QModelIndex racine = vue->rootIndex();
    // Rows are counted under the view's root, the folder being shown. The count stays at 0 until
    // that folder has been read in the background, which is why callers poll.
    for (int i = 0; i < vue->model()->rowCount(racine); ++i)
        noms << vue->model()->index(i, 0, racine).data().toString();
    // The sort is case-sensitive, so uppercase comes first: "Vacances" sorts before "a.jpg". It
    // also makes the result independent of loading order.
    noms.sort();
    return noms;
}

} // namespace

void TestDialogues::initTestCase() {
    TraductionsFrancaises::installer(*QCoreApplication::instance());
}

// Each row gives a gesture, the default button and the expected answer. Escape and the close box
// must give Fermee whatever the default is; Enter must follow the default.
void TestDialogues::question_data() {
    QTest::addColumn<QString>("geste");
    QTest::addColumn<int>("parDefaut");
    QTest::addColumn<int>("attendue");
    // Answers travel as int because that is the column type declared here; the test casts them
    // back.
    const int oui = int(Dialogues::Reponse::Oui), non = int(Dialogues::Reponse::Non);
    QTest::newRow("bouton Oui") << "Oui" << oui << oui;
    QTest::newRow("bouton Non") << "Non" << oui << non;
    QTest::newRow("touche Entrée : Oui par défaut") << "Entree" << oui << oui;
    QTest::newRow("touche Entrée : Non par défaut") << "Entree" << non << non;
    QTest::newRow("touche Échap") << "Echap" << oui << int(Dialogues::Reponse::Fermee);
    QTest::newRow("touche Échap, Non par défaut") << "Echap" << non << int(Dialogues::Reponse::Fermee);
    QTest::newRow("case de fermeture") << "Fermer" << oui << int(Dialogues::Reponse::Fermee);
}

void TestDialogues::question() {
    QFETCH(QString, geste);
    QFETCH(int, parDefaut);
    QFETCH(int, attendue);
    DialoguesQt dialogues;
    // Proves that a box was actually found and the gesture played, and not that poserQuestion
    // returned without showing anything.
    bool vue = false;
    // Le geste est joué dès que la boîte modale est ouverte.
    std::function<void()> jouer = [&] {
        // No modal box yet: the std::function reschedules itself 10 ms later. The copy given to
        // the timer captures jouer by reference, so the retry sees the same closure.
        auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!boite) {
            QTimer::singleShot(10, jouer);
            return;
        }
        vue = true;
        QCOMPARE(boite->windowTitle(), QStringLiteral("Outil Tetravue"));
        if (geste == QStringLiteral("Echap"))
            QTest::keyClick(boite, Qt::Key_Escape);
        else if (geste == QStringLiteral("Entree"))
            QTest::keyClick(boite, Qt::Key_Return);
        else if (geste == QStringLiteral("Fermer"))
            boite->close();
        else
            for (QAbstractButton *bouton : boite->buttons())
                if (bouton->text() == geste)
                    bouton->click();
    };
    // Posted before the blocking call, because poserQuestion runs its own modal loop and only that
    // loop can fire this timer.
    QTimer::singleShot(0, jouer);
    const Dialogues::Reponse reponse =
        dialogues.poserQuestion(QStringLiteral("Outil Tetravue"), QStringLiteral("Attention !"),
                                QStringLiteral("Souhaitez-vous continuer ?"), Dialogues::Reponse(parDefaut));
    QVERIFY(vue);
    QCOMPARE(int(reponse), attendue);
}

// question chooses poserQuestion (with "Attention !" as instruction) or afficherMessage.
// lignesEntieres lists texts that must each show up as one unbroken displayed line.
void TestDialogues::boitesALaTailleDuTexte_data() {
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("lignesEntieres");
    QTest::newRow("question du remplacement")
        << true << QStringLiteral("Outil Tetravue")
        << QStringLiteral(
               "Si vous avez déjà envoyé un tetravue, il va être remplacé par celui que vous venez "
               "de créer.\nSouhaitez-vous continuer ?")
        << QStringList{QStringLiteral("Attention !"), QStringLiteral("Souhaitez-vous continuer ?")};
    QTest::newRow("message court") << false << QStringLiteral("Outil Tetravue")
                                   << QStringLiteral("Les fichiers du ou des tetravues ont été exportés.")
                                   << QStringList{QStringLiteral(
                                          "Les fichiers du ou des tetravues ont été exportés.")};
    // Plus étroit que son titre : la boîte s'élargit pour que le cadre ne le coupe pas.
    QTest::newRow("message plus court que le titre")
        << false << QStringLiteral("Outil Tetravue") << QStringLiteral("Terminé.")
        << QStringList{QStringLiteral("Terminé.")};
    // Retour chariot seul des messages d'origine Windows : une ligne à part entière.
    QTest::newRow("retour chariot seul")
        << false << QStringLiteral("Outil Tetravue")
        << QStringLiteral("Impossible de créer les répertoires dans :/media/CLE/\rExportation abandonnée.")
        << QStringList{QStringLiteral("Impossible de créer les répertoires dans :/media/CLE/"),
                       QStringLiteral("Exportation abandonnée.")};
}

// Chaque ligne courte tient sur une ligne, aucune ponctuation ne reste seule en tête de ligne
// (« ? » isolé dans une boîte trop étroite), et le titre garde la place des boutons du cadre.
void TestDialogues::boitesALaTailleDuTexte() {
    QFETCH(bool, question);
    QFETCH(QString, titre);
    QFETCH(QString, texte);
    QFETCH(QStringList, lignesEntieres);
    QStringList lignes;
    int largeur = 0;
    // Reads the lines and the width while the box is shown, then clicks the last listed button.
    // Any button closes the box, and closing it returns the blocking call below.
    Scenario scenario({[&](QWidget *boite) {
        auto *message = qobject_cast<QMessageBox *>(boite);
        QVERIFY(message);
        QCOMPARE(message->windowTitle(), titre);
        lignes = lignesDeLaBoite(message);
        largeur = message->width();
        message->buttons().constLast()->click();
    }});
    DialoguesQt boites;
    // Calls go through the Dialogues base reference, so the three-argument poserQuestion takes its
    // default last argument from the base declaration, since default arguments are bound to the
    // static type.
    Dialogues &dialogues = boites;
    if (question)
        dialogues.poserQuestion(titre, QStringLiteral("Attention !"), texte);
    else
        dialogues.afficherMessage(texte, titre);
    // Exactly one box must have opened, so the lines and width read above belong to it.
    QCOMPARE(scenario.joues(), 1);
    for (const QString &entiere : lignesEntieres)
        QVERIFY2(lignes.contains(entiere), qPrintable(lignes.join(QStringLiteral(" | "))));
    // Matches a displayed line made only of a single mark, e.g. a "?" pushed alone onto the next
    // line by a box that is too narrow.
    static const QRegularExpression ponctuationSeule(QStringLiteral("^[?!:;»]$"));
    for (const QString &ligne : lignes)
        QVERIFY2(!ponctuationSeule.match(ligne).hasMatch(), qPrintable(lignes.join(QStringLiteral(" | "))));
    // The title is measured in the bold application font. The box must be at least that wide plus
    // 150 pixels: a title 110 px wide needs a box of 260 px or more.
    QFont gras = QApplication::font();
    gras.setBold(true);
    QVERIFY2(largeur >= QFontMetrics(gras).horizontalAdvance(titre) + 150,
             qPrintable(QString::number(largeur)));
}

// existe creates the file beforehand. An empty reponse means no confirmation box is expected.
// choisi is whether a path comes back.
void TestDialogues::creationConfirmee_data() {
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<bool>("choisi");
    QTest::newRow("nouveau fichier, Oui") << false << "Oui" << true;
    QTest::newRow("nouveau fichier, Non puis abandon") << false << "Non" << false;
    QTest::newRow("fichier existant, pas de question") << true << "" << true;
}

void TestDialogues::creationConfirmee() {
    QFETCH(bool, existe);
    QFETCH(QString, reponse);
    QFETCH(bool, choisi);
    // Each row gets a fresh empty folder, so the name is missing unless the row creates it.
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Mon titre.tvx"));
    if (existe) {
        // Opening for writing creates an empty file, which is closed when f goes out of scope at
        // the brace.
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Accepts the file dialog as it opens, preset to the path given in nomFichier below, without
    // typing anything.
    auto valider = [](QWidget *boite) {
        auto *dialogue = qobject_cast<QFileDialog *>(boite);
        QVERIFY(dialogue);
        static_cast<QDialog *>(dialogue)->accept();
    };
    // Gestures are listed in the order the boxes must appear: file dialog, then the question if
    // any, then the dialog again after "Non".
    QList<Scenario::Geste> gestes{valider};
    if (!reponse.isEmpty())
        gestes << [&](QWidget *boite) {
            QVERIFY(qobject_cast<QMessageBox *>(boite));
            QVERIFY(simplifie(static_cast<QMessageBox *>(boite)->text())
                        .contains(QStringLiteral("Voulez-vous le créer ?")));
            cliquer(boite, reponse);
        };
    // « Non » ramène au choix du fichier, qu'on abandonne.
    if (reponse == QStringLiteral("Non"))
        gestes << [](QWidget *boite) {
            auto *dialogue = qobject_cast<QFileDialog *>(boite);
            QVERIFY(dialogue);
            dialogue->reject();
        };
    // Built only once the list is complete; its first timer still waits for the modal loop started
    // by the call below.
    Scenario scenario(gestes);

    DialoguesQt dialogues;
    Dialogues::ParametresFichier p;
    p.titre = QStringLiteral("Enregistrer les paramètres de votre Tetravue");
    // Pairs of label|patterns separated by "|", turned into Qt filters by filtresQt as
    // filtresQt_data shows.
    p.filtre = QStringLiteral("Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*");
    p.extensionDefaut = QStringLiteral("tvx");
    p.nomFichier = chemin;
    p.confirmerCreation = true;
    // Blocks in nested modal loops until the scenario accepts or cancels.
    const std::optional<QString> resultat = dialogues.choisirFichierAEnregistrer(p);
    QCOMPARE(scenario.joues(), gestes.size());
    QCOMPARE(resultat.has_value(), choisi);
    if (choisi)
        QCOMPARE(QFileInfo(*resultat).fileName(), QStringLiteral("Mon titre.tvx"));
    // Answering "Oui" yields the path but creates nothing: in the "nouveau fichier, Oui" row the
    // path comes back and the file still does not exist.
    QCOMPARE(QFile::exists(chemin), existe);
}

// "*.*" becomes "*"; a label that already shows its patterns in parentheses gets them only once;
// patterns separated by ";" are shown separated by spaces.
void TestDialogues::filtresQt_data() {
    QTest::addColumn<QString>("filtre");
    QTest::addColumn<QStringList>("attendus");
    QTest::newRow("libellé sans ses motifs")
        << "Images jpg|*.jpg|Tous les fichiers|*.*"
        << QStringList{QStringLiteral("Images jpg (*.jpg)"), QStringLiteral("Tous les fichiers (*)")};
    QTest::newRow("libellé qui montre déjà ses motifs")
        << "Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*"
        << QStringList{QStringLiteral("Fichiers Tetravue (*.tvx)"), QStringLiteral("Tous les fichiers (*)")};
    QTest::newRow("plusieurs motifs") << "Images JPEG|*.jpg;*.jpeg;*.jpe"
                                      << QStringList{QStringLiteral("Images JPEG (*.jpg *.jpeg *.jpe)")};
    QTest::newRow("motifs montrés à la façon de Windows")
        << "Images (*.jpg;*.jpeg)|*.jpg;*.jpeg" << QStringList{QStringLiteral("Images (*.jpg *.jpeg)")};
}

void TestDialogues::filtresQt() {
    QFETCH(QString, filtre);
    QFETCH(QStringList, attendus);
    QCOMPARE(DialoguesQt::filtresQt(filtre), attendus);
}

// La boîte d'une image, ouverte par son bouton : toutes les photos JPEG, quelle que soit la casse de
// leur extension, et les dossiers, décrits en français.
void TestDialogues::boiteDesPhotos() {
    // BancFenetre supplies the temporary home (maison) and the shell passed to the window.
    BancFenetre banc;
    const QString photos = banc.maison.filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos + QStringLiteral("/Vacances")));
    // Four JPEG names with extensions in varied case, plus a PNG and a text file that the filter
    // must hide.
    for (const char *nom : {"a.jpg", "b.JPEG", "c.Jpe", "d.jpeg", "e.png", "notes.txt"}) {
        QFile f(photos + QLatin1Char('/') + QLatin1String(nom));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    DialoguesQt dialogues;
    // A real DialoguesQt with the window as owner, so the box opened by the button is a real
    // QFileDialog.
    TFen_PrincipaleZidideror fenetre(dialogues, banc.shell);
    dialogues.setProprietaire(&fenetre);
    QStringList noms, entetes;
    QString typeDossier;
    Scenario scenario({[&](QWidget *boite) {
        auto *dialogue = qobject_cast<QFileDialog *>(boite);
        QVERIFY(dialogue);
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Choisissez la première image de votre tetravue"));
        // Points the dialog at the prepared folder, since the folder it opens in is whatever the
        // window chose.
        dialogue->setDirectory(photos);
        // 5 = the "Vacances" folder plus the four JPEG files. The count is polled because the
        // folder is read in the background.
        QTRY_COMPARE(nomsAffiches(dialogue).size(), 5);
        noms = nomsAffiches(dialogue);
        auto *vue = dialogue->findChild<QTreeView *>(QStringLiteral("treeView"));
        // The first four header columns of the view's model: name, size, type and modification
        // date.
        for (int c = 0; c < 4; ++c)
            entetes << vue->model()->headerData(c, Qt::Horizontal).toString();
        for (int i = 0; i < vue->model()->rowCount(vue->rootIndex()); ++i)
            if (vue->model()->index(i, 0, vue->rootIndex()).data().toString() == QStringLiteral("Vacances"))
                typeDossier = vue->model()->index(i, 2, vue->rootIndex()).data().toString();
        // Cancels so that Bt_ChoisirClick returns without changing the slot.
        dialogue->reject();
    }});
    // Slot 1, whose title asks for the first image.
    fenetre.Bt_ChoisirClick(1);
    QCOMPARE(scenario.joues(), 1);
    QCOMPARE(noms, (QStringList{QStringLiteral("Vacances"), QStringLiteral("a.jpg"), QStringLiteral("b.JPEG"),
                                QStringLiteral("c.Jpe"), QStringLiteral("d.jpeg")}));
    QCOMPARE(typeDossier, QStringLiteral("Dossier"));
    QCOMPARE(entetes, (QStringList{QStringLiteral("Nom"), QStringLiteral("Taille"), QStringLiteral("Type"),
                                   QStringLiteral("Dernière modification")}));
}

// « Enregistrer sous... » : le filtre des fichiers Tetravue n'est écrit qu'une fois.
void TestDialogues::boiteDEnregistrement() {
    BancFenetre banc;
    DialoguesQt dialogues;
    TFen_PrincipaleZidideror fenetre(dialogues, banc.shell);
    dialogues.setProprietaire(&fenetre);
    QStringList filtres;
    QString titre;
    Scenario scenario({[&](QWidget *boite) {
        auto *dialogue = qobject_cast<QFileDialog *>(boite);
        QVERIFY(dialogue);
        titre = dialogue->windowTitle();
        // Read while the dialog is open; the expected list below has exactly two entries, so a
        // Tetravue filter written twice would fail.
        filtres = dialogue->nameFilters();
        dialogue->reject();
    }});
    // trigger() runs the slot synchronously, including the modal dialog the scenario closes.
    fenetre.Enregistrersous1->trigger();
    QCOMPARE(scenario.joues(), 1);
    QCOMPARE(titre, QStringLiteral("Enregistrer les paramètres de votre Tetravue"));
    QCOMPARE(filtres, (QStringList{QStringLiteral("Fichiers Tetravue (*.tvx)"),
                                   QStringLiteral("Tous les fichiers (*)")}));
}

QTEST_MAIN(TestDialogues)
#include "tst_ui_dialogues.moc"
