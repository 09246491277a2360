// Le service de livraison d'une inscription, sans fenêtre : envoi du paquet à un vrai serveur FTP
// (pyftpdlib) ou à un pair scripté, verdicts, nom temporaire et remplacement de l'envoi précédent,
// annulation, journal, avis par courriel à un vrai relais (aiosmtpd) ou à un pair scripté qui joue
// les refus, tous lancés sur 127.0.0.1. Les mêmes fautes face à vsftpd : tst_envoiserveurs.
#include "delivery/EnvoiInscription.h"
#include "delivery/smtp/TSmtpCli.h"
#include "support/DeploiementDeTest.h"
#include "support/FichiersTest.h"
#include "support/JournalSmtp.h"
#include "support/PairFTPScripte.h"
#include "support/PairSmtpScripte.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurSmtpPython.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace DeploiementDeTest;

// The adherent number is always "01-2345-6789"; the journal records it as the digits alone,
// "0123456789". nom and mail can be overridden, and the mail is empty by default.
Inscription inscription(const QString &nom = QStringLiteral("DUPONT"), const QString &mail = QString()) {
    Inscription i;
    i.numeroAdherent = QStringLiteral("01-2345-6789");
    i.prenom = QStringLiteral("Jean");
    i.nom = nom;
    i.mail = mail;
    i.titre = QStringLiteral("Les saisons");
    return i;
}

// Byte i is i*7 + i/4096, keeping the low 8 bits. For i=4097 that is 28680+1 = 28681, stored as 9.
// A copy that is shifted or truncated does not match the original.
QByteArray contenuPaquet(qsizetype taille) {
    QByteArray contenu(taille, '\0');
    for (qsizetype i = 0; i < contenu.size(); ++i)
        contenu[i] = char(i * 7 + i / 4096);
    return contenu;
}

// Ce que le service a dit, dans l'ordre ; le verdict est « montré » puis l'envoi fermé, comme le
// fait la fenêtre.
struct Releve {
    // The texts passed with each etatConnexion signal, in the order they arrive.
    QStringList etats;
    QList<quint32> pourcentages;
    QStringList legendes;
    QList<EnvoiInscription::VerdictAvis> avis;
    QList<EnvoiInscription::Verdict> verdicts;
    // Records "avis", "verdict" and "termine" in arrival order, so tests can check that the notice
    // comes before the verdict.
    QStringList ordre;
    bool termine = false;
    bool garderOuvert = false; // le verdict reste montré : renvoyerAvis() reste possible

    // Every connection uses envoi as its context object, so the handlers are dropped along with
    // the service.
    void brancher(EnvoiInscription &envoi) {
        QObject::connect(&envoi, &EnvoiInscription::etatConnexion, &envoi,
                         [this](EnvoiInscription::Connexion, const QString &texte) { etats << texte; });
        QObject::connect(&envoi, &EnvoiInscription::progression, &envoi,
                         [this](quint32 p, quint32, qint64) { pourcentages << p; });
        QObject::connect(&envoi, &EnvoiInscription::legende, &envoi,
                         [this](const QString &texte) { legendes << texte; });
        QObject::connect(&envoi, &EnvoiInscription::verdictAvis, &envoi,
                         [this](const EnvoiInscription::VerdictAvis &v) {
                             avis << v;
                             ordre << QStringLiteral("avis");
                         });
        QObject::connect(&envoi, &EnvoiInscription::verdict, &envoi,
                         [this, &envoi](const EnvoiInscription::Verdict &v) {
                             verdicts << v;
                             ordre << QStringLiteral("verdict");
                             // Closing inside the verdict handler is what leads to termine. When
                             // garderOuvert is set, the test must call fermer() itself.
                             if (!garderOuvert)
                                 envoi.fermer();
                         });
        QObject::connect(&envoi, &EnvoiInscription::termine, &envoi, [this] {
            termine = true;
            ordre << QStringLiteral("termine");
        });
    }
};

// Un pair FTP qui accepte le compte et tient déjà un envoi précédent dans /UR12, avec des délais
// courts pour les fautes d'attente.
ConstantesDeploiement constantesPair(const PairFTPScripte &pair, int delaisMs = 1500) {
    // The three FTP timeouts are shortened to delaisMs (1500 ms by default), so the waiting faults
    // end well inside the 20 s wait in remplacement. annulation passes 30000 so that no timeout
    // can end the send before the cancel does.
    ConstantesDeploiement c = constantes(pair);
    c.delaisFTP.reponseMs = delaisMs;
    c.delaisFTP.ouvertureDonneesMs = delaisMs;
    c.delaisFTP.donneesMs = delaisMs;
    return c;
}

} // namespace

