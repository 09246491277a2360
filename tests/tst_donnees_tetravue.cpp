/*
 * Checks how a TDonneesTetravue record maps to a fixed 2307-byte file: nine text fields of 256
 * bytes each, at offsets 0, 256, ... 2048, each a length byte followed by up to 255 single-byte
 * characters and zero padding, then three flag bytes at 2304–2306. The tests pin the exact bytes
 * written, read hand-built files, cover short and long files, cutting and replacing of text,
 * write–read–write round trips, and the error message and count returned when opening, creating or
 * writing fails. In each failure case, the existing file or the record in memory must be left as
 * it was.
 */
#include "files/DonneesTetravue.h"
#include "support/FichiersTest.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

using FichiersTest::ecrireTout;
using FichiersTest::lireTout;

// Pose une chaîne courte à la main : longueur puis octets, sans passer par notre code.
void poserChaine(QByteArray &fichier, int offset, const QByteArray &texte) {
    fichier[offset] = char(texte.size());
    fichier.replace(offset + 1, texte.size(), texte);
}

// Read as unsigned so bytes of 0x80 and above compare as 128–255 rather than negative values.
int octet(const QByteArray &o, int i) {
    return static_cast<unsigned char>(o.at(i));
}

// Non-ASCII letters in several fields test the single-byte encoding; the flags true, false, true
// match the expected bytes 1, 0, 1 at 2304–2306.
TDonneesTetravue exemple() {
    TDonneesTetravue d{};
    d.NumAdherent.affecter(u"12-3456-7890");
    d.Prenom.affecter(u"Zoé");
    d.Nom.affecter(u"DUPONT");
    d.Mail.affecter(u"zoe@exemple.fr");
    d.Titre.affecter(u"Été");
    for (int i = 1; i <= 4; ++i)
        d.Photo(i).affecter(QStringLiteral("/home/zoe/Images/Noël_%1.jpg").arg(i));
    d.National.affecter(true);
    d.ModeAdapte.affecter(false);
    d.ModePanoramique.affecter(true);
    return d;
}

} // namespace

class TstDonneesTetravue : public QObject {
    Q_OBJECT

private slots:
    void fichier_ecrit_octet_par_octet();
    void lecture_d_un_fichier_construit_a_la_main();
    void fichier_court_ou_long_data();
    void fichier_court_ou_long();
    void textes_coupes_ou_remplaces_data();
    void textes_coupes_ou_remplaces();
    void reste_d_une_valeur_precedente_efface();
    void enregistrer_relire_reenregistrer_identique();
    void fichier_impossible_a_ouvrir_data();
    void fichier_impossible_a_ouvrir();
    void fichier_impossible_a_creer_data();
    void fichier_impossible_a_creer();
    void ecriture_qui_echoue_laisse_l_ancien_fichier();

private:
    // Shared by all tests; each test uses its own file names inside it.
    QTemporaryDir m_dossier;
};

void TstDonneesTetravue::fichier_ecrit_octet_par_octet() {
    TDonneesTetravue d = exemple();
    const QString chemin = m_dossier.filePath(QStringLiteral("ete.tvx"));
    qint64 ecrits = -1;
    QString erreur;
    QVERIFY2(EnregistrerFichierTetravue(chemin, d, &ecrits, &erreur), qPrintable(erreur));
    // The count reported and the file size are both exactly the record size, whatever the text
    // lengths.
    QCOMPARE(ecrits, qint64(2307));
    const QByteArray o = lireTout(chemin);
    QCOMPARE(o.size(), 2307);

    QCOMPARE(o.mid(0, 13), QByteArray("\x0C"
                                      "12-3456-7890"));
    QCOMPARE(o.mid(256, 4), QByteArray("\x03Zo\xE9"));
    QCOMPARE(o.mid(512, 7), QByteArray("\x06"
                                       "DUPONT"));
    QCOMPARE(o.mid(768, 15), QByteArray("\x0Ezoe@exemple.fr"));
    QCOMPARE(octet(o, 1024), 3);
    QCOMPARE(octet(o, 1025), 201);
    QCOMPARE(octet(o, 1026), 116);
    QCOMPARE(octet(o, 1027), 233);
    // After the title's three characters, the rest of its 255-byte slot is all zeros.
    QCOMPARE(o.mid(1028, 252), QByteArray(252, '\0'));
    for (int i = 0; i < 4; ++i) {
        const QByteArray attendu =
            QByteArray("/home/zoe/Images/No\xEBl_") + QByteArray::number(i + 1) + ".jpg";
        QCOMPARE(o.mid(1280 + 256 * i, 1 + attendu.size()), char(attendu.size()) + attendu);
    }
    QCOMPARE(octet(o, 2304), 1);
    QCOMPARE(octet(o, 2305), 0);
    QCOMPARE(octet(o, 2306), 1);

    // A new save over the same path rewrites the flag: the byte at 2304 becomes 0.
    d.National.affecter(false);
    QVERIFY(EnregistrerFichierTetravue(chemin, d, &ecrits, &erreur));
    QCOMPARE(octet(lireTout(chemin), 2304), 0);
}

