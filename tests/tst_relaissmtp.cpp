// Client SMTP face aux relais de la suite : un relais réel qui n'offre que AUTH PLAIN, un relais
// arrêté puis relancé sur son port, un relais muet à différents moments, un mot de passe et un
// destinataire refusés. Le courriel reçu est relu par le paquet email de Python.
#include "delivery/smtp/TSmtpCli.h"
#include "inscription/Inscription.h"
#include "support/DeploiementDeTest.h"
#include "support/EtapesSmtp.h"
#include "support/LecteurCourrielPython.h"
#include "support/PairSmtpScripte.h"
#include "support/ServeurSmtpPython.h"

#include <QtTest>

namespace {

// These are the credentials the Python relay is started with. reglerAvis passes this password by
// default, and relaisRefuse swaps in a wrong one.
const QString Compte = QStringLiteral("compte-lna");
const QString MotDePasse = QStringLiteral("mdp-1234");
const QString Destinataire = QStringLiteral("tetravue@lna.test");
const QString Sujet = QStringLiteral("Inscription d'un tetravue pour le National");
const QString Corps =
    QStringLiteral("DUPONT Jérôme N° 01-2345-6789 vient de transférer le tetravue : Les saisons.");

// Le courriel d'avis d'un concours national, réglé comme le service d'envoi le règle, pour un
// membre dont le nom porte des accents.
void reglerAvis(TSmtpCli &c, quint16 port, const QString &motDePasse = MotDePasse) {
    // Points the client at the loopback relay and fills in a member whose mail field holds an
    // accented display name. This lets relaisPlainSeul check that the envelope sender is the bare
    // address while the From header keeps the name.
    ConstantesDeploiement constantes;
    constantes.smtpHote = QStringLiteral("127.0.0.1");
    constantes.smtpPort = QString::number(port);
    constantes.smtpCompte = Compte;
    constantes.smtpMotDePasse = motDePasse;
    constantes.destinataire = Destinataire;
    constantes.copieCachee = QStringLiteral("copie@lna.test");
    Inscription membre;
    membre.numeroAdherent = QStringLiteral("01-2345-6789");
    membre.prenom = QStringLiteral("Jérôme");
    membre.nom = QStringLiteral("DUPONT");
    membre.mail = QStringLiteral("Jérôme Dupont <jerome.dupont@exemple.test>");
    membre.titre = QStringLiteral("Les saisons");
    DeploiementDeTest::reglerPourLAvis(c, constantes, membre);
}

// « requête:code » de chaque étape, « - » quand elle n'a pas fini.
QStringList resume(const QList<EtapesSmtp::Etape> &etapes) {
    // A step with no code, such as one still waiting when the send gave up, shows as -, so whole
    // runs compare against plain string tables.
    QStringList lignes;
    for (const EtapesSmtp::Etape &e : etapes)
        lignes << QString::number(e.requete) + QLatin1Char(':') +
                      (e.code ? QString::number(*e.code) : QStringLiteral("-"));
    return lignes;
}

// Seven steps in this order, each ending with code 0. relaisPlainSeul and relaisArretePuisRelance
// both expect it.
const QStringList EnvoiComplet{QStringLiteral("0:0"), QStringLiteral("10:0"), QStringLiteral("11:0"),
                               QStringLiteral("2:0"), QStringLiteral("4:0"),  QStringLiteral("5:0"),
                               QStringLiteral("6:0")};

} // namespace

class TestRelaisSmtp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void relaisPlainSeul();
    void relaisArretePuisRelance();
    void relaisRefuse_data();
    void relaisRefuse();
    void relaisMuet_data();
    void relaisMuet();
};

// Failing here stops the whole suite with the reason given, relaisMuet included, although that
// test uses a scripted peer instead.
void TestRelaisSmtp::initTestCase() {
    QString raison;
    QVERIFY2(ServeurSmtpPython::disponible(&raison), qPrintable(raison));
}