class TestEnvoiInscription : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void envoiRegional();
    void echecs_data();
    void echecs();
    void remplacement_data();
    void remplacement();
    void annulation_data();
    void annulation();
    void envoiNationalEtAvis();
    void avisManqueEtRenvoi();
    void avisEchangeExact();
    void avisPremierDestinataireRefuse();
    void avisMotDePasseRefuse();
    void avisAuRelaisReel();
    void avisSansReponse();
    void avisImpossible_data();
    void avisImpossible();

private:
    // This FTP server is started once in initTestCase and shared by every test function, so files
    // from earlier tests stay in its tree.
    ServeurFTPTest m_ftp;
    QTemporaryDir m_travail;
};

void TestEnvoiInscription::initTestCase() {
    QVERIFY2(m_ftp.demarrer(), qPrintable(m_ftp.erreur()));
    QVERIFY(m_travail.isValid());
}

// Un envoi régional : états de la connexion, progression jusqu'à 100 puis la vérification par le
// serveur, fichier identique sous son nom final (et rien d'autre), aucun avis, la connexion fermée
// seulement après le verdict, et une ligne au journal.
void TestEnvoiInscription::envoiRegional() {
    const QString paquet = m_travail.filePath(QStringLiteral("1234567890.zip"));
    // 2'345'678 bytes, which reappears as "2345678 octets" in the journal line.
    const QByteArray contenu = contenuPaquet(2'345'678);
    QVERIFY(FichiersTest::ecrireTout(paquet, contenu));
    // The second argument is the mail relay port. A closed port is enough here, since a regional
    // send sends no notice.
    EnvoiInscription envoi(constantes(&m_ftp, portFerme()));
    // The test never creates the "Tetravue" sub-directory, so writing the journal has to create
    // it.
    const QString journal = m_travail.filePath(QStringLiteral("Tetravue/envois.txt"));
    envoi.setJournal(journal);
    Releve releve;
    releve.brancher(envoi);
    QVERIFY(envoi.demarrer(inscription(), paquet, QStringLiteral("12")));
    // A second start while a send is running is refused: only one send at a time.
    QVERIFY(!envoi.demarrer(inscription(), paquet, QStringLiteral("12")));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);

    QCOMPARE(releve.verdicts.size(), 1);
    QVERIFY2(releve.verdicts.at(0).reussi(), qPrintable(releve.verdicts.at(0).detail));
    QCOMPARE(releve.verdicts.at(0).message, EnvoiInscription::MessageReussite(QStringLiteral("12")));
    // The exact text includes a space before the line break.
    QVERIFY(releve.verdicts.at(0).message.contains(QStringLiteral("le site des concours de l'UR12 \n")));
    QCOMPARE(FichiersTest::lireTout(m_ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip"))), contenu);
    // Only the final name is left in /UR12: the temporary name has been renamed away and nothing
    // else remains.
    QCOMPARE(QDir(m_ftp.cheminLocal(QStringLiteral("/UR12"))).entryList(QDir::Files),
             QStringList{QStringLiteral("1234567890.zip")});
    QCOMPARE(releve.etats,
             (QStringList{QStringLiteral("Connexion en cours..."), QStringLiteral("Connecté au serveur"),
                          QStringLiteral("En attente de connexion")}));
    QVERIFY(releve.pourcentages.size() > 10);
    QCOMPARE(releve.pourcentages.last(), 100u);
    // The percentages never go back, and the last one is 100.
    QVERIFY(std::is_sorted(releve.pourcentages.begin(), releve.pourcentages.end()));
    QCOMPARE(releve.legendes, QStringList{QStringLiteral("Vérification par le serveur…")});
    QVERIFY(releve.avis.isEmpty());
    // A regional send has no "avis" step: the verdict comes first, then termine.
    QCOMPARE(releve.ordre, (QStringList{QStringLiteral("verdict"), QStringLiteral("termine")}));
    QCOMPARE(envoi.etape(), EnvoiInscription::Etape::Termine);

    const QList<QByteArray> lignes = FichiersTest::lireTout(journal).split('\n');
    // The journal ends with a newline, so splitting one line gives 2 parts, the second empty.
    QCOMPARE(lignes.size(), 2);
    const QList<QByteArray> champs = lignes.at(0).split('\t');
    // Seven tab-separated fields. The first is not checked; mid(1) compares the other six.
    QCOMPARE(champs.size(), 7);
    QCOMPARE(
        champs.mid(1),
        (QList<QByteArray>{"0123456789", "/UR12", "2345678 octets",
                           "SHA-256 " + QCryptographicHash::hash(contenu, QCryptographicHash::Sha256).toHex(),
                           "envoi : transféré", "avis : sans objet (régional)"}));
}

// Each row names a fault case, the expected issue, the exact user message, and a piece of text the
// detail must contain.
void TestEnvoiInscription::echecs_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<int>("issue");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");
    using I = EnvoiInscription::Verdict::Issue;
    QTest::newRow("serveur injoignable")
        << "injoignable" << int(I::ServeurInjoignable) << EnvoiInscription::MessageServeurInjoignable
        << "Impossible de joindre";
    QTest::newRow("mot de passe refusé")
        << "motdepasse" << int(I::IdentificationRefusee) << EnvoiInscription::MessageIdentificationRefusee
        << "Identification refusée";
    QTest::newRow("dossier de région absent")
        << "region" << int(I::DossierInaccessible) << EnvoiInscription::MessageDossierInaccessible << "/UR34";
    QTest::newRow("paquet absent") << "paquet" << int(I::EnvoiImpossible)
                                   << EnvoiInscription::MessageEnvoiImpossible
                                   << "Impossible de lire le paquet";
    QTest::newRow("numéro mal formé") << "numero" << int(I::EnvoiImpossible)
                                      << EnvoiInscription::MessageEnvoiImpossible << "« 12-345-78909 »";
}