// Builds the file by hand so the reader is checked against bytes that the writer never produced.
void TstDonneesTetravue::lecture_d_un_fichier_construit_a_la_main() {
    QByteArray f(2307, '\0');
    poserChaine(f, 0, "12-3456-7890");
    poserChaine(f, 256, "J\xE9r\xF4me");
    poserChaine(f, 512,
                "L\x8C"
                "UVRE");            // Œ
    // Bytes past the stated length are ignored as text, but versOctets must still give them back
    // unchanged (last check).
    f.replace(512 + 7, 5, "XXXXX"); // restes d'une valeur plus longue : ignorés
    poserChaine(f, 768, QByteArray());
    poserChaine(f, 1024,
                "Prix 5\x80 \x96 N\xB0"
                "1");
    poserChaine(f, 1280, "C:\\Images\\A.jpg");
    poserChaine(f, 1536, "\x81\x8D\x8F\x90\x9D");
    poserChaine(f, 1792, QByteArray(255, '\xE9'));
    poserChaine(f, 2048, "D");
    f[2304] = 2;
    f[2305] = 0;
    f[2306] = char(0xFF);
    const QString chemin = m_dossier.filePath(QStringLiteral("main.tvx"));
    QVERIFY(ecrireTout(chemin, f));

    TDonneesTetravue d{};
    qint64 lus = -1;
    QString erreur;
    QVERIFY2(LireFichierTetravue(chemin, d, &lus, &erreur), qPrintable(erreur));
    QCOMPARE(lus, qint64(2307));
    QCOMPARE(d.NumAdherent.texte(), QStringLiteral("12-3456-7890"));
    QCOMPARE(d.Prenom.texte(), QStringLiteral("Jérôme"));
    QCOMPARE(d.Nom.texte(), QStringLiteral("LŒUVRE"));
    QCOMPARE(d.Mail.texte(), QString());
    QCOMPARE(d.Titre.texte(), QStringLiteral("Prix 5€ – N°1"));
    QCOMPARE(d.Photo(1).texte(), QStringLiteral("C:\\Images\\A.jpg"));
    // Bytes with no character in the code page come back as the code points of the same value.
    QCOMPARE(d.Photo(2).texte(), QStringLiteral("\u0081\u008D\u008F\u0090\u009D"));
    QCOMPARE(d.Photo(3).texte(), QString(255, QChar(0xE9)));
    QCOMPARE(d.Photo(4).texte(), QStringLiteral("D"));
    // Any non-zero flag byte reads as true, while its raw value is kept for writing back.
    QVERIFY(d.National.valeur()); // 2 se lit vrai
    QVERIFY(!d.ModeAdapte.valeur());
    QVERIFY(d.ModePanoramique.valeur());
    QCOMPARE(d.versOctets(), f);
}

// Sizes around the record size: empty, one byte, one byte short, exact, and longer.
void TstDonneesTetravue::fichier_court_ou_long_data() {
    QTest::addColumn<int>("taille");
    QTest::newRow("vide") << 0;
    QTest::newRow("un octet") << 1;
    QTest::newRow("un octet de moins") << 2306;
    QTest::newRow("juste") << 2307;
    QTest::newRow("trop long") << 4000;
}

void TstDonneesTetravue::fichier_court_ou_long() {
    QFETCH(int, taille);
    // Motif reconnaissable, différent de l'enregistrement déjà en mémoire.
    QByteArray f(taille, '\0');
    // Values 1–251, never zero, so copied bytes cannot be mistaken for padding.
    for (int i = 0; i < taille; ++i)
        f[i] = char(i % 251 + 1);
    const QString chemin = m_dossier.filePath(QStringLiteral("taille.tvx"));
    QVERIFY(ecrireTout(chemin, f));

    TDonneesTetravue d = exemple();
    const QByteArray avant = d.versOctets();
    qint64 lus = -1;
    // Reading a short file still succeeds. Only min(size, 2307) bytes replace the start of the
    // record; the rest keeps its old content, and anything past 2307 is ignored.
    QVERIFY(LireFichierTetravue(chemin, d, &lus, nullptr));
    const int attendu = qMin(taille, 2307);
    QCOMPARE(lus, qint64(attendu));
    const QByteArray apres = d.versOctets();
    QCOMPARE(apres.left(attendu), f.left(attendu));
    QCOMPARE(apres.mid(attendu), avant.mid(attendu));
}

