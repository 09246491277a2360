// Un enregistrement interrompu par la mort du processus laisse l'ancien fichier ou le nouveau,
// jamais un fichier abîmé. Le test se relance lui-même comme écrivain et le tue au hasard.
#include "files/DonneesTetravue.h"
#include "files/TStockageIni.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

namespace {

const char *const ArgumentEcrivain = "--ecrivain";

// Deux versions bien différentes du même fichier ; l'écrivain passe de l'une à l'autre.
TDonneesTetravue versionTvx(int n) {
    TDonneesTetravue d{};
    const QString motif =
        n == 0 ? QStringLiteral("Première version é") : QStringLiteral("Seconde, plus longue œ");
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
    const int lignes = n == 0 ? 20000 : 30000;
    for (int i = 0; i < lignes; ++i)
        texte += "Cle" + QByteArray::number(i) + '=' + (n == 0 ? "version A " : "version B, plus longue ") +
                 QByteArray::number(i * 7919) + "\r\n";
    TStockageIni ini(chemin);
    ini.chargerOctets(texte);
    return ini;
}

bool ecrireVersion(const QString &genre, const QString &chemin, int n) {
    if (genre == QLatin1String("tvx")) {
        qint64 ecrits = 0;
        return EnregistrerFichierTetravue(chemin, versionTvx(n), &ecrits, nullptr) &&
               ecrits == TDonneesTetravue::Taille;
    }
    return versionIni(chemin, n).Ecrire();
}

QByteArray octetsVersion(const QString &genre, int n) {
    return genre == QLatin1String("tvx") ? versionTvx(n).versOctets() : versionIni(QString(), n).octets();
}

// Processus enfant : écrit les deux versions en alternance jusqu'à sa mort.
int ecrivain(const QString &genre, const QString &chemin) {
    bool annonce = false;
    for (int i = 1;; ++i) {
        if (!ecrireVersion(genre, chemin, i % 2))
            return 2;
        if (!annonce) {
            std::fputs("pret\n", stdout);
            std::fflush(stdout);
            annonce = true;
        }
    }
}

QByteArray lireTout(const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<illisible>");
    return f.readAll();
}

} // namespace

class TstEcritureAtomique : public QObject {
    Q_OBJECT

private slots:
    void processus_tue_pendant_l_enregistrement_data();
    void processus_tue_pendant_l_enregistrement();
};

void TstEcritureAtomique::processus_tue_pendant_l_enregistrement_data() {
    QTest::addColumn<QString>("genre");
    QTest::newRow("fichier de réglages") << QStringLiteral("tvx");
    QTest::newRow("préférences") << QStringLiteral("ini");
}

void TstEcritureAtomique::processus_tue_pendant_l_enregistrement() {
    QFETCH(QString, genre);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(genre == QLatin1String("tvx") ? QStringLiteral("inscription.tvx")
                                                                          : QStringLiteral("Zidideror.ini"));
    const QByteArray versions[2] = {octetsVersion(genre, 0), octetsVersion(genre, 1)};
    QVERIFY(versions[0] != versions[1]);
    QVERIFY(ecrireVersion(genre, chemin, 0));

    int vues[2] = {0, 0};
    for (int tour = 0; tour < 12; ++tour) {
        QProcess enfant;
        enfant.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        enfant.start(QCoreApplication::applicationFilePath(),
                     {QString::fromLatin1(ArgumentEcrivain), genre, chemin});
        QVERIFY2(enfant.waitForStarted(10000), qPrintable(enfant.errorString()));
        while (!enfant.canReadLine())
            QVERIFY2(enfant.waitForReadyRead(30000), "l'écrivain ne s'est pas annoncé");
        QCOMPARE(enfant.readLine(), QByteArray("pret\n"));
        QThread::msleep(QRandomGenerator::global()->bounded(1, 60));
        enfant.kill(); // SIGKILL : aucune chance de finir proprement
        QVERIFY(enfant.waitForFinished(10000));
        QCOMPARE(enfant.exitStatus(), QProcess::CrashExit);

        const QByteArray lu = lireTout(chemin);
        const int version = lu == versions[0] ? 0 : lu == versions[1] ? 1 : -1;
        QVERIFY2(version >= 0,
                 qPrintable(QStringLiteral("tour %1 : fichier abîmé (%2 octets au lieu de %3 ou %4)")
                                .arg(tour)
                                .arg(lu.size())
                                .arg(versions[0].size())
                                .arg(versions[1].size())));
        ++vues[version];
    }
    qInfo("%s : version A trouvée %d fois, version B %d fois", qPrintable(genre), vues[0], vues[1]);
}

int main(int argc, char **argv) {
    if (argc == 4 && qstrcmp(argv[1], ArgumentEcrivain) == 0)
        return ecrivain(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication application(argc, argv);
    TstEcritureAtomique test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ecriture_atomique.moc"
