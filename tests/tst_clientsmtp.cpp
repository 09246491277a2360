// Client SMTP : échanges exacts face à un pair scripté, échecs de connexion et ordre des avis. Les
// échanges complets d'un avis passent par le service d'envoi (tst_envoiinscription).
#include "delivery/EnvoiInscription.h"
#include "delivery/smtp/LecteurReponsesSmtp.h"
#include "delivery/smtp/TSmtpCli.h"
#include "support/DeploiementDeTest.h"
#include "support/EtapesSmtp.h"
#include "support/JournalSmtp.h"
#include "support/PairSmtpScripte.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray b64(const QByteArray &texte) {
    return texte.toBase64();
}

// Le client réglé comme pour l'avis d'une inscription, vers le pair de 127.0.0.1 : réglages fixes et
// préparation du service d'envoi lui-même, compte « user » et mot de passe « secret ».
void reglerPourLAvis(TSmtpCli &c, quint16 port) {
    ConstantesDeploiement constantes;
    constantes.smtpHote = QStringLiteral("127.0.0.1");
    constantes.smtpPort = QString::number(port);
    constantes.smtpCompte = QStringLiteral("user");
    constantes.smtpMotDePasse = QStringLiteral("secret");
    DeploiementDeTest::reglerPourLAvis(c, constantes, Inscription());
    // Chaque test choisit ses destinataires et son expéditeur.
    c.setRcptName({});
}

} // namespace

class TestClientSmtp : public QObject {
    Q_OBJECT

private slots:
    void lecteurDeReponses_data();
    void lecteurDeReponses();
    void lecteurDecoupeEtBorneLesLignes();
    void port_data();
    void port();

    void authentification_data();
    void authentification();
    void reponseSansCodeEtFermeture_data();
    void reponseSansCodeEtFermeture();
    void erreurPropreAChaqueRequete_data();
    void erreurPropreAChaqueRequete();
    void echecsDeConnexion_data();
    void echecsDeConnexion();
    void requetesSansConnexion();
    void requeteRefuseeQuandOccupe();
    void valeurRefuseeSansRienEnvoyer_data();
    void valeurRefuseeSansRienEnvoyer();
    void authSansEhlo();
    void ajoutDesDestinataires();
    void quitFiniMemeSiLeServeurNeFermePas();
};

// --- Lecture des réponses ---

void TestClientSmtp::lecteurDeReponses_data() {
    QTest::addColumn<QByteArray>("ligne");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("suite");
    QTest::newRow("finale") << QByteArray("250 OK") << 250 << false;
    QTest::newRow("continuation") << QByteArray("250-AUTH LOGIN") << 250 << true;
    QTest::newRow("code seul") << QByteArray("221") << 221 << false;
    QTest::newRow("sans code") << QByteArray("bonjour") << 20600 << false;
    QTest::newRow("vide") << QByteArray() << 20600 << false;
    QTest::newRow("tiret sans code") << QByteArray("-250 x") << 20600 << false;
    QTest::newRow("code zéro (pas un succès)") << QByteArray("000 ok") << 20600 << false;
    QTest::newRow("code trop long") << QByteArray("25000 ok") << 20600 << false;
}

void TestClientSmtp::lecteurDeReponses() {
    QFETCH(QByteArray, ligne);
    QFETCH(int, code);
    QFETCH(bool, suite);
    const LecteurReponsesSmtp::Ligne lue = LecteurReponsesSmtp::analyser(ligne);
    QCOMPARE(lue.code, code);
    QCOMPARE(lue.suite, suite);
}

void TestClientSmtp::lecteurDecoupeEtBorneLesLignes() {
    LecteurReponsesSmtp lecteur;
    lecteur.ajouter("250-un\r\n250-deux\n25");
    QCOMPARE(lecteur.ligneSuivante().value_or("?"), QByteArray("250-un"));
    QCOMPARE(lecteur.ligneSuivante().value_or("?"), QByteArray("250-deux"));
    QVERIFY(!lecteur.ligneSuivante());
    lecteur.ajouter("0 trois\r\n");
    QCOMPARE(lecteur.ligneSuivante().value_or("?"), QByteArray("250 trois"));

    // Une ligne sans fin ne fait pas grossir la mémoire : elle est tronquée, la suivante est intacte.
    for (int i = 0; i < 100; ++i)
        lecteur.ajouter(QByteArray(1000, 'x'));
    QVERIFY(!lecteur.ligneSuivante());
    lecteur.ajouter("fin\r\n220 suite\r\n");
    const QByteArray longue = lecteur.ligneSuivante().value_or("?");
    QCOMPARE(longue.size(), LecteurReponsesSmtp::LongueurMaxLigne);
    QCOMPARE(lecteur.ligneSuivante().value_or("?"), QByteArray("220 suite"));
}