void TestRelaisSmtp::relaisPlainSeul() {
    ServeurSmtpPython serveur;
    QString erreur;
    // Account, password, PLAIN as the only mechanism offered, and no refused recipient.
    QVERIFY2(serveur.demarrer({Compte, MotDePasse, {QStringLiteral("PLAIN")}, {}}, &erreur),
             qPrintable(erreur));

    TSmtpCli client;
    reglerAvis(client, serveur.port());
    QCOMPARE(resume(EtapesSmtp::envoyer(client)), EnvoiComplet);
    QCOMPARE(client.AuthTypesSupported(), QStringList{QStringLiteral("PLAIN")});

    // Identité d'autorisation vide : l'adresse de l'expéditeur n'y est plus.
    const QList<ServeurSmtpPython::Authentification> auths = serveur.authentifications();
    // Exactly one attempt, so no other mechanism was tried before PLAIN.
    QCOMPARE(auths.size(), 1);
    QCOMPARE(auths.first().mecanisme, QStringLiteral("PLAIN"));
    QCOMPARE(auths.first().compte, Compte);
    QCOMPARE(auths.first().autorisation, QString());
    QVERIFY(auths.first().acceptee);

    const QList<ServeurSmtpPython::MessageRecu> messages = serveur.messagesRecus();
    QCOMPARE(messages.size(), 1);
    // The envelope sender is the bare address taken from the display form set in reglerAvis.
    QCOMPARE(messages.first().expediteur, QStringLiteral("jerome.dupont@exemple.test"));
    // The blind copy address is an envelope recipient, listed after the main one.
    QCOMPARE(messages.first().destinataires, (QStringList{Destinataire, QStringLiteral("copie@lna.test")}));
    const std::optional<LecteurCourrielPython::Courriel> lu =
        LecteurCourrielPython::lire(messages.first().octets, &erreur);
    QVERIFY2(lu, qPrintable(erreur));
    // The Python email package recorded no defect in the message as sent.
    QCOMPARE(lu->defauts, QStringList());
    QCOMPARE(lu->sujet, Sujet);
    QCOMPARE(lu->de.size(), 1);
    QCOMPARE(lu->de.first().nom, QStringLiteral("Jérôme Dupont"));
    QCOMPARE(lu->de.first().adresse, QStringLiteral("jerome.dupont@exemple.test"));
    QCOMPARE(lu->corps, Corps + QLatin1Char('\n'));
}

void TestRelaisSmtp::relaisArretePuisRelance() {
    ServeurSmtpPython serveur;
    QString erreur;
    // The port is noted before the stop, so the client targets a port where nothing listens.
    QVERIFY2(serveur.demarrer(Compte, MotDePasse, &erreur), qPrintable(erreur));
    const quint16 port = serveur.port();
    serveur.arreter();
    QVERIFY(!serveur.enMarche());

    TSmtpCli client;
    reglerAvis(client, port);
    QList<EtapesSmtp::Etape> etapes = EtapesSmtp::envoyer(client);
    // A single step, ending with code 10061: nothing past the connection is attempted.
    QCOMPARE(resume(etapes), QStringList{QStringLiteral("0:10061")});
    QVERIFY2(etapes.first().erreur.startsWith(QLatin1String("500 Connect error - ")),
             qPrintable(etapes.first().erreur));

    // Le relais revient sur le même port : le même client envoie cette fois le courriel.
    QVERIFY2(serveur.redemarrer(&erreur), qPrintable(erreur));
    QCOMPARE(serveur.port(), port);
    // The same client object completes the full sequence, so the earlier connection failure leaves
    // no state blocking a new send.
    QCOMPARE(resume(EtapesSmtp::envoyer(client)), EnvoiComplet);
    QCOMPARE(serveur.messagesRecus().size(), 1);
}

// With a wrong password, step 11 ends with 535 and the run goes straight to step 6, skipping 2, 4
// and 5. With a refused recipient, the run passes authentication and step 4 ends with 550. Each
// row also gives the exact server line expected as the error.
void TestRelaisSmtp::relaisRefuse_data() {
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QStringList>("refuses");
    QTest::addColumn<QStringList>("etapes");
    QTest::addColumn<QString>("erreur");
    QTest::newRow("mot de passe refusé") << QStringLiteral("mauvais") << QStringList()
                                         << QStringList{QStringLiteral("0:0"), QStringLiteral("10:0"),
                                                        QStringLiteral("11:535"), QStringLiteral("6:0")}
                                         << QStringLiteral("535 5.7.8 Authentication credentials invalid");
    QTest::newRow("destinataire refusé")
        << MotDePasse << QStringList{Destinataire}
        << QStringList{QStringLiteral("0:0"), QStringLiteral("10:0"),  QStringLiteral("11:0"),
                       QStringLiteral("2:0"), QStringLiteral("4:550"), QStringLiteral("6:0")}
        << QStringLiteral("550 5.1.1 <tetravue@lna.test>: destinataire refuse");
}

