// Règles de session et de saisie qui ne dépendent d'aucune fenêtre.
#include "builder/EchelleVignette.h"
#include "files/DirUtils.h"
#include "inscription/FiltresSaisie.h"
#include "inscription/Inscription.h"
#include "inscription/SessionTetravue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

// Each slot checks one rule that runs without a window, mostly through data tables: member key,
// input filters, number and title validation, field colours, thumbnail scale, decimal formatting
// and working folders.
class TestSession : public QObject {
    Q_OBJECT

private slots:
    void cleAdherent_data();
    void cleAdherent();
    void filtreNumero_data();
    void filtreNumero();
    void filtreTitre_data();
    void filtreTitre();
    void validation_data();
    void validation();
    void couleurs();
    void echelleVignette_data();
    void echelleVignette();
    void nombresAvecPointSousLocaleFrancaise();
    void dossiersCreesSousDocuments();
    void dossierDocumentsQuiEstUnFichier();
    void repertoireVide();
};

// The key drops every dash wherever it sits, so even a malformed number yields a key. An empty
// number gives an empty key.
void TestSession::cleAdherent_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("cle");
    QTest::newRow("bien formé") << "12-3456-7890"
                                << "1234567890";
    QTest::newRow("tous les tirets") << "1--2-3-45678"
                                     << "12345678";
    QTest::newRow("sans tiret") << "123456789012"
                                << "123456789012";
    QTest::newRow("vide") << ""
                          << "";
}

void TestSession::cleAdherent() {
    QFETCH(QString, numero);
    QFETCH(QString, cle);
    QCOMPARE(Inscription::CleAdherent(numero), cle);
}

// Only backspace (8), the dash (45) and ASCII digits 48 to 57 pass. Letters, accented letters,
// space, control codes 3, 22, 24 and 9, and the Arabic-Indic digit U+0661 are all cleared.
void TestSession::filtreNumero_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("garde");
    QTest::newRow("retour arrière") << 8 << true;
    QTest::newRow("tiret") << 45 << true;
    QTest::newRow("0") << 48 << true;
    QTest::newRow("9") << 57 << true;
    QTest::newRow("a") << int('a') << false;
    QTest::newRow("é") << 0xE9 << false;
    QTest::newRow("plus") << int('+') << false;
    QTest::newRow("espace") << 32 << false;
    QTest::newRow("Ctrl+C") << 3 << false;
    QTest::newRow("Ctrl+V") << 22 << false;
    QTest::newRow("Ctrl+X") << 24 << false;
    QTest::newRow("tabulation") << 9 << false;
    QTest::newRow("chiffre arabe-indien") << 0x0661 << false;
}

void TestSession::filtreNumero() {
    QFETCH(int, code);
    QFETCH(bool, garde);
    // The filter edits the character in place and sets it to 0 to reject it. A kept character must
    // come back unchanged.
    char16_t Key = char16_t(code);
    FiltresSaisie::FiltreNumeroAdherent(Key);
    QCOMPARE(Key, garde ? char16_t(code) : char16_t(0));
}

void TestSession::filtreTitre_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("garde");
    // The QByteArray built from the literal stops at its terminating NUL, so exactly these 12
    // characters become rows, each named by its decimal code (the double quote gives "écarté 34").
    for (char c : QByteArray("\"%*/:<>?[\\]|"))
        QTest::addRow("écarté %d", int(c)) << int(c) << false;
    QTest::newRow("é") << 0xE9 << true;
    QTest::newRow("œ") << 339 << true;
    // Unlike the number filter, the title filter keeps code 22.
    QTest::newRow("Ctrl+V") << 22 << true;
    QTest::newRow("retour arrière") << 8 << true;
    QTest::newRow("espace") << 32 << true;
    QTest::newRow("point") << int('.') << true;
    QTest::newRow("apostrophe") << int('\'') << true;
}