void TestClientSmtp::port_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("port");
    QTest::newRow("nom de service") << QStringLiteral("smtp") << 25;
    QTest::newRow("nom en majuscules") << QStringLiteral("SMTP") << 25;
    QTest::newRow("soumission") << QStringLiteral("submission") << 587;
    QTest::newRow("numéro") << QStringLiteral("587") << 587;
    QTest::newRow("zéro") << QStringLiteral("0") << 0;
    QTest::newRow("trop grand") << QStringLiteral("70000") << 0;
    QTest::newRow("inconnu") << QStringLiteral("pop3") << 0;
}

void TestClientSmtp::port() {
    QFETCH(QString, texte);
    QFETCH(int, port);
    QCOMPARE(int(TSmtpCli::portDepuisTexte(texte)), port);
}

// --- Authentification face au pair scripté ---

void TestClientSmtp::authentification_data() {
    QTest::addColumn<int>("authType");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QByteArray>("reponseEhlo");
    QTest::addColumn<QList<QByteArray>>("reponsesAuth");
    QTest::addColumn<QList<QByteArray>>("lignesAttendues");
    QTest::addColumn<QStringList>("mecanismes");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("erreur");

    const QByteArray ehloLoginPlain("250-pair.test\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n");
    const QList<QByteArray> loginAccepte = {"334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n",
                                            "235 2.7.0 OK\r\n"};
    const QList<QByteArray> lignesLogin = {"AUTH LOGIN", b64("user"), b64("secret")};
    // Identité d'autorisation vide, jamais l'adresse de l'expéditeur.
    const QByteArray plainVide = "AUTH PLAIN " + b64(QByteArray("\0user\0secret", 12));

    QTest::newRow("AUTH LOGIN PLAIN donne LOGIN")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << ehloLoginPlain << loginAccepte
        << lignesLogin << QStringList{QStringLiteral("LOGIN"), QStringLiteral("PLAIN")} << 0 << QString();
    QTest::newRow("AUTH=LOGIN (forme ancienne) donne LOGIN")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret")
        << QByteArray("250-pair.test\r\n250 AUTH=LOGIN\r\n") << loginAccepte << lignesLogin
        << QStringList{QStringLiteral("LOGIN")} << 0 << QString();
    QTest::newRow("AUTH PLAIN LOGIN CRAM-MD5 donne CRAM-MD5 et le condensé connu")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret")
        << QByteArray("250-pair.test\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 HELP\r\n")
        << QList<QByteArray>{"334 " + b64("<1972.987654321@curl>") + "\r\n", "235 2.7.0 OK\r\n"}
        << QList<QByteArray>{"AUTH CRAM-MD5", b64("user 7031725599fdbb5d412689aa323e3e0b")}
        << QStringList{QStringLiteral("PLAIN"), QStringLiteral("LOGIN"), QStringLiteral("CRAM-MD5")} << 0
        << QString();
    // Vecteur HMAC-SHA1 publié (RFC 2202, cas 2) : clé « Jefe ».
    QTest::newRow("EHLO multiligne : noms de chaque ligne, CRAM-SHA1 préféré à PLAIN")
        << int(smtpAuthAutoSelect) << QStringLiteral("Jefe")
        << QByteArray("250-pair.test\r\n250-AUTH PLAIN\r\n250-SIZE 1000\r\n250-auth plain cram-sha1\r\n"
                      "250 8BITMIME\r\n")
        << QList<QByteArray>{"334 " + b64("what do ya want for nothing?") + "\r\n", "235 2.7.0 OK\r\n"}
        << QList<QByteArray>{"AUTH CRAM-SHA1", b64("user effcdf6ae5eb2fa2d27416d5f184df9c259a7c79")}
        << QStringList{QStringLiteral("PLAIN"), QStringLiteral("CRAM-SHA1")} << 0 << QString();
    QTest::newRow("sans ligne AUTH : CRAM-MD5 puis, après chaque 504, CRAM-SHA1, LOGIN, PLAIN")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret")
        << QByteArray("250-pair.test\r\n250 8BITMIME\r\n")
        << QList<QByteArray>{"504 5.5.4 pas CRAM-MD5\r\n", "504 5.5.4 pas CRAM-SHA1\r\n",
                             "504 5.5.4 pas LOGIN\r\n", "235 2.7.0 OK\r\n"}
        << QList<QByteArray>{"AUTH CRAM-MD5", "AUTH CRAM-SHA1", "AUTH LOGIN", plainVide} << QStringList() << 0
        << QString();
    QTest::newRow("chaîne épuisée : 504 et la première ligne refusée")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << QByteArray("250 pair.test\r\n")
        << QList<QByteArray>{"504 5.5.4 pas CRAM-MD5\r\n", "504 5.5.4 pas CRAM-SHA1\r\n",
                             "504 5.5.4 pas LOGIN\r\n", "504 5.5.4 pas PLAIN\r\n"}
        << QList<QByteArray>{"AUTH CRAM-MD5", "AUTH CRAM-SHA1", "AUTH LOGIN", plainVide} << QStringList()
        << 504 << QStringLiteral("504 5.5.4 pas CRAM-MD5");
    QTest::newRow("334 sans défi pour CRAM-MD5")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << QByteArray("250 AUTH CRAM-MD5\r\n")
        << QList<QByteArray>{"334\r\n"} << QList<QByteArray>{"AUTH CRAM-MD5"}
        << QStringList{QStringLiteral("CRAM-MD5")} << 500
        << QStringLiteral("500 Malformed MD5 Challenge: 334");
    QTest::newRow("334 sans défi pour CRAM-SHA1")
        << int(smtpAuthCramSha1) << QStringLiteral("secret") << QByteArray("250 pair.test\r\n")
        << QList<QByteArray>{"334 \r\n"} << QList<QByteArray>{"AUTH CRAM-SHA1"} << QStringList() << 500
        << QStringLiteral("500 Malformed SHA1 Challenge: 334 ");
    QTest::newRow("défi NTLM illisible")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << QByteArray("250 AUTH NTLM\r\n")
        << QList<QByteArray>{"334 AAAA\r\n"}
        << QList<QByteArray>{"AUTH NTLM " + b64(QByteArray::fromHex(
                                                "4e544c4d5353500001000000078208a0000000002000000000000000"
                                                "20000000"))}
        << QStringList{QStringLiteral("NTLM")} << 500 << QStringLiteral("500 Malformed NtlmMsg2: 334 AAAA");
    QTest::newRow("mot de passe refusé après AUTH LOGIN")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << ehloLoginPlain
        << QList<QByteArray>{"334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n",
                             "535 5.7.8 Identifiants refuses\r\n"}
        << lignesLogin << QStringList{QStringLiteral("LOGIN"), QStringLiteral("PLAIN")} << 535
        << QStringLiteral("535 5.7.8 Identifiants refuses");
    QTest::newRow("PLAIN refusé en choix automatique")
        << int(smtpAuthAutoSelect) << QStringLiteral("secret") << QByteArray("250 AUTH PLAIN\r\n")
        << QList<QByteArray>{"535 5.7.8 Non\r\n"} << QList<QByteArray>{plainVide}
        << QStringList{QStringLiteral("PLAIN")} << 535
        << QStringLiteral("500 Authentication Type could not be determined.");
    QTest::newRow("PLAIN imposé et refusé : la ligne du serveur")
        << int(smtpAuthPlain) << QStringLiteral("secret") << QByteArray("250 AUTH PLAIN\r\n")
        << QList<QByteArray>{"535 5.7.8 Non\r\n"} << QList<QByteArray>{plainVide}
        << QStringList{QStringLiteral("PLAIN")} << 535 << QStringLiteral("535 5.7.8 Non");
    QTest::newRow("LOGIN imposé, 504 non enchaîné")
        << int(smtpAuthLogin) << QStringLiteral("secret") << QByteArray("250 pair.test\r\n")
        << QList<QByteArray>{"504 5.5.4 Non\r\n"} << QList<QByteArray>{"AUTH LOGIN"} << QStringList() << 504
        << QStringLiteral("504 5.5.4 Non");
}

