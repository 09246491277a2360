/*
 * Tests an FTP client class against two kinds of peer: a test server started once for the whole
 * run, and a scripted peer created per test that records each command line it receives and can
 * inject a chosen fault. Small helpers write and read local files and build seeded random content,
 * and Evenements counts the client's connection and progress signals. A logging filter and message
 * handler installed in initTestCase force the client's debug category on and capture the size of
 * every sent block into m_blocs, which init empties before each test. Data-driven cases cover
 * progress arithmetic, directory navigation, refused names and transfer faults, and most cases
 * also check that the client can still connect and transfer afterwards.
 */
#include "delivery/ftp/TClientFTP.h"
#include "support/DialoguesScriptes.h"
#include "support/PairFTPScripte.h"
#include "support/ServeurFTPTest.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Les blocs envoyés se lisent dans le journal de débogage du client, activé ici quelles que
// soient les règles de l'environnement.
QLoggingCategory::CategoryFilter filtreParDefaut = nullptr;
// Handler that was active before noterMessage was installed; messages from every other category
// are passed on to it unchanged.
QtMessageHandler gestionnaireParDefaut = nullptr;
// Points at the test object's m_blocs only between initTestCase and cleanupTestCase; while it is
// null, block messages are dropped without being recorded.
QList<qint64> *blocsNotes = nullptr;

// Runs the previous filter first so the environment's rules still apply to other categories, then
// turns debug output back on for the client's category whatever those rules decided.
void filtreJournal(QLoggingCategory *categorie) {
    if (filtreParDefaut)
        filtreParDefaut(categorie);
    // Compared by name, because the category object itself belongs to the client code.
    if (qstrcmp(categorie->categoryName(), "tetravue.ftp") == 0)
        categorie->setEnabled(QtDebugMsg, true);
}

// Receives every Qt message once installed. Messages from the client's category are consumed here,
// and block sizes are taken from those beginning with "bloc envoyé ".
void noterMessage(QtMsgType type, const QMessageLogContext &contexte, const QString &texte) {
    if (qstrcmp(contexte.category, "tetravue.ftp") == 0) {
        // The prefix is 12 characters including the trailing space, so "bloc envoyé 4096" yields
        // mid(12) = "4096" and appends 4096. Text that does not parse gives 0.
        if (blocsNotes && texte.startsWith(u"bloc envoyé "_s))
            blocsNotes->append(texte.mid(12).toLongLong());
        // Client messages stop here and are not forwarded, so forcing debug output on does not
        // fill the test log.
        return;
    }
    gestionnaireParDefaut(type, contexte, texte);
}

// The same seed always produces the same bytes, so each test uses its own seed to get distinct but
// repeatable content.
QByteArray contenuAleatoire(qsizetype taille, quint32 graine) {
    QRandomGenerator generateur(graine);
    QByteArray octets(taille, Qt::Uninitialized);
    // bounded(256) returns 0 to 255, one full byte value for each position.
    for (char &c : octets)
        c = char(generateur.bounded(256));
    return octets;
}

// Returns false if the file cannot be opened or if fewer bytes are written than the content holds.
// An existing file is truncated.
bool ecrireFichier(const QString &chemin, const QByteArray &contenu) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(contenu) == contenu.size();
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same.
QByteArray lireFichier(const QString &chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Ce que le client a signalé.
struct Evenements {
    // Upload percentages in the order the signals arrived. Only the second signal argument is
    // kept.
    QList<quint32> pourcentages;
    QList<quint32> pourcentagesReception;
    // Counters only grow. The fautes test clears the percentage list by hand before its second
    // upload but leaves these counters as they are.
    int connectes = 0;
    int deconnectes = 0;

    // Each connection uses the client as context, so it ends when the client is destroyed. The
    // lambdas capture this, so the record must stay alive while the client emits.
    void brancher(TClientFTP *client) {
        QObject::connect(client, &TClientFTP::OnFTPUploadProgression, client,
                         [this](TClientFTP *, quint32 p, quint32) { pourcentages << p; });
        QObject::connect(client, &TClientFTP::OnFTPDownloadProgression, client,
                         [this](TClientFTP *, quint32 p, quint32) { pourcentagesReception << p; });
        QObject::connect(client, &TClientFTP::OnConnecte, client, [this](TClientFTP *) { ++connectes; });
        QObject::connect(client, &TClientFTP::OnDeconnecte, client, [this](TClientFTP *) { ++deconnectes; });
    }
};

// Selects which client call receives the suspect name in nomsAvecRetourLigne. Renommer and
// RenommerCible put the name on the old side and the new side of a rename.
enum class Operation {
    Envoi,
    EnvoiSimple,
    Reception,
    Aller,
    Entrer,
    Renommer,
    RenommerCible,
    Supprimer,
    Creer
};

} // namespace

// Registering both types lets QTest data columns hold them, and QFETCH read them back.
Q_DECLARE_METATYPE(PairFTPScripte::Faute)
Q_DECLARE_METATYPE(Operation)

class TestClientFTP : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test function. It only empties the captured block sizes, so each test sees
    // only its own blocks.
    void init();

    void avantConnexion();
    void arithmetique_data();
    void arithmetique();

    void envoiSuivi();
    void envoiFichierVide();
    void envoiFichierLocalAbsent();
    void receptionSuivie();
    void operationsDeBase();
    void mauvaisMotDePasse_data();
    void mauvaisMotDePasse();
    void derniereErreur();
    void listeDossierCache_data();
    void listeDossierCache();
    void fermeConnexionPendantTransfert();

    void portParDefaut();
    void entrerDansRepertoire_data();
    void entrerDansRepertoire();
    void sequenceExacte();
    void compteDemande();
    void nomsBlancs();
    void nomsAvecRetourLigne_data();
    void nomsAvecRetourLigne();
    void fautes_data();
    void fautes();
    void envoiIPv6();

