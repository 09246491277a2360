/*
 * Tests the FTP directory listing parser. Each row feeds one line to either the MLSD or the LIST
 * analyser and compares a "name|attributes|size" summary. An empty expected string means the line
 * yields no entry. listeComplete then runs whole byte buffers through analyserListe and
 * analyserMlsd, which split lines and drop those that give nothing.
 */
#include "delivery/ftp/AnalyseListeFTP.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Résumé d'une entrée : « nom|attributs|taille ».
static QString resume(const EntreeFTP &e) {
    // Attributes are printed as a decimal number, so 16, 18, 128 and 2 in the rows are the raw
    // flag values.
    return e.nom + QLatin1Char('|') + QString::number(e.attributs) + QLatin1Char('|') +
           QString::number(e.taille);
}

static QStringList resumes(const QList<EntreeFTP> &entrees) {
    QStringList liste;
    for (const EntreeFTP &e : entrees)
        liste << resume(e);
    return liste;
}

class TestAnalyseListeFTP : public QObject {
    Q_OBJECT

private slots:
    void lignes_data();
    void lignes();
    void listeComplete();
};

void TestAnalyseListeFTP::lignes_data() {
    QTest::addColumn<bool>("mlsd");
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<QString>("attendu"); // vide : ligne ignorée

    // Dossier 16, fichier 128, caché : 2 en plus pour un dossier (18), seul pour un fichier.
    QTest::newRow("unix fichier") << false
                                  << u"-rw-r--r--   1 owner    group       10000 Jan 12 10:30 a.zip"_s
                                  << u"a.zip|128|10000"_s;
    QTest::newRow("unix dossier") << false << u"drwxr-xr-x   2 owner    group        4096 Feb 03  2023 UR00"_s
                                  << u"UR00|16|4096"_s;
    QTest::newRow("unix dossier caché")
        << false << u"drwxr-xr-x   2 owner group 4096 Mar  1 09:00 .cache"_s << u".cache|18|4096"_s;
    QTest::newRow("unix fichier caché")
        << false << u"-rw-------   1 owner group 12 Mar  1 09:00 .profil"_s << u".profil|2|12"_s;
    // Runs of spaces inside the name are kept, so the name is the rest of the line after the time
    // field rather than a whitespace-split token.
    QTest::newRow("unix espaces dans le nom")
        << false << u"-rw-r--r--   1 owner    group         7 Dec 31 23:59 mon  fichier .zip"_s
        << u"mon  fichier .zip|128|7"_s;
    // Only the single separator after the time is consumed; a second blank belongs to the name.
    QTest::newRow("unix blanc en tête du nom")
        << false << u"-rw-r--r-- 1 o g 7 Dec 31 23:59  lead"_s << u" lead|128|7"_s;
    // With the group column missing, 123 is still taken as the size.
    QTest::newRow("unix sans groupe")
        << false << u"-rw-r--r-- 1 owner 123 Apr 5 2024 b.txt"_s << u"b.txt|128|123"_s;
    // A link is reported as a file, and its " -> target" suffix is removed from the name.
    QTest::newRow("unix lien") << false << u"lrwxrwxrwx 1 o g 11 Jan 1 12:00 dernier -> UR00/a.zip"_s
                               << u"dernier|128|11"_s;
    QTest::newRow("unix date ISO") << false << u"-rw-r--r-- 1 o g 55 2024-01-12 10:30 iso.txt"_s
                                   << u"iso.txt|128|55"_s;
    // The first date-like group ends the fixed fields, so a name that itself looks like a date is
    // kept whole.
    QTest::newRow("unix nom ressemblant à une date")
        << false << u"-rw-r--r-- 1 o g 5 Jan 12 10:30 Jan 12 10:30 x"_s << u"Jan 12 10:30 x|128|5"_s;
    QTest::newRow("unix accents") << false << u"-rw-r--r-- 1 o g 3 Jan 12 10:30 été.jpg"_s
                                  << u"été.jpg|128|3"_s;
    // The "total" header, a line with no name and a permission string starting with an unknown
    // letter all give no entry.
    QTest::newRow("total ignoré") << false << u"total 24"_s << QString();
    QTest::newRow("unix sans nom") << false << u"-rw-r--r-- 1 o g 5 Jan 12 10:30"_s << QString();
    QTest::newRow("droits mal formés") << false << u"xrw-r--r-- 1 o g 5 Jan 12 10:30 a"_s << QString();
    // DOS-style lines: <DIR> gives a directory of size 0. Two- and four-digit years and both AM/PM
    // and 24-hour times are accepted.
    QTest::newRow("dos dossier") << false << u"01-12-24  10:30AM       <DIR>          UR12"_s
                                 << u"UR12|16|0"_s;
    QTest::newRow("dos fichier") << false << u"01-12-2024  22:05       123456 paquet final.zip"_s
                                 << u"paquet final.zip|128|123456"_s;
    QTest::newRow("dos dossier caché") << false << u"01-12-24  10:30AM  <DIR>  .git"_s << u".git|18|0"_s;
    QTest::newRow("ligne vide") << false << QString() << QString();
    QTest::newRow("charabia") << false << u"n'importe quoi ici"_s << QString();

    // MLSD facts are "key=value;" pairs up to the first space; the name runs from there to the end
    // of the line.
    QTest::newRow("mlsd fichier") << true << u"type=file;size=10000;modify=20240112103000; a.zip"_s
                                  << u"a.zip|128|10000"_s;
    // The fact is "sizd", not "size", so the directory reports size 0.
    QTest::newRow("mlsd dossier") << true << u"type=dir;sizd=4096;modify=20240112103000; UR00"_s
                                  << u"UR00|16|0"_s;
    // "Type=Dir" counts as a directory, so fact names and values are matched without regard to
    // case.
    QTest::newRow("mlsd dossier caché") << true << u"Type=Dir;perm=el; .cache"_s << u".cache|18|0"_s;
    // Only the one space after the facts is removed; the second space stays in the name.
    QTest::newRow("mlsd espace dans le nom")
        << true << u"type=file;size=1;  deux espaces"_s << u" deux espaces|128|1"_s;
    // The slink type variant is reported as a plain file.
    QTest::newRow("mlsd lien") << true << u"type=OS.unix=slink:/x;size=3; lien"_s << u"lien|128|3"_s;
    // Entries for the current and parent directory are dropped, as are lines with no type or no
    // space before the name.
    QTest::newRow("mlsd cdir") << true << u"type=cdir;perm=el; /UR00"_s << QString();
    QTest::newRow("mlsd pdir") << true << u"type=pdir;perm=el; .."_s << QString();
    QTest::newRow("mlsd sans type") << true << u"size=3; inconnu"_s << QString();
    QTest::newRow("mlsd sans espace") << true << u"type=file;size=3;"_s << QString();
    // A negative size is reported as 0 while the entry is kept.
    QTest::newRow("mlsd taille invalide") << true << u"type=file;size=-5; t"_s << u"t|128|0"_s;
}