void TestClientSmtp::authentification() {
    QFETCH(int, authType);
    QFETCH(QString, motDePasse);
    QFETCH(QByteArray, reponseEhlo);
    QFETCH(QList<QByteArray>, reponsesAuth);
    QFETCH(QList<QByteArray>, lignesAttendues);
    QFETCH(QStringList, mecanismes);
    QFETCH(int, code);
    QFETCH(QString, erreur);

    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse(reponseEhlo);
    for (const QByteArray &r : std::as_const(reponsesAuth))
        pair.ajouterReponse(r);

    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    client.setAuthType(static_cast<TSmtpAuthType>(authType));
    client.setPassword(motDePasse);
    client.setFromName(QStringLiteral("expediteur@exemple.test"));
    JournalSmtp journal(client);

    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Ehlo), std::optional<quint16>(0));
    QCOMPARE(client.AuthTypesSupported(), mecanismes);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Auth), std::optional<quint16>(code));
    if (!erreur.isEmpty())
        QCOMPARE(client.ErrorMessage(), erreur);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Quit), std::optional<quint16>(0));

    QList<QByteArray> attendues{"EHLO Outil_Tetravue"};
    attendues += lignesAttendues;
    attendues += "QUIT";
    QCOMPARE(pair.lignesRecues(), attendues);
}

