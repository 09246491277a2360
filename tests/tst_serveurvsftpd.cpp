// Le serveur vsftpd de la suite, mené par notre client FTP : envoi intact, dossier absent ou
// protégé, compte refusé, débit limité puis serveur tué au milieu d'un envoi, disque plein sur un
// petit tmpfs.
#include "delivery/ftp/TClientFTP.h"
#include "support/FichiersTest.h"
#include "support/ServeurVsftpd.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<TClientFTP> client(const ServeurVsftpd &serveur, const QString &motDePasse) {
    auto c = std::make_unique<TClientFTP>();
    c->setServeur(serveur.hote());
    c->setLogin(serveur.utilisateur());
    c->setMotDePasse(motDePasse);
    c->setPort(serveur.port());
    DelaisFTP delais;
    delais.connexionMs = 5000;
    delais.reponseMs = 5000;
    delais.ouvertureDonneesMs = 5000;
    delais.donneesMs = 5000;
    delais.fermetureMs = 2000;
    c->setDelais(delais);
    return c;
}

// Le processus existe et n'est pas un zombie.
bool enVie(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray texte = stat.readAll();
    // L'état suit le nom de commande, entre parenthèses (qui peut contenir des blancs).
    const qsizetype fin = texte.lastIndexOf(')');
    return fin < 0 || texte.mid(fin + 2, 1) != "Z";
}

} // namespace

class TestServeurVsftpd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void envoiIntactEtCompteRefuse();
    void debitLimiteEtServeurTue();
    void disquePlein();

private:
    QTemporaryDir m_local;
};

void TestServeurVsftpd::initTestCase() {
    QString raison;
    QVERIFY2(ServeurVsftpd::disponible(&raison), qPrintable(raison));
    QVERIFY(m_local.isValid());
}

void TestServeurVsftpd::envoiIntactEtCompteRefuse() {
    ServeurVsftpd::Options options;
    options.dossiersProteges = {QStringLiteral("UR13")};
    ServeurVsftpd serveur;
    QVERIFY2(serveur.demarrer(options), qPrintable(serveur.erreur()));
    const QByteArray contenu = FichiersTest::aleatoire(300 * 1024 + 17, 1313);
    const QString local = m_local.filePath(QStringLiteral("012345678901.zip"));
    QVERIFY(FichiersTest::ecrireTout(local, contenu));

    auto ftp = client(serveur, serveur.motDePasse());
    QVERIFY2(ftp->Connexion(nullptr), qPrintable(serveur.journal()));
    QVERIFY(!ftp->AllerDansRepertoire(QStringLiteral("/UR99")));
    // Dossier visible où l'écriture est refusée : rien n'y est créé.
    QVERIFY(ftp->AllerDansRepertoire(QStringLiteral("/UR13")));
    QVERIFY(!ftp->UpLoadFichierSuivi(QStringLiteral("012345678901.zip"), local));
    QVERIFY(!QFileInfo::exists(serveur.cheminLocal(QStringLiteral("/UR13/012345678901.zip"))));
    QVERIFY(ftp->AllerDansRepertoire(QStringLiteral("/UR00")));
    QVERIFY(ftp->UpLoadFichierSuivi(QStringLiteral("012345678901.zip"), local));
    ftp->FermeConnexion();
    QFile recu(serveur.cheminLocal(QStringLiteral("/UR00/012345678901.zip")));
    QVERIFY(recu.open(QIODevice::ReadOnly));
    QCOMPARE(QCryptographicHash::hash(recu.readAll(), QCryptographicHash::Sha256),
             QCryptographicHash::hash(contenu, QCryptographicHash::Sha256));
    QVERIFY2(serveur.journal().contains(QLatin1String("OK UPLOAD")), qPrintable(serveur.journal()));

    // Le compte n'existe que pour ce serveur, et son mot de passe y est vérifié.
    QVERIFY(!client(serveur, QStringLiteral("mauvais"))->Connexion(nullptr));
    QVERIFY(serveur.journal().contains(QLatin1String("FAIL LOGIN")));
}