private:
    // Builds a client aimed at the shared server with generous delays, for tests where timing
    // should never decide the result.
    std::unique_ptr<TClientFTP> clientServeur();
    // Builds a client aimed at a scripted peer on the IPv4 loopback, with its login, password and
    // port.
    std::unique_ptr<TClientFTP> clientPair(const PairFTPScripte &pair);

    // Started once in initTestCase and stopped in cleanupTestCase, so files written by one test
    // stay visible to the later ones.
    ServeurFTPTest m_serveur;
    // Holds every local file the tests create, and is removed when the test object is destroyed.
    QTemporaryDir m_local;
    // Sizes of sent blocks in the order they were logged, filled through blocsNotes.
    QList<qint64> m_blocs;
};

void TestClientFTP::initTestCase() {
    // Stopping here aborts the whole run, because most tests need the shared server.
    QVERIFY2(m_serveur.demarrer(), qPrintable(m_serveur.erreur()));
    QVERIFY(m_local.isValid());
    // The filter goes in before the handler, so debug messages of the client category already pass
    // when noterMessage starts to record them.
    filtreParDefaut = QLoggingCategory::installFilter(filtreJournal);
    gestionnaireParDefaut = qInstallMessageHandler(noterMessage);
    blocsNotes = &m_blocs;
}

// Undoes initTestCase in reverse order: the pointer is cleared first, so no message reaches a list
// that is about to go away.
void TestClientFTP::cleanupTestCase() {
    blocsNotes = nullptr;
    qInstallMessageHandler(gestionnaireParDefaut);
    QLoggingCategory::installFilter(filtreParDefaut);
    m_serveur.arreter();
}

void TestClientFTP::init() {
    m_blocs.clear();
}

std::unique_ptr<TClientFTP> TestClientFTP::clientServeur() {
    auto client = std::make_unique<TClientFTP>();
    client->setServeur(m_serveur.hote());
    client->setLogin(m_serveur.utilisateur());
    client->setMotDePasse(m_serveur.motDePasse());
    client->setPort(m_serveur.port());
    // Delays are in milliseconds. These large values keep a slow machine from turning a correct
    // exchange into a timeout.
    DelaisFTP delais;
    delais.connexionMs = 5000;
    delais.reponseMs = 10000;
    delais.ouvertureDonneesMs = 10000;
    delais.donneesMs = 10000;
    delais.fermetureMs = 2000;
    client->setDelais(delais);
    return client;
}

// Délais courts : les fautes d'attente du pair se concluent en une seconde et demie.
std::unique_ptr<TClientFTP> TestClientFTP::clientPair(const PairFTPScripte &pair) {
    auto client = std::make_unique<TClientFTP>();
    // Fixed IPv4 loopback address. envoiIPv6 replaces it after the client is built.
    client->setServeur(u"127.0.0.1"_s);
    client->setLogin(pair.utilisateur);
    client->setMotDePasse(pair.motDePasse);
    // Taken from the peer at call time, so the peer must already be listening, or the port must be
    // set again later as portParDefaut does.
    client->setPort(pair.port());
    DelaisFTP delais;
    delais.connexionMs = 2000;
    delais.reponseMs = 1500;
    delais.ouvertureDonneesMs = 1500;
    delais.donneesMs = 1500;
    delais.fermetureMs = 500;
    client->setDelais(delais);
    return client;
}

// Without Connexion, every operation must fail and touch nothing. repertoires keeps "garde",
// taille keeps 77, and the local file keeps "abc".
void TestClientFTP::avantConnexion() {
    TClientFTP client;
    Evenements evenements;
    evenements.brancher(&client);
    const QString local = m_local.filePath(u"avant.bin"_s);
    QVERIFY(ecrireFichier(local, "abc"));
    quint32 taille = 77;
    QStringList repertoires{u"garde"_s};
    QStringList fichiers;
    QCOMPARE(client.GetCurrentDirectory(), QString());
    QVERIFY(!client.ListerRepertoireEtFichiers(&repertoires, &fichiers));
    QCOMPARE(repertoires, QStringList{u"garde"_s});
    QVERIFY(!client.UpLoadFichierSuivi(u"a.bin"_s, local));
    QVERIFY(!client.UpLoadFichier(local, u"a.bin"_s));
    QVERIFY(!client.DownLoadFichier(u"a.bin"_s, local));
    QVERIFY(!client.DownLoadFichierSuivi(u"a.bin"_s, local));
    QVERIFY(!client.RemoveFichierFTP(u"a.bin"_s));
    QVERIFY(!client.SupprimeRepertoireFTP(u"d"_s));
    QVERIFY(!client.RenameFichierFTP(u"a"_s, u"b"_s));
    QVERIFY(!client.CreerRepertoireFTP(u"d"_s));
    QVERIFY(!client.EntrerDansRepertoire(u"d"_s));
    QVERIFY(!client.AllerDansRepertoire(u"/UR00"_s));
    QVERIFY(!client.FichierExiste(u"a.bin"_s, taille));
    QCOMPARE(taille, 77u);
    QCOMPARE(lireFichier(local), QByteArray("abc"));
    // A port that was never set reads as 0. The default 21 appears only once a connection is
    // attempted, as portParDefaut shows.
    QCOMPARE(client.Port(), quint16(0));
    QVERIFY(!client.Connected());
    QVERIFY(evenements.pourcentages.isEmpty());
}

