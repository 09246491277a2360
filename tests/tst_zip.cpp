// Écrivain ZIP et paquet de transfert. Chaque archive produite est relue par trois lecteurs
// indépendants : Info-ZIP unzip, bsdtar (libarchive) et le module zipfile de Python.
#include "delivery/EcrivainZip.h"
#include "delivery/PaquetZip.h"
#include "inscription/Inscription.h"
#include "support/VerificationZip.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <sys/stat.h>

// Lets Limites be used as a column type in data-driven rows, which addColumn and QFETCH require.
Q_DECLARE_METATYPE(EcrivainZip::Limites)

using namespace VerificationZip;

namespace {

QByteArray octetsAleatoires(qsizetype taille, quint32 graine) {
    // A fixed seed makes the bytes repeatable. Only the low byte of each 32-bit draw is kept.
    QRandomGenerator generateur(graine);
    QByteArray octets(taille, Qt::Uninitialized);
    for (qsizetype i = 0; i < taille; ++i)
        octets[i] = char(generateur.generate() & 0xFF);
    return octets;
}

void ecrireFichier(const QString &chemin, const QByteArray &octets) {
    QFile fichier(chemin);
    // A failing QVERIFY or QCOMPARE here only returns from this helper. The failure is recorded,
    // but the calling test goes on.
    QVERIFY2(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(fichier.write(octets), octets.size());
}

void fixerHeure(const QString &chemin, const QDateTime &instant) {
    QFile fichier(chemin);
    // Append mode opens the file without truncating its content, and setFileTime needs an open
    // file.
    QVERIFY(fichier.open(QIODevice::Append));
    QVERIFY(fichier.setFileTime(instant, QFileDevice::FileModificationTime));
}

QStringList contenuDossier(const QString &dossier) {
    // Hidden and system entries are listed too, so a leftover temporary file, even a hidden one,
    // fails the comparison. Sorting removes any dependence on listing order.
    QStringList noms =
        QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    noms.sort();
    return noms;
}

} // namespace

class TestZip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void entrees_data();
    void entrees();
    void heuresDos_data();
    void heuresDos();
    void refusDesLimites_data();
    void refusDesLimites();
    void nombreMaximalDEntrees();
    void refusSansDommage_data();
    void refusSansDommage();
    void archiveNonTermineeNeRemplaceRien_data();
    void archiveNonTermineeNeRemplaceRien();

    void paquet_data();
    void paquet();
    void aucunPaquet_data();
    void aucunPaquet();
    void paquetEnErreur_data();
    void paquetEnErreur();
    void codeRegion_data();
    void codeRegion();
};

void TestZip::initTestCase() {
    // Les heures DOS sont locales : un fuseau fixe, avec heure d'été, rend les attentes exactes.
    qputenv("TZ", "Europe/Paris");
    // tzset makes the C library reread TZ after the environment changes. Without it, local time
    // could still follow the previous zone.
    tzset();
    // The whole test case stops here if any of the three readers is missing from its fixed path.
    for (const QString &outil : {QStringLiteral("/usr/bin/unzip"), QStringLiteral("/usr/bin/bsdtar"),
                                 QStringLiteral("/usr/bin/python3")})
        QVERIFY2(QFileInfo(outil).isExecutable(), qPrintable(outil));
}

void TestZip::entrees_data() {
    QTest::addColumn<QStringList>("noms");
    QTest::addColumn<QList<qsizetype>>("tailles");

    // An archive with no entry must still be accepted by every reader.
    QTest::newRow("archive sans entrée") << QStringList() << QList<qsizetype>();
    QTest::newRow("fichier vide") << QStringList{QStringLiteral("vide.txt")} << QList<qsizetype>{0};
    QTest::newRow("nom accentué") << QStringList{QStringLiteral("Été-A.jpg")} << QList<qsizetype>{5000};
    // Plus grand que le tampon de lecture : le CRC doit enchaîner les blocs.
    QTest::newRow("plusieurs, dont un de plusieurs blocs")
        << QStringList{QStringLiteral("0123456789_A.jpg"), QStringLiteral("0123456789-Noël à Paris.pte"),
                       QStringLiteral("l'été, œuvre n° 2.txt")}
        << QList<qsizetype>{600 * 1024 + 7, 35 * 1024, 300};
}

