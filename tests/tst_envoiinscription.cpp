// Le service de livraison d'une inscription, sans fenêtre : envoi du paquet à un vrai serveur FTP
// (pyftpdlib) ou à un pair scripté, verdicts, avis par courriel à un vrai relais (aiosmtpd) ou à un
// pair scripté qui joue les refus, tous lancés sur 127.0.0.1.
#include "delivery/EnvoiInscription.h"
#include "delivery/smtp/TSmtpCli.h"
#include "support/FichiersTest.h"
#include "support/JournalSmtp.h"
#include "support/PairSmtpScripte.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurSmtpPython.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CompteSmtp = QStringLiteral("relais-tvx");
const QString MotDePasseSmtp = QStringLiteral("Mdp12345");
const QString Destinataire = QStringLiteral("inscriptions@tetravue.test");
const QString CopieCachee = QStringLiteral("suivi@tetravue.test");
const QString ExpediteurDefaut = QStringLiteral("envoi@relais.test");

ConstantesDeploiement constantes(const ServeurFTPTest *ftp, quint16 portSmtp) {
    ConstantesDeploiement c;
    if (ftp) {
        c.ftpHote = ftp->hote();
        c.ftpCompte = ftp->utilisateur();
        c.ftpMotDePasse = ftp->motDePasse();
        c.ftpPort = ftp->port();
    }
    c.smtpHote = QStringLiteral("127.0.0.1");
    c.smtpPort = QString::number(portSmtp);
    c.smtpCompte = CompteSmtp;
    c.smtpMotDePasse = MotDePasseSmtp;
    c.expediteurDefaut = ExpediteurDefaut;
    c.destinataire = Destinataire;
    c.copieCachee = CopieCachee;
    return c;
}

Inscription inscription(const QString &nom = QStringLiteral("DUPONT"), const QString &mail = QString()) {
    Inscription i;
    i.numeroAdherent = QStringLiteral("01-2345-6789");
    i.prenom = QStringLiteral("Jean");
    i.nom = nom;
    i.mail = mail;
    i.titre = QStringLiteral("Les saisons");
    return i;
}

QByteArray contenuPaquet(qsizetype taille) {
    QByteArray contenu(taille, '\0');
    for (qsizetype i = 0; i < contenu.size(); ++i)
        contenu[i] = char(i * 7 + i / 4096);
    return contenu;
}

// Ce que le service a dit, dans l'ordre ; le verdict est « montré » puis l'envoi fermé, comme le
// fait la fenêtre.
struct Releve {
    QStringList etats;
    QList<quint32> pourcentages;
    QStringList messages;
    QList<EnvoiInscription::VerdictAvis> avis;
    QList<EnvoiInscription::Verdict> verdicts;
    QStringList ordre;
    bool termine = false;

    void brancher(EnvoiInscription &envoi) {
        QObject::connect(&envoi, &EnvoiInscription::etatConnexion, &envoi,
                         [this](EnvoiInscription::Connexion, const QString &texte) { etats << texte; });
        QObject::connect(&envoi, &EnvoiInscription::progression, &envoi,
                         [this](quint32 p, quint32, qint64, qint64) { pourcentages << p; });
        QObject::connect(&envoi, &EnvoiInscription::messageAvis, &envoi,
                         [this](const QString &texte) { messages << texte; });
        QObject::connect(&envoi, &EnvoiInscription::verdictAvis, &envoi,
                         [this](const EnvoiInscription::VerdictAvis &v) {
                             avis << v;
                             ordre << QStringLiteral("avis");
                         });
        QObject::connect(&envoi, &EnvoiInscription::verdict, &envoi,
                         [this, &envoi](const EnvoiInscription::Verdict &v) {
                             verdicts << v;
                             ordre << QStringLiteral("verdict");
                             envoi.fermer();
                         });
        QObject::connect(&envoi, &EnvoiInscription::termine, &envoi, [this] {
            termine = true;
            ordre << QStringLiteral("termine");
        });
    }
};

