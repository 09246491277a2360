#include "ui/F_FTPZip.h"

#include "builder/EchelleVignette.h"
#include "files/DirUtils.h"
#include "platform/Dialogues.h"
#include "ui/widgets/VoyantLed.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

const QColor GrisFond(128, 128, 128);

} // namespace

TFen_FTPZip::TFen_FTPZip(QWidget *proprietaire, const QString &repertoireDestination, Dialogues &dialogues,
                         const ConstantesDeploiement &constantes, const Inscription &inscription)
    : QDialog(proprietaire)
    , m_dialogues(dialogues)
    , m_inscription(inscription)
    , m_envoi(new EnvoiInscription(constantes, this)) {
    setObjectName(QStringLiteral("Fen_FTPZip"));
    construireInterface();
    connect(m_envoi, &EnvoiInscription::etatConnexion, this, &TFen_FTPZip::montrerEtatConnexion);
    connect(m_envoi, &EnvoiInscription::progression, this, [this](quint32 pourcentage, quint32 vitesse) {
        ClientFTP1FTPUploadProgression(pourcentage, vitesse);
    });
    connect(m_envoi, &EnvoiInscription::legende, this, &TFen_FTPZip::montrerLegende);
    connect(m_envoi, &EnvoiInscription::annulableChange, Bt_Annuler, &QPushButton::setEnabled);
    // Le verdict se montre connexion encore ouverte ; la fermeture suit le message.
    connect(m_envoi, &EnvoiInscription::verdict, this, [this](const EnvoiInscription::Verdict &verdict) {
        aMontrer([this, verdict] { montrerVerdict(verdict); });
    });
    connect(m_envoi, &EnvoiInscription::termine, this, &TFen_FTPZip::finDuTransfert);
    // FormCreate : le fichier de liste vit dans le dossier de travail.
    TEMP_FILE_NAME =
        DirUtils::IncludeTrailingPathDelimiter(repertoireDestination) + QStringLiteral("FTPDIR.TXT");
}

// Un échange encore en cours (l'avis après son délai) est coupé avec la fenêtre, sans autre avis.
TFen_FTPZip::~TFen_FTPZip() = default;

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

    Lb_Connexion = new QLabel(EnvoiInscription::TexteDeconnecte, this);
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
    // Légende jaune sur un dégradé argenté assombri juste assez pour qu'elle reste lisible
    // (contraste d'au moins 4,5:1) ; le fond restant, plus sombre, montre où en est l'envoi.
    Avancement->setStyleSheet(QStringLiteral(
        "QProgressBar { color: yellow; border: 1px solid #808080; background: #262626; text-align: center; }"
        "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #707070, "
        "stop:1 #4a4a4a); }"));

    Bt_Fermer = new QPushButton(QStringLiteral("Fermer"), this);
    Bt_Fermer->setObjectName(QStringLiteral("Bt_Fermer"));
    Bt_Fermer->setGeometry(321, 194, 75, 22);
    connect(Bt_Fermer, &QPushButton::clicked, this, &TFen_FTPZip::Bt_FermerClick);
    // Une sortie pendant la connexion et l'envoi, quand le serveur ne répond plus.
    Bt_Annuler = new QPushButton(QStringLiteral("Annuler"), this);
    Bt_Annuler->setObjectName(QStringLiteral("Bt_Annuler"));
    Bt_Annuler->setGeometry(240, 194, 75, 22);
    Bt_Annuler->setEnabled(false);
    connect(Bt_Annuler, &QPushButton::clicked, this, &TFen_FTPZip::Bt_AnnulerClick);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1500);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TFen_FTPZip::TranferFTP);

    if (parentWidget())
        move(parentWidget()->window()->geometry().center() - rect().center());
}