// Rows for the 255-byte limit and replacement characters. A pair of UTF-16 units becomes one '?':
// 254 'c' plus a pair is 256 units, yet the field holds 255 bytes. Some characters outside the
// code page become a close letter and others '?', as the "hors 1252" row shows.
void TstDonneesTetravue::textes_coupes_ou_remplaces_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QByteArray>("attendu");
    QTest::newRow("255 unités") << QString(255, u'a') << QByteArray(255, 'a');
    QTest::newRow("300 unités coupées") << QString(300, u'b') << QByteArray(255, 'b');
    QTest::newRow("300 é coupés") << QString(300, QChar(0xE9)) << QByteArray(255, '\xE9');
    QTest::newRow("paire coupée en 255")
        << QString(254, u'c') + QStringLiteral("😀") << QByteArray(254, 'c') + '?';
    QTest::newRow("paire entière") << QString(253, u'c') + QStringLiteral("😀") << QByteArray(253, 'c') + '?';
    QTest::newRow("hors 1252") << QStringLiteral("Łódź – 東京")
                               << QByteArray("L\xF3"
                                             "dz \x96 ??");
    QTest::newRow("vide") << QString() << QByteArray();
}

void TstDonneesTetravue::textes_coupes_ou_remplaces() {
    QFETCH(QString, texte);
    QFETCH(QByteArray, attendu);
    TDonneesTetravue d{};
    d.Mail.affecter(texte);
    const QByteArray o = d.versOctets();
    // Length byte, then the text, then zeros up to the end of the 255-byte slot.
    QCOMPARE(octet(o, 768), attendu.size());
    QCOMPARE(o.mid(769, attendu.size()), attendu);
    QCOMPARE(o.mid(769 + attendu.size(), 255 - attendu.size()), QByteArray(255 - attendu.size(), '\0'));
    // Les champs voisins ne sont jamais touchés.
    QCOMPARE(o.left(768), QByteArray(768, '\0'));
    QCOMPARE(o.mid(1024), QByteArray(2307 - 1024, '\0'));
}

// 0xAA fills everything, so leftovers and untouched bytes are easy to tell apart.
void TstDonneesTetravue::reste_d_une_valeur_precedente_efface() {
    // Un enregistrement lu d'un fichier écrit ailleurs peut porter des restes après le texte.
    QByteArray f(2307, char(0xAA));
    poserChaine(f, 1024, "Un titre bien plus long");
    TDonneesTetravue d{};
    d.remplacerDebut(f);
    d.Titre.affecter(u"Court");
    const QByteArray o = d.versOctets();
    QCOMPARE(o.mid(1024, 6), QByteArray("\x05"
                                        "Court"));
    QCOMPARE(o.mid(1030, 250), QByteArray(250, '\0'));
    QCOMPARE(octet(o, 1280), 0xAA); // le champ suivant n'est pas touché
}

// 0x20–0xFF is 224 bytes, which fits in one field; the first save must give exactly f, and a
// second round trip must not drift.
void TstDonneesTetravue::enregistrer_relire_reenregistrer_identique() {
    // Tous les caractères de 1252, y compris les cinq octets sans caractère, passent par le texte
    // (comme quand la fenêtre applique puis reprend l'enregistrement) et reviennent à l'identique.
    QByteArray tous;
    for (int i = 0x20; i < 0x100; ++i)
        tous.append(char(i));
    QByteArray f(2307, '\0');
    poserChaine(f, 1024, tous);
    poserChaine(f, 0, "01-2345-6789");
    // Sets ModeAdapte so one flag also makes the round trip.
    f[2305] = 1;
    const QString source = m_dossier.filePath(QStringLiteral("source.tvx"));
    QVERIFY(ecrireTout(source, f));

    TDonneesTetravue lu{};
    QVERIFY(LireFichierTetravue(source, lu, nullptr, nullptr));
    TDonneesTetravue refait{};
    refait.NumAdherent.affecter(lu.NumAdherent.texte());
    refait.Titre.affecter(lu.Titre.texte());
    refait.ModeAdapte.affecter(lu.ModeAdapte.valeur());
    const QString premier = m_dossier.filePath(QStringLiteral("premier.tvx"));
    QVERIFY(EnregistrerFichierTetravue(premier, refait, nullptr, nullptr));
    QCOMPARE(lireTout(premier), f);

    TDonneesTetravue relu{};
    QVERIFY(LireFichierTetravue(premier, relu, nullptr, nullptr));
    const QString second = m_dossier.filePath(QStringLiteral("second.tvx"));
    QVERIFY(EnregistrerFichierTetravue(second, relu, nullptr, nullptr));
    QCOMPARE(lireTout(second), lireTout(premier));
}

