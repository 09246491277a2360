#pragma once

#include "app/SessionTetravue.h"

#include <QMainWindow>

class Dialogues;
class OperationsShell;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QWidget;

// Fenêtre principale : elle détient toute la session de l'inscription en cours.
class TFen_PrincipaleZidideror : public QMainWindow
{
    Q_OBJECT

public:
    static constexpr const char *CaptionConception = "Création d'un Tetravue d'après le modèle de la LNA";

    TFen_PrincipaleZidideror(Dialogues &dialogues, OperationsShell &shell, QWidget *parent = nullptr);
    ~TFen_PrincipaleZidideror() override;

    SessionTetravue &session() { return m_session; }
    const SessionTetravue &session() const { return m_session; }

    // Ligne d'état : texte du panneau du bas, repeint aussitôt (les commandes longues
    // ne rendent pas la main à la boucle d'événements).
    void afficherStatut(const QString &texte);
    QString statut() const;

    // Gestionnaires de la conception (noms conservés pour la lisibilité des règles).
    void FormCreate();
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void Bt_QuitterClick();
    void Quitter1Click();

    QPushButton *Bt_Quitter = nullptr;
    QLabel *PanelStatus = nullptr;
    QMenu *Fichier1 = nullptr;
    QAction *Quitter1 = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void construireInterface();
    // Points d'accroche des préférences : placement de la fenêtre et options.
    void restaurerPreferences();
    void stockerPreferences();

    Dialogues &m_dialogues;
    OperationsShell &m_shell;
    SessionTetravue m_session;
    bool m_detruite = false;
};