qint64 TFen_FTPZip::TailleFichier(const QString &fichier) {
    QFile f(fichier);
    if (!QFileInfo(fichier).isFile() || !f.open(QIODevice::ReadOnly))
        return 0;
    return f.size();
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
    const QString taille =
        QStringLiteral(" (") +
        FormaterDecimal(static_cast<long double>(TailleFichierATransmettre) / 1000000.0L, 1) +
        QStringLiteral(" Moctets)");
    // Un chemin long se raccourcit en son milieu : le nom du paquet et sa taille restent lisibles ;
    // le chemin entier est dans l'infobulle.
    const QFontMetrics mesure(Lb_FichierZip->font());
    const int place = Lb_FichierZip->contentsRect().width() - mesure.horizontalAdvance(taille);
    Lb_FichierZip->setText(mesure.elidedText(LeFichierZip, Qt::ElideMiddle, std::max(place, 0)) + taille);
    Lb_FichierZip->setToolTip(LeFichierZip + taille);
}

void TFen_FTPZip::TranferFTP() {
    Timer1->stop();
    if (m_transfertCommence)
        return;
    m_transfertCommence = true;
    Avancement->setValue(0);
    // Dès maintenant la fenêtre refuse de se fermer, jusqu'à la fin de l'envoi.
    Bt_Fermer->setEnabled(false);
    LedConnexion->setCouleurAllumee(VoyantLed::Vert);
    LedConnexion->setStatut(false);
    LedConnexion->repaint();
    m_envoi->demarrer(m_inscription, LeFichierZip, FNumUR);
}

void TFen_FTPZip::montrerEtatConnexion(EnvoiInscription::Connexion etat, const QString &texte) {
    switch (etat) {
    case EnvoiInscription::Connexion::EnCours:
        break;
    case EnvoiInscription::Connexion::Etablie:
        ClientFTP1Connecte();
        break;
    case EnvoiInscription::Connexion::Fermee:
        ClientFTP1Deconnecte();
        break;
    }
    Lb_Connexion->setText(texte);
    Lb_Connexion->adjustSize();
    Lb_Connexion->repaint();
}

void TFen_FTPZip::ClientFTP1Connecte() {
    LedConnexion->setCouleurAllumee(VoyantLed::Vert);
    LedConnexion->setStatut(true);
    LedConnexion->repaint();
}

void TFen_FTPZip::ClientFTP1Deconnecte() {
    LedConnexion->setStatut(false);
    LedConnexion->repaint();
}

void TFen_FTPZip::montrerLegende(const QString &texte) {
    Avancement->setFormat(texte);
    Avancement->repaint();
}

// L'avis manqué se montre seul, avec de quoi le renvoyer ; un nouveau verdict suit le renvoi.
void TFen_FTPZip::montrerVerdict(const EnvoiInscription::Verdict &verdict) {
    if (verdict.issue == EnvoiInscription::Verdict::Issue::TransfereSansAvis) {
        if (m_dialogues.proposerAction(verdict.message, QStringLiteral("Renvoyer l'avis"), QString(),
                                       Dialogues::Icone::Avertissement) &&
            m_envoi->renvoyerAvis())
            return;
    } else {
        m_dialogues.afficherMessage(verdict.message);
    }
    m_envoi->fermer();
}

void TFen_FTPZip::Bt_AnnulerClick() {
    m_envoi->annuler();
}

void TFen_FTPZip::aMontrer(std::function<void()> action) {
    m_file.append(std::move(action));
    if (!m_fileEnCours)
        QTimer::singleShot(0, this, &TFen_FTPZip::montrerFile);
}

void TFen_FTPZip::montrerFile() {
    if (m_fileEnCours)
        return;
    m_fileEnCours = true;
    while (!m_file.isEmpty())
        m_file.takeFirst()();
    m_fileEnCours = false;
}

// Fin du transfert, quoi qu'il soit arrivé : voyant rouge, fermeture permise, fenêtre fermée.
void TFen_FTPZip::finDuTransfert() {
    LedConnexion->setCouleurAllumee(VoyantLed::Rouge);
    LedConnexion->setStatut(true);
    LedConnexion->repaint();
    Bt_Fermer->setEnabled(true);
    close();
}

void TFen_FTPZip::ClientFTP1FTPUploadProgression(quint32 Pourcentage, quint32) {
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