// --- Réponses sans code et fermetures ---

void TestClientSmtp::reponseSansCodeEtFermeture_data() {
    QTest::addColumn<QByteArray>("reponse");
    QTest::addColumn<bool>("fermer");
    QTest::addColumn<QStringList>("suite");
    QTest::addColumn<QString>("erreur");
    QTest::addColumn<bool>("ordreFixe");
    QTest::newRow("ligne finale sans code")
        << QByteArray("250-pair.test\r\nbonjour\r\n") << false << QStringList{QStringLiteral("fin:10:20600")}
        << QStringLiteral("SMTP Protocol Error") << true;
    QTest::newRow("connexion fermée sans réponse : déconnexion puis fin 10004")
        << QByteArray() << true
        << QStringList{QStringLiteral("deconnexion:0"), QStringLiteral("fin:10:10004")} << QString() << true;
    // La fin (postée) et la fermeture (vue plus tard par le socket) n'ont pas d'ordre garanti.
    QTest::newRow("421 puis fermeture")
        << QByteArray("421 4.3.2 Arret\r\n") << true
        << QStringList{QStringLiteral("deconnexion:0"), QStringLiteral("fin:10:421")}
        << QStringLiteral("421 4.3.2 Arret") << false;
}

void TestClientSmtp::reponseSansCodeEtFermeture() {
    QFETCH(QByteArray, reponse);
    QFETCH(bool, fermer);
    QFETCH(QStringList, suite);
    QFETCH(QString, erreur);
    QFETCH(bool, ordreFixe);

    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse(reponse, fermer);
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QVERIFY(client.Ehlo());
    QTRY_COMPARE_WITH_TIMEOUT(journal.evenements.size(), 2 + suite.size(), 10000);
    QTest::qWait(50);
    QStringList vus = journal.evenements.mid(2);
    if (!ordreFixe)
        vus.sort();
    QCOMPARE(vus, suite);
    QCOMPARE(client.ErrorMessage(), erreur);
}