void TestZip::entrees() {
    QFETCH(QStringList, noms);
    QFETCH(QList<qsizetype>, tailles);
    QTemporaryDir dossier;
    QVERIFY(dossier.isValid());
    // The sources live in a subfolder while the expected entry names are bare file names, so the
    // folder path must not reach the archive.
    QDir().mkdir(dossier.filePath(QStringLiteral("sources")));

    const QString archive = dossier.filePath(QStringLiteral("sortie.zip"));
    EcrivainZip ecrivain(archive);
    QString erreur;
    QVERIFY2(ecrivain.ouvrir(&erreur), qPrintable(erreur));
    QList<Attendu> attendus;
    for (qsizetype i = 0; i < noms.size(); ++i) {
        // Seed i + 1 gives each file distinct content.
        const QByteArray octets = octetsAleatoires(tailles.at(i), quint32(i + 1));
        const QString chemin = dossier.filePath(QStringLiteral("sources/") + noms.at(i));
        ecrireFichier(chemin, octets);
        QVERIFY2(ecrivain.ajouterFichier(chemin, &erreur), qPrintable(erreur));
        attendus.append({noms.at(i), octets});
    }
    QVERIFY2(ecrivain.terminer(&erreur), qPrintable(erreur));
    verifierArchive(archive, attendus);
    // Rien d'autre que l'archive et les sources : le fichier temporaire a disparu.
    QCOMPARE(contenuDossier(dossier.path()),
             (QStringList{QStringLiteral("sortie.zip"), QStringLiteral("sources")}));
}

void TestZip::heuresDos_data() {
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QList<int>>("dateDos");

    // Instants are given in UTC, and the writer stores local Paris time. For example, 13:30:27 UTC
    // in July is 15:30:27 in Paris, stored as 15:30:26 because DOS time keeps seconds in steps of
    // two.
    auto utc = [](int an, int mois, int jour, int h, int m, int s) {
        return QDateTime(QDate(an, mois, jour), QTime(h, m, s), Qt::UTC);
    };
    // Heure de Paris, secondes ramenées au nombre pair inférieur.
    QTest::newRow("été, UTC+2") << utc(2023, 7, 14, 13, 30, 27) << QList<int>{2023, 7, 14, 15, 30, 26};
    // 23:59:59 UTC on 5 January is 00:59:59 on the 6th in Paris, so the date moves as well, and
    // the seconds become 58.
    QTest::newRow("hiver, UTC+1, changement de jour")
        << utc(2024, 1, 5, 23, 59, 59) << QList<int>{2024, 1, 6, 0, 59, 58};
    // A DOS date cannot go below 1980-01-01 00:00:00 or above 2107-12-31 23:59:58, so instants
    // outside that range are expected to be clamped to these ends.
    QTest::newRow("avant 1980, première date DOS")
        << utc(1975, 3, 1, 12, 0, 0) << QList<int>{1980, 1, 1, 0, 0, 0};
    QTest::newRow("après 2107, dernière date DOS")
        << utc(2110, 6, 1, 12, 0, 0) << QList<int>{2107, 12, 31, 23, 59, 58};
}

