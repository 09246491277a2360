// Fenêtre de transfert et chemin complet d'une inscription depuis la fenêtre : création, paquet,
// envoi FTP (pyftpdlib) et avis par courriel (aiosmtpd), lancés par les tests sur 127.0.0.1 ;
// « Annuler », la légende de vérification, l'avis manqué et son renvoi, la question de
// remplacement. Les échanges de l'avis seul sont ceux du service (tst_envoiinscription).
#include "support/DeploiementDeTest.h"
#include "support/DialoguesScriptes.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/PairFTPScripte.h"
#include "support/PairSmtpScripte.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurSmtpPython.h"
#include "support/ShellDeTest.h"
#include "support/VerificationZip.h"
#include "support/ui/BancFenetre.h"
#include "ui/F_FTPZip.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/widgets/VoyantLed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

using namespace DeploiementDeTest;

// Builds the full success text by putting the place between "sur " and the closing line. Callers
// pass the place with its trailing space, so "le site des concours de l'UR12 " gives "...sur le
// site des concours de l'UR12 \nafin de finaliser votre inscription.", and that space before the
// newline is part of every expected text.
QString succes(const QString &lieu) {
    return QStringLiteral(
               "Votre tetravue a bien été transféré sur le Serveur LNA.\nPour terminer, merci de vous rendre "
               "sur ") +
           lieu + QStringLiteral("\nafin de finaliser votre inscription.");
}

// L'inscription que la fenêtre principale remet au transfert.
Inscription inscriptionDuTransfert() {
    // The digits of this member number, with the dashes dropped, give the package name the dialog
    // tests use: "12-3456-7890" matches "1234567890.zip".
    Inscription i;
    i.numeroAdherent = QStringLiteral("12-3456-7890");
    i.titre = QStringLiteral("Les saisons");
    return i;
}

// Wraps BancFenetre, opening the main window with the given deployment constants as soon as it is
// built. Its helpers use the inherited fenetre, maison and dialogues members.
struct Banc : BancFenetre {
    explicit Banc(const ConstantesDeploiement &c) { ouvrir(c); }

    // Quatre photographies, un numéro, un titre, puis Créer.
    void creer(const QString &numero, const QString &nom = QStringLiteral("DUPONT"),
               const QString &mail = QString()) {
        // Fills the form widgets directly with setText, then writes four JPEG files into maison
        // and assigns them to image slots 1 to 4.
        auto &f = *fenetre;
        f.Num_Adherent->setText(numero);
        f.Ed_Prenom->setText(QStringLiteral("Jean"));
        f.Ed_Nom->setText(nom);
        f.Ed_Mail->setText(mail);
        f.Nom_Tetravue->setText(QStringLiteral("Les saisons"));
        for (int i = 1; i <= 4; ++i) {
            const QString chemin = maison.filePath(QStringLiteral("p%1.jpg").arg(i));
            // Each image gets its own width (1300, 1400, 1500 and 1600 pixels, all 800 high), so
            // the four inputs differ.
            FichiersTest::ecrireTout(chemin, FabriqueJpeg::Jpeg(1200 + 100 * i, 800));
            QString erreur;
            // A failed QVERIFY2 in this helper returns from creer only, not from the calling test
            // function. The caller keeps running, and QTest reports the failure at the end.
            QVERIFY2(f.AffecterImage(chemin, i, &erreur), qPrintable(erreur));
        }
        f.InfosChangent();
        f.Bt_CreerClick();
        // Creation must end on its success message. The list is cleared afterwards so later
        // comparisons only see messages from the transfer.
        QCOMPARE(dialogues.textesMessages().last(), QStringLiteral("Tous les fichiers ont été créés."));
        dialogues.messages.clear();
    }

    // Queues the answer the scripted dialogs give to the next question, then clicks the transfer
    // button. The default "Oui" accepts a replacement when the server already holds a package. The
    // questionDeRemplacement rows pass the other answers.
    void transferer(Dialogues::Reponse reponse = Dialogues::Reponse::Oui) {
        dialogues.reponses.enqueue(reponse);
        fenetre->Bt_TransferZipClick();
    }
};

} // namespace

class TestTransfert : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fermeeAvantLeDepart();
    void cheminLongDuPaquet();
    void transfertReussi();
    void echecs_data();
    void echecs();
    void fautesPendantLEnvoi_data();
    void fautesPendantLEnvoi();
    void cheminCompletRegional();
    void cheminCompletNational();
    void nationalParLeNumero();
    void questionDeRemplacement_data();
    void questionDeRemplacement();
    void annuler_data();
    void annuler();
    void avisManque_data();
    void avisManque();

private:
    // FTP server started once in initTestCase and shared by the test functions that pass &m_ftp to
    // constantes. nationalParLeNumero and questionDeRemplacement start their own server instead.
    ServeurFTPTest m_ftp;
};

