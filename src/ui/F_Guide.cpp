/*
 * Shows the user guide embedded as a Qt resource, rendered from Markdown in a resizable dialog
 * whose single Close button rejects it.
 */
#include "ui/F_Guide.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

TFen_Guide::TFen_Guide(QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Fen_Guide"));
    setWindowTitle(Titre);
    setSizeGripEnabled(true);

    Texte = new QTextBrowser(this);
    Texte->setObjectName(QStringLiteral("Texte"));
    // Les liens du guide (adresses, fichiers) s'ouvrent hors de la fenêtre, pas à sa place.
    Texte->setOpenExternalLinks(true);
    QFile guide(Ressource);
    // When the resource cannot be opened, a plain message replaces the guide, so the window is
    // never blank.
    if (guide.open(QIODevice::ReadOnly))
        Texte->setMarkdown(QString::fromUtf8(guide.readAll()));
    else
        Texte->setPlainText(QStringLiteral("Le guide de l'utilisateur est absent de ce programme."));

    auto *boutons = new QDialogButtonBox(this);
    Bt_Fermer = boutons->addButton(QStringLiteral("Fermer"), QDialogButtonBox::RejectRole);
    Bt_Fermer->setObjectName(QStringLiteral("Bt_Fermer"));
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *disposition = new QVBoxLayout(this);
    disposition->addWidget(Texte);
    disposition->addWidget(boutons);
    // This is only the initial size; the layout and size grip let the user resize the dialog.
    resize(760, 640);
}