// Chaque échec rend un seul verdict, avec son message et la faute relevée, et n'écrit rien.
void TestEnvoiInscription::echecs() {
    QFETCH(QString, cas);
    QFETCH(int, issue);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    // Every row starts from the shared server with a closed mail port, then changes one thing.
    ConstantesDeploiement c = constantes(&m_ftp, portFerme());
    if (cas == QLatin1String("injoignable"))
        c.ftpPort = portFerme();
    if (cas == QLatin1String("motdepasse"))
        c.ftpMotDePasse = QStringLiteral("faux");
    const QString paquet = m_travail.filePath(QStringLiteral("5555555555.zip"));
    // The rows share this path, so it is removed first; the "paquet" row needs it missing. The two
    // bytes "PK" written for the other rows are enough, because each of them fails before the
    // content matters.
    QFile::remove(paquet);
    if (cas != QLatin1String("paquet"))
        QVERIFY(FichiersTest::ecrireTout(paquet, "PK"));
    Inscription i = inscription();
    if (cas == QLatin1String("numero"))
        i.numeroAdherent = QStringLiteral("12-345-78909");
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    // Region 34 is used only by the "region" row. The shared server has no /UR34, hence
    // DossierInaccessible with "/UR34" in the detail.
    envoi.demarrer(i, paquet, cas == QLatin1String("region") ? QStringLiteral("34") : QStringLiteral("12"));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);
    QCOMPARE(releve.verdicts.size(), 1);
    QCOMPARE(int(releve.verdicts.at(0).issue), issue);
    QVERIFY2(releve.verdicts.at(0).detail.contains(detail), qPrintable(releve.verdicts.at(0).detail));
    QCOMPARE(releve.verdicts.at(0).message, message);
    // The pattern covers both the final name and the temporary ".envoi" name, so nothing from a
    // failed send may remain.
    QCOMPARE(QDir(m_ftp.cheminLocal(QStringLiteral("/UR12"))).entryList({QStringLiteral("5555555555*")}),
             QStringList());
    QVERIFY(releve.avis.isEmpty());
    // Sans connexion établie, le libellé garde « Connexion en cours... » ; un numéro mal formé ne
    // se connecte même pas.
    if (cas == QLatin1String("injoignable") || cas == QLatin1String("motdepasse"))
        QCOMPARE(releve.etats, QStringList{QStringLiteral("Connexion en cours...")});
    if (cas == QLatin1String("numero"))
        QVERIFY(releve.etats.isEmpty());
}

