#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QWidget;

// Garde la géométrie des contrôles d'un panneau selon leurs ancrages quand le panneau change
// de taille : un bord ancré garde sa distance au bord correspondant du panneau ; ancré des
// deux côtés, le contrôle s'étire ; sans ancrage sur un axe, l'axe est laissé à qui le gère.
class Ancrage : public QObject {
    Q_OBJECT

public:
    enum Bord { Gauche = 1, Haut = 2, Droite = 4, Bas = 8 };

    Ancrage(QWidget *panneau, QSize tailleConception);

    // Place le contrôle à sa position de conception et retient ses ancrages.
    void ajouter(QWidget *controle, const QRect &geometrieConception, int bords);
    void appliquer();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    struct Regle {
        QPointer<QWidget> controle;
        QRect conception;
        int bords = 0;
    };
    QWidget *m_panneau;
    QSize m_conception;
    QList<Regle> m_regles;
};
