/*
 * Tests TStockageIni, an ini store kept in memory. One group covers parsing bytes: encoding chosen
 * by BOM, trimming, case-insensitive sections and keys, and any line ending. Another covers
 * rewriting them as CRLF lines in Windows-1252. Others cover strict integer and boolean parsing
 * and the file cases: missing, read-only, a folder, or a parent that can't be created. The last
 * checks where CheminPreferences puts the file. Cases load with chargerOctets or with Charger on a
 * path in a temporary folder, edit with EcrireTexte and EcrireEntier, then compare octets(), the
 * file bytes, or the returned errors.
 */
#include "files/TStockageIni.h"
#include "support/FichiersTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using FichiersTest::ecrireTout;
using FichiersTest::lireTout;

// Writes the BOM, then each UTF-16 code unit in the chosen byte order. For example 'a' (0x61)
// gives 61 00 little-endian and 00 61 big-endian.
QByteArray utf16(const QString &texte, bool grandBoutiste) {
    QByteArray o = grandBoutiste ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : texte) {
        const char haut = char(c.unicode() >> 8);
        const char bas = char(c.unicode() & 0xFF);
        o.append(grandBoutiste ? haut : bas);
        o.append(grandBoutiste ? bas : haut);
    }
    return o;
}

} // namespace

// Each private slot is one QTest case; the _data slots give its rows. m_dossier holds the files
// written by the file-based cases.
class TstStockageIni : public QObject {
    Q_OBJECT

private slots:
    void lecture_data();
    void lecture();
    void ecriture_garde_l_inconnu_a_sa_place();
    void lecture_d_entiers_data();
    void lecture_d_entiers();
    void booleens_data();
    void booleens();
    void fichier_absent_puis_cree_avec_son_dossier();
    void fichier_en_lecture_seule_jamais_reecrit();
    void fichier_illisible_jamais_remplace();
    void ecriture_impossible_rendue();
    void chemin_des_preferences_data();
    void chemin_des_preferences();

private:
    QTemporaryDir m_dossier;
};

// Rows cover the reading rules. Blanks and tabs are trimmed around names and values but kept
// inside them, and the first '=' splits key from value. ';' after optional blanks starts a
// comment, lines before the first section or without '=' are not keys, and CR, LF and CRLF all end
// a line. A repeated section is merged and the first of a repeated key wins. Bytes without a BOM
// are read as Windows-1252, and a trailing odd byte after UTF-16 is ignored.
void TstStockageIni::lecture_data() {
    QTest::addColumn<QByteArray>("contenu");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("valeur");

    QTest::newRow("blancs rognés") << QByteArray("  [ Sec ]  \r\n  Cle  =  deux  mots  \r\n") << "Sec"
                                   << "Cle" << true << "deux  mots";
    QTest::newRow("tabulations rognées") << QByteArray("\t[s]\t\r\n\ta\t=\t1\t\r\n") << "s"
                                         << "a" << true << "1";
    QTest::newRow("casse ignorée") << QByteArray("[FEN]\r\nCLE=1\r\n") << "fen"
                                   << "cle" << true << "1";
    QTest::newRow("premier égal") << QByteArray("[s]\r\na=b=c\r\n") << "s"
                                  << "a" << true << "b=c";
    QTest::newRow("valeur vide") << QByteArray("[s]\r\na=\r\n") << "s"
                                 << "a" << true << "";
    QTest::newRow("commentaire") << QByteArray("[s]\r\n;a=1\r\n  ;b=2\r\n") << "s"
                                 << "a" << false << "";
    QTest::newRow("avant la première section") << QByteArray("a=1\r\n[s]\r\nb=2\r\n") << "s"
                                               << "a" << false << "";
    QTest::newRow("ligne sans égal") << QByteArray("[s]\r\nabc\r\n") << "s"
                                     << "abc" << false << "";
    QTest::newRow("LF seuls") << QByteArray("[s]\na=1\nb=2") << "s"
                              << "b" << true << "2";
    QTest::newRow("CR seuls") << QByteArray("[s]\ra=1\rb=2\r") << "s"
                              << "b" << true << "2";
    QTest::newRow("section répétée") << QByteArray("[s]\r\na=1\r\n[t]\r\n[S]\r\nb=2\r\n") << "s"
                                     << "b" << true << "2";
    QTest::newRow("clé répétée : la première") << QByteArray("[s]\r\na=1\r\nA=2\r\n") << "s"
                                               << "a" << true << "1";
    QTest::newRow("Windows-1252") << QByteArray("[s]\r\na=\xC9t\xE9 \x9C\x80\r\n") << "s"
                                  << "a" << true << QStringLiteral("Été œ€");
    QTest::newRow("UTF-8 sans BOM lu en 1252") << QByteArray("[s]\r\na=\xC3\xA9\r\n") << "s"
                                               << "a" << true << QStringLiteral("Ã©");
    QTest::newRow("BOM UTF-8") << QByteArray("\xEF\xBB\xBF[s]\r\na=\xC3\x89t\xC3\xA9 \xC5\x93\r\n") << "s"
                               << "a" << true << QStringLiteral("Été œ");
    QTest::newRow("BOM UTF-16 LE") << utf16(QStringLiteral("[s]\r\na=Été œ 東\r\n"), false) << "s"
                                   << "a" << true << QStringLiteral("Été œ 東");
    QTest::newRow("BOM UTF-16 BE") << utf16(QStringLiteral("[s]\r\na=Été œ 東\r\n"), true) << "s"
                                   << "a" << true << QStringLiteral("Été œ 東");
    QTest::newRow("UTF-16 d'un nombre impair d'octets")
        << utf16(QStringLiteral("[s]\na=1"), false) + 'x' << "s"
        << "a" << true << "1";
}