// Expected values follow octets*100/taille and octets*1000/ms, both truncated. For example 8192
// bytes in 3 ms give 8192000/3 = 2730666.67, so 2730666.
void TestClientFTP::arithmetique_data() {
    QTest::addColumn<qint64>("octets");
    QTest::addColumn<qint64>("taille");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<quint32>("pourcentage");
    QTest::addColumn<quint32>("vitesse");

    // With ms = 0 the speed is 0 and no division by zero happens. 4096/10000 is 40.96%, so 40.
    QTest::newRow("premier bloc de 10000") << qint64(4096) << qint64(10000) << qint64(0) << 40u << 0u;
    QTest::newRow("deuxième bloc") << qint64(8192) << qint64(10000) << qint64(3) << 81u << 2730666u;
    QTest::newRow("fin") << qint64(10000) << qint64(10000) << qint64(1000) << 100u << 10000u;
    // En précision étendue 29/100×100 reste 29 (28 en double).
    QTest::newRow("pas de 28,999") << qint64(29) << qint64(100) << qint64(7) << 29u << 4142u;
    // A total size of zero gives 0% rather than a division error. 5 bytes in 2 ms still give 2500
    // bytes per second.
    QTest::newRow("taille nulle") << qint64(5) << qint64(0) << qint64(2) << 0u << 2500u;
    // 3 GiB out of 6 GiB is 50%. 3 GiB in 1 ms is far beyond quint32, so the speed is expected to
    // stop at its maximum, 4294967295.
    QTest::newRow("au-delà de 4 Gio") << qint64(3) * 1024 * 1024 * 1024 << qint64(6) * 1024 * 1024 * 1024
                                      << qint64(1) << 50u << 4294967295u;
}

// Both functions are static, so they are tested without any connection.
void TestClientFTP::arithmetique() {
    QFETCH(qint64, octets);
    QFETCH(qint64, taille);
    QFETCH(qint64, ms);
    QFETCH(quint32, pourcentage);
    QFETCH(quint32, vitesse);
    QCOMPARE(TClientFTP::Pourcentage(octets, taille), pourcentage);
    QCOMPARE(TClientFTP::Vitesse(octets, ms), vitesse);
}

// Uploads 10000 bytes in 4096-byte blocks, over an older remote file of 20000 bytes with the same
// name.
void TestClientFTP::envoiSuivi() {
    const QByteArray contenu = contenuAleatoire(10000, 1);
    const QString local = m_local.filePath(u"10000.zip"_s);
    QVERIFY(ecrireFichier(local, contenu));
    // Un ancien paquet du même nom est remplacé.
    QVERIFY(ecrireFichier(m_serveur.cheminLocal(u"/UR00/10000.zip"_s), QByteArray(20000, 'v')));

    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    QVERIFY(client->Connexion(nullptr));
    QCOMPARE(evenements.connectes, 1);
    QVERIFY(client->Connected());
    QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
    QVERIFY2(client->UpLoadFichierSuivi(u"10000.zip"_s, local), qPrintable(client->DetailDerniereFaute()));
    // Cumulative bytes 4096, 8192 and 10000 out of 10000 give 40, 81 and 100. There is one event
    // per block.
    QCOMPARE(evenements.pourcentages, (QList<quint32>{40, 81, 100}));
    // Sizes captured from the debug log. 4096 + 4096 + 1808 = 10000.
    QCOMPARE(m_blocs, (QList<qint64>{4096, 4096, 1808}));
    // Equal content also shows the longer old file was truncated and not just overwritten at the
    // start.
    QCOMPARE(lireFichier(m_serveur.cheminLocal(u"/UR00/10000.zip"_s)), contenu);

    client->FermeConnexion();
    QCOMPARE(evenements.deconnectes, 1);
    QVERIFY(!client->Connected());
    // Après la fermeture, plus rien ne passe sans nouvelle connexion.
    QVERIFY(!client->UpLoadFichierSuivi(u"autre.zip"_s, local));
    QVERIFY(!QFile::exists(m_serveur.cheminLocal(u"/UR00/autre.zip"_s)));
}

// An empty local file still succeeds and creates an empty remote file, but sends no block and no
// progress event.
void TestClientFTP::envoiFichierVide() {
    const QString local = m_local.filePath(u"vide.zip"_s);
    QVERIFY(ecrireFichier(local, QByteArray()));
    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    QVERIFY(client->Connexion(nullptr));
    QVERIFY(client->AllerDansRepertoire(u"/UR12"_s));
    QVERIFY2(client->UpLoadFichierSuivi(u"vide.zip"_s, local), qPrintable(client->DetailDerniereFaute()));
    QVERIFY(evenements.pourcentages.isEmpty());
    QVERIFY(m_blocs.isEmpty());
    const QFileInfo distant(m_serveur.cheminLocal(u"/UR12/vide.zip"_s));
    QVERIFY(distant.exists());
    QCOMPARE(distant.size(), qint64(0));
    client->FermeConnexion();
}

// Sans fichier local, rien n'est créé sur le serveur et le composant reste utilisable.
void TestClientFTP::envoiFichierLocalAbsent() {
    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    QVERIFY(client->Connexion(nullptr));
    QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
    // Both the missing file and the directory are refused before any remote file is created.
    QVERIFY(!client->UpLoadFichierSuivi(u"absent.zip"_s, m_local.filePath(u"absent.zip"_s)));
    // A directory given as the local source counts as unusable too.
    QVERIFY(!client->UpLoadFichierSuivi(u"dossier.zip"_s, m_local.path()));
    QVERIFY(!QFile::exists(m_serveur.cheminLocal(u"/UR00/absent.zip"_s)));
    QVERIFY(!QFile::exists(m_serveur.cheminLocal(u"/UR00/dossier.zip"_s)));
    // The working directory is unchanged, which shows the control connection still answers.
    QCOMPARE(client->GetCurrentDirectory(), u"/UR00"_s);
    // Le transfert n'est plus « en cours » : la fermeture a lieu.
    client->FermeConnexion();
    QCOMPARE(evenements.deconnectes, 1);
    QVERIFY(!client->Connected());
}

