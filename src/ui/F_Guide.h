#pragma once

#include <QDialog>

class QPushButton;
class QTextBrowser;

// Le guide de l'utilisateur dans une fenêtre de l'outil, quand le bureau ne sait pas ouvrir le
// PDF (aucun lecteur installé) : le même texte, tiré du guide embarqué dans le programme.
class TFen_Guide : public QDialog {
    Q_OBJECT

public:
    inline static const QString Titre = QStringLiteral("Aide de l'Outil Tetravue");
    // Le guide embarqué (Markdown).
    inline static const QString Ressource = QStringLiteral(":/aide/Guide_Utilisateur.md");

    explicit TFen_Guide(QWidget *parent);

    QTextBrowser *Texte = nullptr;
    QPushButton *Bt_Fermer = nullptr;
};