// LireTexte returns the given default exactly when CleExiste is false.
void TstStockageIni::lecture() {
    QFETCH(QByteArray, contenu);
    QFETCH(QString, section);
    QFETCH(QString, cle);
    QFETCH(bool, existe);
    QFETCH(QString, valeur);
    TStockageIni ini;
    ini.chargerOctets(contenu);
    QCOMPARE(ini.CleExiste(section, cle), existe);
    QCOMPARE(ini.LireTexte(section, cle, QStringLiteral("<défaut>")),
             existe ? valeur : QStringLiteral("<défaut>"));
}

// Writing drops comments, blank lines and everything before the first section, and rewrites
// entries as trimmed key=value lines. A free line without '=' stays in place, trimmed. Lookups
// ignore case, so "fen" updates B in place and keeps its spelling, while "FEN" appends D at the
// end of [Fen]. An unknown section is appended last, and each section ends with a blank line. Text
// goes out in Windows-1252, with 東, absent from it, written as "?".
void TstStockageIni::ecriture_garde_l_inconnu_a_sa_place() {
    TStockageIni ini;
    ini.chargerOctets("; en-tete perdu\r\n"
                      "avant=perdu\r\n"
                      "\r\n"
                      "[Autre]\r\n"
                      "  x = 1 \r\n"
                      "ligne libre  \r\n"
                      "; commentaire perdu\r\n"
                      "[Fen]\n"
                      "A=1\n"
                      "B=2\n"
                      "C\n");
    ini.EcrireTexte(QStringLiteral("fen"), QStringLiteral("b"), QStringLiteral("neuf"));
    ini.EcrireTexte(QStringLiteral("FEN"), QStringLiteral("D"), QStringLiteral("3"));
    ini.EcrireTexte(QStringLiteral("Nouvelle"), QStringLiteral("k"), QStringLiteral("é€ 東"));
    ini.EcrireEntier(QStringLiteral("Nouvelle"), QStringLiteral("n"), -42);
    QCOMPARE(ini.octets(), QByteArray("[Autre]\r\n"
                                      "x=1\r\n"
                                      "ligne libre\r\n"
                                      "\r\n"
                                      "[Fen]\r\n"
                                      "A=1\r\n"
                                      "B=neuf\r\n"
                                      "C\r\n"
                                      "D=3\r\n"
                                      "\r\n"
                                      "[Nouvelle]\r\n"
                                      "k=\xE9\x80 ?\r\n"
                                      "n=-42\r\n"
                                      "\r\n"));
    QCOMPARE(ini.Sections(),
             (QStringList{QStringLiteral("Autre"), QStringLiteral("Fen"), QStringLiteral("Nouvelle")}));
    // "C" has no '=', so it is kept as a line but is not listed as a key.
    QCOMPARE(ini.Cles(QStringLiteral("fen")),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("D")}));

    // Relire ce qu'on a écrit redonne les mêmes octets.
    TStockageIni relu;
    relu.chargerOctets(ini.octets());
    QCOMPARE(relu.octets(), ini.octets());
}