void TestZip::heuresDos() {
    QFETCH(QDateTime, instant);
    QFETCH(QList<int>, dateDos);
    QTemporaryDir dossier;
    const QString source = dossier.filePath(QStringLiteral("photo.jpg"));
    ecrireFichier(source, "abc");
    fixerHeure(source, instant);

    const QString archive = dossier.filePath(QStringLiteral("heure.zip"));
    EcrivainZip ecrivain(archive);
    QString erreur;
    QVERIFY(ecrivain.ouvrir(&erreur));
    QVERIFY2(ecrivain.ajouterFichier(source, &erreur), qPrintable(erreur));
    QVERIFY(ecrivain.terminer(&erreur));
    verifierArchive(archive, {{QStringLiteral("photo.jpg"), "abc"}});
    // Stops before indexing the first entry of an archive that may be unreadable or empty.
    if (QTest::currentTestFailed())
        return;
    // The Python reader reports each entry's date as six integers, which are compared field by
    // field.
    const QJsonArray date = entreesPython(archive).at(0).toObject().value(QStringLiteral("date")).toArray();
    QList<int> lue;
    for (const QJsonValue &valeur : date)
        lue.append(valeur.toInt());
    QCOMPARE(lue, dateDos);
}

void TestZip::refusDesLimites_data() {
    QTest::addColumn<EcrivainZip::Limites>("limites");
    QTest::addColumn<QList<qint64>>("tailles");
    QTest::addColumn<int>("refuse");
    QTest::addColumn<QString>("raison");

    // Les fichiers de 4 Gio sont creux : rien n'est lu ni écrit, la taille suffit au refus.
    const EcrivainZip::Limites format;
    // Index 1, exactly 2^32 bytes, is refused. The files before and after it must still go in.
    QTest::newRow("fichier de 4 Gio") << format << QList<qint64>{100, Q_INT64_C(0x100000000), 50} << 1
                                      << QStringLiteral("est trop gros pour une archive ZIP classique");
    // 0xFFFFFFFF is refused as well, since in the classic format that size value is the ZIP64
    // marker. It is the first file, so the archive ends up holding only the second.
    QTest::newRow("fichier de 4 Gio moins un octet, marqueur ZIP64")
        << format << QList<qint64>{Q_INT64_C(0xFFFFFFFF), 10} << 0
        << QStringLiteral("est trop gros pour une archive ZIP classique");
    EcrivainZip::Limites archivePetite;
    archivePetite.tailleArchiveMax = 1000;
    // With a 1000-byte ceiling, the first 420-byte file fits, but adding the second would pass the
    // limit, so index 1 is refused. The 10-byte third file must still be accepted.
    QTest::newRow("archive qui dépasserait la taille maximale")
        << archivePetite << QList<qint64>{420, 420, 10} << 1
        << QStringLiteral("atteindrait 4 Gio, la taille maximale d'une archive ZIP classique");
}

void TestZip::refusDesLimites() {
    QFETCH(EcrivainZip::Limites, limites);
    QFETCH(QList<qint64>, tailles);
    QFETCH(int, refuse);
    QFETCH(QString, raison);
    QTemporaryDir dossier;

    const QString archive = dossier.filePath(QStringLiteral("limites.zip"));
    EcrivainZip ecrivain(archive, limites);
    QString erreur;
    QVERIFY(ecrivain.ouvrir(&erreur));
    QList<Attendu> attendus;
    for (int i = 0; i < tailles.size(); ++i) {
        const QString nom = QStringLiteral("f%1.bin").arg(i);
        const QString chemin = dossier.filePath(nom);
        QByteArray octets;
        // The refused file is grown to its size by resize without any data being written, so it
        // stays sparse and its content is never expected.
        if (i == refuse) {
            QFile creux(chemin);
            QVERIFY(creux.open(QIODevice::WriteOnly));
            QVERIFY(creux.resize(tailles.at(i)));
        } else {
            octets = octetsAleatoires(tailles.at(i), quint32(i));
            ecrireFichier(chemin, octets);
        }
        erreur.clear();
        const bool ajoute = ecrivain.ajouterFichier(chemin, &erreur);
        if (i == refuse) {
            QVERIFY(!ajoute);
            QVERIFY2(erreur.contains(raison), qPrintable(erreur));
            // The message must name the refused file in native separators.
            QVERIFY2(erreur.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreur));
            // Removed so that the large sparse file does not linger in the folder.
            QFile::remove(chemin);
        } else {
            QVERIFY2(ajoute, qPrintable(erreur));
            attendus.append({nom, octets});
        }
    }
    // Le refus a eu lieu avant toute écriture : l'archive reste complète et lisible.
    QVERIFY(ecrivain.utilisable());
    QVERIFY2(ecrivain.terminer(&erreur), qPrintable(erreur));
    // The finished archive must stay within the ceiling. With default limits, this compares
    // against the default maximum.
    QVERIFY(QFileInfo(archive).size() <= qint64(limites.tailleArchiveMax));
    verifierArchive(archive, attendus);
}

