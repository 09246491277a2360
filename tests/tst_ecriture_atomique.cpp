// Un enregistrement interrompu par la mort du processus laisse l'ancien fichier ou le nouveau,
// jamais un fichier abîmé : réglages, préférences, projet de diaporama et paquet ZIP. Le test se
// relance lui-même comme écrivain et le tue au hasard.
#include "builder/ModelePTE.h"
#include "delivery/EcrivainZip.h"
#include "files/DonneesTetravue.h"
#include "files/TStockageIni.h"
#include "support/FichiersTest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

using FichiersTest::lireTout;

// main() looks for this flag in argv[1]. With exactly two more arguments (kind of file, path), the
// same executable runs as the writer child instead of the test suite.
const char *const ArgumentEcrivain = "--ecrivain";

// Deux versions bien différentes du même fichier ; l'écrivain passe de l'une à l'autre.
TDonneesTetravue versionTvx(int n) {
    // Every call with the same n must give the same bytes, because the file read back from disk is
    // compared with versOctets() of a fresh call.
    TDonneesTetravue d{};
    const QString motif =
        n == 0 ? QStringLiteral("Première version é") : QStringLiteral("Seconde, plus longue œ");
    // Each field differs between the two versions, and the three flags are swapped. A half-written
    // mix of both versions therefore matches neither.
    d.NumAdherent.affecter(n == 0 ? u"11-1111-1111" : u"22-2222-2222");
    d.Prenom.affecter(motif);
    d.Nom.affecter(motif.repeated(3));
    d.Mail.affecter(motif.repeated(5));
    d.Titre.affecter(motif.repeated(20));
    for (int i = 1; i <= 4; ++i)
        d.Photo(i).affecter(motif.repeated(i * 4));
    d.National.affecter(n == 0);
    d.ModeAdapte.affecter(n != 0);
    d.ModePanoramique.affecter(n == 0);
    return d;
}

// Un gros fichier ini (de l'ordre du mégaoctet) pour que la mort tombe souvent pendant l'écriture.
TStockageIni versionIni(const QString &chemin, int n) {
    QByteArray texte("[Fen_PrincipaleZidideror]\r\n");
    // The line count (20000 or 30000) and the line text both change the length. For example, line
    // i=2 of version 0 is "Cle2=version A 15838\r\n", since 2*7919=15838.
    const int lignes = n == 0 ? 20000 : 30000;
    for (int i = 0; i < lignes; ++i)
        texte += "Cle" + QByteArray::number(i) + '=' + (n == 0 ? "version A " : "version B, plus longue ") +
                 QByteArray::number(i * 7919) + "\r\n";
    // The object is bound to chemin only for Ecrire() in ecrireVersion. octetsVersion passes an
    // empty path because it only serialises with octets().
    TStockageIni ini(chemin);
    ini.chargerOctets(texte);
    return ini;
}

// Un projet d'environ un mégaoctet, de longueur différente selon la version.
ModelePTE versionPte(int n) {
    QByteArray texte;
    // 25000 lines against 32000, with different suffixes, so the two projects differ in length as
    // well as in content.
    const int lignes = n == 0 ? 25000 : 32000;
    for (int i = 0; i < lignes; ++i)
        texte += "  object image " + QByteArray::number(i) +
                 (n == 0 ? ":Image été\r\n" : ":Image hiver, plus long\r\n");
    ModelePTE modele;
    modele.chargerOctets(texte);
    return modele;
}

// Les fichiers d'un paquet, posés par le test avec une heure fixe : chaque version du paquet a
// toujours les mêmes octets.
QString sourcesZip(const QString &chemin, int n) {
    // For ".../0123456789.zip" and n=1 this gives ".../sources1". It sits beside the package but
    // does not begin with the package name, so the final listing filtered on nom + "*" never sees
    // it.
    return QFileInfo(chemin).absolutePath() + QStringLiteral("/sources%1").arg(n);
}