// Only plain decimal digits with an optional sign, within the int range, are accepted. Overflow,
// trailing letters, decimals, hexadecimal, a lone sign, an empty value and non-ASCII digits are
// all refused.
void TstStockageIni::lecture_d_entiers_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("attendu");
    QTest::newRow("zéro") << "0" << true << 0;
    QTest::newRow("négatif") << "-12" << true << -12;
    QTest::newRow("signe plus") << "+7" << true << 7;
    QTest::newRow("maximum") << "2147483647" << true << 2147483647;
    QTest::newRow("minimum") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("dépassement") << "2147483648" << false << 0;
    QTest::newRow("lettres") << "abc" << false << 0;
    QTest::newRow("chiffres puis lettres") << "12abc" << false << 0;
    QTest::newRow("décimal") << "1.5" << false << 0;
    QTest::newRow("hexadécimal") << "0x10" << false << 0;
    QTest::newRow("signe seul") << "-" << false << 0;
    QTest::newRow("vide") << "" << false << 0;
    QTest::newRow("chiffres arabes-indiens") << QStringLiteral("١٢") << false << 0;
}

// Written under "s"/"n" and read under "S"/"N", which also checks case-insensitive lookup. On
// failure the output stays at 99 and the error quotes the value.
void TstStockageIni::lecture_d_entiers() {
    QFETCH(QString, valeur);
    QFETCH(bool, ok);
    QFETCH(int, attendu);
    TStockageIni ini;
    ini.EcrireTexte(QStringLiteral("s"), QStringLiteral("n"), valeur);
    int lu = 99;
    QString erreur;
    QCOMPARE(ini.LireEntier(QStringLiteral("S"), QStringLiteral("N"), 5, &lu, &erreur), ok);
    if (ok) {
        QCOMPARE(lu, attendu);
        QVERIFY(erreur.isEmpty());
    } else {
        QCOMPARE(lu, 99);
        QCOMPARE(erreur, u'"' + valeur + QStringLiteral("\" n'est pas une valeur entière valide."));
    }
    // Une clé absente donne la valeur par défaut, sans erreur.
    QVERIFY(ini.LireEntier(QStringLiteral("s"), QStringLiteral("absente"), 5, &lu, &erreur));
    QCOMPARE(lu, 5);
}

// "-3" counts as true like "1". "oui", "1.0" and the empty value are not recognised.
void TstStockageIni::booleens_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<int>("attendu"); // 1 vrai, 0 faux, -1 rien
    for (const char *v : {"TRUE", "true", "Yes", "y", "1", "-3"})
        QTest::newRow(v) << QString::fromLatin1(v) << 1;
    for (const char *v : {"FALSE", "False", "no", "N", "0"})
        QTest::newRow(v) << QString::fromLatin1(v) << 0;
    for (const char *v : {"maybe", "", "oui", "1.0"})
        QTest::newRow(v) << QString::fromLatin1(v) << -1;
}

// Only InterpreterBooleen depends on the row. MotBooleen always writes the uppercase words that
// the parser accepts back.
void TstStockageIni::booleens() {
    QFETCH(QString, valeur);
    QFETCH(int, attendu);
    TStockageIni ini;
    const std::optional<bool> lu = ini.InterpreterBooleen(valeur);
    QCOMPARE(lu.has_value() ? int(*lu) : -1, attendu);
    QCOMPARE(ini.MotBooleen(true), QStringLiteral("TRUE"));
    QCOMPARE(ini.MotBooleen(false), QStringLiteral("FALSE"));
}