// Only the folders UR00 and UR12 are created. Region "34" in echecs therefore finds no folder on
// the server.
void TestTransfert::initTestCase() {
    ServeurFTPTest::Options options;
    options.dossiers = {QStringLiteral("UR00"), QStringLiteral("UR12")};
    QVERIFY2(m_ftp.demarrer(options), qPrintable(m_ftp.erreur()));
}

// The dialog is modal, so the Close click is scheduled with a timer before exec() and fires inside
// its event loop. The FTPDIR.TXT file written beforehand must be gone after closing, even though
// no transfer started.
void TestTransfert::fermeeAvantLeDepart() {
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    const QString liste = travail.filePath(QStringLiteral("FTPDIR.TXT"));
    FichiersTest::ecrireTout(liste, "liste");
    // Other tests pass the mail relay port as the second argument of constantes. These dialog-only
    // tests pass 0.
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, constantes(&m_ftp, 0), inscriptionDuTransfert());
    dialogue.setNumUR(QStringLiteral("12"));
    // The package path points to a file that was never written. The label still shows its name,
    // with a size of 0.0 Moctets.
    dialogue.LeFichierZip = travail.filePath(QStringLiteral("1234567890.zip"));
    QCOMPARE(dialogue.windowTitle(), QStringLiteral("Inscription et transfert des fichiers"));
    QCOMPARE(dialogue.size(), QSize(412, 224));
    QTimer::singleShot(300, &dialogue, [&] { dialogue.Bt_Fermer->click(); });
    dialogue.exec();
    QVERIFY(!dialogue.transfertCommence());
    QVERIFY(!dialogue.Bt_Annuler->isEnabled());
    QVERIFY(!QFile::exists(liste));
    QVERIFY(dialogues.messages.isEmpty());
    QVERIFY(dialogue.Lb_FichierZip->text().endsWith(QStringLiteral("1234567890.zip (0.0 Moctets)")));
}

// Un paquet au fond d'un long chemin : le chemin se raccourcit en son milieu, le nom du paquet
// et sa taille restent entiers dans la ligne, le chemin complet est dans l'infobulle.
void TestTransfert::cheminLongDuPaquet() {
    // The path is made long on purpose so that the single-line label has to shorten it.
    QTemporaryDir travail;
    const QString dossier = travail.filePath(
        QStringLiteral("home/jean-baptiste.delacroix-montesquieu/Documents/Photographies du club/"
                       "Concours nationaux de la saison/Tetravue/Temp"));
    QVERIFY(QDir().mkpath(dossier));
    const QString paquet = dossier + QStringLiteral("/1234567890.zip");
    // 1,500,000 bytes show as "1.5 Moctets", and 2,345,678 as "2.3" in transfertReussi. The size
    // is therefore in millions of bytes: dividing by 1,048,576 would give 1.4 and 2.2.
    QVERIFY(FichiersTest::ecrireTout(paquet, QByteArray(1'500'000, 'z')));
    DialoguesScriptes dialogues;
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, constantes(&m_ftp, 0), inscriptionDuTransfert());
    dialogue.setNumUR(QStringLiteral("12"));
    dialogue.LeFichierZip = paquet;
    QTimer::singleShot(300, &dialogue, [&] { dialogue.Bt_Fermer->click(); });
    dialogue.exec();
    QVERIFY(!dialogue.transfertCommence());
    const QLabel *ligne = dialogue.Lb_FichierZip;
    QVERIFY2(ligne->text().endsWith(QStringLiteral("1234567890.zip (1.5 Moctets)")),
             qPrintable(ligne->text()));
    // U+2026 is the horizontal ellipsis. Its presence shows the path was elided rather than cut,
    // and the next check proves the elided text fits the label's content width.
    QVERIFY(ligne->text().contains(QChar(0x2026)));
    QVERIFY(ligne->fontMetrics().horizontalAdvance(ligne->text()) <= ligne->contentsRect().width());
    QCOMPARE(ligne->toolTip(), paquet + QStringLiteral(" (1.5 Moctets)"));
}

