/*
 * Tests the FTP reply reader. Bytes go in through ajouter, finished replies come out through
 * reponseDisponible and prendre, and enErreur flags a malformed stream. Each table row is fed
 * twice to a fresh reader, once whole and once byte by byte, so results must not depend on how
 * reads are split. Other tests check the line length bound LongueurMaxLigne, the reset done by
 * reinitialiser, and reponseEntamee, which tracks a multi-line reply that has started but not yet
 * ended.
 */
#include "delivery/ftp/LecteurReponsesFTP.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Résumé d'une réponse : « code:ligne1|ligne2 ».
static QString resume(const ReponseFTP &r) {
    // Joins the code and every line of the reply into one comparable string, e.g.
    // "211:211-Extensions :| MLST type*;size*;| UTF8|211 Fin", so a multi-line reply checks in one
    // comparison.
    return QString::number(r.code) + QLatin1Char(':') + r.lignes.join(QLatin1Char('|'));
}

class TestLecteurReponsesFTP : public QObject {
    Q_OBJECT

private slots:
    void decoupage_data();
    void decoupage();
    void ligneTropLongue();
    void reponseEntamee();
};

void TestLecteurReponsesFTP::decoupage_data() {
    QTest::addColumn<QByteArray>("flux");
    QTest::addColumn<QStringList>("attendues");
    QTest::addColumn<bool>("erreur");

    // The stored lines omit the CR LF or bare LF ending, and the code is the number from the first
    // three digits.
    QTest::newRow("une ligne") << QByteArray("220 Bienvenue\r\n") << QStringList{u"220:220 Bienvenue"_s}
                               << false;
    QTest::newRow("code seul") << QByteArray("200\r\n") << QStringList{u"200:200"_s} << false;
    QTest::newRow("LF seul") << QByteArray("331 Mot de passe ?\n") << QStringList{u"331:331 Mot de passe ?"_s}
                             << false;
    QTest::newRow("multiligne") << QByteArray(
                                       "211-Extensions :\r\n MLST type*;size*;\r\n UTF8\r\n211 Fin\r\n")
                                << QStringList{u"211:211-Extensions :| MLST type*;size*;| UTF8|211 Fin"_s}
                                << false;
    // Des lignes intérieures qui ressemblent à des fins ne ferment pas la réponse.
    QTest::newRow("multiligne piégée")
        << QByteArray("230-Bonjour\r\n230-encore\r\n220 autre code\r\n2300 collé\r\n230 Connecté\r\n")
        << QStringList{u"230:230-Bonjour|230-encore|220 autre code|2300 collé|230 Connecté"_s} << false;
    QTest::newRow("plusieurs réponses d'un coup")
        << QByteArray("150 Ouverture\r\n226 Terminé\r\n221 Au revoir\r\n")
        << QStringList{u"150:150 Ouverture"_s, u"226:226 Terminé"_s, u"221:221 Au revoir"_s} << false;
    // Bytes after the last line ending stay buffered: they give no reply and no error until the
    // line completes.
    QTest::newRow("réponse inachevée gardée")
        << QByteArray("250 OK\r\n257 \"/UR00\" cour") << QStringList{u"250:250 OK"_s} << false;
    QTest::newRow("UTF-8") << QByteArray("550 Fichier « été.zip » introuvable\r\n")
                           << QStringList{u"550:550 Fichier « été.zip » introuvable"_s} << false;
    // A line without a three-digit code, one whose first digit is 6, or one whose fourth character
    // is neither a blank nor a hyphen puts the reader in error.
    QTest::newRow("sans code") << QByteArray("Bonjour\r\n") << QStringList{} << true;
    QTest::newRow("premier chiffre 6") << QByteArray("600 ?\r\n") << QStringList{} << true;
    QTest::newRow("séparateur inconnu") << QByteArray("220xBonjour\r\n") << QStringList{} << true;
    // Les réponses complètes avant la faute restent disponibles.
    QTest::newRow("faute après une réponse")
        << QByteArray("220 OK\r\nn'importe quoi\r\n331 ignoré\r\n") << QStringList{u"220:220 OK"_s} << true;
}

void TestLecteurReponsesFTP::decoupage() {
    QFETCH(QByteArray, flux);
    QFETCH(QStringList, attendues);
    QFETCH(bool, erreur);

    // D'un seul coup, puis octet par octet : le résultat ne dépend pas du découpage des lectures.
    for (const bool parOctet : {false, true}) {
        // A new reader on each pass, so the byte-by-byte pass starts with an empty buffer.
        LecteurReponsesFTP lecteur;
        if (parOctet)
            for (char c : std::as_const(flux))
                lecteur.ajouter(QByteArrayView(&c, 1));
        else
            lecteur.ajouter(flux);
        QStringList obtenues;
        // Drains every finished reply; after an error only the replies completed before the fault
        // come out.
        while (lecteur.reponseDisponible())
            obtenues << resume(lecteur.prendre());
        QCOMPARE(obtenues, attendues);
        QCOMPARE(lecteur.enErreur(), erreur);
    }
}

void TestLecteurReponsesFTP::ligneTropLongue() {
    LecteurReponsesFTP lecteur;
    QByteArray ligne("220 ");
    // "220 " plus LongueurMaxLigne bytes is four bytes over the bound.
    ligne += QByteArray(LecteurReponsesFTP::LongueurMaxLigne, 'x');
    // Sans fin de ligne : la borne s'applique avant que la ligne soit complète.
    lecteur.ajouter(ligne);
    QVERIFY(lecteur.enErreur());
    // Once in error, later input yields no reply, even well-formed lines.
    lecteur.ajouter("\r\n221 Au revoir\r\n");
    QVERIFY(!lecteur.reponseDisponible());

    lecteur.reinitialiser();
    QVERIFY(!lecteur.enErreur());
    // "220 " plus LongueurMaxLigne - 4 bytes is exactly LongueurMaxLigne bytes before the CR LF.
    // It is accepted, so the bound is inclusive and does not count the line ending, as the stored
    // size shows.
    const QByteArray juste =
        QByteArray("220 ") + QByteArray(LecteurReponsesFTP::LongueurMaxLigne - 4, 'x') + "\r\n";
    lecteur.ajouter(juste);
    QVERIFY(lecteur.reponseDisponible());
    QCOMPARE(lecteur.prendre().lignes.constFirst().size(), LecteurReponsesFTP::LongueurMaxLigne);
}

void TestLecteurReponsesFTP::reponseEntamee() {
    LecteurReponsesFTP lecteur;
    QVERIFY(!lecteur.reponseEntamee());
    // A line with a hyphen after the code opens a multi-line reply. It stays open, and nothing is
    // available, until a line with the same code followed by a blank arrives.
    lecteur.ajouter("211-Début\r\n");
    QVERIFY(lecteur.reponseEntamee());
    QVERIFY(!lecteur.reponseDisponible());
    lecteur.ajouter("211 Fin\r\n");
    QVERIFY(!lecteur.reponseEntamee());
    QVERIFY(lecteur.reponseDisponible());
}

QTEST_GUILESS_MAIN(TestLecteurReponsesFTP)
#include "tst_lecteurreponsesftp.moc"