void TestZip::nombreMaximalDEntrees() {
    // 65535 est le marqueur ZIP64 du nombre d'entrées : 65534 est le dernier nombre permis.
    QTemporaryDir dossier;
    const QString source = dossier.filePath(QStringLiteral("e"));
    ecrireFichier(source, "z");
    const QString archive = dossier.filePath(QStringLiteral("nombreuses.zip"));
    EcrivainZip ecrivain(archive);
    QString erreur;
    QVERIFY(ecrivain.ouvrir(&erreur));
    // The same source goes in under the same name every time, and such duplicates must be accepted
    // up to the count limit. QFAIL reports the index of the first failure and ends the test.
    for (int i = 0; i < 65534; ++i)
        if (!ecrivain.ajouterFichier(source, &erreur))
            QFAIL(qPrintable(QString::number(i) + QStringLiteral(" : ") + erreur));
    // The 65535th addition must be refused, with the current count in the message.
    QVERIFY(!ecrivain.ajouterFichier(source, &erreur));
    QVERIFY2(erreur.contains(QStringLiteral("contient déjà 65534 fichiers")), qPrintable(erreur));
    QVERIFY2(ecrivain.terminer(&erreur), qPrintable(erreur));
    // The archive must hold 65534 identical entries, all checked by the readers.
    verifierArchive(archive, QList<Attendu>(65534, {QStringLiteral("e"), "z"}));
}

void TestZip::refusSansDommage_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("raison");

    QTest::newRow("fichier absent") << QStringLiteral("absent.jpg") << QStringLiteral("est introuvable");
    QTest::newRow("dossier") << QStringLiteral("un-dossier")
                             << QStringLiteral("n'est pas un fichier ordinaire");
    // Un tube ouvert en lecture bloquerait indéfiniment : il doit être refusé avant.
    QTest::newRow("tube nommé") << QStringLiteral("un-tube")
                                << QStringLiteral("n'est pas un fichier ordinaire");
    // A dangling symlink is expected to be reported like a missing file, not as a non-regular one.
    QTest::newRow("lien cassé") << QStringLiteral("un-lien") << QStringLiteral("est introuvable");
}

void TestZip::refusSansDommage() {
    QFETCH(QString, source);
    QFETCH(QString, raison);
    QTemporaryDir dossier;
    QVERIFY(QDir().mkdir(dossier.filePath(QStringLiteral("un-dossier"))));
    // mkfifo returns 0 on success. The test itself never opens the fifo.
    QCOMPARE(::mkfifo(QFile::encodeName(dossier.filePath(QStringLiteral("un-tube"))).constData(), 0600), 0);
    // The link's target is never created, so the link dangles.
    QVERIFY(QFile::link(dossier.filePath(QStringLiteral("cible-absente")),
                        dossier.filePath(QStringLiteral("un-lien"))));
    const QString bon = dossier.filePath(QStringLiteral("bon.txt"));
    ecrireFichier(bon, "contenu");

    const QString archive = dossier.filePath(QStringLiteral("refus.zip"));
    EcrivainZip ecrivain(archive);
    QString erreur;
    QVERIFY(ecrivain.ouvrir(&erreur));
    // A valid file goes in first, so the test can check that the refusal leaves already written
    // entries intact.
    QVERIFY(ecrivain.ajouterFichier(bon, &erreur));
    const QString chemin = dossier.filePath(source);
    QVERIFY(!ecrivain.ajouterFichier(chemin, &erreur));
    QVERIFY2(erreur.contains(raison), qPrintable(erreur));
    QVERIFY2(erreur.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreur));
    // The error must name both the refused source and the archive.
    QVERIFY2(erreur.contains(QDir::toNativeSeparators(archive)), qPrintable(erreur));
    QVERIFY(ecrivain.terminer(&erreur));
    verifierArchive(archive, {{QStringLiteral("bon.txt"), "contenu"}});
}