void TestTransfert::transfertReussi() {
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    const QString paquet = travail.filePath(QStringLiteral("1234567890.zip"));
    // Each byte is i*7 truncated to a char, so the content varies along the file. A misplaced or
    // dropped block then breaks the byte-for-byte comparison with the uploaded copy.
    QByteArray contenu(2'345'678, '\0');
    for (int i = 0; i < contenu.size(); ++i)
        contenu[i] = char(i * 7);
    FichiersTest::ecrireTout(paquet, contenu);
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, constantes(&m_ftp, 0), inscriptionDuTransfert());
    dialogue.setNumUR(QStringLiteral("12"));
    dialogue.LeFichierZip = paquet;

    // Every value the progress bar takes is recorded, along with its caption at the moment it
    // reaches 100.
    QList<int> pourcentages;
    QString legendeA100;
    connect(dialogue.Avancement, &QProgressBar::valueChanged, &dialogue, [&](int v) {
        pourcentages << v;
        if (v == 100)
            legendeA100 = dialogue.Avancement->text();
    });
    // A zero-interval timer runs on each pass of the dialog's event loop. The first time the
    // transfer has started with Close disabled, it tries reject() and then close(), once only
    // thanks to "tente". Both must leave the dialog visible.
    bool fermetureRefusee = false, tente = false, annulableEnCours = false;
    QTimer sonde;
    connect(&sonde, &QTimer::timeout, &dialogue, [&] {
        if (dialogue.transfertCommence() && !dialogue.Bt_Fermer->isEnabled() && !tente) {
            tente = true;
            annulableEnCours = dialogue.Bt_Annuler->isEnabled();
            // reject() is virtual in QDialog, so the cast still reaches any override in
            // TFen_FTPZip. It only makes the call go through the QDialog interface.
            static_cast<QDialog &>(dialogue).reject();
            // QWidget::close() returns false when the close event is ignored. The dialog must
            // refuse and also still be shown.
            fermetureRefusee = !dialogue.close() && dialogue.isVisible();
        }
    });
    sonde.start(0);
    QColor voyantAuMessage;
    QString libelleAuMessage, legendeAuMessage;
    bool annulableAuMessage = true;
    // Runs at the moment the scripted message box opens. It captures the LED colour, the
    // connection caption, the progress caption and the Cancel state as they were before the dialog
    // disconnects.
    dialogues.surMessage = [&](const DialoguesScriptes::Message &) {
        voyantAuMessage = dialogue.LedConnexion->couleurAffichee();
        libelleAuMessage = dialogue.Lb_Connexion->text();
        legendeAuMessage = dialogue.Avancement->text();
        annulableAuMessage = dialogue.Bt_Annuler->isEnabled();
    };
    QElapsedTimer chrono;
    chrono.start();
    dialogue.exec();
    sonde.stop();
    QVERIFY(chrono.elapsed() >= 1400);
    QCOMPARE(dialogues.textesMessages(),
             QStringList{succes(QStringLiteral("le site des concours de l'UR12 "))});
    // The file stored under /UR12 on the server must equal the local package byte for byte.
    QCOMPARE(FichiersTest::lireTout(m_ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip"))), contenu);
    QVERIFY(dialogue.Lb_FichierZip->text().endsWith(QStringLiteral("1234567890.zip (2.3 Moctets)")));
    QVERIFY(tente);
    QVERIFY(fermetureRefusee);
    // « Annuler » pendant l'envoi, plus au verdict ; après 100 %, la barre dit que le serveur vérifie.
    QVERIFY(annulableEnCours);
    QVERIFY(!annulableAuMessage);
    QCOMPARE(legendeA100, QStringLiteral("100%  Transférés"));
    QCOMPARE(legendeAuMessage, QStringLiteral("Vérification par le serveur…"));
    // La barre a avancé par étapes jusqu'à 100.
    QVERIFY(pourcentages.size() > 10);
    QCOMPARE(pourcentages.last(), 100);
    QVERIFY(std::is_sorted(pourcentages.begin(), pourcentages.end()));
    // Le message est montré connexion ouverte ; ensuite déconnexion, voyant rouge, fenêtre fermée.
    QCOMPARE(voyantAuMessage, QColor(0, 255, 0));
    QCOMPARE(libelleAuMessage, QStringLiteral("Connecté au serveur"));
    QCOMPARE(dialogue.LedConnexion->couleurAffichee(), QColor(255, 0, 0));
    QCOMPARE(dialogue.Lb_Connexion->text(), QStringLiteral("En attente de connexion"));
    QVERIFY(!dialogue.isVisible());
    QVERIFY(dialogue.Bt_Fermer->isEnabled());
}

void TestTransfert::echecs_data() {
    QTest::addColumn<QString>("region");
    QTest::addColumn<bool>("mauvaisMotDePasse");
    QTest::addColumn<bool>("paquetPresent");
    QTest::addColumn<QString>("message");
    // Each row gives the region, whether the FTP password is replaced by a wrong one, whether the
    // package file exists, and the one message expected.
    QTest::newRow("mot de passe refusé")
        << "12" << true << true << EnvoiInscription::MessageIdentificationRefusee;
    QTest::newRow("dossier de région absent")
        << "34" << false << true
        << "Il n'a pas été possible d'atteindre les répertoires dédiés sur le Serveur LNA. ";
    QTest::newRow("paquet absent")
        << "12" << false << false
        << "Il n'a pas été possible de transférer votre tetravue sur le Serveur LNA. ";
}

void TestTransfert::echecs() {
    QFETCH(QString, region);
    QFETCH(bool, mauvaisMotDePasse);
    QFETCH(bool, paquetPresent);
    QFETCH(QString, message);
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    ConstantesDeploiement c = constantes(&m_ftp, 0);
    // Only the FTP password in the constants changes, so the server refuses the login while the
    // host and port stay valid.
    if (mauvaisMotDePasse)
        c.ftpMotDePasse = QStringLiteral("faux");
    const QString paquet = travail.filePath(QStringLiteral("5555555555.zip"));
    if (paquetPresent)
        FichiersTest::ecrireTout(paquet, "PK");
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, c, inscriptionDuTransfert());
    dialogue.setNumUR(region);
    dialogue.LeFichierZip = paquet;
    // No timer closes this dialog. exec() can only return because the dialog starts the transfer
    // by itself and closes after the failure message.
    dialogue.exec();
    QCOMPARE(dialogues.textesMessages(), QStringList{message});
    QCOMPARE(dialogue.LedConnexion->couleurAffichee(), QColor(255, 0, 0));
    QVERIFY(!dialogue.isVisible());
    if (!paquetPresent)
        QVERIFY(dialogue.Lb_FichierZip->text().endsWith(QStringLiteral("(0.0 Moctets)")));
    // Whatever the failure, no package with this name may appear in the UR12 folder of the shared
    // server.
    QVERIFY(!QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR12/5555555555.zip"))));
}

void TestTransfert::fautesPendantLEnvoi_data() {
    // Each Faute value makes the scripted FTP peer misbehave at a different point of the STOR
    // exchange: refusal codes, a cut data connection, a wrong remote size, or silence.
    QTest::addColumn<PairFTPScripte::Faute>("faute");
    using F = PairFTPScripte::Faute;
    QTest::newRow("550 sur STOR") << F::Stor550;
    QTest::newRow("553 sur STOR") << F::Stor553;
    QTest::newRow("452 disque plein") << F::Stor452;
    QTest::newRow("552 après les données") << F::Stor552ApresDonnees;
    QTest::newRow("426 après 150") << F::Stor426Apres150;
    QTest::newRow("données coupées à mi-chemin") << F::CoupeDonneesMiChemin;
    QTest::newRow("coupé mais confirmé") << F::CoupeEtConfirme;
    QTest::newRow("taille distante fausse") << F::TailleFausse;
    QTest::newRow("connexion de données jamais ouverte") << F::NOuvrePasDonnees;
    QTest::newRow("serveur muet sur STOR") << F::MuetSurStor;
}

// Un envoi interrompu ou non confirmé finit sur le message d'échec, jamais sur celui de réussite ;
// les activations répétées de la fenêtre pendant l'envoi ne lancent pas de second transfert.
void TestTransfert::fautesPendantLEnvoi() {
    QFETCH(PairFTPScripte::Faute, faute);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = faute;
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    const QString paquet = travail.filePath(QStringLiteral("1234567890.zip"));
    // 3 MiB whose byte pattern also shifts every 4096 bytes (the i / 4096 term), so blocks at
    // different offsets are not identical.
    QByteArray contenu(3 * 1024 * 1024, '\0');
    for (int i = 0; i < contenu.size(); ++i)
        contenu[i] = char(i * 13 + i / 4096);
    FichiersTest::ecrireTout(paquet, contenu);
    // This overload of constantes points the FTP settings at the scripted peer instead of the
    // pyftpdlib server.
    ConstantesDeploiement c = constantes(pair);
    // Délais courts : les fautes d'attente du pair se concluent en une seconde et demie.
    c.delaisFTP.reponseMs = 1500;
    c.delaisFTP.ouvertureDonneesMs = 1500;
    c.delaisFTP.donneesMs = 1500;
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, c, inscriptionDuTransfert());
    dialogue.setNumUR(QStringLiteral("12"));
    dialogue.LeFichierZip = paquet;
    // Calls FormActivate every 200 ms for the whole transfer, as repeated window activations
    // would. The checks on a single STOR line and a single connection show that none of these
    // calls starts a second upload.
    QTimer reactivation;
    connect(&reactivation, &QTimer::timeout, &dialogue, [&] { dialogue.FormActivate(); });
    reactivation.start(200);
    dialogue.exec();
    reactivation.stop();
    // Le message d'échec, suivi au besoin de la ligne sur le fichier temporaire resté.
    QCOMPARE(dialogues.messages.size(), 1);
    QVERIFY2(dialogues.messages.at(0).texte.startsWith(
                 QStringLiteral("Il n'a pas été possible de transférer votre tetravue sur le Serveur LNA. ")),
             qPrintable(dialogues.messages.at(0).texte));
    // The peer records every command line it receives. Exactly one STOR means no retry after the
    // fault.
    QCOMPARE(pair.lignes.filter(QStringLiteral("STOR ")).size(), 1);
    QCOMPARE(pair.connexions, 1);
    QCOMPARE(dialogue.LedConnexion->couleurAffichee(), QColor(255, 0, 0));
    QVERIFY(!dialogue.isVisible());
}

