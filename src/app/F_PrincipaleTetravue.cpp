/*
 * Builds the main window in code and then runs the designer-style handlers. The constructor lays
 * out the status label, the quit button and the Fichier menu, then calls FormCreate. FormCreate
 * sets the title, prepares the session folders under the shell's documents folder and clears the
 * export list. Both quit commands go through close(), so closeEvent first asks FormCloseQuery
 * whether unsaved data may be dropped, and only then lets FormClose store the preferences.
 * FormDestroy runs from the destructor and is guarded by m_detruite, so its cleanup happens at
 * most once.
 */
#include "app/F_PrincipaleTetravue.h"

#include "about/FileVersionInfo.h"
#include "platform/Dialogues.h"
#include "platform/OperationsShell.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

TFen_PrincipaleZidideror::TFen_PrincipaleZidideror(Dialogues &dialogues, OperationsShell &shell, QWidget *parent)
    : QMainWindow(parent)
    , m_dialogues(dialogues)
    , m_shell(shell)
{
    setObjectName(QStringLiteral("Fen_PrincipaleZidideror"));
    // Widgets are created before FormCreate runs, so every widget pointer member is set once the
    // constructor returns.
    construireInterface();
    FormCreate();
}

TFen_PrincipaleZidideror::~TFen_PrincipaleZidideror()
{
    FormDestroy();
}

void TFen_PrincipaleZidideror::construireInterface()
{
    auto *centre = new QWidget(this);
    auto *disposition = new QVBoxLayout(centre);
    disposition->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the status line and the quit button to the bottom of the central area.
    disposition->addStretch(1);
    PanelStatus = new QLabel(centre);
    PanelStatus->setObjectName(QStringLiteral("PanelStatus"));
    disposition->addWidget(PanelStatus);
    Bt_Quitter = new QPushButton(QStringLiteral("Quitter"), centre);
    Bt_Quitter->setObjectName(QStringLiteral("Bt_Quitter"));
    disposition->addWidget(Bt_Quitter);
    setCentralWidget(centre);

    Fichier1 = menuBar()->addMenu(QStringLiteral("Fichier"));
    Quitter1 = Fichier1->addAction(QStringLiteral("Quitter"));
    Quitter1->setObjectName(QStringLiteral("Quitter1"));

    connect(Bt_Quitter, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_QuitterClick);
    connect(Quitter1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Quitter1Click);
}

void TFen_PrincipaleZidideror::FormCreate()
{
    setWindowTitle(QString::fromUtf8(CaptionConception) + QStringLiteral(" Version : ") + VersionApplication());
    m_session.NomFichierTetravue.clear();
    restaurerPreferences();
    // Les nombres sont toujours formatés avec un point : le cœur n'utilise jamais la locale.
    const QString documents = m_shell.dossierDocuments();
    // A false return means the working folders could not be created; the window still opens and
    // only a message is shown.
    if (!m_session.preparerDossiers(documents))
        m_dialogues.afficherMessage(QStringLiteral("Impossible de créer le répertoire de travail.\nOpération abandonnée."));
    m_session.FichiersAExporter.clear();
}

bool TFen_PrincipaleZidideror::FormCloseQuery()
{
    if (!m_session.DonneAEnregistrer)
        return true;
    const Dialogues::Reponse r =
        m_dialogues.poserQuestion(QStringLiteral("Outil Tetravue"), QStringLiteral("Vous avez des données non enregistrées."),
                                  QStringLiteral("Voulez vous Quitter sans enregistrer ces données ?"));
    // A reply of Impossible counts as consent to quit; any reply other than Oui or Impossible
    // keeps the window open.
    if (r == Dialogues::Reponse::Impossible)
        return true;
    return r == Dialogues::Reponse::Oui;
}

void TFen_PrincipaleZidideror::FormClose()
{
    stockerPreferences();
}

void TFen_PrincipaleZidideror::FormDestroy()
{
    // The flag turns a second call into a no-op, so preferences are stored and the export list
    // cleared at most once.
    if (m_detruite)
        return;
    m_detruite = true;
    stockerPreferences();
    m_session.FichiersAExporter.clear();
}

void TFen_PrincipaleZidideror::Bt_QuitterClick()
{
    close();
}

void TFen_PrincipaleZidideror::Quitter1Click()
{
    close();
}

void TFen_PrincipaleZidideror::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Preferences are stored only for an accepted close; a refused close leaves everything as it
    // was.
    FormClose();
    event->accept();
}

void TFen_PrincipaleZidideror::afficherStatut(const QString &texte)
{
    PanelStatus->setText(texte);
    PanelStatus->repaint();
}

QString TFen_PrincipaleZidideror::statut() const
{
    return PanelStatus->text();
}

void TFen_PrincipaleZidideror::restaurerPreferences() {}

void TFen_PrincipaleZidideror::stockerPreferences() {}
