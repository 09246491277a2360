#pragma once

#include "delivery/ConstantesDeploiement.h"
#include "files/TStockageFenetre.h"
#include "files/TStockageIni.h"
#include "inscription/SessionTetravue.h"
#include "ui/EnvironnementFenetreQt.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

class Dialogues;
class ImageApercu;
class OperationsShell;
class PreparationsAnticipees;
class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QWidget;
class TFen_Diaporama;
class TFen_Guide;

// Fenêtre principale : elle détient toute la session de l'inscription en cours. Les contrôles
// gardent les noms de la conception pour que les règles de l'outil s'y lisent directement.
class TFen_PrincipaleZidideror : public QMainWindow {
    Q_OBJECT

public:
    static constexpr const char *CaptionConception = "Création d'un Tetravue d'après le modèle de la LNA";
    static constexpr int LargeurExterieureMinimale = 720;
    // Hauteur en dessous de laquelle la fenêtre ne réduit plus les aperçus.
    static constexpr int HauteurApercuMinimale = 120;

    TFen_PrincipaleZidideror(Dialogues &dialogues, OperationsShell &shell, QWidget *parent = nullptr);
    ~TFen_PrincipaleZidideror() override;

    // Serveurs de livraison : ceux de la construction, ou ceux des tests.
    void setConstantesDeploiement(const ConstantesDeploiement &constantes) { m_constantes = constantes; }

    SessionTetravue &session() { return m_session; }
    const SessionTetravue &session() const { return m_session; }

    // Ligne d'état : texte du panneau du bas, repeint aussitôt (les commandes longues
    // ne rendent pas la main à la boucle d'événements).
    void afficherStatut(const QString &texte);
    QString statut() const;

    // L'inscription à l'écran.
    const Inscription &inscription() const { return m_session.inscription; }

    // Emplacements d'image, numérotés de 1 (A) à 4 (D).
    QString cheminEmplacement(int emplacement) const;
    ImageApercu *apercu(int emplacement) const;
    QLabel *libelle(int emplacement) const;
    QPushButton *bouton(int emplacement) const;

    // Appelé par une création menée à son terme : seule elle rend Tester, Transférer et Exporter.
    void creationTerminee();

    // Gestionnaires de la conception.
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void FormResize();
    void Bt_QuitterClick();
    void Quitter1Click();
    void InfosChangent();
    void Adapter_LargeurQ1Click();
    void Bt_EffacerQ1Click();
    void Fichier1Click();
    void Bt_ChoisirClick(int emplacement);
    bool AffecterImage(const QString &chemin, int emplacement, QString *erreur = nullptr);
    void Bt_CreerClick();
    bool CreerFichiers();
    void Bt_TesterQ1Click();
    void ApercuDiaporama1Click();
    // Lecteur intégré ouvert par Tester ou par le menu, tant qu'il est ouvert.
    TFen_Diaporama *diaporama() const;
    bool creationEnCours() const { return m_creationEnCours; }
    void Bt_ExportClick();
    void OuvrirunTetravue1Click();
    // Ouvre un fichier de réglages comme « Ouvrir un Tetravue », sans la boîte de choix.
    void OuvrirFichierTetravue(const QString &chemin);
    // Arguments du démarrage (entrée de bureau « %f », ligne de commande) : le premier est un
    // fichier de réglages, chemin relatif au dossier courant ou URL file:// ; rien sans argument.
    void OuvrirAuDemarrage(const QStringList &arguments);
    void Enregistrer1Click();
    void Enregistrersous1Click();
    void RemplirDonneesTetravue();
    void AppliquerDonneesTetravue();
    bool EnregistrerFichierTetravue(const QString &chemin);
    void Bt_AideClick();
    // Fenêtre du guide ouverte par « Aide Tetravue » faute de lecteur de PDF, tant qu'elle l'est.
    TFen_Guide *guide() const;
    void Apropos1Click();
    void Bt_TransferZipClick();

    // Contrôles, dans l'ordre des panneaux.
    QWidget *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *Num_Adherent = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Ed_Prenom = nullptr;
    QLabel *Label6 = nullptr;
    QLineEdit *Ed_Nom = nullptr;
    QLabel *Label8 = nullptr;
    QLineEdit *Ed_Mail = nullptr;
    QGroupBox *TypeCompet = nullptr;
    QRadioButton *TypeCompetNational = nullptr;
    QRadioButton *TypeCompetRegionaux = nullptr;

    QWidget *Panel1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *Nom_Tetravue = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QCheckBox *Adapter_LargeurQ1 = nullptr;
    QCheckBox *SupprimerSeparateursQ1 = nullptr;
    QPushButton *Bt_Creer = nullptr;
    QPushButton *Bt_TesterQ1 = nullptr;
    QFrame *PanelInfos = nullptr;
    QLabel *TexteInfos1 = nullptr;

