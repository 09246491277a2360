// L'envoi d'une inscription par le service, vers deux vrais serveurs FTP lancés sur 127.0.0.1 :
// vsftpd (strict, mode actif, débit limité, disque plein sur un petit tmpfs, tué ou figé en cours
// d'envoi) et pyftpdlib (les mêmes fautes, disque plein par un système de fichiers borné). Dans
// chaque échec, rien ne prend le nom final et l'envoi précédent complet reste intact.
#include "delivery/EnvoiInscription.h"
#include "support/DeploiementDeTest.h"
#include "support/FichiersTest.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurVsftpd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// Ce que chaque ligne demande au serveur, quel qu'il soit.
struct Reglages {
    qint64 debitMax = 0;
    qint64 capacite = 0;
};

// Les deux serveurs derrière la même façade, le temps d'un cas.
class ServeurReel {
public:
    explicit ServeurReel(bool vsftpd)
        : m_vsftpd(vsftpd) {}

    bool demarrer(const Reglages &r, QString *erreur) {
        const QStringList dossiers{QStringLiteral("UR00"), QStringLiteral("UR12")};
        const QStringList proteges{QStringLiteral("UR13")};
        if (m_vsftpd) {
            ServeurVsftpd::Options o;
            o.dossiers = dossiers;
            o.dossiersProteges = proteges;
            o.debitMax = r.debitMax;
            o.capaciteDisque = r.capacite;
            m_v = std::make_unique<ServeurVsftpd>();
            const bool ok = m_v->demarrer(o);
            *erreur = m_v->erreur();
            return ok;
        }
        ServeurFTPTest::Options o;
        o.dossiers = dossiers;
        o.dossiersProteges = proteges;
        o.debitMax = r.debitMax;
        o.quota = r.capacite;
        m_p = std::make_unique<ServeurFTPTest>();
        const bool ok = m_p->demarrer(o);
        *erreur = m_p->erreur();
        return ok;
    }

    ConstantesDeploiement constantes() const {
        return m_v ? DeploiementDeTest::constantes(*m_v) : DeploiementDeTest::constantes(m_p.get(), 0);
    }
    QString cheminLocal(const QString &cheminFTP) const {
        return m_v ? m_v->cheminLocal(cheminFTP) : m_p->cheminLocal(cheminFTP);
    }
    bool deposer(const QString &cheminFTP, const QByteArray &contenu) {
        return m_v ? m_v->deposer(cheminFTP, contenu)
                   : FichiersTest::ecrireTout(cheminLocal(cheminFTP), contenu);
    }
    void tuer() { m_v ? m_v->tuer() : m_p->tuer(); }
    void suspendre(bool fige) { m_v ? m_v->suspendre(fige) : m_p->suspendre(fige); }
    bool enMarche() const { return m_v ? m_v->enMarche() : m_p->enMarche(); }
    QList<qint64> processus() const { return m_v ? m_v->processus() : QList<qint64>{m_p->pid()}; }
    // Les entrées d'un dossier du serveur, tant qu'il les montre.
    QStringList entrees(const QString &dossierFTP) const {
        return QDir(cheminLocal(dossierFTP)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

private:
    bool m_vsftpd;
    std::unique_ptr<ServeurVsftpd> m_v;
    std::unique_ptr<ServeurFTPTest> m_p;
};

QByteArray empreinte(const QByteArray &octets) {
    return QCryptographicHash::hash(octets, QCryptographicHash::Sha256).toHex();
}

// Ce que le système du serveur a reçu pour lui sans qu'il l'ait encore lu : la file de réception
// de ses sockets TCP (/proc/net/tcp, reliée à ses processus par les numéros d'inode).
qint64 enAttenteDeLecture(const QList<qint64> &processus) {
    QSet<QByteArray> inodes;
    for (const qint64 pid : processus) {
        const QString dossier = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString &fd : QDir(dossier).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString cible = QFile::symLinkTarget(dossier + QLatin1Char('/') + fd);
            if (cible.contains(QLatin1String("socket:[")))
                inodes << cible.section(QLatin1Char('['), 1).chopped(1).toLatin1();
        }
    }
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    for (const QByteArray &ligne : table.readAll().split('\n')) {
        const QList<QByteArray> champs = ligne.simplified().split(' ');
        if (champs.size() > 9 && inodes.contains(champs.at(9)))
            total += champs.at(4).mid(champs.at(4).indexOf(':') + 1).toLongLong(nullptr, 16);
    }
    return total;
}

// Ce que fait le test pendant l'envoi, une fois que le serveur a écrit assez du fichier temporaire.
enum class Geste { Aucun, Tuer, Figer, FigerPuisAnnuler };

} // namespace