void TestZip::archiveNonTermineeNeRemplaceRien_data() {
    QTest::addColumn<int>("fin");
    // 0 abandons explicitly, 1 lets the writer be destroyed without terminer, and 2 targets a
    // folder that does not exist.
    QTest::newRow("abandon explicite") << 0;
    QTest::newRow("destruction sans terminer") << 1;
    QTest::newRow("archive impossible à créer") << 2;
}

void TestZip::archiveNonTermineeNeRemplaceRien() {
    QFETCH(int, fin);
    QTemporaryDir dossier;
    const QString archive = dossier.filePath(QStringLiteral("paquet.zip"));
    // An older archive sits where the new one would go, and it must survive byte for byte in every
    // case.
    ecrireFichier(archive, "ANCIENNE ARCHIVE");
    const QString source = dossier.filePath(QStringLiteral("photo.jpg"));
    ecrireFichier(source, octetsAleatoires(70000, 7));
    QString erreur;

    if (fin == 2) {
        // The "absent" folder is never created, so opening must fail and the message must name the
        // path.
        const QString ailleurs = dossier.filePath(QStringLiteral("absent/paquet.zip"));
        EcrivainZip ecrivain(ailleurs);
        QVERIFY(!ecrivain.ouvrir(&erreur));
        QVERIFY2(erreur.contains(QDir::toNativeSeparators(ailleurs)) &&
                     erreur.contains(QStringLiteral("créée")),
                 qPrintable(erreur));
        // Once opening has failed, adding and finishing must fail too.
        QVERIFY(!ecrivain.ajouterFichier(source, &erreur));
        QVERIFY(!ecrivain.terminer(&erreur));
    } else {
        // In case 1, the writer goes out of scope at the end of this block without terminer having
        // been called.
        EcrivainZip ecrivain(archive);
        QVERIFY(ecrivain.ouvrir(&erreur));
        QVERIFY(ecrivain.ajouterFichier(source, &erreur));
        if (fin == 0) {
            ecrivain.abandonner();
            // After abandonner, terminer must fail instead of producing an archive.
            QVERIFY(!ecrivain.terminer(&erreur));
        }
    }
    QFile ancienne(archive);
    QVERIFY(ancienne.open(QIODevice::ReadOnly));
    QCOMPARE(ancienne.readAll(), QByteArray("ANCIENNE ARCHIVE"));
    // Only the old archive and the source remain, which shows that no temporary file was left
    // behind.
    QCOMPARE(contenuDossier(dossier.path()),
             (QStringList{QStringLiteral("paquet.zip"), QStringLiteral("photo.jpg")}));
}

// --- Paquet de transfert ---------------------------------------------------------------------