// Covers download: missing remote files fail without touching the local file, then a real download
// replaces it.
void TestClientFTP::receptionSuivie() {
    const QByteArray contenu = contenuAleatoire(10000, 2);
    QVERIFY(ecrireFichier(m_serveur.cheminLocal(u"/UR12/source.bin"_s), contenu));
    const QString local = m_local.filePath(u"recu.bin"_s);
    // The local file starts with known content so an unwanted overwrite or truncation would show.
    QVERIFY(ecrireFichier(local, "ancien contenu"));

    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    QVERIFY(client->Connexion(nullptr));
    QVERIFY(client->AllerDansRepertoire(u"/UR12"_s));
    // Un fichier distant absent laisse le fichier local intact.
    QVERIFY(!client->DownLoadFichierSuivi(u"absent.bin"_s, local));
    QVERIFY(!client->DownLoadFichier(u"absent.bin"_s, local));
    QCOMPARE(lireFichier(local), QByteArray("ancien contenu"));
    QVERIFY(evenements.pourcentagesReception.isEmpty());

    QVERIFY2(client->DownLoadFichierSuivi(u"source.bin"_s, local), qPrintable(client->DetailDerniereFaute()));
    QCOMPARE(lireFichier(local), contenu);
    // Only the final value and the order are fixed. The number of download events is not asserted.
    QCOMPARE(evenements.pourcentagesReception.constLast(), 100u);
    QVERIFY(
        std::is_sorted(evenements.pourcentagesReception.cbegin(), evenements.pourcentagesReception.cend()));
    // A download must not emit upload progress.
    QVERIFY(evenements.pourcentages.isEmpty());
    client->FermeConnexion();
}

// Chains create, enter, upload, size, rename, download and delete against the shared server, each
// step relying on the state left by the one before.
void TestClientFTP::operationsDeBase() {
    const QByteArray contenu = contenuAleatoire(70000, 3);
    const QString local = m_local.filePath(u"base.bin"_s);
    QVERIFY(ecrireFichier(local, contenu));
    auto client = clientServeur();
    QVERIFY(client->Connexion(nullptr));

    QVERIFY(client->CreerRepertoireFTP(u"/UR00/neuf"_s));
    QVERIFY(QFileInfo(m_serveur.cheminLocal(u"/UR00/neuf"_s)).isDir());
    // A name made only of blanks is refused.
    QVERIFY(!client->CreerRepertoireFTP(u" \t "_s));
    QVERIFY(client->EntrerDansRepertoire(u"UR00"_s));
    QVERIFY(client->EntrerDansRepertoire(u"neuf"_s));
    QCOMPARE(client->GetCurrentDirectory(), u"/UR00/neuf"_s);
    // The remote name holds spaces and accented letters and must reach the server unchanged.
    QVERIFY(client->UpLoadFichier(local, u"é t é.bin"_s));
    QCOMPARE(lireFichier(m_serveur.cheminLocal(u"/UR00/neuf/é t é.bin"_s)), contenu);

    quint32 taille = 0;
    QVERIFY(client->FichierExiste(u"é t é.bin"_s, taille));
    QCOMPARE(taille, quint32(contenu.size()));
    QVERIFY(client->RenameFichierFTP(u"é t é.bin"_s, u"renomme.bin"_s));
    // After the rename the old name is gone, and a failed lookup leaves taille at its previous
    // value.
    QVERIFY(!client->FichierExiste(u"é t é.bin"_s, taille));
    QCOMPARE(taille, quint32(contenu.size()));

    const QString recu = m_local.filePath(u"base-recu.bin"_s);
    // An absolute remote path works for download, whatever the current directory.
    QVERIFY(client->DownLoadFichier(u"/UR00/neuf/renomme.bin"_s, recu));
    QCOMPARE(lireFichier(recu), contenu);

    QVERIFY(client->RemoveFichierFTP(u"renomme.bin"_s));
    // A second delete of the same file fails, so failure is reported and not hidden.
    QVERIFY(!client->RemoveFichierFTP(u"renomme.bin"_s));
    QVERIFY(client->EntrerDansRepertoire(u".."_s));
    QVERIFY(client->SupprimeRepertoireFTP(u"neuf"_s));
    QVERIFY(!QFile::exists(m_serveur.cheminLocal(u"/UR00/neuf"_s)));
    QVERIFY(!client->SupprimeRepertoireFTP(u"neuf"_s));
    client->FermeConnexion();
}

// Each row chooses whether errors are shown in a dialog, and whether the port points at a listener
// that no longer exists.
void TestClientFTP::mauvaisMotDePasse_data() {
    QTest::addColumn<bool>("afficher");
    QTest::addColumn<bool>("hoteInjoignable");
    QTest::newRow("silencieux") << false << false;
    QTest::newRow("avec boîte") << true << false;
    QTest::newRow("hôte injoignable, avec boîte") << true << true;
}

void TestClientFTP::mauvaisMotDePasse() {
    QFETCH(bool, afficher);
    QFETCH(bool, hoteInjoignable);
    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    client->setMotDePasse(u"mauvais"_s);
    client->setFTPAfficherErreurs(afficher);
    // Rows with an unreachable host keep the wrong password too; only the port differs.
    if (hoteInjoignable) {
        // Un port qui vient d'être libéré : rien n'y écoute.
        QTcpServer libre;
        // Port 0 lets the system pick a free port. The server is destroyed at the end of this
        // block, so nothing listens there during Connexion.
        QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
        client->setPort(libre.serverPort());
    }
    DialoguesScriptes dialogues;
    QVERIFY(!client->Connexion(&dialogues));
    QVERIFY(!client->Connected());
    QCOMPARE(evenements.connectes, 0);
    if (afficher) {
        QCOMPARE(dialogues.messages.size(), 1);
        // The expected text is the same for a wrong password and for an unreachable host.
        QCOMPARE(dialogues.messages[0].texte, u"Mot de passe ou hote \"tetravue\" incorrect !"_s);
        QCOMPARE(dialogues.messages[0].titre, u"Erreur"_s);
        QCOMPARE(dialogues.messages[0].icone, Dialogues::Icone::Question);
    } else {
        QVERIFY(dialogues.messages.isEmpty());
    }
    // After a failed connection, commands fail without a new attempt.
    QVERIFY(!client->AllerDansRepertoire(u"/UR00"_s));
    // Le composant reste utilisable : une nouvelle connexion avec le bon mot de passe passe.
    client->setPort(m_serveur.port());
    client->setMotDePasse(m_serveur.motDePasse());
    // The same dialogues object is reused, and the expected counter of 1 shows the earlier failure
    // never counted as a connection.
    QVERIFY(client->Connexion(&dialogues));
    QCOMPARE(evenements.connectes, 1);
    client->FermeConnexion();
}