// An empty name stands for the temporary folder itself.
void TstDonneesTetravue::fichier_impossible_a_ouvrir_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("raison");
    QTest::newRow("absent") << QStringLiteral("absent.tvx")
                            << QStringLiteral("fichier ou dossier introuvable.");
    QTest::newRow("dossier") << QString() << QStringLiteral("c'est un dossier.");
}

// On failure the count is 0, the message has a fixed shape with the path in quotes, and the record
// in memory is left unchanged.
void TstDonneesTetravue::fichier_impossible_a_ouvrir() {
    QFETCH(QString, nom);
    QFETCH(QString, raison);
    const QString chemin = nom.isEmpty() ? m_dossier.path() : m_dossier.filePath(nom);
    TDonneesTetravue d = exemple();
    qint64 lus = -1;
    QString erreur;
    QVERIFY(!LireFichierTetravue(chemin, d, &lus, &erreur));
    QCOMPARE(lus, qint64(0));
    QCOMPARE(erreur,
             QStringLiteral("Impossible d'ouvrir le fichier \"") + chemin + QStringLiteral("\" : ") + raison);
    QCOMPARE(d.versOctets(), exemple().versOctets());
}

void TstDonneesTetravue::fichier_impossible_a_creer_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("raison");
    QTest::newRow("dossier absent") << QStringLiteral("absent/x.tvx")
                                    << QStringLiteral("fichier ou dossier introuvable.");
    QTest::newRow("fichier en lecture seule")
        << QStringLiteral("protege.tvx") << QStringLiteral("le fichier est en lecture seule.");
    QTest::newRow("c'est un dossier") << QStringLiteral("dossier.tvx") << QStringLiteral("c'est un dossier.");
}

// Sets up each case first: a folder at the target path, or an existing file made read-only. A
// failed create must keep the old content.
void TstDonneesTetravue::fichier_impossible_a_creer() {
    QFETCH(QString, nom);
    QFETCH(QString, raison);
    const QString chemin = m_dossier.filePath(nom);
    const QByteArray ancien("ancien contenu");
    if (nom == QLatin1String("dossier.tvx"))
        QVERIFY(QDir(m_dossier.path()).mkpath(nom));
    if (nom == QLatin1String("protege.tvx")) {
        QVERIFY(ecrireTout(chemin, ancien));
        QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }
    qint64 ecrits = -1;
    QString erreur;
    QVERIFY(!EnregistrerFichierTetravue(chemin, exemple(), &ecrits, &erreur));
    QCOMPARE(ecrits, qint64(0));
    QCOMPARE(erreur,
             QStringLiteral("Impossible de créer le fichier \"") + chemin + QStringLiteral("\" : ") + raison);
    if (nom == QLatin1String("protege.tvx"))
        QCOMPARE(lireTout(chemin), ancien);
}

// Lowering RLIMIT_FSIZE to 1000 bytes makes the 2307-byte write fail partway through. SIGXFSZ is
// ignored so the write returns an error instead of ending the process, and both are restored right
// after the call, before any check can leave the test early.
void TstDonneesTetravue::ecriture_qui_echoue_laisse_l_ancien_fichier() {
    // Disque plein simulé : la taille maximale d'un fichier tombe sous 2307 octets.
    const QString chemin = m_dossier.filePath(QStringLiteral("plein.tvx"));
    QVERIFY(ecrireTout(chemin, QByteArray("ancien")));
    rlimit ancienne{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &ancienne), 0);
    rlimit basse = ancienne;
    basse.rlim_cur = 1000;
    auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &basse), 0);
    qint64 ecrits = -1;
    QString erreur;
    const bool cree = EnregistrerFichierTetravue(chemin, exemple(), &ecrits, &erreur);
    setrlimit(RLIMIT_FSIZE, &ancienne);
    std::signal(SIGXFSZ, ancienSignal);

    QVERIFY(cree);

    // A failed write reports 0 bytes and says the file is too big for this medium.
    QCOMPARE(ecrits, qint64(0));
    QCOMPARE(erreur, QStringLiteral("Impossible d'écrire le fichier \"") + chemin +
                         QStringLiteral("\" : fichier trop gros pour ce support."));
    QCOMPARE(lireTout(chemin), QByteArray("ancien"));
    // Only the old file remains: no other file whose name starts with plein.tvx is left beside it.
    QCOMPARE(QDir(m_dossier.path()).entryList({QStringLiteral("plein.tvx*")}, QDir::Files),
             QStringList{QStringLiteral("plein.tvx")});
    QCOMPARE(MessageFichierTetravueNonEnregistre(chemin),
             QStringLiteral("Le fichier \"") + chemin + QStringLiteral("\" n'a pas pu être enregistré."));
}

QTEST_GUILESS_MAIN(TstDonneesTetravue)
#include "tst_donnees_tetravue.moc"
