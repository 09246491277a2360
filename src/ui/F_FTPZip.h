#pragma once

#include "delivery/ConstantesDeploiement.h"
#include "delivery/smtp/TypesSmtp.h"
#include "inscription/Inscription.h"

#include <QDialog>
#include <QPointer>
#include <QString>

class Dialogues;
class QEventLoop;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TClientFTP;
class TSmtpCli;
class VoyantLed;

// Fenêtre de transfert : envoie le paquet ZIP de l'inscription sur le serveur de la fédération
// (dossier de la région), puis, pour une inscription nationale, l'avis par courriel.
class TFen_FTPZip : public QDialog {
    Q_OBJECT

public:
    TFen_FTPZip(QWidget *proprietaire, const QString &repertoireDestination, Dialogues &dialogues,
                const ConstantesDeploiement &constantes, const Inscription &inscription);
    ~TFen_FTPZip() override;

    void setNumUR(const QString &numUR) { FNumUR = numUR; }

    bool MailRunning = false;
    QString LeFichierZip;
    QString TEMP_FILE_NAME;
    qint64 TailleFichierATransmettre = 0;

    // Gestionnaires de la conception.
    void FormActivate();
    void TranferFTP();
    void ClientFTP1Connecte(TClientFTP *Sender);
    void ClientFTP1Deconnecte(TClientFTP *Sender);
    void ClientFTP1FTPUploadProgression(TClientFTP *Sender, quint32 Pourcentage, quint32 Vitesse);
    bool FormCloseQuery();
    void FormClose();
    void Bt_FermerClick();

    void EnvoyerMail();
    void HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode);
    void HtmlSmtpClientSessionConnected(TSmtpCli *Sender, quint16 ErrCode);
    void HtmlSmtpClientSessionClosed(TSmtpCli *Sender, quint16 ErrCode);

    // Attente maximale de l'échange de courriel (10 s) ; les tests la raccourcissent.
    void setAttenteMailMs(int millisecondes) { m_attenteMailMs = millisecondes; }
    // Réglages du client FTP appliqués à chaque transfert (délais des tests).
    void setReglageClientFTP(std::function<void(TClientFTP &)> reglage) {
        m_reglageClientFTP = std::move(reglage);
    }
    bool transfertCommence() const { return m_transfertCommence; }

    QLabel *Lb_Connexion = nullptr;
    VoyantLed *LedConnexion = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Lb_FichierZip = nullptr;
    QGroupBox *GroupBoxSuivi = nullptr;
    QProgressBar *Avancement = nullptr;
    QPushButton *Bt_Fermer = nullptr;
    QTimer *Timer1 = nullptr;
    TSmtpCli *SmtpCli1 = nullptr;

    static qint64 TailleFichier(const QString &fichier);
    static QString LigneAvis(const Inscription &inscription);

protected:
    void changeEvent(QEvent *evenement) override;
    void showEvent(QShowEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;
    void reject() override;
    void done(int resultat) override;

private:
    void construireInterface();
    void arreterAttenteMail();
    // Requête suivante de l'échange ; faux quand elle n'a pas pu partir.
    bool lancer(bool requetePartie);

    Dialogues &m_dialogues;
    ConstantesDeploiement m_constantes;
    Inscription m_inscription;
    QString FNumUR;
    QPointer<TClientFTP> ClientFTP1;
    QEventLoop *m_boucleMail = nullptr;
    int m_attenteMailMs = 10000;
    std::function<void(TClientFTP &)> m_reglageClientFTP;
    bool m_minuterieArmee = false;
    bool m_transfertCommence = false;
    bool m_fermee = false;
};