// Checks which operations set or clear FTPDerniereErreur and that only one dialog is shown.
void TestClientFTP::derniereErreur() {
    auto client = clientServeur();
    client->setFTPAfficherErreurs(true);
    DialoguesScriptes dialogues;
    QVERIFY(client->Connexion(&dialogues));
    QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
    QCOMPARE(client->FTPDerniereErreur(), QString());
    QVERIFY(!client->EntrerDansRepertoire(u"absent"_s));
    QCOMPARE(client->FTPDerniereErreur(), u"N'a pas pu ouvrir /UR00/absent."_s);
    // The dialog text differs from the FTPDerniereErreur text for the same failure.
    QCOMPARE(dialogues.textesMessages(), QStringList{u"Impossible ouvrir répertoire /UR00/absent."_s});
    QCOMPARE(dialogues.messages[0].titre, u"Erreur"_s);
    QCOMPARE(dialogues.messages[0].icone, Dialogues::Icone::Question);
    // Les autres opérations n'y touchent pas.
    QVERIFY(!client->AllerDansRepertoire(u"/absent"_s));
    QCOMPARE(client->FTPDerniereErreur(), u"N'a pas pu ouvrir /UR00/absent."_s);
    QVERIFY(client->EntrerDansRepertoire(u".."_s));
    // A successful EntrerDansRepertoire clears the last error.
    QCOMPARE(client->FTPDerniereErreur(), QString());
    QCOMPARE(client->GetCurrentDirectory(), u"/"_s);
    // The failed AllerDansRepertoire showed no second dialog.
    QCOMPARE(dialogues.messages.size(), 1);
    client->FermeConnexion();
}

// Runs the listing test once with MLSD and once with a server that lacks it, so that LIST is used.
void TestClientFTP::listeDossierCache_data() {
    QTest::addColumn<bool>("sansMlsd");
    QTest::newRow("MLSD") << false;
    QTest::newRow("LIST") << true;
}

// Uses its own server, so the MLSD option does not affect the shared one.
void TestClientFTP::listeDossierCache() {
    QFETCH(bool, sansMlsd);
    ServeurFTPTest serveur;
    ServeurFTPTest::Options options;
    options.sansMlsd = sansMlsd;
    // The trailing slash on "liste/vide/" still names a directory. ".cache" is created as a
    // directory.
    options.dossiers << u"liste/photos"_s << u"liste/.cache"_s << u"liste/vide/"_s;
    QVERIFY2(serveur.demarrer(options), qPrintable(serveur.erreur()));
    QVERIFY(ecrireFichier(serveur.cheminLocal(u"/liste/a b.zip"_s), "12345"));
    QVERIFY(ecrireFichier(serveur.cheminLocal(u"/liste/.masque"_s), "1"));

    TClientFTP client;
    client.setServeur(serveur.hote());
    client.setPort(serveur.port());
    client.setLogin(serveur.utilisateur());
    client.setMotDePasse(serveur.motDePasse());
    QVERIFY(client.Connexion(nullptr));
    QVERIFY(client.AllerDansRepertoire(u"/liste"_s));
    // Filled beforehand so the test shows the list is emptied before the results are added.
    QStringList repertoires{u"à effacer"_s};
    QStringList fichiers;
    QVERIFY2(client.ListerRepertoireEtFichiers(&repertoires, &fichiers),
             qPrintable(client.DetailDerniereFaute()));
    repertoires.sort();
    fichiers.sort();
    QCOMPARE(repertoires, (QStringList{u"photos"_s, u"vide"_s}));
    // The expected results put the ".cache" directory among the files and keep names that begin
    // with a dot.
    QCOMPARE(fichiers, (QStringList{u".cache"_s, u".masque"_s, u"a b.zip"_s}));
    // Une seule liste demandée suffit.
    QVERIFY(client.ListerRepertoireEtFichiers(nullptr, &fichiers));
    QCOMPARE(fichiers.size(), 3);
    // With neither list requested, the call fails.
    QVERIFY(!client.ListerRepertoireEtFichiers(nullptr, nullptr));
    // Un dossier vide ne rend aucune entrée : faux.
    QVERIFY(client.AllerDansRepertoire(u"vide"_s));
    // Failure on an empty directory still clears both lists.
    QVERIFY(!client.ListerRepertoireEtFichiers(&repertoires, &fichiers));
    QVERIFY(repertoires.isEmpty() && fichiers.isEmpty());
    QCOMPARE(client.GetCurrentDirectory(), u"/liste/vide"_s);
    client.FermeConnexion();
}

// Une fermeture demandée depuis un événement de progression n'a pas lieu.
void TestClientFTP::fermeConnexionPendantTransfert() {
    // Exactly three blocks, so three progress events run the lambda.
    const QByteArray contenu = contenuAleatoire(3 * 4096, 4);
    const QString local = m_local.filePath(u"ferme.zip"_s);
    QVERIFY(ecrireFichier(local, contenu));
    auto client = clientServeur();
    Evenements evenements;
    evenements.brancher(client.get());
    TClientFTP *brut = client.get();
    int appels = 0;
    // Each progress event asks to close the connection and reads the directory from inside the
    // signal.
    connect(brut, &TClientFTP::OnFTPUploadProgression, brut, [&](TClientFTP *Sender, quint32, quint32) {
        ++appels;
        QCOMPARE(Sender, brut);
        Sender->FermeConnexion();
        // Les autres opérations attendent la fin du transfert.
        QCOMPARE(Sender->GetCurrentDirectory(), QString());
    });
    QVERIFY(client->Connexion(nullptr));
    QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
    QVERIFY(client->UpLoadFichierSuivi(u"ferme.zip"_s, local));
    // One call per block, all made while the upload was in progress.
    QCOMPARE(appels, 3);
    // No disconnection came from the requests made during the transfer; the connection stays up
    // and usable.
    QCOMPARE(evenements.deconnectes, 0);
    QVERIFY(client->Connected());
    QCOMPARE(lireFichier(m_serveur.cheminLocal(u"/UR00/ferme.zip"_s)), contenu);
    QCOMPARE(client->GetCurrentDirectory(), u"/UR00"_s);
    client->FermeConnexion();
    QCOMPARE(evenements.deconnectes, 1);
}