void TestZip::paquet_data() {
    // The columns hold the number, the files and subfolders to create, the names expected in the
    // package (compared sorted) and the entries expected to be ignored (compared in order).
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QStringList>("fichiers");
    QTest::addColumn<QStringList>("dossiers");
    QTest::addColumn<QStringList>("emballes");
    QTest::addColumn<QStringList>("ignores");

    const QStringList produits{
        QStringLiteral("0123456789_A.jpg"),           QStringLiteral("0123456789_B.jpg"),
        QStringLiteral("0123456789_C.jpg"),           QStringLiteral("0123456789_D.jpg"),
        QStringLiteral("0123456789-Été à Paris.pte"), QStringLiteral("0123456789_Bordereau.txt")};
    // In these rows, the files expected in the package are those whose names contain the number
    // with its dashes removed. "012345678_A.jpg" lacks one digit, so it stays out, as do
    // FTPDIR.TXT and notes.txt.
    QTest::newRow("fichiers produits, autres fichiers laissés")
        << QStringLiteral("01-2345-6789")
        << (produits + QStringList{QStringLiteral("FTPDIR.TXT"), QStringLiteral("notes.txt"),
                                   QStringLiteral("012345678_A.jpg")})
        << QStringList() << produits << QStringList();
    // The key may appear anywhere in the name, and a hidden file is packed like any other.
    QTest::newRow("clé ailleurs dans le nom, fichier caché compris")
        << QStringLiteral("01-2345-6789")
        << QStringList{QStringLiteral("copie de 0123456789_A.jpg"), QStringLiteral(".0123456789.cache"),
                       QStringLiteral("FTPDIR.TXT")}
        << QStringList()
        << QStringList{QStringLiteral("copie de 0123456789_A.jpg"), QStringLiteral(".0123456789.cache")}
        << QStringList();
    // A subfolder without the key is not reported as ignored.
    QTest::newRow("aucun fichier ne porte la clé : paquet vide")
        << QStringLiteral("01-2345-6789")
        << QStringList{QStringLiteral("FTPDIR.TXT"), QStringLiteral("autre.jpg")}
        << QStringList{QStringLiteral("sous-dossier")} << QStringList() << QStringList();
    // "ABCD_2.txt" does not match the key "abcd", so only the lower-case file is packed.
    QTest::newRow("clé sensible à la casse")
        << QStringLiteral("ab-cd") << QStringList{QStringLiteral("abcd_1.txt"), QStringLiteral("ABCD_2.txt")}
        << QStringList() << QStringList{QStringLiteral("abcd_1.txt")} << QStringList();
    // A subfolder carrying the key is not packed, but it is reported in entreesIgnorees.
    QTest::newRow("sous-dossier portant la clé laissé de côté")
        << QStringLiteral("01-2345-6789") << produits.mid(0, 2)
        << QStringList{QStringLiteral("0123456789_vieux")} << produits.mid(0, 2)
        << QStringList{QStringLiteral("0123456789_vieux")};
}