void TestTransfert::cheminCompletRegional() {
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    Banc banc(constantes(&m_ftp, smtp.port()));
    // "12-3456-7890" is sent to the UR12 folder as "1234567890.zip". The regional box is checked
    // before the transfer.
    banc.creer(QStringLiteral("12-3456-7890"));
    banc.fenetre->TypeCompetRegionaux->setChecked(true);
    // Two passes with the same package: the second finds the first on the server and uses the
    // default "Oui" queued by transferer to replace it.
    for (int fois = 1; fois <= 2; ++fois) {
        banc.transferer();
        QCOMPARE(banc.dialogues.textesMessages(),
                 QStringList{succes(QStringLiteral("le site des concours de l'UR12 "))});
        // Opens the uploaded archive and checks it against the list of files the session exported.
        VerificationZip::verifierPaquet(m_ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip")),
                                        banc.fenetre->session().FichiersAExporter);
        // verifierPaquet's own checks only return from that helper. Stopping here keeps a failed
        // first pass from running the second one on bad data.
        if (QTest::currentTestFailed())
            return;
        // Le second envoi remplace le premier au lieu de s'y ajouter.
        QCOMPARE(QFileInfo(m_ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip"))).size(),
                 QFileInfo(banc.fenetre->session().RepertoireDestination + QStringLiteral("1234567890.zip"))
                     .size());
        banc.dialogues.messages.clear();
    }
    // A regional entry sends no mail, even with a working relay running.
    QVERIFY(smtp.messagesRecus().isEmpty());
    // Le paquet reste dans le dossier de travail et le bouton reste disponible.
    QVERIFY(QFile::exists(banc.fenetre->session().RepertoireDestination + QStringLiteral("1234567890.zip")));
    QVERIFY(banc.fenetre->Bt_TransferZip->isEnabled());
}

void TestTransfert::cheminCompletNational() {
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    Banc banc(constantes(&m_ftp, smtp.port()));
    // "01-2345-6789" is a national number: the package goes to /UR00 as "0123456789.zip". The
    // surname begins with a dot, so the mail body begins with one.
    banc.creer(QStringLiteral("01-2345-6789"), QStringLiteral(".NET"));
    // Le message de réussite ne paraît qu'une fois le courriel remis au relais.
    qsizetype courrielsAuMessage = -1;
    banc.dialogues.surMessage = [&](const DialoguesScriptes::Message &) {
        courrielsAuMessage = smtp.messagesRecus().size();
    };
    banc.transferer();
    QCOMPARE(banc.dialogues.textesMessages(),
             QStringList{succes(QStringLiteral("le site des concours nationaux "))});
    QCOMPARE(courrielsAuMessage, qsizetype(1));
    // Le journal des envois, à côté des inscriptions enregistrées.
    const QList<QByteArray> journal =
        FichiersTest::lireTout(banc.documents() + QStringLiteral("/Tetravue/envois.txt")).split('\n');
    QCOMPARE(journal.size(), 2);
    QVERIFY2(journal.at(0).contains("\t0123456789\t/UR00\t") &&
                 journal.at(0).endsWith("\tenvoi : transféré\tavis : remis"),
             journal.at(0).constData());
    QVERIFY(QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));

    const auto recus = smtp.messagesRecus();
    QCOMPARE(recus.size(), 1);
    QCOMPARE(recus.at(0).expediteur, ExpediteurDefaut);
    // The envelope carries both the recipient and the blind copy, while the headers checked below
    // must name neither "Bcc" nor the blind copy address.
    QCOMPARE(recus.at(0).destinataires, QStringList({Destinataire, CopieCachee}));
    const QByteArray octets = recus.at(0).octets;
    const QList<QByteArray> lignes = octets.split('\n');
    QStringList entetes;
    // Lines are split on '\n', so the blank line ending CRLF headers appears as "\r". Each header
    // name is the text before its colon. A line without a colon is kept whole, since left(-1)
    // returns the full line.
    for (const QByteArray &l : lignes) {
        if (l == "\r" || l.isEmpty())
            break;
        entetes << QString::fromLatin1(l.left(l.indexOf(':')));
    }
    // Both the set of headers and their order are fixed.
    QCOMPARE(entetes,
             QStringList({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Subject"),
                          QStringLiteral("Sender"), QStringLiteral("Mime-Version"),
                          QStringLiteral("Content-Type"), QStringLiteral("Content-Transfer-Encoding"),
                          QStringLiteral("Date"), QStringLiteral("Message-ID"), QStringLiteral("X-Mailer")}));
    QVERIFY(octets.contains(QByteArray("From: " + ExpediteurDefaut.toLatin1() + "\r\n")));
    QVERIFY(octets.contains(QByteArray("Sender: " + ExpediteurDefaut.toLatin1() + "\r\n")));
    QVERIFY(octets.contains(QByteArray("To: " + Destinataire.toLatin1() + "\r\n")));
    QVERIFY(octets.contains("Subject: Inscription d'un tetravue pour le National\r\n"));
    QVERIFY(octets.contains("Content-Type: text/plain; charset=\"windows-1252\"\r\n"));
    QVERIFY(octets.contains("Content-Transfer-Encoding: 8bit\r\n"));
    QVERIFY(octets.contains("X-Mailer: Composant SMTP Tetravue V8.8\r\n"));
    QVERIFY(!octets.contains("Bcc"));
    QVERIFY(!octets.contains(CopieCachee.toLatin1()));
    // The body follows the blank line. SMTP doubles a leading dot on the wire and the relay
    // removes it, so the line must arrive with one dot. The accented text is single-byte
    // windows-1252, as the Content-Type header above states.
    QVERIFY2(octets.contains(
                 "\r\n\r\n.NET Jean N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : Les saisons."),
             octets.constData());
}