Q_DECLARE_METATYPE(Geste)

class TestEnvoiServeurs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void envois_data();
    void envois();

private:
    QTemporaryDir m_local;
};

void TestEnvoiServeurs::initTestCase() {
    QString raison;
    QVERIFY2(ServeurVsftpd::disponible(&raison), qPrintable(raison));
    QVERIFY(m_local.isValid());
}

void TestEnvoiServeurs::envois_data() {
    QTest::addColumn<bool>("vsftpd");
    QTest::addColumn<qint64>("debit");    // octets par seconde ; 0 : libre
    QTest::addColumn<qint64>("capacite"); // place sur le serveur ; 0 : le disque
    QTest::addColumn<int>("delaisMs");    // délais courts de la session ; 0 : ceux de l'outil
    QTest::addColumn<QString>("region");
    QTest::addColumn<qint64>("taillePaquet");
    QTest::addColumn<Geste>("geste");
    QTest::addColumn<int>("issue");

    using I = EnvoiInscription::Verdict::Issue;
    for (const bool vsftpd : {true, false}) {
        const QString nom = vsftpd ? QStringLiteral("vsftpd, ") : QStringLiteral("pyftpdlib, ");
        const auto ligne = [&](const char *cas) -> QTestData & {
            return QTest::newRow((nom + QString::fromUtf8(cas)).toUtf8().constData());
        };
        ligne("envoi normal") << vsftpd << qint64(0) << qint64(0) << 0 << "12" << qint64(300 * 1024 + 17)
                              << Geste::Aucun << int(I::Transfere);
        // Les tampons du système tiennent tout le paquet d'un coup : la confirmation n'arrive qu'une
        // fois le serveur à jour, bien après la dernière écriture, et la barre doit le suivre.
        ligne("débit limité, délais courts") << vsftpd << qint64(400 * 1000) << qint64(0) << 3000 << "12"
                                             << qint64(2 * 1000 * 1000) << Geste::Aucun << int(I::Transfere);
        ligne("débit de 40 ko/s") << vsftpd << qint64(40 * 1000) << qint64(0) << 0 << "12"
                                  << qint64(160 * 1000) << Geste::Aucun << int(I::Transfere);
        ligne("dossier absent") << vsftpd << qint64(0) << qint64(0) << 0 << "34" << qint64(100 * 1000)
                                << Geste::Aucun << int(I::DossierInaccessible);
        ligne("écriture refusée") << vsftpd << qint64(0) << qint64(0) << 0 << "13" << qint64(100 * 1000)
                                  << Geste::Aucun << int(I::EnvoiImpossible);
        ligne("disque plein") << vsftpd << qint64(0) << qint64(256 * 1024) << 0 << "12" << qint64(1024 * 1024)
                              << Geste::Aucun << int(I::EnvoiImpossible);
        ligne("serveur tué") << vsftpd << qint64(200 * 1000) << qint64(0) << 0 << "12" << qint64(1000 * 1000)
                             << Geste::Tuer << int(I::EnvoiImpossible);
        ligne("serveur figé") << vsftpd << qint64(200 * 1000) << qint64(0) << 1500 << "12"
                              << qint64(1000 * 1000) << Geste::Figer << int(I::EnvoiImpossible);
        ligne("serveur figé, Annuler") << vsftpd << qint64(200 * 1000) << qint64(0) << 0 << "12"
                                       << qint64(1000 * 1000) << Geste::FigerPuisAnnuler << int(I::Annule);
    }
}