bool preparerSourcesZip(const QString &chemin) {
    // Each source file gets a fixed modification time. The package bytes then depend only on n,
    // not on when the files were created, and a whole-file comparison becomes possible.
    const QDateTime heure(QDate(2024, 5, 14), QTime(10, 30, 0));
    for (int n = 0; n < 2; ++n) {
        const QString dossier = sourcesZip(chemin, n);
        if (!QDir().mkpath(dossier))
            return false;
        for (int i = 0; i < 3; ++i) {
            QFile f(dossier + QStringLiteral("/0123456789_%1.jpg").arg(QChar(u'A' + i)));
            if (!f.open(QIODevice::WriteOnly))
                return false;
            // Each file has (n+1)*300000+i bytes of one letter. For n=1, i=2 that is 600002 bytes
            // of 'd' ('a'+2+1).
            f.write(QByteArray((n + 1) * 300000 + i, char('a' + i + n)));
            if (!f.setFileTime(heure, QFileDevice::FileModificationTime))
                return false;
        }
    }
    return true;
}

bool ecrireZip(const QString &chemin, int n) {
    // The calls must come in the order ouvrir, then ajouterFichier three times, then terminer. The
    // first failing step makes the whole write return false.
    EcrivainZip ecrivain(chemin);
    if (!ecrivain.ouvrir(nullptr))
        return false;
    const QString dossier = sourcesZip(chemin, n);
    for (int i = 0; i < 3; ++i)
        if (!ecrivain.ajouterFichier(dossier + QStringLiteral("/0123456789_%1.jpg").arg(QChar(u'A' + i)),
                                     nullptr))
            return false;
    return ecrivain.terminer(nullptr);
}

bool ecrireVersion(const QString &genre, const QString &chemin, int n) {
    if (genre == QLatin1String("tvx")) {
        // Success needs both a true return and exactly TDonneesTetravue::Taille bytes written, so
        // a short write also counts as a failure.
        qint64 ecrits = 0;
        return EnregistrerFichierTetravue(chemin, versionTvx(n), &ecrits, nullptr) &&
               ecrits == TDonneesTetravue::Taille;
    }
    if (genre == QLatin1String("pte"))
        return versionPte(n).enregistrer(chemin);
    if (genre == QLatin1String("zip"))
        return ecrireZip(chemin, n);
    // Any kind other than tvx, pte or zip falls through to the ini file.
    return versionIni(chemin, n).Ecrire();
}

// Les octets attendus de chaque version ; le paquet de référence est écrit à côté, une fois.
QByteArray octetsVersion(const QString &genre, const QString &chemin, int n) {
    if (genre == QLatin1String("tvx"))
        return versionTvx(n).versOctets();
    if (genre == QLatin1String("pte"))
        return versionPte(n).versOctets();
    if (genre == QLatin1String("zip")) {
        // The reference package is written once, at chemin + ".reference0" or ".reference1". These
        // files stay in the directory, which is why the final listing expects them for zip. A
        // failed write returns an empty array, and the test rejects that.
        const QString reference = chemin + QStringLiteral(".reference%1").arg(n);
        return ecrireZip(reference, n) ? lireTout(reference) : QByteArray();
    }
    // The ini is serialised in memory, so no path is needed.
    return versionIni(QString(), n).octets();
}

// Processus enfant : écrit les deux versions en alternance jusqu'à sa mort.
int ecrivain(const QString &genre, const QString &chemin) {
    // "pret" is printed only after the first complete write, so the parent never kills the child
    // before it has entered its loop. Since i starts at 1, the writes go 1, 0, 1, 0 and so on.
    bool annonce = false;
    for (int i = 1;; ++i) {
        // On a failed write the child returns 2. It then ends normally, and the parent's CrashExit
        // check fails instead of mistaking this for a kill.
        if (!ecrireVersion(genre, chemin, i % 2))
            return 2;
        if (!annonce) {
            // Plain stdio is used because main() returns here before any QCoreApplication exists.
            // The flush matters because stdout is a pipe to the parent and would otherwise stay
            // buffered.
            std::fputs("pret\n", stdout);
            std::fflush(stdout);
            annonce = true;
        }
    }
}

} // namespace

class TstEcritureAtomique : public QObject {
    Q_OBJECT

private slots:
    void processus_tue_pendant_l_enregistrement_data();
    void processus_tue_pendant_l_enregistrement();
};

// One row for each kind of file that is written.
void TstEcritureAtomique::processus_tue_pendant_l_enregistrement_data() {
    QTest::addColumn<QString>("genre");
    QTest::newRow("fichier de réglages") << QStringLiteral("tvx");
    QTest::newRow("préférences") << QStringLiteral("ini");
    QTest::newRow("projet de diaporama") << QStringLiteral("pte");
    QTest::newRow("paquet ZIP") << QStringLiteral("zip");
}