void TestRelaisSmtp::relaisRefuse() {
    QFETCH(QString, motDePasse);
    QFETCH(QStringList, refuses);
    QFETCH(QStringList, etapes);
    QFETCH(QString, erreur);

    ServeurSmtpPython serveur;
    QString raison;
    QVERIFY2(serveur.demarrer({Compte, MotDePasse, {}, refuses}, &raison), qPrintable(raison));
    TSmtpCli client;
    reglerAvis(client, serveur.port(), motDePasse);
    const QList<EtapesSmtp::Etape> jouees = EtapesSmtp::envoyer(client);
    QCOMPARE(resume(jouees), etapes);
    // Both rows end with 6:0, so the step just before last is the one that failed and carries the
    // server reply.
    QCOMPARE(jouees.at(jouees.size() - 2).erreur, erreur);
    // Neither failure lets a message reach the relay.
    QCOMPARE(serveur.messagesRecus().size(), 0);
}

void TestRelaisSmtp::relaisMuet_data() {
    QTest::addColumn<QByteArray>("accueil");
    QTest::addColumn<QList<QByteArray>>("reponses");
    QTest::addColumn<QStringList>("etapes");
    QTest::addColumn<QByteArray>("derniereLigne");

    // Replies up to MAIL FROM: an EHLO reply offering AUTH LOGIN, two 334 challenges, 235 for the
    // login and 250 for MAIL FROM. Past its script the peer says nothing, so each row picks where
    // the client stalls.
    const QList<QByteArray> jusquAMailFrom{"250-pair.test\r\n250 AUTH LOGIN\r\n", "334 VXNlcm5hbWU6\r\n",
                                           "334 UGFzc3dvcmQ6\r\n", "235 2.7.0 OK\r\n", "250 2.1.0 OK\r\n"};
    QTest::newRow("muet dès la connexion")
        << QByteArray() << QList<QByteArray>() << QStringList{QStringLiteral("0:-")} << QByteArray();
    QTest::newRow("muet au RCPT TO") << QByteArray("220 pair.test\r\n") << jusquAMailFrom
                                     << QStringList{QStringLiteral("0:0"), QStringLiteral("10:0"),
                                                    QStringLiteral("11:0"), QStringLiteral("2:0"),
                                                    QStringLiteral("4:-")}
                                     << QByteArray("RCPT TO:<tetravue@lna.test>");
    // Two 250 2.1.5 replies cover the main recipient and the blind copy. The 354 lets the message
    // through, and then nothing answers its end.
    QTest::newRow("muet après le message")
        << QByteArray("220 pair.test\r\n")
        << (jusquAMailFrom + QList<QByteArray>{"250 2.1.5 OK\r\n", "250 2.1.5 OK\r\n", "354 Envoyez\r\n"})
        << QStringList{QStringLiteral("0:0"), QStringLiteral("10:0"), QStringLiteral("11:0"),
                       QStringLiteral("2:0"), QStringLiteral("4:0"),  QStringLiteral("5:-")}
        << QByteArray("DATA");
}

void TestRelaisSmtp::relaisMuet() {
    QFETCH(QByteArray, accueil);
    QFETCH(QList<QByteArray>, reponses);
    QFETCH(QStringList, etapes);
    QFETCH(QByteArray, derniereLigne);

    // A scripted peer instead of the Python relay, so replies can stop at an exact point while the
    // connection stays open.
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.setAccueil(accueil);
    pair.setMuetApresScript(true);
    for (const QByteArray &r : std::as_const(reponses))
        pair.ajouterReponse(r);
    TSmtpCli client;
    reglerAvis(client, pair.port());
    // Une seconde suffit à montrer qu'aucune fin n'arrive : le pair ne dira plus rien.
    QCOMPARE(resume(EtapesSmtp::envoyer(client, 1000)), etapes);
    // The client neither reconnected after the silence nor closed the connection it had.
    QCOMPARE(pair.nombreConnexions(), 1);
    QVERIFY(pair.clientConnecte());
    // In the first row nothing is ever sent, so an empty list maps to an empty QByteArray instead
    // of calling last().
    QCOMPARE(pair.lignesRecues().isEmpty() ? QByteArray() : pair.lignesRecues().last(), derniereLigne);
    if (derniereLigne == "DATA")
        QVERIFY(pair.donneesRecues().endsWith("\r\n.\r\n"));
}

QTEST_GUILESS_MAIN(TestRelaisSmtp)
#include "tst_relaissmtp.moc"
