// Relecture des archives ZIP des tests par trois lecteurs indépendants.
#include "support/VerificationZip.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

namespace VerificationZip {

// Lecteurs lancés avec une locale UTF-8 fixe pour que les noms accentués s'impriment tels quels.
Sortie lancer(const QString &programme, const QStringList &arguments) {
    // LC_ALL set to C.UTF-8 overrides the inherited locale for the child only.
    QProcess processus;
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    processus.setProcessEnvironment(environnement);
    processus.start(programme, arguments);
    Sortie sortie;
    // A timeout after 240 s, or a crash, returns the Sortie unfilled, with no output captured.
    if (!processus.waitForFinished(240000) || processus.exitStatus() != QProcess::NormalExit)
        return sortie;
    sortie.code = processus.exitCode();
    sortie.sortie = processus.readAllStandardOutput();
    sortie.erreurs = processus.readAllStandardError();
    return sortie;
}

QStringList lignes(const QByteArray &texte) {
    // Empty parts are skipped, so the trailing newline does not add an empty name to the list
    // compared with the expected names.
    return QString::fromUtf8(texte).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace {

// Prints a single JSON object. testzip holds the name of the first corrupt member, or null. The
// comment is given in hex, and each entry carries its method, flags, date, sizes and SHA-256 of
// the decompressed data.
const char *const ScriptPython = R"(
import hashlib, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as archive:
    mauvais = archive.testzip()
    entrees = []
    for info in archive.infolist():
        entrees.append({"nom": info.filename, "methode": info.compress_type, "drapeaux": info.flag_bits,
                        "date": list(info.date_time), "taille": info.file_size,
                        "tailleStockee": info.compress_size,
                        "sha256": hashlib.sha256(archive.read(info)).hexdigest()})
    print(json.dumps({"testzip": mauvais, "commentaire": archive.comment.hex(), "entrees": entrees}))
)";

} // namespace

// Relit l'archive avec zipfile ; rend les entrées telles que Python les voit.
QJsonArray entreesPython(const QString &archive) {
    const Sortie python = lancer(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"), QString::fromUtf8(ScriptPython), archive});
    // QCOMPARE and QVERIFY2 return from the enclosing function, so they run in void lambdas here.
    // On failure execution goes on, and callers check QTest::currentTestFailed().
    [&] {
        QCOMPARE(python.code, 0);
    }();
    const QJsonObject racine = QJsonDocument::fromJson(python.sortie).object();
    [&] {
        QVERIFY2(racine.value(QStringLiteral("testzip")).isNull(), python.sortie.left(300).constData());
        // An empty hex string means the archive has no comment.
        QCOMPARE(racine.value(QStringLiteral("commentaire")).toString(), QString());
    }();
    return racine.value(QStringLiteral("entrees")).toArray();
}

// Vérifie l'archive par les trois lecteurs : intégrité, noms identiques chez les trois, octets,
// méthode stockée et bit 11 des noms UTF-8.
namespace {

// Les trois lecteurs ; zipfile n'est relancé que si ses entrées ne sont pas déjà lues.
void verifier(const QString &archive, const QList<Attendu> &attendus, const QJsonArray *entreesLues) {
    QVERIFY2(QFileInfo::exists(archive), qPrintable(archive));
    QStringList noms;
    for (const Attendu &attendu : attendus)
        noms.append(attendu.nom);

    const Sortie test = lancer(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
    if (attendus.isEmpty()) {
        // Info-ZIP rend 1 (avertissement) pour une archive valide sans entrée.
        QCOMPARE(QFileInfo(archive).size(), qint64(22));
        QCOMPARE(test.code, 1);
        QVERIFY2(test.erreurs.contains("zipfile is empty") || test.sortie.contains("zipfile is empty"),
                 test.sortie.constData());
    } else {
        QVERIFY2(test.code == 0, QByteArray(test.sortie + test.erreurs).right(600).constData());
        const Sortie listeUnzip = lancer(QStringLiteral("unzip"), {QStringLiteral("-Z1"), archive});
        QCOMPARE(listeUnzip.code, 0);
        QCOMPARE(lignes(listeUnzip.sortie), noms);
    }

    const Sortie listeBsdtar = lancer(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive});
    QVERIFY2(listeBsdtar.code == 0, listeBsdtar.erreurs.constData());
    QCOMPARE(lignes(listeBsdtar.sortie), noms);
    QStringList dejaVus;
    // Duplicate names are extracted once. bsdtar outputs every entry of that name in archive
    // order, so the expected bytes are their concatenation.
    for (const QString &nom : std::as_const(noms)) {
        if (dejaVus.contains(nom))
            continue;
        dejaVus.append(nom);
        // bsdtar extrait toutes les entrées de ce nom, dans l'ordre de l'archive.
        QByteArray contenu;
        for (const Attendu &attendu : attendus)
            if (attendu.nom == nom)
                contenu += attendu.octets;
        const Sortie extrait = lancer(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), archive, nom});
        QVERIFY2(extrait.code == 0, extrait.erreurs.constData());
        QVERIFY2(extrait.sortie == contenu, qPrintable(nom));
    }

    // Entries already read by verifierPaquet are reused, and Python runs only when none are given.
    const QJsonArray entrees = entreesLues ? *entreesLues : entreesPython(archive);
    // The Python step may have failed inside its lambda, and comparing its possibly empty array
    // would only add noise.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(entrees.size(), attendus.size());
    for (qsizetype i = 0; i < attendus.size(); ++i) {
        const QJsonObject entree = entrees.at(i).toObject();
        QCOMPARE(entree.value(QStringLiteral("nom")).toString(), attendus.at(i).nom);
        // Method 0 means stored. The flags must be exactly 0x0800, the UTF-8 name bit, with no
        // other bit set.
        QCOMPARE(entree.value(QStringLiteral("methode")).toInt(), 0);
        QCOMPARE(entree.value(QStringLiteral("drapeaux")).toInt(), 0x0800);
        QCOMPARE(entree.value(QStringLiteral("taille")).toInteger(), attendus.at(i).octets.size());
        // A stored entry has the same stored size as its real size, both equal to the expected
        // byte count.
        QCOMPARE(entree.value(QStringLiteral("tailleStockee")).toInteger(), attendus.at(i).octets.size());
        QCOMPARE(entree.value(QStringLiteral("sha256")).toString(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(attendus.at(i).octets, QCryptographicHash::Sha256).toHex()));
    }
}

} // namespace