void TestSession::filtreTitre() {
    QFETCH(int, code);
    QFETCH(bool, garde);
    char16_t Key = char16_t(code);
    FiltresSaisie::FiltreTitre(Key);
    QCOMPARE(Key, garde ? char16_t(code) : char16_t(0));
}

// A valid number has 12 characters: two digits, a dash, four digits, a dash, four digits. Twelve
// bare digits, 11 characters, misplaced dashes, a letter or full-width digits all fail. A title
// needs at least two characters.
void TestSession::validation_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("numeroValide");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<bool>("titreValide");
    QTest::newRow("bien formé, Été") << "12-3456-7890" << true << "Été" << true;
    QTest::newRow("douze chiffres") << "123456789012" << false << "Saisons" << true;
    QTest::newRow("onze caractères") << "12-3456-789" << false << "AB" << true;
    QTest::newRow("titre d'une lettre") << "12-3456-7890" << true << "A" << false;
    QTest::newRow("titre vide") << "12-3456-7890" << true << "" << false;
    QTest::newRow("tirets mal placés") << "123-456-7890" << false << "AB" << true;
    QTest::newRow("tirets à la place des chiffres") << "12-345-78909" << false << "AB" << true;
    // Collé par le menu du champ, le texte n'est pas filtré : seule la règle l'arrête.
    QTest::newRow("lettre collée") << "12-34a6-7890" << false << "AB" << true;
    QTest::newRow("chiffres pleine chasse") << QStringLiteral("１２-3456-7890") << false << "AB" << true;
}

void TestSession::validation() {
    QFETCH(QString, numero);
    QFETCH(bool, numeroValide);
    QFETCH(QString, titre);
    QFETCH(bool, titreValide);
    QCOMPARE(Inscription::NumeroBienForme(numero), numeroValide);
    QCOMPARE(Inscription::TitreValide(titre), titreValide);
}

// Valid maps to white and invalid to RGB 255,140,140, compared exactly.
void TestSession::couleurs() {
    QCOMPARE(FiltresSaisie::CouleurWindows(FiltresSaisie::CouleurValide), QColor(255, 255, 255));
    QCOMPARE(FiltresSaisie::CouleurWindows(FiltresSaisie::CouleurInvalide), QColor(255, 140, 140));
}

// The scale has six decimals and a point. Dropping separators raises it (1920x1080 goes from
// 24.479167 to 25.000000). Adapting brings 800x1920 from 104.444444 down to 100.000000 but leaves
// 1920x1280 at 29.012346. A zero size gives 0.000000.
void TestSession::echelleVignette_data() {
    QTest::addColumn<int>("largeur");
    QTest::addColumn<int>("hauteur");
    QTest::addColumn<bool>("sansSeparateurs");
    QTest::addColumn<bool>("adapter");
    QTest::addColumn<QString>("echelle");
    QTest::newRow("1920x1280") << 1920 << 1280 << false << false << "29.012346";
    QTest::newRow("1920x1280 sans séparateurs") << 1920 << 1280 << true << false << "29.629630";
    QTest::newRow("1280x1920") << 1280 << 1920 << false << false << "65.277778";
    QTest::newRow("1280x1920 sans séparateurs") << 1280 << 1920 << true << false << "66.666667";
    QTest::newRow("1920x1080 égalité") << 1920 << 1080 << false << false << "24.479167";
    QTest::newRow("1920x1080 sans séparateurs") << 1920 << 1080 << true << false << "25.000000";
    QTest::newRow("1600x1068 copiée") << 1600 << 1068 << false << false << "29.066172";
    QTest::newRow("800x1920") << 800 << 1920 << false << false << "104.444444";
    QTest::newRow("800x1920 adaptée") << 800 << 1920 << false << true << "100.000000";
    QTest::newRow("1920x1280 adaptée sans effet") << 1920 << 1280 << false << true << "29.012346";
    QTest::newRow("taille nulle") << 0 << 0 << false << false << "0.000000";
}