// Un composant dont le port n'a jamais été fixé contacte le port 21 et le garde ensuite.
void TestClientFTP::portParDefaut() {
    PairFTPScripte pair;
    auto client = clientPair(pair);
    // Clears the port taken from the pair, so the client has to fall back on its default.
    client->setPort(0);
    Evenements evenements;
    evenements.brancher(client.get());
    // Le port 21 ne s'ouvre qu'avec les droits d'administration ; sans eux, la faute de connexion
    // nomme le port réellement essayé.
    if (pair.ecouter(QHostAddress(QHostAddress::LocalHost), 21)) {
        QVERIFY(client->Connexion(nullptr));
        QCOMPARE(pair.connexions, 1);
        QCOMPARE(evenements.connectes, 1);
        client->FermeConnexion();
    } else {
        QVERIFY(!client->Connexion(nullptr));
        QVERIFY2(client->DetailDerniereFaute().contains(u"(port 21)"_s),
                 qPrintable(client->DetailDerniereFaute()));
        QCOMPARE(evenements.connectes, 0);
    }
    // Whether or not the connection worked, the port used is kept.
    QCOMPARE(client->Port(), quint16(21));

    PairFTPScripte autre;
    QVERIFY(autre.ecouter());
    // An explicit port replaces the kept 21.
    client->setPort(autre.port());
    QVERIFY(client->Connexion(nullptr));
    QCOMPARE(autre.connexions, 1);
    QCOMPARE(client->Port(), autre.port());
    client->FermeConnexion();
}

// Each row gives the peer's starting directory, the argument, and the absolute path expected in
// the CWD line.
void TestClientFTP::entrerDansRepertoire_data() {
    QTest::addColumn<QString>("courant");
    QTest::addColumn<QString>("repertoire");
    QTest::addColumn<QString>("cible");
    QTest::newRow(".. depuis /UR01") << u"/UR01"_s << u".."_s << u"/"_s;
    // Going up from /UR01/photos is expected to give "/UR01/" with its trailing slash, while going
    // up from /UR01 gives "/".
    QTest::newRow(".. depuis /UR01/photos") << u"/UR01/photos"_s << u".."_s << u"/UR01/"_s;
    QTest::newRow("photos depuis /UR01") << u"/UR01"_s << u"photos"_s << u"/UR01/photos"_s;
    QTest::newRow("photos depuis /") << u"/"_s << u"photos"_s << u"/photos"_s;
}

void TestClientFTP::entrerDansRepertoire() {
    QFETCH(QString, courant);
    QFETCH(QString, repertoire);
    QFETCH(QString, cible);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.repertoireInitial = courant;
    pair.repertoires = {u"/"_s, u"/UR01"_s, u"/UR01/photos"_s, u"/photos"_s};
    auto client = clientPair(pair);
    QVERIFY(client->Connexion(nullptr));
    // Drops the lines sent during login, so only the commands of the call under test are compared.
    pair.oublierLignes();
    QVERIFY(client->EntrerDansRepertoire(repertoire));
    // The client asks for PWD first and then sends a single CWD with a full path it builds itself.
    QCOMPARE(pair.lignes, (QStringList{u"PWD"_s, u"CWD "_s + cible}));
    QCOMPARE(client->FTPDerniereErreur(), QString());
    client->FermeConnexion();
}

// Les lignes exactes d'une session d'envoi, avec des réponses multilignes.
void TestClientFTP::sequenceExacte() {
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    // Several-line greeting and login replies; the exact line list shows they were read to their
    // last line.
    pair.accueil = "220-Bienvenue\r\n220-sur le pair\r\n220 Prêt.\r\n";
    pair.reponseConnexion = "230-Message du jour\r\n230 Connecté.\r\n";
    const QByteArray contenu = contenuAleatoire(10000, 5);
    const QString local = m_local.filePath(u"123456789012.zip"_s);
    QVERIFY(ecrireFichier(local, contenu));
    auto client = clientPair(pair);
    QVERIFY(client->Connexion(nullptr));
    QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
    QVERIFY2(client->UpLoadFichierSuivi(u"123456789012.zip"_s, local),
             qPrintable(client->DetailDerniereFaute()));
    QCOMPARE(pair.fichiers.value(u"/UR00/123456789012.zip"_s), contenu);
    QCOMPARE(client->GetCurrentDirectory(), u"/UR00"_s);
    client->FermeConnexion();

    // The whole session, from USER to QUIT.
    QCOMPARE(pair.lignes.size(), 11);
    const QStringList attendues{u"USER tetravue"_s,
                                u"PASS Secret42"_s,
                                u"FEAT"_s,
                                u"OPTS UTF8 ON"_s,
                                u"TYPE I"_s,
                                u"CWD /UR00"_s,
                                QString(),
                                u"STOR 123456789012.zip"_s,
                                u"SIZE 123456789012.zip"_s,
                                u"PWD"_s,
                                u"QUIT"_s};
    // The null slot is skipped here, because the PORT line holds a port that changes from run to
    // run.
    for (qsizetype i = 0; i < attendues.size(); ++i)
        if (!attendues[i].isNull())
            QCOMPARE(pair.lignes[i], attendues[i]);
    // Four loopback bytes and two port bytes, each from one to three digits.
    QVERIFY2(QRegularExpression(u"^PORT 127,0,0,1,\\d{1,3},\\d{1,3}$"_s).match(pair.lignes[6]).hasMatch(),
             qPrintable(pair.lignes[6]));
}

// With the Pass332 fault the peer asks for an account after PASS, and the client answers with ACCT
// holding its login.
void TestClientFTP::compteDemande() {
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = PairFTPScripte::Faute::Pass332;
    auto client = clientPair(pair);
    QVERIFY(client->Connexion(nullptr));
    QCOMPARE(pair.lignes.mid(0, 3),
             (QStringList{u"USER tetravue"_s, u"PASS Secret42"_s, u"ACCT tetravue"_s}));
    client->FermeConnexion();
}