void TestEnvoiInscription::remplacement_data() {
    // The expected command list starts at STOR and leaves PORT lines out.
    QTest::addColumn<PairFTPScripte::Faute>("faute");
    QTest::addColumn<int>("issue");
    QTest::addColumn<bool>("remplace");          // le nouveau paquet a pris le nom final
    QTest::addColumn<bool>("temporaireRestant"); // le verdict dit que le temporaire a pu rester
    QTest::addColumn<QStringList>("commandes");  // depuis STOR, sans PORT

    using F = PairFTPScripte::Faute;
    const int transfere = int(EnvoiInscription::Verdict::Issue::Transfere);
    const int echec = int(EnvoiInscription::Verdict::Issue::EnvoiImpossible);
    // The temporary name is the final name plus ".envoi".
    const QString stor = QStringLiteral("STOR 1234567890.zip.envoi");
    const QString size = QStringLiteral("SIZE 1234567890.zip.envoi");
    const QString dele = QStringLiteral("DELE 1234567890.zip.envoi");
    const QStringList renommage{QStringLiteral("RNFR 1234567890.zip.envoi"),
                                QStringLiteral("RNTO 1234567890.zip")};
    // A clean send: STOR to the temporary name, SIZE to check the size, then RNFR/RNTO onto the
    // final name, and QUIT.
    QTest::newRow("envoi entier") << F::Aucune << transfere << true << false
                                  << (QStringList{stor, size} + renommage +
                                      QStringList{QStringLiteral("QUIT")});
    // Un serveur qui ne renomme pas par-dessus un fichier : l'ancien est mis de côté, jamais
    // effacé avant que le nouveau ait sa place.
    QTest::newRow("renommage refusé sur un fichier existant")
        << F::RntoSurExistant << transfere << true << false
        << (QStringList{stor, size} + renommage +
            QStringList{QStringLiteral("RNFR 1234567890.zip"), QStringLiteral("RNTO 1234567890.zip.ancien")} +
            renommage + QStringList{QStringLiteral("DELE 1234567890.zip.ancien"), QStringLiteral("QUIT")});
    // When every rename onto the final name fails, the old file that was set aside as ".ancien" is
    // renamed back and the temporary is deleted. The previous content is left in place.
    QTest::newRow("renommage toujours refusé")
        << F::RntoRefuse << echec << false << false
        << (QStringList{stor, size} + renommage +
            QStringList{QStringLiteral("RNFR 1234567890.zip"), QStringLiteral("RNTO 1234567890.zip.ancien")} +
            renommage +
            QStringList{QStringLiteral("RNFR 1234567890.zip.ancien"), QStringLiteral("RNTO 1234567890.zip"),
                        dele, QStringLiteral("QUIT")});
    // A 452 refusal on STOR creates nothing, so no DELE follows.
    QTest::newRow("452 disque plein")
        << F::Stor452 << echec << false << false << QStringList{stor, QStringLiteral("QUIT")};
    QTest::newRow("552 après les données") << F::Stor552ApresDonnees << echec << false << false
                                           << QStringList{stor, dele, QStringLiteral("QUIT")};
    // For this fault the expected order is DELE, then SIZE.
    QTest::newRow("426 après 150") << F::Stor426Apres150 << echec << false << false
                                   << QStringList{stor, dele, size, QStringLiteral("QUIT")};
    // An empty list means the command order is not checked for this row; only the verdict and the
    // files are.
    QTest::newRow("données coupées à mi-chemin")
        << F::CoupeDonneesMiChemin << echec << false << false << QStringList();
    // Le serveur coupe et confirme quand même : le fichier tronqué ne prend jamais le nom final.
    QTest::newRow("coupé mais confirmé") << F::CoupeEtConfirme << echec << false << false << QStringList();
    QTest::newRow("taille distante fausse") << F::TailleFausse << echec << false << false
                                            << QStringList{stor, size, dele, QStringLiteral("QUIT")};
    // Here no DELE follows STOR, and the verdict says the temporary may have stayed
    // (temporaireRestant true).
    QTest::newRow("connexion de données jamais ouverte")
        << F::NOuvrePasDonnees << echec << false << true << QStringList{stor};
    QTest::newRow("serveur muet sur STOR") << F::MuetSurStor << echec << false << true << QStringList{stor};
}

// Le paquet part sous un nom temporaire et ne remplace l'envoi précédent qu'entier et vérifié ; un
// envoi manqué laisse l'envoi précédent intact et supprime ce qu'il a pu créer.
void TestEnvoiInscription::remplacement() {
    QFETCH(PairFTPScripte::Faute, faute);
    QFETCH(int, issue);
    QFETCH(bool, remplace);
    QFETCH(bool, temporaireRestant);
    QFETCH(QStringList, commandes);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = faute;
    const QByteArray precedent = contenuPaquet(50'000).toBase64();
    pair.fichiers.insert(QStringLiteral("/UR12/1234567890.zip"), precedent);
    const QString paquet = m_travail.filePath(QStringLiteral("1234567890.zip"));
    // 3 * 1024 * 1024 = 3145728 bytes, so the data transfer takes long enough for the mid-way
    // faults.
    const QByteArray contenu = contenuPaquet(3 * 1024 * 1024);
    QVERIFY(FichiersTest::ecrireTout(paquet, contenu));
    EnvoiInscription envoi(constantesPair(pair));
    Releve releve;
    releve.brancher(envoi);
    envoi.demarrer(inscription(), paquet, QStringLiteral("12"));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 20000);

    QCOMPARE(releve.verdicts.size(), 1);
    const EnvoiInscription::Verdict &v = releve.verdicts.at(0);
    QVERIFY2(int(v.issue) == issue, qPrintable(v.message + QLatin1Char('\n') + v.detail));
    QCOMPARE(pair.fichiers.value(QStringLiteral("/UR12/1234567890.zip")), remplace ? contenu : precedent);
    // Only the final path may remain among the peer's files: no temporary and no ".ancien".
    QCOMPARE(pair.fichiers.keys(), QStringList{QStringLiteral("/UR12/1234567890.zip")});
    QCOMPARE(v.temporaireRestant, temporaireRestant);
    QCOMPARE(v.message.contains(QStringLiteral("« 1234567890.zip.envoi » est peut-être resté")),
             temporaireRestant);
    if (!commandes.isEmpty()) {
        // The sequence is taken from the first expected command onward. PORT lines are removed,
        // because data-connection setup can come between commands.
        QStringList depuisStor = pair.lignes.mid(pair.lignes.indexOf(commandes.first()));
        depuisStor.removeIf([](const QString &l) { return l.startsWith(QLatin1String("PORT ")); });
        QCOMPARE(depuisStor, commandes);
    }
}