// Une ligne sans code ou l'échec d'une requête ne passe pas pour l'erreur d'une requête suivante.
void TestClientSmtp::erreurPropreAChaqueRequete_data() {
    QTest::addColumn<QByteArray>("accueil");
    QTest::addColumn<QByteArray>("reponseHelo");
    QTest::addColumn<int>("codeHelo");
    QTest::addColumn<QByteArray>("reponseMailFrom"); // vide : le pair ferme sans répondre
    QTest::addColumn<int>("codeMailFrom");
    QTest::addColumn<QStringList>("erreurs");
    const QByteArray refus("550 5.7.1 Expediteur refuse\r\n");
    const QString texteRefus = QStringLiteral("550 5.7.1 Expediteur refuse");
    QTest::newRow("ligne sans code entre deux requêtes")
        << QByteArray("220 pair.test\r\nbruit sans code\r\n") << QByteArray("250 pair.test\r\n") << 0 << refus
        << 550 << QStringList{texteRefus};
    QTest::newRow("réponse sans code à la requête précédente")
        << QByteArray("220 pair.test\r\n") << QByteArray("bruit sans code\r\n") << 20600 << refus << 550
        << QStringList{QStringLiteral("SMTP Protocol Error"), texteRefus};
    QTest::newRow("refus à la requête précédente")
        << QByteArray("220 pair.test\r\n") << QByteArray("501 5.5.2 Nom refuse\r\n") << 501 << refus << 550
        << QStringList{QStringLiteral("501 5.5.2 Nom refuse"), texteRefus};
    QTest::newRow("refus puis connexion coupée sans réponse")
        << QByteArray("220 pair.test\r\n") << QByteArray("501 5.5.2 Nom refuse\r\n") << 501 << QByteArray()
        << int(TSmtpCli::ErreurConnexionFermee)
        << QStringList{QStringLiteral("501 5.5.2 Nom refuse"), QString()};
}

void TestClientSmtp::erreurPropreAChaqueRequete() {
    QFETCH(QByteArray, accueil);
    QFETCH(QByteArray, reponseHelo);
    QFETCH(int, codeHelo);
    QFETCH(QByteArray, reponseMailFrom);
    QFETCH(int, codeMailFrom);
    QFETCH(QStringList, erreurs);

    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.setAccueil(accueil);
    pair.ajouterReponse(reponseHelo);
    pair.ajouterReponse(reponseMailFrom, reponseMailFrom.isEmpty());
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    client.setAuthType(smtpAuthNone);
    client.setFromName(QStringLiteral("a@exemple.test"));
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Helo), std::optional<quint16>(codeHelo));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::MailFrom), std::optional<quint16>(codeMailFrom));
    QCOMPARE(journal.erreurs, erreurs);
    // L'erreur reste celle du dernier échec après un QUIT réussi.
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Quit), std::optional<quint16>(0));
    QCOMPARE(client.ErrorMessage(), erreurs.last());
}

// --- Échecs de connexion : ordre des avis et codes ---

void TestClientSmtp::echecsDeConnexion_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QStringList>("evenements");
    QTest::addColumn<QString>("debutErreur");
    QTest::addColumn<QString>("finErreur");
    // %1 : code de la recherche, 11001 (nom inexistant) ou 11002 (résolveur injoignable).
    QTest::newRow("hôte introuvable")
        << QStringLiteral("introuvable")
        << QStringList{QStringLiteral("connexion:%1"), QStringLiteral("deconnexion:%1"),
                       QStringLiteral("fin:0:%1")}
        << QStringLiteral("500 ") << QStringLiteral(" (Winsock error #%1)");
    QTest::newRow("connexion refusée")
        << QStringLiteral("refusee")
        << QStringList{QStringLiteral("deconnexion:10061"), QStringLiteral("fin:0:10061")}
        << QStringLiteral("500 Connect error - ") << QStringLiteral(" (#10061)");
    QTest::newRow("accueil 554") << QStringLiteral("accueil554")
                                 << QStringList{QStringLiteral("deconnexion:0"),
                                                QStringLiteral("fin:0:10004")}
                                 << QStringLiteral("554 5.3.2 Service refuse") << QString();
}