void TestZip::paquet() {
    QFETCH(QString, numero);
    QFETCH(QStringList, fichiers);
    QFETCH(QStringList, dossiers);
    QFETCH(QStringList, emballes);
    QFETCH(QStringList, ignores);
    QTemporaryDir racine;
    // The trailing slash lets file names be appended by plain concatenation below.
    const QString travail = racine.filePath(QStringLiteral("Temp/"));
    QVERIFY(QDir().mkdir(travail));

    QHash<QString, QByteArray> contenus;
    quint32 graine = 1;
    // Files ending in .jpg get 300000 bytes plus the seed and the others 900 plus the seed, so
    // every size differs and each image spans several reads.
    for (const QString &nom : fichiers) {
        // Tailles variées, dont une image qui dépasse le tampon de lecture.
        const QByteArray octets =
            octetsAleatoires(nom.endsWith(QStringLiteral(".jpg")) ? 300000 + graine : 900 + graine, graine);
        ++graine;
        ecrireFichier(travail + nom, octets);
        contenus.insert(nom, octets);
    }
    for (const QString &nom : dossiers) {
        QVERIFY(QDir().mkdir(travail + nom));
        ecrireFichier(travail + nom + QStringLiteral("/dedans.txt"), "x");
    }
    // Un ancien paquet ne doit ni survivre ni finir dans le nouveau.
    const QString chemin = PaquetZip::CheminPaquet(travail, numero);
    // Written at the package's own path: it must be replaced, and the expected entries come only
    // from the files created above.
    ecrireFichier(chemin, "ANCIEN PAQUET");

    QStringList etats;
    // The callback collects each status text in the order it is sent.
    const PaquetZip::Resultat resultat =
        PaquetZip::Construire(travail, numero, [&etats](const QString &texte) { etats.append(texte); });
    QVERIFY2(resultat.issue == PaquetZip::Issue::Construit, qPrintable(resultat.erreur));
    QCOMPARE(resultat.cheminPaquet, chemin);
    // Exactly two status updates are expected: the progress message, then an empty text that
    // clears it.
    QCOMPARE(etats, (QStringList{QStringLiteral("   Création du fichier zip en cours..."), QString()}));

    // L'ordre du paquet est celui de la recherche dans le dossier : on le lit dans le résultat.
    QList<Attendu> attendus;
    QStringList nomsEmballes;
    for (const QString &ajoute : resultat.fichiersAjoutes) {
        const QString nom = QFileInfo(ajoute).fileName();
        // Each added path must be the work folder plus a bare name, so nothing inside a subfolder
        // is packed.
        QCOMPARE(ajoute, travail + nom);
        nomsEmballes.append(nom);
        attendus.append({nom, contenus.value(nom)});
    }
    nomsEmballes.sort();
    emballes.sort();
    QCOMPARE(nomsEmballes, emballes);
    QStringList nomsIgnores;
    for (const QString &ignore : resultat.entreesIgnorees)
        nomsIgnores.append(QFileInfo(ignore).fileName());
    QCOMPARE(nomsIgnores, ignores);
    verifierArchive(chemin, attendus);

    // Seul le paquet s'est ajouté au dossier de travail.
    QStringList presents = fichiers + dossiers + QStringList{QFileInfo(chemin).fileName()};
    // Apart from the new package, which replaced the old one, the folder holds only what the test
    // created.
    presents.sort();
    QCOMPARE(contenuDossier(travail), presents);
}

void TestZip::aucunPaquet_data() {
    QTest::addColumn<bool>("dossierPresent");
    QTest::newRow("dossier de travail vide, ancien paquet supprimé") << true;
    QTest::newRow("dossier de travail absent") << false;
}

void TestZip::aucunPaquet() {
    QFETCH(bool, dossierPresent);
    QTemporaryDir racine;
    const QString travail = racine.filePath(QStringLiteral("Temp/"));
    const QString chemin = PaquetZip::CheminPaquet(travail, QStringLiteral("01-2345-6789"));
    if (dossierPresent) {
        QVERIFY(QDir().mkdir(travail));
        ecrireFichier(chemin, "ANCIEN PAQUET");
    }
    QStringList etats;
    const PaquetZip::Resultat resultat = PaquetZip::Construire(
        travail, QStringLiteral("01-2345-6789"), [&etats](const QString &texte) { etats.append(texte); });
    // With no matching file, the result is AucunPaquet. The old package must still be deleted, no
    // status is sent, and an absent work folder is not created.
    QVERIFY(resultat.issue == PaquetZip::Issue::AucunPaquet);
    QCOMPARE(resultat.cheminPaquet, chemin);
    QVERIFY(!QFileInfo::exists(chemin));
    QVERIFY(etats.isEmpty());
    QCOMPARE(QFileInfo::exists(travail), dossierPresent);
    if (dossierPresent)
        QVERIFY(contenuDossier(travail).isEmpty());
}