void TestEnvoiInscription::annulation_data() {
    QTest::addColumn<PairFTPScripte::Faute>("faute");
    QTest::addColumn<bool>("storEnvoye");
    using F = PairFTPScripte::Faute;
    QTest::newRow("serveur muet dès la connexion") << F::Muet << false;
    QTest::newRow("serveur muet sur STOR") << F::MuetSurStor << true;
    QTest::newRow("connexion de données jamais ouverte") << F::NOuvrePasDonnees << true;
}

// Un serveur qui se tait garde l'envoi, avec les délais de l'outil, des dizaines de secondes :
// « Annuler » l'arrête sans les attendre, sans rien remplacer.
void TestEnvoiInscription::annulation() {
    QFETCH(PairFTPScripte::Faute, faute);
    QFETCH(bool, storEnvoye);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = faute;
    const QByteArray precedent("envoi précédent");
    pair.fichiers.insert(QStringLiteral("/UR12/1234567890.zip"), precedent);
    const QString paquet = m_travail.filePath(QStringLiteral("1234567890.zip"));
    QVERIFY(FichiersTest::ecrireTout(paquet, contenuPaquet(100'000)));
    // 30000 ms timeouts: no timeout of the tool can fire within the 3 s allowed below, so only the
    // cancel can end the send.
    EnvoiInscription envoi(constantesPair(pair, 30000));
    Releve releve;
    releve.brancher(envoi);
    QList<bool> annulable;
    connect(&envoi, &EnvoiInscription::annulableChange, &envoi, [&](bool a) { annulable << a; });
    // Cancelling before any start returns false and emits nothing.
    QVERIFY(!envoi.annuler());
    envoi.demarrer(inscription(), paquet, QStringLiteral("12"));
    // demarrer itself emits annulableChange(true) before returning.
    QCOMPARE(annulable, QList<bool>{true});
    const QString attendue = storEnvoye ? QStringLiteral("STOR 1234567890.zip.envoi") : QStringLiteral("");
    // The test waits until the send is stuck at the point each row targets: STOR received, or the
    // first connection accepted.
    QTRY_VERIFY_WITH_TIMEOUT(storEnvoye ? pair.lignes.contains(attendue) : pair.connexions == 1, 10000);
    // The extra 300 ms makes the cancel land while the peer is already silent.
    QTest::qWait(300);
    QVERIFY(envoi.annuler());
    // A second cancel returns false: a send can only be cancelled once.
    QVERIFY(!envoi.annuler());
    // Plus tôt que le plus court des délais de l'outil (5 s pour la réponse à QUIT) : Annuler n'en
    // attend aucun. Sa latence elle-même se mesure dans bench_ftp.
    QTRY_COMPARE_WITH_TIMEOUT(releve.verdicts.size(), 1, 3000);
    QCOMPARE(int(releve.verdicts.at(0).issue), int(EnvoiInscription::Verdict::Issue::Annule));
    QVERIFY(releve.verdicts.at(0).message.startsWith(EnvoiInscription::MessageAnnule));
    QCOMPARE(releve.legendes, QStringList{QStringLiteral("Annulation…")});
    // annulableChange was emitted exactly twice: true at the start, false on cancel.
    QCOMPARE(annulable, (QList<bool>{true, false}));
    QTRY_VERIFY(releve.termine);
    QCOMPARE(pair.fichiers.value(QStringLiteral("/UR12/1234567890.zip")), precedent);
    QVERIFY(!pair.lignes.contains(QStringLiteral("RNTO 1234567890.zip")));
    // Un transfert demandé est arrêté par ABOR, que le serveur entende ou non.
    QCOMPARE(pair.lignes.contains(QStringLiteral("ABOR")), storEnvoye);
}

// Le national : le paquet puis l'avis, et le verdict de l'envoi seulement une fois l'avis remis.
void TestEnvoiInscription::envoiNationalEtAvis() {
    // A real relay started with the test account; the test fails if it cannot start.
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    const QString paquet = m_travail.filePath(QStringLiteral("0123456789.zip"));
    QVERIFY(FichiersTest::ecrireTout(paquet, contenuPaquet(100'000)));
    EnvoiInscription envoi(constantes(&m_ftp, smtp.port()));
    Releve releve;
    releve.brancher(envoi);
    // -1 until the verdict arrives. This handler is connected after brancher, so it runs after
    // Releve's handler. A count of 1 shows that the mail was already delivered when the verdict
    // came.
    qsizetype courrielsAuVerdict = -1;
    connect(&envoi, &EnvoiInscription::verdict, &envoi,
            [&] { courrielsAuVerdict = smtp.messagesRecus().size(); });
    // Region "00" is the national case: the package goes to /UR00 and a notice follows.
    envoi.demarrer(inscription(), paquet, QStringLiteral("00"));
    QTRY_VERIFY_WITH_TIMEOUT(releve.termine, 30000);
    QCOMPARE(releve.ordre,
             (QStringList{QStringLiteral("avis"), QStringLiteral("verdict"), QStringLiteral("termine")}));
    QVERIFY2(releve.avis.at(0).accepte(), qPrintable(releve.avis.at(0).texte()));
    QCOMPARE(releve.avis.at(0).texte(), QStringLiteral("L'avis par courriel a été remis au relais."));
    QVERIFY(releve.verdicts.at(0).reussi());
    QCOMPARE(courrielsAuVerdict, qsizetype(1));
    QCOMPARE(releve.legendes, (QStringList{QStringLiteral("Vérification par le serveur…"),
                                           QStringLiteral("Envoi de l'avis par courriel…")}));
    QVERIFY(QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));
}

// L'avis manqué (relais arrêté) : le paquet est sur le serveur, mais le verdict n'est pas une
// réussite ; le relais revenu, « Renvoyer l'avis » le remet, sans renvoyer le paquet. Chaque
// tentative a sa ligne au journal.
void TestEnvoiInscription::avisManqueEtRenvoi() {
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    // The relay is stopped right after starting. Its port is known but closed, so the notice fails
    // as Injoignable.
    smtp.arreter();
    const QString paquet = m_travail.filePath(QStringLiteral("0123456789.zip"));
    QVERIFY(FichiersTest::ecrireTout(paquet, contenuPaquet(100'000)));
    EnvoiInscription envoi(constantes(&m_ftp, smtp.port()));
    const QString journal = m_travail.filePath(QStringLiteral("avis/envois.txt"));
    envoi.setJournal(journal);
    Releve releve;
    // The verdict stays open so that renvoyerAvis() can be called after it.
    releve.garderOuvert = true;
    releve.brancher(envoi);
    // Resending the notice returns false before any send has taken place.
    QVERIFY(!envoi.renvoyerAvis());
    envoi.demarrer(inscription(), paquet, QStringLiteral("00"));
    QTRY_COMPARE_WITH_TIMEOUT(releve.verdicts.size(), 1, 30000);
    const EnvoiInscription::Verdict premier = releve.verdicts.at(0);
    QCOMPARE(int(premier.issue), int(EnvoiInscription::Verdict::Issue::TransfereSansAvis));
    QVERIFY(!premier.reussi());
    // The package is on the server (surLeServeur) even though the verdict is not a success.
    QVERIFY(premier.surLeServeur());
    QCOMPARE(int(premier.avis.issue), int(EnvoiInscription::VerdictAvis::Issue::Injoignable));
    QCOMPARE(premier.message, EnvoiInscription::MessageAvisNonEnvoye(QStringLiteral("00"), premier.avis));
    QVERIFY2(premier.message.startsWith(QStringLiteral(
                 "Votre tetravue a bien été transféré sur le Serveur LNA, mais l'avis par courriel qui "
                 "prévient la LNA n'a pas pu être envoyé : le relais de courrier est injoignable.\nDétail : "
                 "500 ")),
             qPrintable(premier.message));
    QVERIFY(premier.message.endsWith(
        QStringLiteral("\nPour terminer, merci de vous rendre sur le site des concours nationaux \nafin de "
                       "finaliser votre inscription.")));

    // The relay comes back on the port already stored in envoi's constants; the resend below needs
    // that.
    QVERIFY2(smtp.redemarrer(&erreur), qPrintable(erreur));
    QVERIFY(envoi.renvoyerAvis());
    QTRY_COMPARE_WITH_TIMEOUT(releve.verdicts.size(), 2, 15000);
    QVERIFY(releve.verdicts.at(1).reussi());
    QCOMPARE(releve.verdicts.at(1).message, EnvoiInscription::MessageReussite(QStringLiteral("00")));
    // Only the resent notice reached the relay, and the package was not sent again.
    QCOMPARE(smtp.messagesRecus().size(), 1);
    // Since garderOuvert is set, the verdict handler did not close the send, so the test closes
    // it.
    envoi.fermer();
    QTRY_VERIFY(releve.termine);

    const QList<QByteArray> lignes = FichiersTest::lireTout(journal).split('\n');
    // Two journal lines plus the empty part after the final newline.
    QCOMPARE(lignes.size(), 3);
    QVERIFY2(lignes.at(0).contains("\tenvoi : transféré\tavis : le relais de courrier est injoignable (500 "),
             lignes.at(0).constData());
    QVERIFY2(lignes.at(1).endsWith("\tenvoi : déjà transféré, avis renvoyé\tavis : remis"),
             lignes.at(1).constData());
}

// L'échange exact d'un avis : EHLO, AUTH LOGIN, enveloppe pour les deux destinataires, message dont
// le point de tête est doublé, QUIT ; la copie cachée n'apparaît dans aucun en-tête.
void TestEnvoiInscription::avisEchangeExact() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    // The scripted replies are played in order, one per client command, from EHLO through the end
    // of DATA. The 251 answer to the second recipient is accepted like 250.
    pair.ajouterReponse("250-pair.test\r\n250 AUTH LOGIN\r\n");
    pair.ajouterReponse("334 VXNlcm5hbWU6\r\n");
    pair.ajouterReponse("334 UGFzc3dvcmQ6\r\n");
    pair.ajouterReponse("235 2.7.0 OK\r\n");
    pair.ajouterReponse("250 2.1.0 OK\r\n");
    pair.ajouterReponse("250 2.1.5 OK\r\n");
    pair.ajouterReponse("251 2.1.5 Fait suivre\r\n");
    pair.ajouterReponse("354 Envoyez\r\n");
    pair.ajouterReponse("250 2.0.0 Recu\r\n");
    // No FTP server is given: only the notice is exercised, through envoyerAvis.
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    c.smtpCompte = QStringLiteral("user");
    c.smtpMotDePasse = QStringLiteral("secret");
    c.destinataire = QStringLiteral("tetravue@lna.test");
    c.copieCachee = QStringLiteral("copie@lna.test");
    EnvoiInscription envoi(c);
    Releve releve;
    releve.brancher(envoi);
    // The name ".NET" makes a body line start with a dot, which must go out doubled. The display
    // name is dropped from the envelope address.
    envoi.envoyerAvis(inscription(QStringLiteral(".NET"), QStringLiteral("Jean Dupont <jean@exemple.test>")));
    // The mail client is found among envoi's children by its object name, "SmtpCli1".
    TSmtpCli *client = envoi.findChild<TSmtpCli *>(QStringLiteral("SmtpCli1"));
    QVERIFY(client);
    JournalSmtp journal(*client);
    QTRY_COMPARE_WITH_TIMEOUT(releve.avis.size(), 1, 10000);
    // "fin:6:0" is the last expected event and comes after the disconnection, so waiting for it
    // ensures the list is complete.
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
    // The body ends with the dot-stuffed line in a single-byte encoding, then the lone dot that
    // ends DATA.
    QVERIFY2(donnees.endsWith("\r\n\r\n..NET Jean N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : "
                              "Les saisons.\r\n.\r\n"),
             donnees.constData());
    QVERIFY(donnees.startsWith("From: \"Jean Dupont\" <jean@exemple.test>\r\nTo: tetravue@lna.test\r\n"));
    // The blind copy appears only in the envelope (RCPT), never in the message data.
    QVERIFY(!donnees.contains("copie@lna.test"));
}

// Sans compte, HELO ; un premier destinataire refusé arrête l'avis avant le second.
void TestEnvoiInscription::avisPremierDestinataireRefuse() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    pair.ajouterReponse("250 pair.test\r\n");
    pair.ajouterReponse("250 OK\r\n");
    pair.ajouterReponse("550 5.1.1 Boite inconnue\r\n");
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    // With no account, the client greets with HELO and skips authentication.
    c.smtpCompte.clear();
    // Two recipients separated by "; ". Only the first is tried, because its 550 ends the notice.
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
    // The test waits for all 4 lines, so that QUIT has arrived before the exact list is compared.
    QTRY_COMPARE_WITH_TIMEOUT(pair.lignesRecues().size(), 4, 10000);
    QCOMPARE(pair.lignesRecues(), (QList<QByteArray>{"HELO Outil_Tetravue", "MAIL FROM:<a@exemple.test>",
                                                     "RCPT TO:<inconnu@lna.test>", "QUIT"}));
    QVERIFY(journal.evenements.contains(QStringLiteral("fin:4:550")));
    // The relay's refusal is recorded once, exactly as received.
    QCOMPARE(journal.erreurs, QStringList{QStringLiteral("550 5.1.1 Boite inconnue")});
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::DestinataireRefuse));
    QCOMPARE(releve.avis.at(0).detail, QStringLiteral("550 5.1.1 Boite inconnue"));
    QCOMPARE(releve.avis.at(0).texte(),
             QStringLiteral("L'avis par courriel n'a pas pu être envoyé : le relais de courrier a refusé une "
                            "adresse du destinataire.\nRéponse du relais : 550 5.1.1 Boite inconnue"));
}

// Mot de passe refusé : l'identification refusée, avec la réponse complète du relais, puis QUIT.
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
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::IdentificationRefusee));
    QCOMPARE(releve.avis.at(0).texte(),
             QStringLiteral("L'avis par courriel n'a pas pu être envoyé : le relais de courrier a refusé "
                            "l'identification de l'outil.\nRéponse du relais : 535 5.7.8 Authentication "
                            "credentials invalid"));
    // Five lines: EHLO, AUTH LOGIN, account, password, then QUIT after the 535 refusal.
    QTRY_COMPARE(pair.lignesRecues().size(), 5);
    QVERIFY(pair.lignesRecues().at(0).startsWith("EHLO "));
    QCOMPARE(pair.lignesRecues().at(1), QByteArray("AUTH LOGIN"));
    QCOMPARE(pair.lignesRecues().at(4), QByteArray("QUIT"));
    // No mail exchange is left running after the refusal.
    QVERIFY(!envoi.MailRunning());
}

// Un relais réel : LOGIN accepté, l'enveloppe, les en-têtes dans l'ordre et le corps en windows-1252.
// Un mot de passe refusé n'y dépose rien.
void TestEnvoiInscription::avisAuRelaisReel() {
    QString raison;
    // The test fails, rather than skipping, when the real relay cannot run here.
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
        QCOMPARE(int(releve.avis.at(0).issue),
                 int(EnvoiInscription::VerdictAvis::Issue::IdentificationRefusee));
        QVERIFY2(releve.avis.at(0).detail.startsWith(QLatin1String("535 ")),
                 qPrintable(releve.avis.at(0).detail));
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
    // Two authentications on the relay: the refused one from the block above, then the accepted
    // one.
    QCOMPARE(auths.size(), 2);
    QCOMPARE(auths.last().mecanisme, QStringLiteral("LOGIN"));
    QVERIFY(auths.last().acceptee);
    const ServeurSmtpPython::MessageRecu m = serveur.messagesRecus().first();
    QCOMPARE(m.expediteur, QStringLiteral("jean.dupont@exemple.test"));
    QCOMPARE(m.destinataires,
             (QStringList{QStringLiteral("tetravue@lna.test"), QStringLiteral("copie@lna.test")}));
    // The headers end at the first blank line. Each header name is the text before ':'. Splitting
    // on '\n' leaves a '\r' at the end of each line, which lies after the colon and does not
    // affect the name.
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
// des 10 s d'attente.
void TestEnvoiInscription::avisSansReponse() {
    PairSmtpScripte muet;
    // An empty greeting: the peer accepts the connection but never sends a banner.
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
    // The lower bound of 9990 ms allows for timer slack just under the 10 s wait; the upper bound
    // is the QTRY limit.
    QVERIFY2(duree >= 9990 && duree < 20000, qPrintable(QString::number(duree)));
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::SansReponse));
    QCOMPARE(releve.avis.at(0).texte(),
             QStringLiteral("L'avis par courriel n'a pas pu être envoyé : le relais de "
                            "courrier n'a pas répondu à temps."));
    // A single connection: a relay that never answers is not tried again.
    QCOMPARE(muet.nombreConnexions(), 1);
}