// Un port de 127.0.0.1 où personne n'écoute (pris puis relâché).
quint16 portFerme() {
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

} // namespace

class TestEnvoiInscription : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void envoiRegional();
    void echecs_data();
    void echecs();
    void envoiNationalEtAvis();
    void avisEchangeExact();
    void avisPremierDestinataireRefuse();
    void avisMotDePasseRefuse();
    void avisAuRelaisReel();
    void avisSansReponse();
    void avisImpossible_data();
    void avisImpossible();

private:
    ServeurFTPTest m_ftp;
    QTemporaryDir m_travail;
};

void TestEnvoiInscription::initTestCase() {
    QVERIFY2(m_ftp.demarrer(), qPrintable(m_ftp.erreur()));
    QVERIFY(m_travail.isValid());
}

// Un envoi régional : états de la connexion, progression jusqu'à 100, fichier identique sur le
// serveur, aucun avis, et la connexion fermée seulement après le verdict.
void TestEnvoiInscription::envoiRegional() {
    const QString paquet = m_travail.filePath(QStringLiteral("1234567890.zip"));
    const QByteArray contenu = contenuPaquet(2'345'678);
    QVERIFY(FichiersTest::ecrireTout(paquet, contenu));
    EnvoiInscription envoi(constantes(&m_ftp, portFerme()));
    Releve releve;
    releve.brancher(envoi);
    QVERIFY(envoi.demarrer(inscription(), paquet, QStringLiteral("12")));
    QVERIFY(!envoi.demarrer(inscription(), paquet, QStringLiteral("12")));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);

    QCOMPARE(releve.verdicts.size(), 1);
    QVERIFY2(releve.verdicts.at(0).reussi(), qPrintable(releve.verdicts.at(0).detail));
    QCOMPARE(releve.verdicts.at(0).message, EnvoiInscription::MessageReussite(QStringLiteral("12")));
    QVERIFY(releve.verdicts.at(0).message.contains(QStringLiteral("le site des concours de l'UR12 \n")));
    QCOMPARE(FichiersTest::lireTout(m_ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip"))), contenu);
    QCOMPARE(releve.etats,
             (QStringList{QStringLiteral("Connexion en cours..."), QStringLiteral("Connecté au serveur"),
                          QStringLiteral("En attente de connexion")}));
    QVERIFY(releve.pourcentages.size() > 10);
    QCOMPARE(releve.pourcentages.last(), 100u);
    QVERIFY(std::is_sorted(releve.pourcentages.begin(), releve.pourcentages.end()));
    QVERIFY(releve.avis.isEmpty());
    QCOMPARE(releve.ordre, (QStringList{QStringLiteral("verdict"), QStringLiteral("termine")}));
    QCOMPARE(envoi.etape(), EnvoiInscription::Etape::Termine);
}

void TestEnvoiInscription::echecs_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<int>("issue");
    QTest::addColumn<QString>("detail");
    using I = EnvoiInscription::Verdict::Issue;
    QTest::newRow("serveur injoignable")
        << "injoignable" << int(I::ConnexionImpossible) << "Impossible de joindre";
    QTest::newRow("mot de passe refusé")
        << "motdepasse" << int(I::ConnexionImpossible) << "Identification refusée";
    QTest::newRow("dossier de région absent") << "region" << int(I::DossierInaccessible) << "/UR34";
    QTest::newRow("paquet absent") << "paquet" << int(I::EnvoiImpossible) << "Impossible de lire le paquet";
}