void TestServeurVsftpd::debitLimiteEtServeurTue() {
    ServeurVsftpd::Options options;
    options.debitMax = 40 * 1000;
    ServeurVsftpd serveur;
    QVERIFY2(serveur.demarrer(options), qPrintable(serveur.erreur()));
    const QByteArray contenu = FichiersTest::aleatoire(300 * 1024, 1313);
    const QString local = m_local.filePath(QStringLiteral("lent.zip"));
    QVERIFY(FichiersTest::ecrireTout(local, contenu));
    const QString distant = serveur.cheminLocal(QStringLiteral("/UR12/lent.zip"));

    // Le serveur est tué dès qu'il a écrit 40 ko : sans limite de débit, le fichier entier
    // serait déjà là au premier coup d'œil.
    qint64 vuAvantDeTuer = -1;
    QList<qint64> processusTues;
    QTimer surveillance;
    surveillance.setInterval(20);
    QObject::connect(&surveillance, &QTimer::timeout, [&] {
        const qint64 ecrit = FichiersTest::taille(distant);
        if (ecrit >= 40 * 1000 && serveur.enMarche()) {
            vuAvantDeTuer = ecrit;
            // Une fois le serveur mort, ses PID ne sont plus connus : on les relève avant.
            processusTues = serveur.processus();
            serveur.tuer();
        }
    });
    surveillance.start();
    auto ftp = client(serveur, serveur.motDePasse());
    QVERIFY(ftp->Connexion(nullptr));
    QVERIFY(ftp->AllerDansRepertoire(QStringLiteral("/UR12")));
    ftp->UpLoadFichierSuivi(QStringLiteral("lent.zip"), local);
    QTRY_VERIFY_WITH_TIMEOUT(!serveur.enMarche(), 15000);
    surveillance.stop();
    ftp->FermeConnexion();

    QVERIFY2(vuAvantDeTuer > 0 && vuAvantDeTuer < contenu.size(), qPrintable(QString::number(vuAvantDeTuer)));
    const qint64 restant = FichiersTest::taille(distant);
    QVERIFY2(restant >= vuAvantDeTuer && restant < contenu.size(), qPrintable(QString::number(restant)));
    // Plus aucun processus du serveur : ni l'écoute ni la session (un zombie que personne n'a
    // encore ramassé ne tourne plus).
    QVERIFY2(processusTues.size() >= 2, qPrintable(QString::number(processusTues.size())));
    for (const qint64 pid : std::as_const(processusTues))
        QTRY_VERIFY2_WITH_TIMEOUT(!enVie(pid), qPrintable(QString::number(pid)), 5000);
}

void TestServeurVsftpd::disquePlein() {
    ServeurVsftpd::Options options;
    options.capaciteDisque = 256 * 1024;
    ServeurVsftpd serveur;
    QVERIFY2(serveur.demarrer(options), qPrintable(serveur.erreur()));
    const QByteArray contenu = FichiersTest::aleatoire(1024 * 1024, 1313);
    const QString local = m_local.filePath(QStringLiteral("gros.zip"));
    QVERIFY(FichiersTest::ecrireTout(local, contenu));

    auto ftp = client(serveur, serveur.motDePasse());
    QVERIFY(ftp->Connexion(nullptr));
    QVERIFY(ftp->AllerDansRepertoire(QStringLiteral("/UR00")));
    ftp->UpLoadFichierSuivi(QStringLiteral("gros.zip"), local);
    ftp->FermeConnexion();

    // Le serveur a manqué de place (ENOSPC) et le dit ; il reste en marche.
    QTRY_VERIFY2_WITH_TIMEOUT(serveur.journal().contains(QLatin1String("FAIL UPLOAD")),
                              qPrintable(serveur.journal()), 10000);
    QVERIFY(serveur.enMarche());
    const qint64 recu = FichiersTest::taille(serveur.cheminLocal(QStringLiteral("/UR00/gros.zip")));
    QVERIFY2(recu >= 0 && recu <= options.capaciteDisque, qPrintable(QString::number(recu)));
    // Le tmpfs n'est monté que pour le serveur : rien n'en paraît dans les montages du test.
    QFile montages(QStringLiteral("/proc/self/mounts"));
    QVERIFY(montages.open(QIODevice::ReadOnly));
    QVERIFY(!montages.readAll().contains("tetravue-essai"));
}

QTEST_GUILESS_MAIN(TestServeurVsftpd)
#include "tst_serveurvsftpd.moc"