void TestClientFTP::nomsBlancs() {
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.fichiers.insert(u"/a.zip"_s, "x");
    auto client = clientPair(pair);
    QVERIFY(client->Connexion(nullptr));
    // After this point any line the peer receives comes from the calls below.
    pair.oublierLignes();
    QVERIFY(!client->RenameFichierFTP(u"a.zip"_s, u"  \t "_s));
    QVERIFY(!client->RenameFichierFTP(u"a.zip"_s, QString()));
    QVERIFY(!client->CreerRepertoireFTP(u"   "_s));
    // Blank and empty names are refused before anything is sent.
    QVERIFY(pair.lignes.isEmpty());
    // Les noms non vides partent tels quels, blancs compris.
    QVERIFY(client->RenameFichierFTP(u"a.zip"_s, u" b.zip "_s));
    // " b.zip " is sent as is, so RNTO is followed by two spaces and the name keeps its trailing
    // blank.
    QCOMPARE(pair.lignes, (QStringList{u"RNFR a.zip"_s, u"RNTO  b.zip "_s}));
    client->FermeConnexion();
}

void TestClientFTP::nomsAvecRetourLigne_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("nom");
    QTest::newRow("envoi suivi") << Operation::Envoi << u"a.zip\r\nDELE b.zip"_s;
    QTest::newRow("envoi") << Operation::EnvoiSimple << u"a.zip\nDELE b.zip"_s;
    QTest::newRow("réception") << Operation::Reception << u"a.zip\rDELE b.zip"_s;
    QTest::newRow("aller") << Operation::Aller << u"/UR00\r\nRMD /UR12"_s;
    QTest::newRow("entrer") << Operation::Entrer << u"UR00\nRMD /UR12"_s;
    QTest::newRow("renommer, ancien nom") << Operation::Renommer << u"a.zip\r\nDELE b.zip"_s;
    QTest::newRow("renommer, nouveau nom") << Operation::RenommerCible << u"c.zip\nDELE b.zip"_s;
    QTest::newRow("supprimer") << Operation::Supprimer << u"a.zip\nDELE b.zip"_s;
    QTest::newRow("créer") << Operation::Creer << u"d\r\nDELE b.zip"_s;
    // A NUL character is expected to be refused the same way as CR and LF.
    QTest::newRow("caractère nul") << Operation::Supprimer << u"a.zip"_s + QChar(0) + u"x"_s;
}

// Un nom porteur de CR ou LF est refusé avant tout envoi : ni commande injectée, ni RNFR.
void TestClientFTP::nomsAvecRetourLigne() {
    QFETCH(Operation, operation);
    QFETCH(QString, nom);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.fichiers.insert(u"/a.zip"_s, "a");
    pair.fichiers.insert(u"/b.zip"_s, "b");
    const QString local = m_local.filePath(u"injection.zip"_s);
    QVERIFY(ecrireFichier(local, "contenu"));
    auto client = clientPair(pair);
    QVERIFY(client->Connexion(nullptr));
    pair.oublierLignes();
    // Starts true, so an operation that never ran would make the check below fail.
    bool resultat = true;
    switch (operation) {
    case Operation::Envoi:
        resultat = client->UpLoadFichierSuivi(nom, local);
        break;
    case Operation::EnvoiSimple:
        resultat = client->UpLoadFichier(local, nom);
        break;
    case Operation::Reception:
        resultat = client->DownLoadFichier(nom, local);
        break;
    case Operation::Aller:
        resultat = client->AllerDansRepertoire(nom);
        break;
    case Operation::Entrer:
        resultat = client->EntrerDansRepertoire(nom);
        break;
    case Operation::Renommer:
        resultat = client->RenameFichierFTP(nom, u"c.zip"_s);
        break;
    case Operation::RenommerCible:
        resultat = client->RenameFichierFTP(u"a.zip"_s, nom);
        break;
    case Operation::Supprimer:
        resultat = client->RemoveFichierFTP(nom);
        break;
    case Operation::Creer:
        resultat = client->CreerRepertoireFTP(nom);
        break;
    }
    QVERIFY(!resultat);
    // EntrerDansRepertoire lit le dossier courant avant de composer sa cible : seul PWD passe.
    const QStringList attendues = operation == Operation::Entrer ? QStringList{u"PWD"_s} : QStringList();
    QCOMPARE(pair.lignes, attendues);
    // /b.zip remains, so no injected DELE was carried out.
    QVERIFY(pair.fichiers.contains(u"/b.zip"_s));
    // The download case did not overwrite the local file.
    QCOMPARE(lireFichier(local), QByteArray("contenu"));
    // La connexion reste saine.
    QCOMPARE(client->GetCurrentDirectory(), u"/"_s);
    client->FermeConnexion();
}