// A number starting with "00" goes to national even with the regional box checked. The address
// typed in the form replaces the default sender, both in the envelope and in the From and Sender
// headers.
void TestTransfert::nationalParLeNumero() {
    ServeurSmtpPython smtp;
    QString erreur;
    QVERIFY2(smtp.demarrer(CompteSmtp, MotDePasseSmtp, &erreur), qPrintable(erreur));
    ServeurFTPTest ftp;
    QVERIFY(ftp.demarrer());
    Banc banc(constantes(&ftp, smtp.port()));
    banc.creer(QStringLiteral("00-1111-2222"), QStringLiteral("DUPONT"), QStringLiteral("jean@exemple.fr"));
    banc.fenetre->TypeCompetRegionaux->setChecked(true);
    banc.transferer();
    QCOMPARE(banc.dialogues.textesMessages(),
             QStringList{succes(QStringLiteral("le site des concours nationaux "))});
    QVERIFY(QFile::exists(ftp.cheminLocal(QStringLiteral("/UR00/0011112222.zip"))));
    const auto recus = smtp.messagesRecus();
    QCOMPARE(recus.size(), 1);
    QCOMPARE(recus.at(0).expediteur, QStringLiteral("jean@exemple.fr"));
    QVERIFY(recus.at(0).octets.contains("From: jean@exemple.fr\r\n"));
    QVERIFY(recus.at(0).octets.contains("Sender: jean@exemple.fr\r\n"));
}

