#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Boîte « A propos » : nom de l'outil, image, crédit et entrées du bloc de version de
// l'exécutable. Créée pour un seul affichage modal, puis détruite par son propriétaire.
class TFen_Apropos : public QDialog {
    Q_OBJECT

public:
    // Taille du client ; le cadre est celui du gestionnaire de fenêtres.
    static constexpr int LargeurClient = 544;
    static constexpr int HauteurClient = 206;

    explicit TFen_Apropos(QWidget *parent);

    // Remplit le mémo avec les entrées de version de l'exécutable, une ligne par entrée.
    void FormCreate();
    void Button1Click();

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *Button1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void construireInterface();
    void centrerSurFenetrePrincipale();
};