// Chaque échec rend un seul verdict, avec son message et la faute relevée, et n'écrit rien.
void TestEnvoiInscription::echecs() {
    QFETCH(QString, cas);
    QFETCH(int, issue);
    QFETCH(QString, detail);
    ConstantesDeploiement c = constantes(&m_ftp, portFerme());
    if (cas == QLatin1String("injoignable"))
        c.ftpPort = portFerme();
    if (cas == QLatin1String("motdepasse"))
        c.ftpMotDePasse = QStringLiteral("faux");
    const QString paquet = m_travail.filePath(QStringLiteral("5555555555.zip"));
    QFile::remove(paquet);
    if (cas != QLatin1String("paquet"))
        QVERIFY(FichiersTest::ecrireTout(paquet, "PK"));
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    envoi.demarrer(inscription(), paquet,
                   cas == QLatin1String("region") ? QStringLiteral("34") : QStringLiteral("12"));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);
    QCOMPARE(releve.verdicts.size(), 1);
    QCOMPARE(int(releve.verdicts.at(0).issue), issue);
    QVERIFY2(releve.verdicts.at(0).detail.contains(detail), qPrintable(releve.verdicts.at(0).detail));
    const QString attendu = issue == int(EnvoiInscription::Verdict::Issue::ConnexionImpossible)
                                ? EnvoiInscription::MessageConnexionImpossible
                            : issue == int(EnvoiInscription::Verdict::Issue::DossierInaccessible)
                                ? EnvoiInscription::MessageDossierInaccessible
                                : EnvoiInscription::MessageEnvoiImpossible;
    QCOMPARE(releve.verdicts.at(0).message, attendu);
    QVERIFY(!QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR12/5555555555.zip"))));
    QVERIFY(releve.avis.isEmpty());
    // Sans connexion établie, le libellé garde « Connexion en cours... ».
    if (cas == QLatin1String("injoignable") || cas == QLatin1String("motdepasse"))
        QCOMPARE(releve.etats, QStringList{QStringLiteral("Connexion en cours...")});
}

// Le national : le paquet puis l'avis, et le verdict de l'envoi seulement une fois l'avis remis.
void TestEnvoiInscription::envoiNationalEtAvis() {
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    const QString paquet = m_travail.filePath(QStringLiteral("0123456789.zip"));
    QVERIFY(FichiersTest::ecrireTout(paquet, contenuPaquet(100'000)));
    EnvoiInscription envoi(constantes(&m_ftp, smtp.port()));
    Releve releve;
    releve.brancher(envoi);
    qsizetype courrielsAuVerdict = -1;
    connect(&envoi, &EnvoiInscription::verdict, &envoi,
            [&] { courrielsAuVerdict = smtp.messagesRecus().size(); });
    envoi.demarrer(inscription(), paquet, QStringLiteral("00"));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);
    QCOMPARE(releve.ordre,
             (QStringList{QStringLiteral("avis"), QStringLiteral("verdict"), QStringLiteral("termine")}));
    QVERIFY2(releve.avis.at(0).accepte(), qPrintable(releve.avis.at(0).texte()));
    QCOMPARE(releve.avis.at(0).texte(), QStringLiteral("L'avis par courriel a été remis au relais."));
    QVERIFY(releve.verdicts.at(0).reussi());
    QCOMPARE(courrielsAuVerdict, qsizetype(1));
    QVERIFY(releve.messages.isEmpty());
    QVERIFY(QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));
}

// L'échange exact d'un avis : EHLO, AUTH LOGIN, enveloppe pour les deux destinataires, message dont
// le point de tête est doublé, QUIT ; la copie cachée n'apparaît dans aucun en-tête.
void TestEnvoiInscription::avisEchangeExact() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse("250-pair.test\r\n250 AUTH LOGIN\r\n");
    pair.ajouterReponse("334 VXNlcm5hbWU6\r\n");
    pair.ajouterReponse("334 UGFzc3dvcmQ6\r\n");
    pair.ajouterReponse("235 2.7.0 OK\r\n");
    pair.ajouterReponse("250 2.1.0 OK\r\n");
    pair.ajouterReponse("250 2.1.5 OK\r\n");
    pair.ajouterReponse("251 2.1.5 Fait suivre\r\n");
    pair.ajouterReponse("354 Envoyez\r\n");
    pair.ajouterReponse("250 2.0.0 Recu\r\n");
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    c.smtpCompte = QStringLiteral("user");
    c.smtpMotDePasse = QStringLiteral("secret");
    c.destinataire = QStringLiteral("tetravue@lna.test");
    c.copieCachee = QStringLiteral("copie@lna.test");
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    envoi.envoyerAvis(inscription(QStringLiteral(".NET"), QStringLiteral("Jean Dupont <jean@exemple.test>")));
    TSmtpCli *client = envoi.findChild<TSmtpCli *>(QStringLiteral("SmtpCli1"));
    QVERIFY(client);
    JournalSmtp journal(*client);
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(journal.evenements.contains(QStringLiteral("fin:6:0")), 10000);

    QVERIFY(releve.avis.at(0).accepte());
    QCOMPARE(pair.lignesRecues(),
             (QList<QByteArray>{"EHLO Outil_Tetravue", "AUTH LOGIN", QByteArray("user").toBase64(),
                                QByteArray("secret").toBase64(), "MAIL FROM:<jean@exemple.test>",
                                "RCPT TO:<tetravue@lna.test>", "RCPT TO:<copie@lna.test>", "DATA", "QUIT"}));
    QCOMPARE(
        journal.evenements,
        (QStringList{QStringLiteral("connexion:0"), QStringLiteral("fin:0:0"), QStringLiteral("fin:10:0"),
                     QStringLiteral("fin:11:0"), QStringLiteral("fin:2:0"), QStringLiteral("fin:4:0"),
                     QStringLiteral("fin:5:0"), QStringLiteral("deconnexion:0"), QStringLiteral("fin:6:0")}));
    QVERIFY(!client->Connected());
    const QByteArray donnees = pair.donneesRecues();
    QVERIFY2(donnees.endsWith("\r\n\r\n..NET Jean N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : "
                              "Les saisons.\r\n.\r\n"),
             donnees.constData());
    QVERIFY(donnees.startsWith("From: \"Jean Dupont\" <jean@exemple.test>\r\nTo: tetravue@lna.test\r\n"));
    QVERIFY(!donnees.contains("copie@lna.test"));
    QVERIFY(releve.messages.isEmpty());
}