void verifierArchive(const QString &archive, const QList<Attendu> &attendus) {
    verifier(archive, attendus, nullptr);
}

void verifierPaquet(const QString &archive, const QStringList &fichiers) {
    QList<Attendu> attendus;
    for (const QString &chemin : fichiers) {
        QFile fichier(chemin);
        QVERIFY2(fichier.open(QIODevice::ReadOnly), qPrintable(chemin));
        // Expected names are the file names without folders, and contents are read in full.
        attendus.append({QFileInfo(chemin).fileName(), fichier.readAll()});
    }
    // Le paquet suit l'ordre du dossier : on prend celui de l'archive, les noms devant être les mêmes.
    const QJsonArray entrees = entreesPython(archive);
    if (QTest::currentTestFailed())
        return;
    QList<Attendu> dansLOrdre;
    // Follows the archive's order, and each archive name must match one of the given files.
    for (const QJsonValue &entree : entrees) {
        const QString nom = entree.toObject().value(QStringLiteral("nom")).toString();
        const auto trouve =
            std::find_if(attendus.cbegin(), attendus.cend(), [&](const Attendu &a) { return a.nom == nom; });
        QVERIFY2(trouve != attendus.cend(), qPrintable(QStringLiteral("entrée inattendue : ") + nom));
        dansLOrdre.append(*trouve);
    }
    // Catches a file that is absent from the archive: every archive entry was matched, but the
    // counts differ.
    QCOMPARE(dansLOrdre.size(), attendus.size());
    // The entries just read are passed on, so zipfile runs only once for a package.
    verifier(archive, dansLOrdre, &entrees);
}

} // namespace VerificationZip