// A missing file loads as an empty, unprotected store. Ecrire creates the a/b folders and writes É
// as a single Windows-1252 byte. The listing, with hidden files included, must show only the ini,
// so no other file is left beside it. Reloading gives the text back.
void TstStockageIni::fichier_absent_puis_cree_avec_son_dossier() {
    const QString chemin = m_dossier.filePath(QStringLiteral("a/b/Zidideror.ini"));
    TStockageIni ini(chemin);
    QString erreur;
    QVERIFY(ini.Charger(&erreur));
    QVERIFY(!ini.protege());
    QVERIFY(ini.Sections().isEmpty());
    ini.EcrireTexte(QStringLiteral("Fen"), QStringLiteral("Cle"), QStringLiteral("Été"));
    QVERIFY2(ini.Ecrire(&erreur), qPrintable(erreur));
    QCOMPARE(lireTout(chemin), QByteArray("[Fen]\r\nCle=\xC9t\xE9\r\n\r\n"));
    QCOMPARE(QDir(QFileInfo(chemin).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Zidideror.ini")});

    TStockageIni relu(chemin);
    QVERIFY(relu.Charger());
    QCOMPARE(relu.LireTexte(QStringLiteral("fen"), QStringLiteral("cle")), QStringLiteral("Été"));
}

// A read-only file marks the store protected. Ecrire then reports success without touching the
// file, so neither its bytes nor its modification time change.
void TstStockageIni::fichier_en_lecture_seule_jamais_reecrit() {
    const QString chemin = m_dossier.filePath(QStringLiteral("seule.ini"));
    const QByteArray contenu("[Fen]\r\n; note\r\nA=1\r\n");
    QVERIFY(ecrireTout(chemin, contenu));
    QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QDateTime date = QFileInfo(chemin).lastModified();

    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    QVERIFY(ini.protege());
    QCOMPARE(ini.LireTexte(QStringLiteral("Fen"), QStringLiteral("A")), QStringLiteral("1"));
    ini.EcrireTexte(QStringLiteral("Fen"), QStringLiteral("A"), QStringLiteral("2"));
    QVERIFY(ini.Ecrire());
    QCOMPARE(lireTout(chemin), contenu);
    QCOMPARE(QFileInfo(chemin).lastModified(), date);
}

// Charger fails with an error naming the folder, yet the store is still protected. Ecrire
// therefore returns true and the folder and its contents stay.
void TstStockageIni::fichier_illisible_jamais_remplace() {
    // Un chemin qui désigne un dossier : illisible, et surtout pas remplacé par une copie vide.
    const QString chemin = m_dossier.filePath(QStringLiteral("dossier.ini"));
    QVERIFY(QDir(m_dossier.path()).mkpath(QStringLiteral("dossier.ini/dedans")));
    TStockageIni ini(chemin);
    QString erreur;
    QVERIFY(!ini.Charger(&erreur));
    QCOMPARE(erreur, QStringLiteral("Impossible de lire le fichier \"") + chemin +
                         QStringLiteral("\" : c'est un dossier."));
    QVERIFY(ini.protege());
    ini.EcrireTexte(QStringLiteral("Fen"), QStringLiteral("A"), QStringLiteral("1"));
    QVERIFY(ini.Ecrire());
    QVERIFY(QFileInfo(chemin + QStringLiteral("/dedans")).isDir());
}

// Charger succeeds because the file simply doesn't exist. Ecrire fails with an error naming the
// first folder it can't create, and the blocking file keeps its content.
void TstStockageIni::ecriture_impossible_rendue() {
    // Le « dossier » parent est un fichier : ni dossier ni fichier ne peuvent être créés.
    const QString parent = m_dossier.filePath(QStringLiteral("pasundossier"));
    QVERIFY(ecrireTout(parent, "x"));
    const QString chemin = parent + QStringLiteral("/sous/Zidideror.ini");
    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    ini.EcrireTexte(QStringLiteral("Fen"), QStringLiteral("A"), QStringLiteral("1"));
    QString erreur;
    QVERIFY(!ini.Ecrire(&erreur));
    QCOMPARE(erreur, QStringLiteral("Impossible d'écrire le fichier \"") + chemin +
                         QStringLiteral("\" : le dossier \"") + parent +
                         QStringLiteral("/sous\" ne peut pas être créé."));
    QCOMPARE(lireTout(parent), QByteArray("x"));
}

// The ini goes next to the program when its folder is writable or already holds the file.
// Otherwise it goes to the configuration folder.
void TstStockageIni::chemin_des_preferences_data() {
    QTest::addColumn<bool>("dossierInscriptible");
    QTest::addColumn<bool>("fichierPresent");
    QTest::addColumn<bool>("aCote");
    QTest::newRow("dossier inscriptible") << true << false << true;
    QTest::newRow("dossier inscriptible, fichier présent") << true << true << true;
    QTest::newRow("dossier protégé") << false << false << false;
    QTest::newRow("dossier protégé, fichier déjà posé") << false << true << true;
}

// Only owner read and execute rights are left on bin when a row needs it not writable.
void TstStockageIni::chemin_des_preferences() {
    QFETCH(bool, dossierInscriptible);
    QFETCH(bool, fichierPresent);
    QFETCH(bool, aCote);
    QTemporaryDir racine;
    const QString bin = racine.filePath(QStringLiteral("bin"));
    const QString config = racine.filePath(QStringLiteral("config"));
    QVERIFY(QDir().mkpath(bin));
    if (fichierPresent)
        QVERIFY(ecrireTout(bin + QStringLiteral("/Zidideror.ini"), "[Fen]\r\n"));
    if (!dossierInscriptible)
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString attendu = (aCote ? bin : config) + QStringLiteral("/Zidideror.ini");
    QCOMPARE(CheminPreferences(bin, config), attendu);
    // Write permission comes back so the temporary root can be removed with its contents.
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // Sans dossier de configuration donné : celui de l'application pour l'utilisateur.
    if (!aCote) {
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner));
        QCOMPARE(CheminPreferences(bin),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
                     .filePath(QStringLiteral("Zidideror.ini")));
        QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
}

// Runs the cases without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstStockageIni)
#include "tst_stockage_ini.moc"