void TestSession::echelleVignette() {
    QFETCH(int, largeur);
    QFETCH(int, hauteur);
    QFETCH(bool, sansSeparateurs);
    QFETCH(bool, adapter);
    QFETCH(QString, echelle);
    QCOMPARE(EchelleVignette(TDimPhoto{largeur, hauteur}, sansSeparateurs, adapter), echelle);
}

void TestSession::nombresAvecPointSousLocaleFrancaise() {
    // Qt installe la locale de l'environnement ; la suite tourne sous fr_FR.UTF-8 (virgule).
    std::setlocale(LC_ALL, "");
    QCOMPARE(EchelleVignette(TDimPhoto{1920, 1080}, false, false), QStringLiteral("24.479167"));
    QCOMPARE(FormaterDecimal(12.345678L, 1), QStringLiteral("12.3"));
    // No digit grouping appears in 1234567.5.
    QCOMPARE(FormaterDecimal(1234567.5L, 1), QStringLiteral("1234567.5"));
}

// From a Documents path, preparerDossiers builds Tetravue/ and Tetravue/Temp/ with trailing
// slashes, creates Temp on disk and clears the flag set just before. The working folder then
// passes with an empty message.
void TestSession::dossiersCreesSousDocuments() {
    QTemporaryDir racine;
    SessionTetravue session;
    session.DonneAEnregistrer = true;
    QVERIFY(session.preparerDossiers(racine.path() + QStringLiteral("/Documents")));
    QCOMPARE(session.RepertoireSauvegardeDefaut, racine.path() + QStringLiteral("/Documents/Tetravue/"));
    QCOMPARE(session.RepertoireDestination, racine.path() + QStringLiteral("/Documents/Tetravue/Temp/"));
    QVERIFY(QFileInfo(session.RepertoireDestination).isDir());
    QVERIFY(!session.DonneAEnregistrer);
    QString message;
    QVERIFY(session.verifierDossierTravail(&message));
    QVERIFY(message.isEmpty());
}

// A regular file named Documents makes preparation fail and leaves RepertoireDestination empty.
// The check then reports a message naming the working directory.
void TestSession::dossierDocumentsQuiEstUnFichier() {
    QTemporaryDir racine;
    QFile fichier(racine.filePath(QStringLiteral("Documents")));
    QVERIFY(fichier.open(QIODevice::WriteOnly));
    fichier.close();
    SessionTetravue session;
    QVERIFY(!session.preparerDossiers(fichier.fileName()));
    QVERIFY(session.RepertoireDestination.isEmpty());
    QString message;
    QVERIFY(!session.verifierDossierTravail(&message));
    QVERIFY(message.contains(QStringLiteral("répertoire de travail")));
}

// A folder that does not exist counts as empty, and the stale entry is cleared from the list. A
// subfolder and a hidden file each make it non-empty and are listed by full path. Sorting makes
// the comparison independent of listing order.
void TestSession::repertoireVide() {
    QTemporaryDir racine;
    const QString dossier = racine.filePath(QStringLiteral("travail"));
    QStringList liste{QStringLiteral("reste d'un appel précédent")};
    QVERIFY(DirUtils::RepertoireVide(dossier, &liste));
    QVERIFY(liste.isEmpty());
    QVERIFY(QDir().mkpath(dossier + QStringLiteral("/sous-dossier")));
    QFile cache(dossier + QStringLiteral("/.cache"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.close();
    QVERIFY(!DirUtils::RepertoireVide(dossier, &liste));
    liste.sort();
    QCOMPARE(liste,
             QStringList({dossier + QStringLiteral("/.cache"), dossier + QStringLiteral("/sous-dossier")}));
    // The mask appends *.* after a single slash whether or not the path already ends with one.
    QCOMPARE(DirUtils::MasqueRecherche(QStringLiteral("/a/b/")), QStringLiteral("/a/b/*.*"));
    QCOMPARE(DirUtils::MasqueRecherche(QStringLiteral("/a/b")), QStringLiteral("/a/b/*.*"));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