// Sans compte, HELO ; un premier destinataire refusé arrête l'avis avant le second.
void TestEnvoiInscription::avisPremierDestinataireRefuse() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse("250 pair.test\r\n");
    pair.ajouterReponse("250 OK\r\n");
    pair.ajouterReponse("550 5.1.1 Boite inconnue\r\n");
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    c.smtpCompte.clear();
    c.destinataire = QStringLiteral("inconnu@lna.test; second@lna.test");
    c.copieCachee.clear();
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    envoi.envoyerAvis(inscription(QStringLiteral("DUPONT"), QStringLiteral("a@exemple.test")));
    TSmtpCli *client = envoi.findChild<TSmtpCli *>(QStringLiteral("SmtpCli1"));
    QVERIFY(client);
    JournalSmtp journal(*client);
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.lignesRecues().size(), 4, 10000);
    QCOMPARE(pair.lignesRecues(), (QList<QByteArray>{"HELO Outil_Tetravue", "MAIL FROM:<a@exemple.test>",
                                                     "RCPT TO:<inconnu@lna.test>", "QUIT"}));
    QVERIFY(journal.evenements.contains(QStringLiteral("fin:4:550")));
    QCOMPARE(journal.erreurs, QStringList{QStringLiteral("550 5.1.1 Boite inconnue")});
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::Refuse));
    QCOMPARE(releve.avis.at(0).detail, QStringLiteral("550 5.1.1 Boite inconnue"));
    QCOMPARE(releve.messages, (QStringList{QStringLiteral("RequestDone Rq=4 Error=550 5.1.1 Boite inconnue"),
                                           EnvoiInscription::MessageErreurAvis}));
}