void TestZip::paquetEnErreur_data() {
    QTest::addColumn<QString>("dossierTravail");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("raison");
    QTest::addColumn<bool>("emballageCommence");

    // The columns hold the folder (empty means unset), the number, the text the error must
    // contain, and whether packing starts and therefore sends status.
    QTest::newRow("lien cassé portant la clé") << QStringLiteral("Temp/") << QStringLiteral("01-2345-6789")
                                               << QStringLiteral("0123456789_lien") << true;
    QTest::newRow("ancien paquet impossible à supprimer")
        << QStringLiteral("Temp/") << QStringLiteral("01-2345-6789") << QStringLiteral("L'ancien paquet")
        << false;
    QTest::newRow("dossier de travail non défini")
        << QString() << QStringLiteral("01-2345-6789") << QStringLiteral("dossier de travail") << false;
    QTest::newRow("numéro sans chiffre") << QStringLiteral("Temp/") << QStringLiteral("------------")
                                         << QStringLiteral("« ------------ »") << false;
    QTest::newRow("numéro qui sortirait du dossier")
        << QStringLiteral("Temp/") << QStringLiteral("../01") << QStringLiteral("« ../01 »") << false;
}

void TestZip::paquetEnErreur() {
    QFETCH(QString, dossierTravail);
    QFETCH(QString, numero);
    QFETCH(QString, raison);
    QFETCH(bool, emballageCommence);
    QTemporaryDir racine;
    const QString travail = dossierTravail.isEmpty() ? QString() : racine.filePath(dossierTravail);
    // Every row with a folder gets a matching file and a dangling link carrying the key, so rows
    // other than the first must fail before packing reaches the link.
    if (!travail.isEmpty()) {
        QVERIFY(QDir().mkdir(travail));
        ecrireFichier(travail + QStringLiteral("0123456789_A.jpg"), "image");
        QVERIFY(QFile::link(travail + QStringLiteral("absent"), travail + QStringLiteral("0123456789_lien")));
        if (raison.startsWith(QStringLiteral("L'ancien"))) {
            // A non-empty folder at the package's name is expected to stop the old package from
            // being removed, before any packing starts.
            QVERIFY(QDir().mkdir(travail + QStringLiteral("0123456789.zip")));
            ecrireFichier(travail + QStringLiteral("0123456789.zip/dedans"), "x");
        }
    }
    // The listing is taken before the call, to show that the call leaves the folder unchanged.
    const QStringList avant = travail.isEmpty() ? QStringList() : contenuDossier(travail);

    QStringList etats;
    const PaquetZip::Resultat resultat =
        PaquetZip::Construire(travail, numero, [&etats](const QString &texte) { etats.append(texte); });
    QVERIFY(resultat.issue == PaquetZip::Issue::Erreur);
    QVERIFY2(resultat.erreur.contains(raison), qPrintable(resultat.erreur));
    // On error, no file may be reported as added.
    QVERIFY(resultat.fichiersAjoutes.isEmpty());
    // Le texte d'état est toujours effacé après l'emballage, même interrompu.
    QCOMPARE(etats, emballageCommence
                        ? (QStringList{QStringLiteral("   Création du fichier zip en cours..."), QString()})
                        : QStringList());
    // Ni paquet partiel ni fichier temporaire : le dossier est tel qu'avant.
    if (!travail.isEmpty())
        QCOMPARE(contenuDossier(travail), avant);
    // With the folder unset, nothing at all may be created under the temporary root.
    QCOMPARE(contenuDossier(racine.path()),
             travail.isEmpty() ? QStringList() : QStringList{QStringLiteral("Temp")});
}

void TestZip::codeRegion_data() {
    QTest::addColumn<bool>("national");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("code");
    // A national entry always gives "00".
    QTest::newRow("national") << true << QStringLiteral("12-3456-7890") << QStringLiteral("00");
    // Regional rows expect the number's first two digits, "00" included.
    QTest::newRow("régional") << false << QStringLiteral("12-3456-7890") << QStringLiteral("12");
    QTest::newRow("régional d'un numéro en 00")
        << false << QStringLiteral("00-3456-7890") << QStringLiteral("00");
}

void TestZip::codeRegion() {
    QFETCH(bool, national);
    QFETCH(QString, numero);
    QFETCH(QString, code);
    QCOMPARE(Inscription::CodeRegion(national, numero), code);
}

QTEST_GUILESS_MAIN(TestZip)
#include "tst_zip.moc"