    QWidget *PanelStatus = nullptr;
    QPushButton *Bt_TransferZip = nullptr;
    QPushButton *Bt_Export = nullptr;
    QPushButton *Bt_Quitter = nullptr;
    QLabel *Label3 = nullptr;

    QMenu *Fichier1 = nullptr;
    QAction *NouveauTetravue1 = nullptr;
    QAction *OuvrirunTetravue1 = nullptr;
    QAction *Enregistrer1 = nullptr;
    QAction *Enregistrersous1 = nullptr;
    QAction *ApercuDiaporama1 = nullptr;
    QAction *Quitter1 = nullptr;
    QMenu *Aide1 = nullptr;
    QAction *Aide2 = nullptr;
    QAction *Apropos1 = nullptr;

    // Indice du type de compétition : 0 « National », 1 « Régionaux ».
    int typeCompetition() const;
    void setTypeCompetition(int indice);

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    void ajusterLargeurMinimale();

    struct Emplacement {
        ImageApercu *Image = nullptr;
        QLabel *Lb = nullptr;
        QPushButton *Button = nullptr;
    };

    void construireInterface();
    void construirePanneauHaut(QWidget *centre);
    void construirePanneauCentre(QWidget *centre);
    void construirePanneauStatut(QWidget *centre);
    void construireMenu();
    void definirOrdreTabulation();
    void colorerChamp(QLineEdit *champ, bool valide);
    // Aucun texte saisi et aucune image choisie.
    bool saisieVide() const;
    // Lie un champ de texte à l'inscription ; chaque changement rafraîchit l'état des commandes.
    void lierChamp(QLineEdit *champ, QString Inscription::*valeur);
    bool filtrerTouche(QObject *objet, QKeyEvent *evenement);
    void signalerErreurImage(const QString &erreur);
    // L'emplacement retient un chemin sans aperçu : vide, il redevient « Image A »… ; sinon c'est
    // une photographie enregistrée qu'on n'a pas pu charger, que Créer attendra.
    void poserCheminSansApercu(int emplacement, const QString &chemin);
    // Notes des emplacements : avertissements d'avant la création (relus sur les photographies)
    // et compte rendu de la dernière création.
    void rafraichirAvertissements();
    void afficherNotes();
    // Écrit l'enregistrement : vrai quand il est écrit, faux quand rien n'a pu l'être, rien quand
    // le fichier n'a pas pu être créé (l'erreur a été montrée).
    std::optional<bool> ecrireFichierTetravue(const QString &chemin);
    // Vrai quand le projet de la dernière création est sur le disque ; sinon le dit.
    bool projetPresent(const QString &projet);
    void ouvrirDiaporama(const QString &projet);
    // Ouvre la fenêtre de transfert pour le paquet, avec le code de région.
    void ouvrirTransfert(const QString &codeRegion, const QString &cheminPaquet);

    // Points d'accroche des préférences : placement de la fenêtre et options.
    void restaurerPreferences();
    void stockerPreferences();

    Dialogues &m_dialogues;
    OperationsShell &m_shell;
    SessionTetravue m_session;

public:
    // Préférences : le fichier est lu avant FormCreate et écrit à la destruction de la fenêtre.
    TStockageIni StockageIni1;

private:
    EnvironnementFenetreQt m_environnementFenetre{this};

public:
    TStockageFenetre StockageFenetre1{StockageIni1, m_environnementFenetre};

private:
    std::array<Emplacement, 4> m_emplacements{};
    std::array<QStringList, 4> m_avertissements;
    // Chaque photographie choisie se prépare déjà en arrière-plan : Créer n'a plus qu'à écrire.
    std::unique_ptr<PreparationsAnticipees> m_anticipees;
    QString m_dernierFichierImage;  // la boîte d'ouverture repart du dernier fichier choisi
    QString m_dernierDossierExport; // le sélecteur repart du dernier dossier choisi (même session)
    QString m_dernierFichierTetravue;
    QLabel *m_legendeStatut = nullptr;
    QPointer<TFen_Diaporama> m_diaporama;
    QPointer<TFen_Guide> m_guide;
    bool m_detruite = false;
    bool m_creationEnCours = false;
    // Pendant l'ouverture d'un fichier, les avertissements se font une fois, à la fin.
    bool m_avertissementsDifferes = false;
    bool m_derniereCreationAJour = true;
    int m_generationSaisie = 0;
    ConstantesDeploiement m_constantes = ConstantesDeploiement::compilees();
};