// Mot de passe refusé : le texte complet de la réponse, puis l'abandon, puis QUIT.
void TestEnvoiInscription::avisMotDePasseRefuse() {
    PairSmtpScripte pair;
    pair.ajouterReponse("250-pair.test\r\n250 AUTH LOGIN\r\n");
    pair.ajouterReponse("334 VXNlcm5hbWU6\r\n");
    pair.ajouterReponse("334 UGFzc3dvcmQ6\r\n");
    pair.ajouterReponse("535 5.7.8 Authentication credentials invalid\r\n");
    QVERIFY(pair.ecouter());
    EnvoiInscription envoi(constantes(nullptr, pair.port()));
    Releve releve;
    releve.brancher(envoi);
    envoi.envoyerAvis(inscription());
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 10000);
    QCOMPARE(
        releve.messages,
        QStringList({QStringLiteral("RequestDone Rq=11 Error=535 5.7.8 Authentication credentials invalid"),
                     QStringLiteral("Erreur à l'envoi du Mail.\nOpération annulée")}));
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::Refuse));
    QVERIFY(
        releve.avis.at(0).texte().contains(QStringLiteral("535 5.7.8 Authentication credentials invalid")));
    QTRY_COMPARE(pair.lignesRecues().size(), 5);
    QVERIFY(pair.lignesRecues().at(0).startsWith("EHLO "));
    QCOMPARE(pair.lignesRecues().at(1), QByteArray("AUTH LOGIN"));
    QCOMPARE(pair.lignesRecues().at(4), QByteArray("QUIT"));
    QVERIFY(!envoi.MailRunning());
}

// Un relais réel : LOGIN accepté, l'enveloppe, les en-têtes dans l'ordre et le corps en windows-1252.
// Un mot de passe refusé n'y dépose rien.
void TestEnvoiInscription::avisAuRelaisReel() {
    QString raison;
    QVERIFY2(ServeurSmtpPython::disponible(&raison), qPrintable(raison));
    ServeurSmtpPython serveur;
    QVERIFY2(serveur.demarrer(QStringLiteral("compte-lna"), QStringLiteral("mdp-1234"), &raison),
             qPrintable(raison));
    ConstantesDeploiement c = constantes(nullptr, serveur.port());
    c.smtpCompte = QStringLiteral("compte-lna");
    c.smtpMotDePasse = QStringLiteral("mauvais");
    c.destinataire = QStringLiteral("tetravue@lna.test");
    c.copieCachee = QStringLiteral("copie@lna.test");
    {
        EnvoiInscription refus(c);
        Releve releve;
        releve.brancher(refus);
        refus.envoyerAvis(inscription(QStringLiteral(".NET"), QStringLiteral("a@exemple.test")));
        QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 15000);
        QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::Refuse));
        QVERIFY2(releve.avis.at(0).detail.startsWith(QLatin1String("535 ")),
                 qPrintable(releve.avis.at(0).detail));
        QCOMPARE(releve.messages.size(), 2);
        QVERIFY(releve.messages.at(0).startsWith(QStringLiteral("RequestDone Rq=11 Error=535")));
        QCOMPARE(serveur.messagesRecus().size(), 0);
    }

    c.smtpMotDePasse = QStringLiteral("mdp-1234");
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    envoi.envoyerAvis(inscription(QStringLiteral(".NET"), QStringLiteral("jean.dupont@exemple.test")));
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 15000);
    QVERIFY2(releve.avis.at(0).accepte(), qPrintable(releve.avis.at(0).texte()));
    QTRY_COMPARE_WITH_TIMEOUT(serveur.messagesRecus().size(), 1, 15000);

    const QList<ServeurSmtpPython::Authentification> auths = serveur.authentifications();
    QCOMPARE(auths.size(), 2);
    QCOMPARE(auths.last().mecanisme, QStringLiteral("LOGIN"));
    QVERIFY(auths.last().acceptee);
    const ServeurSmtpPython::MessageRecu m = serveur.messagesRecus().first();
    QCOMPARE(m.expediteur, QStringLiteral("jean.dupont@exemple.test"));
    QCOMPARE(m.destinataires,
             (QStringList{QStringLiteral("tetravue@lna.test"), QStringLiteral("copie@lna.test")}));
    const qsizetype finEntetes = m.octets.indexOf("\r\n\r\n");
    QVERIFY(finEntetes > 0);
    QStringList noms;
    for (const QByteArray &ligne : m.octets.left(finEntetes).split('\n'))
        noms << QString::fromLatin1(ligne.left(ligne.indexOf(':')));
    QCOMPARE(noms,
             (QStringList{QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Subject"),
                          QStringLiteral("Sender"), QStringLiteral("Mime-Version"),
                          QStringLiteral("Content-Type"), QStringLiteral("Content-Transfer-Encoding"),
                          QStringLiteral("Date"), QStringLiteral("Message-ID"), QStringLiteral("X-Mailer")}));
    QVERIFY(m.octets.contains("\r\nTo: tetravue@lna.test\r\n"));
    QVERIFY(m.octets.contains("\r\nSubject: Inscription d'un tetravue pour le National\r\n"));
    QVERIFY(m.octets.contains("\r\nSender: jean.dupont@exemple.test\r\n"));
    QVERIFY(m.octets.contains("\r\nContent-Type: text/plain; charset=\"windows-1252\"\r\n"
                              "Content-Transfer-Encoding: 8bit\r\n"));
    QVERIFY(m.octets.contains("\r\nX-Mailer: Composant SMTP Tetravue V8.8\r\n"));
    QVERIFY(!m.octets.contains("copie@lna.test"));
    QCOMPARE(
        m.octets.mid(finEntetes + 4),
        QByteArray(".NET Jean N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : Les saisons.\r\n"));
}

