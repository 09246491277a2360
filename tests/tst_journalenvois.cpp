// Le journal des envois : une ligne par tentative, aux champs séparés par des tabulations, ajoutée
// entière d'une seule écriture même quand plusieurs envois écrivent en même temps.
#include "delivery/JournalEnvois.h"
#include "support/FichiersTest.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <thread>
#include <vector>

class TestJournalEnvois : public QObject {
    Q_OBJECT

private slots:
    void ligne();
    void ajoutsSimultanes();
    void journalImpossible();
};

// Un texte venu d'un serveur ne coupe ni la ligne ni les champs ; la date garde son décalage horaire.
void TestJournalEnvois::ligne() {
    JournalEnvois::Entree e;
    e.date = QDateTime(QDate(2025, 3, 30), QTime(14, 3, 5), QTimeZone(QByteArrayLiteral("Europe/Paris")));
    e.cle = QStringLiteral("0123456789");
    e.dossier = QStringLiteral("/UR00");
    e.taille = 1234567;
    e.sha256 = QByteArrayLiteral("ab01");
    e.envoi = QStringLiteral("envoi impossible (Le serveur FTP a répondu « 452\tplein\r\n »)");
    e.avis = QStringLiteral("non envoyé");
    QCOMPARE(JournalEnvois::Ligne(e),
             QByteArray("2025-03-30T14:03:05+02:00\t0123456789\t/UR00\t1234567 octets\tSHA-256 ab01\tenvoi : "
                        "envoi impossible (Le serveur FTP a répondu « 452 plein   »)\tavis : non envoyé\n"));
    e.taille = -1;
    e.sha256.clear();
    const QList<QByteArray> champs = JournalEnvois::Ligne(e).split('\t');
    QCOMPARE(champs.at(3), QByteArray("taille inconnue"));
    QCOMPARE(champs.at(4), QByteArray("SHA-256 inconnu"));
}

// Quatre écrivains à la fois, chacun par son propre fichier ouvert : aucune ligne n'est mêlée à une
// autre ni coupée.
void TestJournalEnvois::ajoutsSimultanes() {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Tetravue/envois.txt"));
    constexpr int Ecrivains = 4;
    constexpr int Lignes = 200;
    std::vector<std::thread> fils;
    std::vector<int> echecs(Ecrivains, 0);
    for (int n = 0; n < Ecrivains; ++n) {
        fils.emplace_back([&, n] {
            JournalEnvois::Entree e;
            e.date = QDateTime::currentDateTime();
            e.cle = QString(10, QChar(u'0' + n));
            e.dossier = QStringLiteral("/UR12");
            e.taille = 42;
            e.sha256 = QByteArray(64, 'a' + char(n));
            e.envoi = QStringLiteral("transféré") + QString(300, QChar(u'x'));
            e.avis = QStringLiteral("sans objet (régional)");
            QString erreur;
            for (int i = 0; i < Lignes; ++i)
                if (!JournalEnvois::Ajouter(chemin, e, &erreur))
                    ++echecs[n];
        });
    }
    for (std::thread &f : fils)
        f.join();
    QCOMPARE(echecs, std::vector<int>(Ecrivains, 0));
    const QList<QByteArray> lignes = FichiersTest::lireTout(chemin).split('\n');
    QCOMPARE(lignes.size(), Ecrivains * Lignes + 1);
    QVERIFY(lignes.last().isEmpty());
    for (qsizetype i = 0; i + 1 < lignes.size(); ++i) {
        const QList<QByteArray> champs = lignes.at(i).split('\t');
        QCOMPARE(champs.size(), 7);
        const char ecrivain = champs.at(1).at(0);
        QCOMPARE(champs.at(1), QByteArray(10, ecrivain));
        QCOMPARE(champs.at(4), "SHA-256 " + QByteArray(64, char('a' + (ecrivain - '0'))));
    }
}

// Un journal qui ne peut pas être écrit le dit, en français, sans rien laisser.
void TestJournalEnvois::journalImpossible() {
    QTemporaryDir dossier;
    // Un fichier occupe la place du dossier du journal.
    QVERIFY(FichiersTest::ecrireTout(dossier.filePath(QStringLiteral("Tetravue")), "pas un dossier"));
    QString erreur;
    QVERIFY(!JournalEnvois::Ajouter(dossier.filePath(QStringLiteral("Tetravue/envois.txt")), {}, &erreur));
    QVERIFY2(erreur.startsWith(QStringLiteral("Le dossier du journal des envois")), qPrintable(erreur));
    QCOMPARE(FichiersTest::lireTout(dossier.filePath(QStringLiteral("Tetravue"))),
             QByteArray("pas un dossier"));
}

QTEST_GUILESS_MAIN(TestJournalEnvois)
#include "tst_journalenvois.moc"