void TestClientSmtp::echecsDeConnexion() {
    QFETCH(QString, cas);
    QFETCH(QStringList, evenements);
    QFETCH(QString, debutErreur);
    QFETCH(QString, finErreur);

    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.setAccueil("554 5.3.2 Service refuse\r\n");
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    if (cas == QLatin1String("introuvable")) {
        client.setHost(QStringLiteral("relais-tetravue.invalid"));
    } else if (cas == QLatin1String("refusee")) {
        const quint16 port = DeploiementDeTest::portFerme();
        QVERIFY(port != 0);
        client.setPort(QString::number(port));
    }
    JournalSmtp journal(client);
    QVERIFY(client.Connect());
    QVERIFY(journal.evenements.isEmpty()); // rien n'est avisé pendant l'appel
    QTRY_VERIFY_WITH_TIMEOUT(journal.nombreFins() == 1, 20000);
    QTest::qWait(50);
    if (cas == QLatin1String("introuvable")) {
        const quint16 code = journal.dernierCode();
        QVERIFY2(code == TSmtpCli::ErreurHoteIntrouvable || code == TSmtpCli::ErreurRechercheTemporaire,
                 qPrintable(QString::number(code)));
        for (QString &e : evenements)
            e = e.arg(code);
        finErreur = finErreur.arg(code);
    }
    QCOMPARE(journal.evenements, evenements);
    QVERIFY2(client.ErrorMessage().startsWith(debutErreur), qPrintable(client.ErrorMessage()));
    QVERIFY2(client.ErrorMessage().endsWith(finErreur), qPrintable(client.ErrorMessage()));
    QVERIFY(!client.Connected());
    // Après l'échec, le client peut repartir.
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Quit), std::optional<quint16>(0));
}

void TestClientSmtp::requetesSansConnexion() {
    TSmtpCli client;
    JournalSmtp journal(client);
    client.setRcptName({QStringLiteral("a@b.test")});
    for (auto requete : {&TSmtpCli::Helo, &TSmtpCli::Ehlo, &TSmtpCli::Auth, &TSmtpCli::MailFrom,
                         &TSmtpCli::RcptTo, &TSmtpCli::Data}) {
        QVERIFY(!(client.*requete)());
        QCOMPARE(client.ErrorMessage(), QStringLiteral("SMTP component not connected"));
    }
    QVERIFY(client.Quit());
    QVERIFY(journal.evenements.isEmpty());
    QTRY_COMPARE(journal.evenements, QStringList{QStringLiteral("fin:6:0")});

    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(QStringLiteral("pop3"));
    QVERIFY(!client.Connect());
    QVERIFY(client.ErrorMessage().startsWith(QLatin1String("500 ")));

    // Liste de destinataires vide, une fois connecté.
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    client.setPort(QString::number(pair.port()));
    client.setRcptName({});
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QVERIFY(!client.RcptTo());
    QCOMPARE(client.ErrorMessage(), QStringLiteral("RcptName list is empty"));
    QCOMPARE(pair.lignesRecues(), QList<QByteArray>());
}

void TestClientSmtp::requeteRefuseeQuandOccupe() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    pair.ajouterReponse("250 pair.test\r\n");
    QVERIFY(client.Helo());
    QVERIFY(!client.MailFrom()); // HELO n'a pas encore sa réponse
    QVERIFY(!client.ErrorMessage().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(journal.nombreFins(), 2, 10000);
    QCOMPARE(pair.lignesRecues(), QList<QByteArray>{"HELO Outil_Tetravue"});
    QCOMPARE(journal.dernierCode(), quint16(0));
}

void TestClientSmtp::valeurRefuseeSansRienEnvoyer_data() {
    QTest::addColumn<QString>("champ");
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<int>("requete");
    QTest::addColumn<QString>("texte");
    const QString fin =
        QStringLiteral(" refusé : il contient un retour chariot ou un saut de ligne, rien n'a été envoyé.");
    const QString finEntete = QStringLiteral(
        " refusé : sa valeur contient un retour chariot ou un saut de ligne, rien n'a été envoyé.");
    QTest::newRow("SignOn avec CR LF (EHLO)") << QStringLiteral("signon") << QStringLiteral("Outil\r\nRSET")
                                              << int(smtpEhlo) << QStringLiteral("500 Nom SignOn") + fin;
    QTest::newRow("SignOn avec LF (HELO)") << QStringLiteral("signon") << QStringLiteral("Outil\nX")
                                           << int(smtpHelo) << QStringLiteral("500 Nom SignOn") + fin;
    QTest::newRow("expéditeur avec LF")
        << QStringLiteral("from") << QStringLiteral("a@b.test>\nRCPT TO:<x@y.test") << int(smtpMailFrom)
        << QStringLiteral("500 Expéditeur") + fin;
    QTest::newRow("second destinataire avec CR")
        << QStringLiteral("rcpt") << QStringLiteral("c@d.test\rDATA") << int(smtpRcptTo)
        << QStringLiteral("500 Destinataire") + fin;
    QTest::newRow("sujet avec CR LF")
        << QStringLiteral("sujet") << QStringLiteral("Salut\r\nBcc: espion@x.test") << int(smtpData)
        << QStringLiteral("500 En-tête Subject") + finEntete;
    QTest::newRow("destinataire d'en-tête avec LF")
        << QStringLiteral("to") << QStringLiteral("a@b.test\nX: y") << int(smtpData)
        << QStringLiteral("500 En-tête To") + finEntete;
    QTest::newRow("pièce jointe (non prise en charge)")
        << QStringLiteral("fichiers") << QStringLiteral("/tmp/photo.jpg") << int(smtpData)
        << QStringLiteral("500 Pièces jointes non prises en charge : rien n'a été envoyé.");
}