void TstEcritureAtomique::processus_tue_pendant_l_enregistrement() {
    QFETCH(QString, genre);
    // The directory and everything in it are removed when the test function returns.
    QTemporaryDir dossier;
    const QString nom = genre == QLatin1String("tvx")   ? QStringLiteral("inscription.tvx")
                        : genre == QLatin1String("pte") ? QStringLiteral("0123456789-Saisons.pte")
                        : genre == QLatin1String("zip") ? QStringLiteral("0123456789.zip")
                                                        : QStringLiteral("Zidideror.ini");
    const QString chemin = dossier.filePath(nom);
    if (genre == QLatin1String("zip"))
        QVERIFY(preparerSourcesZip(chemin));
    // The expected bytes are computed before any child runs. For zip this is also the step that
    // writes the two reference packages.
    const QByteArray versions[2] = {octetsVersion(genre, chemin, 0), octetsVersion(genre, chemin, 1)};
    // Both versions must be non-empty and different. Otherwise a match after the kill would not
    // show which version survived.
    QVERIFY(!versions[0].isEmpty() && !versions[1].isEmpty());
    QVERIFY(versions[0] != versions[1]);
    // The parent writes version 0 first. A child killed before it finishes any write must
    // therefore still leave a complete version behind.
    QVERIFY(ecrireVersion(genre, chemin, 0));

    int vues[2] = {0, 0};
    // Twelve rounds, each with a new child killed at a random moment.
    for (int tour = 0; tour < 12; ++tour) {
        QProcess enfant;
        // The child's stderr is forwarded so its messages show up, while stdout stays on the pipe
        // that carries "pret".
        enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        enfant.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(ArgumentEcrivain), genre, chemin});
        QVERIFY2(enfant.waitForStarted(10000), qPrintable(enfant.errorString()));
        // waitForReadyRead can return with only part of a line, so the loop keeps waiting until a
        // whole line is there. Each wait is bounded at 30 s.
        while (!enfant.canReadLine())
            QVERIFY2(enfant.waitForReadyRead(30000), "l'écrivain ne s'est pas annoncé");
        QCOMPARE(enfant.readLine(), QByteArray("pret\n"));
        // bounded(1, 60) gives 1 to 59 ms, so the kill lands at varied points of a write of about
        // a megabyte.
        QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
        enfant.kill(); // SIGKILL : aucune chance de finir proprement
        QVERIFY(enfant.waitForFinished(10000));
        // CrashExit shows that the child was killed, not that it returned 2 after a failed write.
        QCOMPARE(enfant.exitStatus(), QProcess::CrashExit);

        const QByteArray lu = lireTout(chemin);
        // 0 or 1 for an exact match with either version, -1 for anything else; -1 fails the check
        // below.
        const int version = lu == versions[0] ? 0 : lu == versions[1] ? 1 : -1;
        QVERIFY2(version >= 0,
                 qPrintable(QStringLiteral("tour %1 : fichier abîmé (%2 octets au lieu de %3 ou %4)")
                                .arg(tour)
                                .arg(lu.size())
                                .arg(versions[0].size())
                                .arg(versions[1].size())));
        // The counts are only reported at the end, not asserted; a round may find either version.
        ++vues[version];
    }
    // Les restes d'un écrivain tué ne prennent jamais le nom du fichier (un paquet emballe tout ce
    // qui porte la clé d'adhérent).
    QStringList attendus{nom};
    if (genre == QLatin1String("zip"))
        attendus << nom + QStringLiteral(".reference0") << nom + QStringLiteral(".reference1");
    // Hidden files are included and the list is sorted by name. The expected list (the name, then
    // .reference0 and .reference1 for zip) must match exactly, so any leftover starting with the
    // name fails.
    QCOMPARE(QDir(dossier.path()).entryList({nom + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name),
             attendus);
    // This shows how often each version survived across the 12 rounds.
    qInfo("%s : version A trouvée %d fois, version B %d fois", qPrintable(genre), vues[0], vues[1]);
}

int main(int argc, char **argv) {
    // This is checked before QCoreApplication is built, so the child skips both the application
    // object and the test harness.
    if (argc == 4 && qstrcmp(argv[1], ArgumentEcrivain) == 0)
        return ecrivain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    TstEcritureAtomique test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ecriture_atomique.moc"