void TestEnvoiServeurs::envois() {
    QFETCH(bool, vsftpd);
    QFETCH(qint64, debit);
    QFETCH(qint64, capacite);
    QFETCH(int, delaisMs);
    QFETCH(QString, region);
    QFETCH(qint64, taillePaquet);
    QFETCH(Geste, geste);
    QFETCH(int, issue);

    ServeurReel serveur(vsftpd);
    QString erreur;
    QVERIFY2(serveur.demarrer({debit, capacite}, &erreur), qPrintable(erreur));
    const QString dossier = QStringLiteral("/UR") + region;
    const QString final = dossier + QStringLiteral("/0123456789.zip");
    const QString temporaire = final + QStringLiteral(".envoi");
    // L'envoi précédent, complet, que seul un nouvel envoi entier peut remplacer.
    const QByteArray precedent = FichiersTest::aleatoire(20 * 1000, 7);
    const bool dossierPresent = QFileInfo(serveur.cheminLocal(dossier)).isDir();
    if (dossierPresent)
        QVERIFY(serveur.deposer(final, precedent));

    const QString paquet = m_local.filePath(QStringLiteral("0123456789.zip"));
    const QByteArray contenu = FichiersTest::aleatoire(taillePaquet, 2024);
    QVERIFY(FichiersTest::ecrireTout(paquet, contenu));
    ConstantesDeploiement c = serveur.constantes();
    if (delaisMs > 0) {
        c.delaisFTP.reponseMs = delaisMs;
        c.delaisFTP.donneesMs = delaisMs;
        c.delaisFTP.ouvertureDonneesMs = delaisMs;
    }
    EnvoiInscription envoi(c);
    const QString journal =
        m_local.filePath(QStringLiteral("envois-%1.txt").arg(QString::fromUtf8(QTest::currentDataTag())));
    QFile::remove(journal);
    envoi.setJournal(journal);

    // Ce que la barre dit, comparé à ce que la machine du serveur a vraiment reçu au même instant :
    // ce qu'il a écrit, plus ce que son système garde pour lui avant qu'il le lise.
    qint64 avanceMax = 0;
    QStringList suite;
    connect(&envoi, &EnvoiInscription::progression, &envoi, [&](quint32 p, quint32, qint64 envoyes) {
        const qint64 recu = qMax<qint64>(0, FichiersTest::taille(serveur.cheminLocal(temporaire))) +
                            enAttenteDeLecture(serveur.processus());
        avanceMax = qMax(avanceMax, envoyes - recu);
        if (p == 100)
            suite << QStringLiteral("100 %");
    });
    connect(&envoi, &EnvoiInscription::legende, &envoi, [&](const QString &texte) { suite << texte; });
    std::optional<EnvoiInscription::Verdict> verdict;
    connect(&envoi, &EnvoiInscription::verdict, &envoi, [&](const EnvoiInscription::Verdict &v) {
        verdict = v;
        envoi.fermer();
    });
    bool fini = false;
    connect(&envoi, &EnvoiInscription::termine, &envoi, [&] { fini = true; });

    // Le geste tombe quand le serveur a écrit 100 ko du fichier temporaire.
    bool gesteFait = false;
    bool annule = false;
    QTimer surveillance;
    surveillance.setInterval(20);
    connect(&surveillance, &QTimer::timeout, &envoi, [&] {
        if (gesteFait || geste == Geste::Aucun ||
            FichiersTest::taille(serveur.cheminLocal(temporaire)) < 100 * 1000)
            return;
        gesteFait = true;
        if (geste == Geste::Tuer) {
            serveur.tuer();
            return;
        }
        serveur.suspendre(true);
        if (geste == Geste::FigerPuisAnnuler)
            QTimer::singleShot(200, &envoi, [&] {
                QVERIFY(envoi.annuler());
                annule = true;
            });
    });
    surveillance.start();

    Inscription inscription;
    inscription.numeroAdherent = QStringLiteral("01-2345-6789");
    inscription.national = false;
    QVERIFY(envoi.demarrer(inscription, paquet, region));
    if (geste == Geste::FigerPuisAnnuler) {
        // Face au serveur figé, Annuler n'attend aucun des délais de l'outil (5 s pour le plus
        // court, la réponse à QUIT). Sa latence elle-même se mesure dans bench_ftp.
        QTRY_VERIFY_WITH_TIMEOUT(annule || fini, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(verdict.has_value(), 3000);
    }
    QTRY_VERIFY_WITH_TIMEOUT(fini, 60000);
    surveillance.stop();
    QCOMPARE(gesteFait, geste != Geste::Aucun);
    // Le serveur figé reprend : il voit la connexion remise à zéro, et ne doit rien changer non plus.
    if (geste == Geste::Figer || geste == Geste::FigerPuisAnnuler) {
        serveur.suspendre(false);
        QTest::qWait(300);
    }

    QVERIFY(verdict);
    QVERIFY2(int(verdict->issue) == issue,
             qPrintable(verdict->message + QLatin1Char('\n') + verdict->detail));
    const QByteArray surLeServeur = FichiersTest::lireTout(serveur.cheminLocal(final));
    if (verdict->reussi()) {
        QCOMPARE(empreinte(surLeServeur), empreinte(contenu));
        QCOMPARE(serveur.entrees(dossier), QStringList{QStringLiteral("0123456789.zip")});
        QCOMPARE(suite.mid(suite.indexOf(QStringLiteral("100 %"))),
                 (QStringList{QStringLiteral("100 %"), EnvoiInscription::LegendeVerification}));
        // La barre suit ce que le serveur a reçu, au tampon de lecture du serveur près : jamais
        // tout ce que nos tampons gardent encore.
        QVERIFY2(avanceMax <= 256 * 1024, qPrintable(QString::number(avanceMax)));
    } else {
        // Rien sous le nom final que l'envoi précédent, entier.
        QCOMPARE(QFileInfo::exists(serveur.cheminLocal(final)), dossierPresent);
        if (dossierPresent)
            QCOMPARE(empreinte(surLeServeur), empreinte(precedent));
        QVERIFY(!serveur.entrees(dossier).contains(QStringLiteral("0123456789.zip.ancien")));
        // Le fichier temporaire est supprimé quand le serveur répond encore ; sinon le message le dit.
        const bool reste = serveur.entrees(dossier).contains(QStringLiteral("0123456789.zip.envoi"));
        if (reste)
            QVERIFY2(verdict->temporaireRestant, qPrintable(verdict->message));
        QCOMPARE(verdict->message.contains(QStringLiteral("0123456789.zip.envoi")),
                 verdict->temporaireRestant);
        if (geste == Geste::Aucun && serveur.enMarche())
            QVERIFY2(!reste, qPrintable(verdict->message));
    }
    // Une ligne au journal, avec l'empreinte de ce qui est parti.
    const QList<QByteArray> lignes = FichiersTest::lireTout(journal).split('\n');
    QCOMPARE(lignes.size(), 2);
    if (issue != int(EnvoiInscription::Verdict::Issue::DossierInaccessible))
        QVERIFY2(lignes.at(0).contains(QByteArray("SHA-256 " + empreinte(contenu))),
                 lignes.at(0).constData());
}

QTEST_GUILESS_MAIN(TestEnvoiServeurs)
#include "tst_envoiserveurs.moc"