void TestTransfert::questionDeRemplacement_data() {
    // Every answer other than an explicit "Oui": "Non", closing the question, or a question that
    // could not be shown.
    QTest::addColumn<Dialogues::Reponse>("reponse");
    QTest::newRow("Non") << Dialogues::Reponse::Non;
    QTest::newRow("Échap ou case de fermeture") << Dialogues::Reponse::Fermee;
    QTest::newRow("question impossible à montrer") << Dialogues::Reponse::Impossible;
}

// La question annonce qu'un envoi précédent va être remplacé : seul un « Oui » explicite envoie.
void TestTransfert::questionDeRemplacement() {
    QFETCH(Dialogues::Reponse, reponse);
    ServeurFTPTest ftp;
    QVERIFY(ftp.demarrer());
    Banc banc(constantes(&ftp, 0));
    banc.creer(QStringLiteral("12-3456-7890"));
    banc.fenetre->TypeCompetRegionaux->setChecked(true);
    // A previous package is put on the server first, so the transfer has to ask before replacing
    // it.
    QVERIFY(FichiersTest::ecrireTout(ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip")), "précédent"));
    banc.transferer(reponse);
    QCOMPARE(banc.dialogues.questions.size(), 1);
    QCOMPARE(banc.dialogues.questions.at(0).instruction, QStringLiteral("Attention !"));
    QVERIFY(banc.dialogues.messages.isEmpty());
    QCOMPARE(FichiersTest::lireTout(ftp.cheminLocal(QStringLiteral("/UR12/1234567890.zip"))),
             QByteArray("précédent"));
    // Only the old package is in the folder. Nothing was uploaded under another name, such as the
    // ".envoi" temporary name seen in annuler.
    QCOMPARE(QDir(ftp.cheminLocal(QStringLiteral("/UR12"))).entryList(QDir::Files),
             QStringList{QStringLiteral("1234567890.zip")});
    // Declining sends nothing and writes no entry in the log of sends.
    QVERIFY(!QFile::exists(banc.documents() + QStringLiteral("/Tetravue/envois.txt")));
}

void TestTransfert::annuler_data() {
    QTest::addColumn<PairFTPScripte::Faute>("faute");
    QTest::newRow("serveur muet dès la connexion") << PairFTPScripte::Faute::Muet;
    QTest::newRow("serveur muet sur STOR") << PairFTPScripte::Faute::MuetSurStor;
}

// Un serveur qui se tait : « Annuler » rend la main sans attendre les délais de l'outil, avec un
// message qui dit que rien n'a été remplacé, et la fenêtre se ferme.
void TestTransfert::annuler() {
    QFETCH(PairFTPScripte::Faute, faute);
    PairFTPScripte pair;
    QVERIFY(pair.ecouter());
    pair.faute = faute;
    // A package already on the peer, which a cancelled transfer must leave untouched.
    pair.fichiers.insert(QStringLiteral("/UR12/1234567890.zip"), "précédent");
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    const QString paquet = travail.filePath(QStringLiteral("1234567890.zip"));
    FichiersTest::ecrireTout(paquet, QByteArray(200'000, 'z'));
    ConstantesDeploiement c = constantes(pair);
    TFen_FTPZip dialogue(nullptr, travail.path(), dialogues, c, inscriptionDuTransfert());
    dialogue.setNumUR(QStringLiteral("12"));
    dialogue.LeFichierZip = paquet;
    QElapsedTimer chrono;
    qint64 dureeAuMessage = -1;
    dialogues.surMessage = [&](const DialoguesScriptes::Message &) {
        dureeAuMessage = chrono.elapsed();
    };
    // Le serveur s'est tu : on attend un peu, puis on clique.
    QTimer sonde;
    // Polls every 20 ms until the peer has gone silent at the expected step: one connection for
    // Muet, or the STOR of the ".envoi" temporary name for MuetSurStor. The upload goes to that
    // temporary name, not straight to the final one.
    connect(&sonde, &QTimer::timeout, &dialogue, [&] {
        const bool attendu = faute == PairFTPScripte::Faute::Muet
                                 ? pair.connexions == 1
                                 : pair.lignes.contains(QStringLiteral("STOR 1234567890.zip.envoi"));
        // The chrono starts only inside the delayed click, so chrono.isValid() also tells whether
        // a click is already scheduled. Together with stopping the timer, this makes sure only one
        // click is ever queued.
        if (!attendu || chrono.isValid() || !dialogue.Bt_Annuler->isEnabled())
            return;
        // Waits 300 ms after the silence is seen, then starts timing and clicks Cancel with a real
        // mouse event, so the button's enabled state matters.
        QTimer::singleShot(300, &dialogue, [&] {
            chrono.start();
            QTest::mouseClick(dialogue.Bt_Annuler, Qt::LeftButton);
        });
        sonde.stop();
    });
    sonde.start(20);
    dialogue.exec();
    QVERIFY(chrono.isValid());
    // Plus tôt que le plus court des délais de l'outil (5 s pour la réponse à QUIT) : Annuler n'en
    // attend aucun. La fenêtre est modale, la borne se lit donc après exec() ; la latence d'Annuler
    // elle-même se mesure dans bench_ftp.
    QVERIFY2(dureeAuMessage >= 0 && dureeAuMessage < 3000, qPrintable(QString::number(dureeAuMessage)));
    QCOMPARE(dialogues.messages.size(), 1);
    QVERIFY2(dialogues.messages.at(0).texte.startsWith(EnvoiInscription::MessageAnnule),
             qPrintable(dialogues.messages.at(0).texte));
    QVERIFY(!dialogue.isVisible());
    QVERIFY(!dialogue.Bt_Annuler->isEnabled());
    // Cancelling during STOR must not replace the file already on the server.
    QCOMPARE(pair.fichiers.value(QStringLiteral("/UR12/1234567890.zip")), QByteArray("précédent"));
}

void TestTransfert::avisManque_data() {
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("raison");
    // An empty detail means the message has no detail line at all: the reason's full stop is
    // followed directly by "\nPour terminer".
    QTest::addColumn<QString>("detail"); // début de la ligne de détail
    QTest::newRow("relais arrêté") << "arrete"
                                   << "le relais de courrier est injoignable"
                                   << "Détail : 500 Connect error";
    QTest::newRow("relais muet") << "muet"
                                 << "le relais de courrier n'a pas répondu à temps"
                                 << "";
    QTest::newRow("mauvais mot de passe") << "motdepasse"
                                          << "le relais de courrier a refusé l'identification de l'outil"
                                          << "Réponse du relais : 535 ";
    QTest::newRow("destinataire refusé") << "destinataire"
                                         << "le relais de courrier a refusé une adresse du destinataire"
                                         << "Réponse du relais : 550 ";
    QTest::newRow("renvoyé après le retour du relais") << "renvoi"
                                                       << "le relais de courrier est injoignable"
                                                       << "Détail : 500 Connect error";
}

// L'avis manqué d'un envoi national, par le vrai chemin de la fenêtre : un seul message, qui dit que
// le paquet est arrivé, pourquoi l'avis n'est pas parti (avec la réponse du relais) et offre
// « Renvoyer l'avis » ; la réussite n'est annoncée que quand l'avis est parti aussi.
void TestTransfert::avisManque() {
    QFETCH(QString, cas);
    QFETCH(QString, raison);
    QFETCH(QString, detail);
    ServeurSmtpPython smtp;
    // The relay starts with the tool's account. "motdepasse" changes the password the relay
    // expects, and "destinataire" makes it refuse the main recipient.
    ServeurSmtpPython::Options options{CompteSmtp, MotDePasseSmtp, {}, {}};
    if (cas == QLatin1String("motdepasse"))
        options.motDePasse = QStringLiteral("autre-mot-de-passe");
    if (cas == QLatin1String("destinataire"))
        options.destinatairesRefuses = QStringList{Destinataire};
    QString erreur;
    QVERIFY2(smtp.demarrer(options, &erreur), qPrintable(erreur));
    // The relay is stopped after it has started, so its port is known but nobody listens on it and
    // connecting fails. "renvoi" starts the same way and brings the relay back later.
    if (cas == QLatin1String("arrete") || cas == QLatin1String("renvoi"))
        smtp.arreter();
    PairSmtpScripte muet;
    // An empty greeting keeps this peer silent after connecting. Only the "muet" row points the
    // constants at it.
    muet.setAccueil(QByteArray());
    QVERIFY(muet.ecouter());
    ConstantesDeploiement c = constantes(&m_ftp, cas == QLatin1String("muet") ? muet.port() : smtp.port());
    // L'attente de l'avis, raccourcie pour le relais muet.
    c.attenteAvisMs = 1500;
    Banc banc(c);
    banc.creer(QStringLiteral("01-2345-6789"));
    if (cas == QLatin1String("renvoi")) {
        // Le relais revient pendant que le message est ouvert ; l'utilisateur renvoie l'avis.
        banc.dialogues.actions.enqueue(true);
        banc.dialogues.surMessage = [&](const DialoguesScriptes::Message &) {
            if (!smtp.enMarche())
                QVERIFY2(smtp.redemarrer(&erreur), qPrintable(erreur));
        };
    }
    banc.transferer();

    const QStringList messages = banc.dialogues.textesMessages();
    QVERIFY(!messages.isEmpty());
    const QString attendu =
        QStringLiteral("Votre tetravue a bien été transféré sur le Serveur LNA, mais l'avis par "
                       "courriel qui prévient la LNA n'a pas pu être envoyé : ") +
        raison + QLatin1Char('.');
    // The first message starts with the missed-notice text, the row's reason and a full stop. It
    // ends like the success text, with the national site.
    QVERIFY2(messages.at(0).startsWith(attendu), qPrintable(messages.at(0)));
    if (detail.isEmpty())
        QVERIFY(messages.at(0).contains(QStringLiteral(".\nPour terminer")));
    else
        QVERIFY2(messages.at(0).contains(QLatin1Char('\n') + detail), qPrintable(messages.at(0)));
    QVERIFY(messages.at(0).endsWith(
        QStringLiteral("site des concours nationaux \nafin de finaliser votre inscription.")));
    // The resend action is offered with a warning icon. The package still reached /UR00 whatever
    // happened to the notice.
    QCOMPARE(banc.dialogues.actionsProposees.first(), QStringLiteral("Renvoyer l'avis"));
    QCOMPARE(banc.dialogues.messages.at(0).icone, Dialogues::Icone::Avertissement);
    QVERIFY(QFile::exists(m_ftp.cheminLocal(QStringLiteral("/UR00/0123456789.zip"))));
    if (cas == QLatin1String("renvoi")) {
        // After the resend, exactly two messages: the warning, then the plain success text.
        // QTRY_COMPARE keeps polling the relay until the mail arrives or its timeout expires.
        QCOMPARE(messages,
                 (QStringList{messages.at(0), succes(QStringLiteral("le site des concours nationaux "))}));
        QTRY_COMPARE(smtp.messagesRecus().size(), 1);
        QVERIFY(
            smtp.messagesRecus().at(0).octets.contains("01-2345-6789 vient de transf\xE9rer le tetravue"));
        return;
    }
    // Without a resend there is a single message and the relay holds no mail.
    QCOMPARE(messages.size(), 1);
    QVERIFY(smtp.messagesRecus().isEmpty());
}

QTEST_MAIN(TestTransfert)
#include "tst_ui_transfert.moc"
