#include "ui/F_FTPZip.h"

#include "builder/EchelleVignette.h"
#include "delivery/ftp/TClientFTP.h"
#include "delivery/smtp/TSmtpCli.h"
#include "platform/Dialogues.h"
#include "ui/widgets/VoyantLed.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

const QColor GrisFond(128, 128, 128);

} // namespace

TFen_FTPZip::TFen_FTPZip(QWidget *proprietaire, const QString &repertoireDestination, Dialogues &dialogues,
                         const ConstantesDeploiement &constantes, const Inscription &inscription)
    : QDialog(proprietaire)
    , m_dialogues(dialogues)
    , m_constantes(constantes)
    , m_inscription(inscription) {
    setObjectName(QStringLiteral("Fen_FTPZip"));
    construireInterface();
    // FormCreate : le fichier de liste vit dans le dossier de travail.
    QString dossier = repertoireDestination;
    if (!dossier.isEmpty() && !dossier.endsWith(QLatin1Char('/')))
        dossier += QLatin1Char('/');
    TEMP_FILE_NAME = dossier + QStringLiteral("FTPDIR.TXT");
}

TFen_FTPZip::~TFen_FTPZip() {
    // Un échange de courriel encore en cours est coupé avec la fenêtre, sans autre avis.
    arreterAttenteMail();
}

void TFen_FTPZip::construireInterface() {
    setWindowTitle(QStringLiteral("Inscription et transfert des fichiers"));
    QFont police(QStringLiteral("Tahoma"));
    police.setPixelSize(11);
    setFont(police);
    setFixedSize(412, 224);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, GrisFond);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    Lb_Connexion = new QLabel(QStringLiteral("En attente de connection"), this);
    Lb_Connexion->setObjectName(QStringLiteral("Lb_Connexion"));
    Lb_Connexion->move(47, 17);
    Lb_Connexion->setMinimumWidth(200);
    LedConnexion = new VoyantLed(this);
    LedConnexion->setObjectName(QStringLiteral("LedConnexion"));
    LedConnexion->setGeometry(272, 11, 25, 24);
    Label1 = new QLabel(QStringLiteral("Fichier à transférer :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 45);
    Lb_FichierZip = new QLabel(this);
    Lb_FichierZip->setObjectName(QStringLiteral("Lb_FichierZip"));
    Lb_FichierZip->setGeometry(16, 72, 380, 16);
    QPalette jaune = Lb_FichierZip->palette();
    jaune.setColor(QPalette::WindowText, Qt::yellow);
    Lb_FichierZip->setPalette(jaune);

    GroupBoxSuivi = new QGroupBox(QStringLiteral(" Suivi du Transfert : "), this);
    GroupBoxSuivi->setObjectName(QStringLiteral("GroupBoxSuivi"));
    GroupBoxSuivi->setGeometry(16, 110, 380, 74);
    // Bandeau de titre bleu à texte jaune.
    GroupBoxSuivi->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid #c0c0c0; margin-top: 8px; }"
        "QGroupBox::title { subcontrol-origin: margin; left: 8px; background: #0000c0; color: yellow; }"));
    Avancement = new QProgressBar(GroupBoxSuivi);
    Avancement->setObjectName(QStringLiteral("Avancement"));
    Avancement->setGeometry(11, 26, 360, 16);
    Avancement->setRange(0, 100);
    Avancement->setValue(0);
    Avancement->setFormat(QStringLiteral("%p%  Transférés"));
    Avancement->setAlignment(Qt::AlignCenter);
    Avancement->setStyleSheet(QStringLiteral(
        "QProgressBar { color: yellow; border: 1px solid #808080; background: #404040; text-align: center; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f0f0f0, "
        "stop:1 #a0a0a0); }"));

    Bt_Fermer = new QPushButton(QStringLiteral("Fermer"), this);
    Bt_Fermer->setObjectName(QStringLiteral("Bt_Fermer"));
    Bt_Fermer->setGeometry(321, 194, 75, 22);
    connect(Bt_Fermer, &QPushButton::clicked, this, &TFen_FTPZip::Bt_FermerClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1500);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TFen_FTPZip::TranferFTP);

    SmtpCli1 = new TSmtpCli(this);
    SmtpCli1->setObjectName(QStringLiteral("SmtpCli1"));
    SmtpCli1->setCharSet(QStringLiteral("windows-1252"));
    SmtpCli1->setConvertToCharset(true);
    SmtpCli1->setDefaultEncoding(smtpEnc7bit);
    SmtpCli1->setAllow8bitChars(true);
    SmtpCli1->setWrapMessageText(false);
    SmtpCli1->setWrapMsgMaxLineLen(76);
    SmtpCli1->setFoldHeaders(false);
    SmtpCli1->setContentType(smtpPlainText);
    SmtpCli1->setOwnHeaders(false);
    SmtpCli1->setHdrPriority(smtpPriorityNone);
    SmtpCli1->setConfirmReceipt(false);
    SmtpCli1->setXMailer(QStringLiteral("Composant SMTP Tetravue V%VER%"));
    SmtpCli1->setSocketFamily(sfIPv4);
    SmtpCli1->setLocalAddr(QStringLiteral("0.0.0.0"));
    SmtpCli1->setLocalAddr6(QStringLiteral("::"));
    SmtpCli1->setPort(QStringLiteral("smtp"));
    SmtpCli1->setAuthType(smtpAuthAutoSelect);
    connect(SmtpCli1, &TSmtpCli::OnRequestDone, this, &TFen_FTPZip::HtmlSmtpClientRequestDone);
    connect(SmtpCli1, &TSmtpCli::OnSessionConnected, this, &TFen_FTPZip::HtmlSmtpClientSessionConnected);
    connect(SmtpCli1, &TSmtpCli::OnSessionClosed, this, &TFen_FTPZip::HtmlSmtpClientSessionClosed);

    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
}