void TestEnvoiInscription::avisImpossible_data() {
    QTest::addColumn<QString>("cas");
    QTest::newRow("hôte introuvable") << "introuvable";
    QTest::newRow("connexion refusée") << "refusee";
    QTest::newRow("accueil 554") << "554";
}

// Les fautes sous le niveau SMTP disent que le relais est injoignable, avec la faute relevée, et
// l'avis se conclut sans attendre.
void TestEnvoiInscription::avisImpossible() {
    QFETCH(QString, cas);
    PairSmtpScripte pair;
    // The 554 greeting is set for every row, but only the "554" row actually reaches the peer. The
    // other rows redirect to an unknown host or a closed port.
    pair.setAccueil("554 service refuse\r\n");
    QVERIFY(pair.ecouter());
    ConstantesDeploiement c = constantes(nullptr, pair.port());
    // The .invalid top-level domain never resolves, so the host lookup fails.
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
    // Under 8 s: these faults end the notice without waiting for the 10 s reply timeout.
    QVERIFY2(chrono.elapsed() < 8000, qPrintable(QString::number(chrono.elapsed())));
    QCOMPARE(int(releve.avis.at(0).issue), int(EnvoiInscription::VerdictAvis::Issue::Injoignable));
    QVERIFY(!envoi.MailRunning());
    QVERIFY(!releve.avis.at(0).detail.isEmpty());
    // Only the 554 case has a relay reply to report, and it is passed on without its line ending.
    if (cas == QStringLiteral("554"))
        QCOMPARE(releve.avis.at(0).detail, QStringLiteral("554 service refuse"));
}

QTEST_GUILESS_MAIN(TestEnvoiInscription)
#include "tst_envoiinscription.moc"