// Each row names the peer fault, whether it strikes at login, a fragment expected in
// DetailDerniereFaute, and whether the control connection still answers afterwards.
void TestClientFTP::fautes_data() {
    QTest::addColumn<PairFTPScripte::Faute>("faute");
    QTest::addColumn<bool>("aLaConnexion");
    QTest::addColumn<QString>("motif");       // extrait attendu du détail de la faute
    QTest::addColumn<bool>("resteSynchrone"); // la connexion sert encore sans se reconnecter

    using F = PairFTPScripte::Faute;
    // Aucune with aLaConnexion uses a wrong password to get the 530 refusal.
    QTest::newRow("530 à la connexion") << F::Aucune << true << u"Identification refusée"_s << false;
    QTest::newRow("serveur muet dès l'accueil") << F::Muet << true << u"pas répondu dans le délai"_s << false;
    QTest::newRow("550 sur STOR") << F::Stor550 << false << u"550 Permission refusée"_s << true;
    QTest::newRow("553 sur STOR") << F::Stor553 << false << u"553 Nom de fichier refusé"_s << true;
    QTest::newRow("452 disque plein") << F::Stor452 << false << u"452 Espace disque insuffisant"_s << true;
    QTest::newRow("552 après les données")
        << F::Stor552ApresDonnees << false << u"552 Quota dépassé"_s << true;
    QTest::newRow("426 après 150") << F::Stor426Apres150 << false << u"426 Connexion de données impossible"_s
                                   << true;
    // An empty motif matches any detail, since QString::contains with an empty string returns
    // true; these rows check only the failure itself.
    QTest::newRow("données coupées à mi-chemin") << F::CoupeDonneesMiChemin << false << QString() << true;
    QTest::newRow("coupé mais confirmé") << F::CoupeEtConfirme << false << QString() << true;
    QTest::newRow("taille distante fausse")
        << F::TailleFausse << false << u"octets sur le serveur au lieu de"_s << true;
    QTest::newRow("connexion de données d'une autre adresse")
        << F::DonneesAutreAdresse << false << u"n'a pas ouvert la connexion de données"_s << true;
    // After the data-connection timeout, the control connection no longer answers without a new
    // connection.
    QTest::newRow("connexion de données jamais ouverte")
        << F::NOuvrePasDonnees << false << u"n'a pas ouvert la connexion de données dans le délai"_s << false;
    QTest::newRow("serveur muet sur STOR")
        << F::MuetSurStor << false << u"pas répondu dans le délai"_s << false;
}

// Chaque faute finit par faux dans son délai et laisse le composant utilisable.
void TestClientFTP::fautes() {
    QFETCH(PairFTPScripte::Faute, faute);
    QFETCH(bool, aLaConnexion);
    QFETCH(QString, motif);
    QFETCH(bool, resteSynchrone);

    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = faute;
    // Assez gros pour que la coupure à mi-chemin tombe bien avant la fin.
    const QByteArray contenu = contenuAleatoire(4 * 1024 * 1024, 6);
    const QString local = m_local.filePath(u"faute.zip"_s);
    QVERIFY(ecrireFichier(local, contenu));
    auto client = clientPair(pair);
    Evenements evenements;
    evenements.brancher(client.get());
    DialoguesScriptes dialogues;

    if (aLaConnexion) {
        // Only this row needs the wrong password; every other row keeps the pair's password.
        if (faute == PairFTPScripte::Faute::Aucune)
            client->setMotDePasse(u"mauvais"_s);
        QVERIFY(!client->Connexion(&dialogues));
        QCOMPARE(evenements.connectes, 0);
        QVERIFY(!client->Connected());
    } else {
        QVERIFY(client->Connexion(&dialogues));
        QVERIFY(client->AllerDansRepertoire(u"/UR00"_s));
        QVERIFY(!client->UpLoadFichierSuivi(u"faute.zip"_s, local));
        // The peer did open a data connection from another address; the remote file exists but
        // stayed empty.
        if (faute == PairFTPScripte::Faute::DonneesAutreAdresse) {
            // La connexion étrangère a bien eu lieu, et n'a rien reçu.
            QCOMPARE(pair.connexionsDonnees, 1);
            QVERIFY(pair.fichiers.contains(u"/UR00/faute.zip"_s));
            QVERIFY(pair.fichiers.value(u"/UR00/faute.zip"_s).isEmpty());
        }
    }
    QVERIFY2(client->DetailDerniereFaute().contains(motif), qPrintable(client->DetailDerniereFaute()));
    // No dialog appeared, even though a dialogues object was supplied.
    QVERIFY(dialogues.messages.isEmpty());
    if (resteSynchrone)
        QCOMPARE(client->GetCurrentDirectory(), u"/UR00"_s);

    client->FermeConnexion();
    QVERIFY(!client->Connected());
    // Clears the fault and restores the password, so the retry below proves recovery with a
    // healthy peer.
    pair.faute = PairFTPScripte::Faute::Aucune;
    client->setMotDePasse(pair.motDePasse);
    evenements.pourcentages.clear();
    QVERIFY(client->Connexion(&dialogues));
    QVERIFY(client->AllerDansRepertoire(u"/UR12"_s));
    QVERIFY2(client->UpLoadFichierSuivi(u"reprise.zip"_s, local), qPrintable(client->DetailDerniereFaute()));
    QCOMPARE(pair.fichiers.value(u"/UR12/reprise.zip"_s), contenu);
    // One progress event per block: 4194304 / 4096 = 1024.
    QCOMPARE(evenements.pourcentages.size(), contenu.size() / 4096);
    QCOMPARE(evenements.pourcentages.constLast(), 100u);
    client->FermeConnexion();
}

// En IPv6, le port de données s'annonce par EPRT.
void TestClientFTP::envoiIPv6() {
    PairFTPScripte pair;
    // Skips the test when the IPv6 loopback cannot be bound, instead of failing.
    if (!pair.ecouter(QHostAddress(QHostAddress::LocalHostIPv6)))
        QSKIP("pas de boucle locale IPv6 ici");
    const QByteArray contenu = contenuAleatoire(5000, 7);
    const QString local = m_local.filePath(u"v6.zip"_s);
    QVERIFY(ecrireFichier(local, contenu));
    auto client = clientPair(pair);
    client->setServeur(u"::1"_s);
    QVERIFY(client->Connexion(nullptr));
    QVERIFY2(client->UpLoadFichierSuivi(u"v6.zip"_s, local), qPrintable(client->DetailDerniereFaute()));
    QCOMPARE(pair.fichiers.value(u"/v6.zip"_s), contenu);
    // Exactly one EPRT with protocol 2, the loopback ::1 and a decimal port.
    const QStringList eprt = pair.lignes.filter(QRegularExpression(u"^EPRT \\|2\\|::1\\|\\d+\\|$"_s));
    QCOMPARE(eprt.size(), 1);
    // No PORT command is sent at all over IPv6.
    QVERIFY(pair.lignes.filter(QRegularExpression(u"^PORT"_s)).isEmpty());
    client->FermeConnexion();
}

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestClientFTP)
#include "tst_clientftp.moc"