qint64 TFen_FTPZip::TailleFichier(const QString &fichier) {
    QFile f(fichier);
    if (!QFileInfo(fichier).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    return f.size();
}

QString TFen_FTPZip::LigneAvis(const Inscription &inscription) {
    return inscription.nom + QLatin1Char(' ') + inscription.prenom + QStringLiteral(" N° ") +
           inscription.numeroAdherent + QStringLiteral(" vient de transférer le tetravue : ") +
           inscription.titre + QLatin1Char('.');
}

void TFen_FTPZip::changeEvent(QEvent *evenement) {
    QDialog::changeEvent(evenement);
    if (evenement->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFen_FTPZip::showEvent(QShowEvent *evenement) {
    QDialog::showEvent(evenement);
    // Sur les plateformes sans activation (tests hors écran), l'apparition en tient lieu.
    if (!m_minuterieArmee)
        FormActivate();
}

void TFen_FTPZip::FormActivate() {
    // La minuterie n'est armée qu'à la première activation : une boîte de message refermée
    // pendant le transfert réactive la fenêtre et ne doit pas lancer un second transfert.
    if (!m_minuterieArmee) {
        m_minuterieArmee = true;
        Timer1->start();
    }
    TailleFichierATransmettre = TailleFichier(LeFichierZip);
    Lb_FichierZip->setText(
        LeFichierZip + QStringLiteral(" (") +
        FormaterDecimal(static_cast<long double>(TailleFichierATransmettre) / 1000000.0L, 1) +
        QStringLiteral(" Moctets)"));
}

void TFen_FTPZip::TranferFTP() {
    Timer1->stop();
    if (m_transfertCommence)
        return;
    m_transfertCommence = true;
    Avancement->setValue(0);
    Bt_Fermer->setEnabled(false);

    ClientFTP1 = new TClientFTP(this);
    connect(ClientFTP1, &TClientFTP::OnConnecte, this, &TFen_FTPZip::ClientFTP1Connecte);
    connect(ClientFTP1, &TClientFTP::OnDeconnecte, this, &TFen_FTPZip::ClientFTP1Deconnecte);
    connect(ClientFTP1, &TClientFTP::OnFTPUploadProgression, this,
            &TFen_FTPZip::ClientFTP1FTPUploadProgression);
    ClientFTP1->setServeur(m_constantes.ftpHote);
    ClientFTP1->setLogin(m_constantes.ftpCompte);
    ClientFTP1->setMotDePasse(m_constantes.ftpMotDePasse);
    if (m_constantes.ftpPort != 0)
        ClientFTP1->setPort(m_constantes.ftpPort);
    if (m_reglageClientFTP)
        m_reglageClientFTP(*ClientFTP1);

    LedConnexion->setCouleurAllumee(VoyantLed::Vert);
    LedConnexion->setStatut(false);
    LedConnexion->repaint();
    Lb_Connexion->setText(QStringLiteral("Connexion en cours..."));
    Lb_Connexion->adjustSize();
    Lb_Connexion->repaint();

    // Fin du transfert, quoi qu'il arrive entre-temps.
    const auto fin = qScopeGuard([this] {
        if (ClientFTP1) {
            if (ClientFTP1->Connected())
                ClientFTP1->FermeConnexion();
            delete ClientFTP1.data();
        }
        LedConnexion->setCouleurAllumee(VoyantLed::Rouge);
        LedConnexion->setStatut(true);
        LedConnexion->repaint();
        Bt_Fermer->setEnabled(true);
        close();
    });

    if (!ClientFTP1->Connexion(&m_dialogues)) {
        m_dialogues.afficherMessage(
            QStringLiteral("Il n'a pas été possible de se connecter au Serveur LNA. "));
        return;
    }
    if (!ClientFTP1->AllerDansRepertoire(QStringLiteral("/UR") + FNumUR)) {
        m_dialogues.afficherMessage(QStringLiteral(
            "Il n'a pas été possible d'atteindre les répertoires dédiés sur le Serveur LNA. "));
        return;
    }
    if (!ClientFTP1->UpLoadFichierSuivi(QFileInfo(LeFichierZip).fileName(), LeFichierZip)) {
        m_dialogues.afficherMessage(
            QStringLiteral("Il n'a pas été possible de transférer votre tetravue sur le Serveur LNA. "));
        return;
    }
    QString lieu;
    if (FNumUR == QStringLiteral("00")) {
        EnvoyerMail();
        lieu = QStringLiteral("le site des concours nationaux ");
    } else {
        lieu = QStringLiteral("le site des concours de l'UR") + FNumUR + QLatin1Char(' ');
    }
    m_dialogues.afficherMessage(
        QStringLiteral(
            "Votre tetravue a bien été transféré sur le Serveur LNA.\nPour terminer, merci de vous rendre "
            "sur ") +
        lieu + QStringLiteral("\nafin de finaliser votre inscription."));
}

void TFen_FTPZip::ClientFTP1Connecte(TClientFTP *) {
    LedConnexion->setCouleurAllumee(VoyantLed::Vert);
    LedConnexion->setStatut(true);
    Lb_Connexion->setText(QStringLiteral("Connecté au serveur"));
    Lb_Connexion->adjustSize();
    Lb_Connexion->repaint();
    LedConnexion->repaint();
}

void TFen_FTPZip::ClientFTP1Deconnecte(TClientFTP *) {
    LedConnexion->setStatut(false);
    Lb_Connexion->setText(QStringLiteral("En attente de connection"));
    Lb_Connexion->adjustSize();
    Lb_Connexion->repaint();
    LedConnexion->repaint();
}

void TFen_FTPZip::ClientFTP1FTPUploadProgression(TClientFTP *, quint32 Pourcentage, quint32) {
    // Une valeur hors de 0..100 laisse la barre inchangée ; on ne repeint qu'au changement.
    if (Pourcentage > 100 || int(Pourcentage) == Avancement->value())
        return;
    Avancement->setValue(int(Pourcentage));
    Avancement->repaint();
}

bool TFen_FTPZip::FormCloseQuery() {
    return Bt_Fermer->isEnabled();
}

void TFen_FTPZip::FormClose() {
    if (!TEMP_FILE_NAME.isEmpty())
        QFile::remove(TEMP_FILE_NAME);
}

void TFen_FTPZip::Bt_FermerClick() {
    close();
}

void TFen_FTPZip::closeEvent(QCloseEvent *evenement) {
    if (!FormCloseQuery()) {
        evenement->ignore();
        return;
    }
    QDialog::closeEvent(evenement);
}

void TFen_FTPZip::reject() {
    // Échap ferme comme la case de fermeture : jamais pendant un transfert.
    if (FormCloseQuery())
        QDialog::reject();
}

void TFen_FTPZip::done(int resultat) {
    Timer1->stop();
    if (!m_fermee) {
        m_fermee = true;
        FormClose();
    }
    QDialog::done(resultat);
}

// ---------------------------------------------------------------------------------------------
// Avis par courriel après un envoi national.

void TFen_FTPZip::EnvoyerMail() {
    MailRunning = true;
    SmtpCli1->setMailMessage(SmtpCli1->MailMessage() << LigneAvis(m_inscription));
    SmtpCli1->setEmailFiles({});
    SmtpCli1->setHost(m_constantes.smtpHote);
    SmtpCli1->setPort(m_constantes.smtpPort);
    SmtpCli1->setSignOn(QStringLiteral("Outil Tetravue"));
    const QString expediteur =
        m_inscription.mail.isEmpty() ? m_constantes.expediteurDefaut : m_inscription.mail;
    SmtpCli1->setFromName(expediteur);
    SmtpCli1->setHdrFrom(expediteur);
    SmtpCli1->setHdrTo(m_constantes.destinataire);
    SmtpCli1->setHdrCc(QString());
    SmtpCli1->setHdrSubject(QStringLiteral("Inscription d'un tetravue pour le National"));
    SmtpCli1->setUsername(m_constantes.smtpCompte);
    SmtpCli1->setPassword(m_constantes.smtpMotDePasse);
    SmtpCli1->setAuthType(!m_constantes.smtpCompte.isEmpty() && !m_constantes.smtpMotDePasse.isEmpty()
                              ? smtpAuthAutoSelect
                              : smtpAuthNone);
    SmtpCli1->setConfirmReceipt(false);
    SmtpCli1->setRcptName({});
    SmtpCli1->RcptNameAdd(m_constantes.destinataire, QString(), m_constantes.copieCachee);

    // La connexion ne fait que lancer l'échange ; les avis du client le mènent ensuite.
    if (!SmtpCli1->Connect()) {
        MailRunning = false;
        return;
    }
    if (!MailRunning)
        return;
    QEventLoop boucle;
    m_boucleMail = &boucle;
    QTimer::singleShot(m_attenteMailMs, Qt::PreciseTimer, &boucle, &QEventLoop::quit);
    boucle.exec();
    m_boucleMail = nullptr;
}

void TFen_FTPZip::arreterAttenteMail() {
    if (m_boucleMail)
        m_boucleMail->quit();
}

bool TFen_FTPZip::lancer(bool requetePartie) {
    if (requetePartie)
        return true;
    // Requête refusée avant tout envoi : aucun avis ne viendra, l'échange s'arrête là.
    MailRunning = false;
    arreterAttenteMail();
    m_dialogues.afficherMessage(QStringLiteral("Erreur à l'envoi du Mail.\nOpération annulée"));
    SmtpCli1->Quit();
    return false;
}

void TFen_FTPZip::HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode) {
    if (ErrorCode >= 1 && ErrorCode <= 9999)
        m_dialogues.afficherMessage(QStringLiteral("RequestDone Rq=") + QString::number(int(RqType)) +
                                    QStringLiteral(" Error=") + Sender->ErrorMessage());
    if (!MailRunning)
        return;
    if (ErrorCode != 0) {
        MailRunning = false;
        arreterAttenteMail();
        m_dialogues.afficherMessage(QStringLiteral("Erreur à l'envoi du Mail.\nOpération annulée"));
        Sender->Quit();
        return;
    }
    switch (RqType) {
    case smtpConnect:
        lancer(Sender->AuthType() != smtpAuthNone ? Sender->Ehlo() : Sender->Helo());
        break;
    case smtpHelo:
    case smtpAuth:
        lancer(Sender->MailFrom());
        break;
    case smtpEhlo:
        lancer(Sender->Auth());
        break;
    case smtpMailFrom:
        lancer(Sender->RcptTo());
        break;
    case smtpRcptTo:
        lancer(Sender->Data());
        break;
    case smtpData:
        Sender->Quit();
        MailRunning = false;
        arreterAttenteMail();
        break;
    default:
        break;
    }
}

void TFen_FTPZip::HtmlSmtpClientSessionConnected(TSmtpCli *, quint16) {
    MailRunning = true;
}

void TFen_FTPZip::HtmlSmtpClientSessionClosed(TSmtpCli *, quint16) {
    MailRunning = false;
    arreterAttenteMail();
}