void TestAnalyseListeFTP::lignes() {
    QFETCH(bool, mlsd);
    QFETCH(QString, ligne);
    QFETCH(QString, attendu);
    const auto entree =
        mlsd ? AnalyseListeFTP::analyserLigneMlsd(ligne) : AnalyseListeFTP::analyserLigneListe(ligne);
    QCOMPARE(entree ? resume(*entree) : QString(), attendu);
}

void TestAnalyseListeFTP::listeComplete() {
    // Fins de ligne mêlées, dernière ligne sans fin, lignes parasites.
    const QByteArray liste = "total 8\r\n"
                             "drwxr-xr-x 2 o g 4096 Jan 12 10:30 UR00\r\n"
                             "\r\n"
                             "-rw-r--r-- 1 o g 3 Jan 12 10:30 a b\n"
                             "-rw-r--r-- 1 o g 4 Jan 12 10:30 c";
    // The "total" line and the empty CRLF line are dropped. LF and CRLF endings are both accepted,
    // and the last line is parsed even without an ending.
    QCOMPARE(resumes(AnalyseListeFTP::analyserListe(liste)),
             (QStringList{u"UR00|16|4096"_s, u"a b|128|3"_s, u"c|128|4"_s}));
    // The cdir entry is dropped and the trailing CRLF adds no empty entry, leaving two entries.
    const QByteArray mlsd = "type=cdir; /\r\ntype=dir; UR00\r\ntype=file;size=9; z.zip\r\n";
    QCOMPARE(resumes(AnalyseListeFTP::analyserMlsd(mlsd)), (QStringList{u"UR00|16|0"_s, u"z.zip|128|9"_s}));
    // An empty buffer gives an empty list.
    QVERIFY(AnalyseListeFTP::analyserListe(QByteArray()).isEmpty());
}

QTEST_GUILESS_MAIN(TestAnalyseListeFTP)
#include "tst_analyselisteftp.moc"
