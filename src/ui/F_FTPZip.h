#pragma once

#include "delivery/ConstantesDeploiement.h"
#include "delivery/EnvoiInscription.h"
#include "inscription/Inscription.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class Dialogues;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class VoyantLed;

// Fenêtre de transfert : elle montre l'envoi du paquet ZIP de l'inscription sur le serveur de la
// fédération (dossier de la région) et, pour une inscription nationale, l'avis par courriel. Tout
// le travail est celui d'EnvoiInscription ; la fenêtre lance l'envoi 1,5 s après son apparition,
// montre l'état de la connexion, la progression et le verdict (avec « Renvoyer l'avis » quand
// l'avis a manqué), offre « Annuler » pendant la connexion et l'envoi, puis se ferme.
class TFen_FTPZip : public QDialog {
    Q_OBJECT

public:
    TFen_FTPZip(QWidget *proprietaire, const QString &repertoireDestination, Dialogues &dialogues,
                const ConstantesDeploiement &constantes, const Inscription &inscription);
    ~TFen_FTPZip() override;

    void setNumUR(const QString &numUR) { FNumUR = numUR; }
    // Journal des envois où chaque tentative ajoute sa ligne.
    void setJournalEnvois(const QString &chemin) { m_envoi->setJournal(chemin); }

    QString LeFichierZip;
    QString TEMP_FILE_NAME;
    qint64 TailleFichierATransmettre = 0;

    // Gestionnaires de la conception.
    void FormActivate();
    void TranferFTP();
    void ClientFTP1Connecte();
    void ClientFTP1Deconnecte();
    void ClientFTP1FTPUploadProgression(quint32 Pourcentage, quint32 Vitesse);
    bool FormCloseQuery();
    void FormClose();
    void Bt_FermerClick();
    void Bt_AnnulerClick();

    bool transfertCommence() const { return m_transfertCommence; }
    // Le service montré.
    EnvoiInscription &envoi() { return *m_envoi; }

    QLabel *Lb_Connexion = nullptr;
    VoyantLed *LedConnexion = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Lb_FichierZip = nullptr;
    QGroupBox *GroupBoxSuivi = nullptr;
    QProgressBar *Avancement = nullptr;
    QPushButton *Bt_Fermer = nullptr;
    QPushButton *Bt_Annuler = nullptr;
    QTimer *Timer1 = nullptr;

    static qint64 TailleFichier(const QString &fichier);

protected:
    void changeEvent(QEvent *evenement) override;
    void showEvent(QShowEvent *evenement) override;
    void closeEvent(QCloseEvent *evenement) override;
    void reject() override;
    void done(int resultat) override;

private:
    void construireInterface();
    void montrerEtatConnexion(EnvoiInscription::Connexion etat, const QString &texte);
    void montrerVerdict(const EnvoiInscription::Verdict &verdict);
    void montrerLegende(const QString &texte);
    // Les messages se montrent l'un après l'autre, dans l'ordre où l'envoi les donne, depuis la
    // boucle d'événements ; une action (fermer l'envoi) peut prendre place dans la file.
    void aMontrer(std::function<void()> action);
    void montrerFile();
    void finDuTransfert();

    Dialogues &m_dialogues;
    Inscription m_inscription;
    QString FNumUR;
    EnvoiInscription *m_envoi = nullptr;
    QList<std::function<void()>> m_file;
    bool m_fileEnCours = false;
    bool m_minuterieArmee = false;
    bool m_transfertCommence = false;
    bool m_fermee = false;
};