// Un relais qui accepte la connexion et ne dit jamais rien : l'avis rend « sans réponse » au bout
// des 10 s d'attente, sans message.
void TestEnvoiInscription::avisSansReponse() {
    PairSmtpScripte muet;
    muet.setAccueil(QByteArray());
    QVERIFY(muet.ecouter());
    EnvoiInscription envoi(constantes(nullptr, muet.port()));
    Releve releve;
    releve.brancher(envoi);
    QElapsedTimer chrono;
    chrono.start();
    envoi.envoyerAvis(inscription());
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 20000);
    const qint64 duree = chrono.elapsed();
    QVERIFY2(duree >= 9990 && duree < 20000, qPrintable(QString::number(duree)));
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::SansReponse));
    QVERIFY(releve.messages.isEmpty());
    QCOMPARE(muet.nombreConnexions(), 1);
}

void TestEnvoiInscription::avisImpossible_data() {
    QTest::addColumn<QString>("cas");
    QTest::newRow("hôte introuvable") << "introuvable";
    QTest::newRow("connexion refusée") << "refusee";
    QTest::newRow("accueil 554") << "554";
}

// Les fautes sous le niveau SMTP ne montrent aucun message, et l'avis se conclut sans attendre.
void TestEnvoiInscription::avisImpossible() {
    QFETCH(QString, cas);
    PairSmtpScripte pair;
    pair.setAccueil("554 service refuse\r\n");
    QVERIFY(pair.ecouter());
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    if (cas == QStringLiteral("introuvable"))
        c.smtpHote = QStringLiteral("relais.tetravue.invalid");
    if (cas == QStringLiteral("refusee"))
        c.smtpPort = QString::number(portFerme());
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    QElapsedTimer chrono;
    chrono.start();
    envoi.envoyerAvis(inscription());
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 20000);
    QVERIFY2(chrono.elapsed() < 8000, qPrintable(QString::number(chrono.elapsed())));
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::Injoignable));
    QVERIFY(!envoi.MailRunning());
    QTest::qWait(50);
    QVERIFY(releve.messages.isEmpty());
}

QTEST_GUILESS_MAIN(TestEnvoiInscription)
#include "tst_envoiinscription.moc"