void TestClientSmtp::valeurRefuseeSansRienEnvoyer() {
    QFETCH(QString, champ);
    QFETCH(QString, valeur);
    QFETCH(int, requete);
    QFETCH(QString, texte);

    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    client.setFromName(QStringLiteral("a@b.test"));
    client.setRcptName({QStringLiteral("a@b.test")});
    if (champ == QLatin1String("signon"))
        client.setSignOn(valeur);
    else if (champ == QLatin1String("from"))
        client.setFromName(valeur);
    else if (champ == QLatin1String("rcpt"))
        client.setRcptName({QStringLiteral("premier@b.test"), valeur});
    else if (champ == QLatin1String("sujet"))
        client.setHdrSubject(valeur);
    else if (champ == QLatin1String("fichiers"))
        client.setEmailFiles({valeur});
    else
        client.setHdrTo(valeur);
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));

    bool (TSmtpCli::*methode)() = nullptr;
    switch (requete) {
    case smtpEhlo:
        methode = &TSmtpCli::Ehlo;
        break;
    case smtpHelo:
        methode = &TSmtpCli::Helo;
        break;
    case smtpMailFrom:
        methode = &TSmtpCli::MailFrom;
        break;
    case smtpRcptTo:
        methode = &TSmtpCli::RcptTo;
        break;
    default:
        methode = &TSmtpCli::Data;
        break;
    }
    QCOMPARE(EtapesSmtp::executer(client, methode), std::optional<quint16>(500));
    QCOMPARE(client.ErrorMessage(), texte);
    QTest::qWait(100);
    QCOMPARE(pair.lignesRecues(), QList<QByteArray>());
    QVERIFY(client.Connected());
}

void TestClientSmtp::authSansEhlo() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse("250 pair.test\r\n");
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Helo), std::optional<quint16>(0));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Auth), std::optional<quint16>(500));
    QCOMPARE(client.ErrorMessage(), QStringLiteral("500 ESMTP not supported."));
    QCOMPARE(pair.lignesRecues(), QList<QByteArray>{"HELO Outil_Tetravue"});
}

void TestClientSmtp::ajoutDesDestinataires() {
    TSmtpCli client;
    client.setRcptName({QStringLiteral("deja@x.test")});
    client.RcptNameAdd(QStringLiteral("a@x.test; \"Dupont, Jean\" <j@x.test>"), QStringLiteral(" ,c@x.test"),
                       QStringLiteral("cache@x.test"));
    QCOMPARE(client.RcptName(), (QStringList{QStringLiteral("deja@x.test"), QStringLiteral("a@x.test"),
                                             QStringLiteral("\"Dupont, Jean\" <j@x.test>"),
                                             QStringLiteral("c@x.test"), QStringLiteral("cache@x.test")}));
}

void TestClientSmtp::quitFiniMemeSiLeServeurNeFermePas() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.setFermerApresQuit(false);
    TSmtpCli client;
    reglerPourLAvis(client, pair.port());
    JournalSmtp journal(client);
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Connect), std::optional<quint16>(0));
    QCOMPARE(EtapesSmtp::executer(client, &TSmtpCli::Quit), std::optional<quint16>(0));
    QCOMPARE(journal.evenements, (QStringList{QStringLiteral("connexion:0"), QStringLiteral("fin:0:0"),
                                              QStringLiteral("deconnexion:0"), QStringLiteral("fin:6:0")}));
    QVERIFY(!client.Connected());
}

QTEST_GUILESS_MAIN(TestClientSmtp)
#include "tst_clientsmtp.moc"
