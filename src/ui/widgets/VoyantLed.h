#pragma once

#include <QColor>
#include <QWidget>

// Voyant rond : couleur « allumée » quand son état est vrai, couleur « éteinte » sinon.
class VoyantLed : public QWidget {
    Q_OBJECT

public:
    explicit VoyantLed(QWidget *parent = nullptr);

    // Numéros de couleur Windows (octet bas = rouge) : vert 65280 et rouge 255 par défaut.
    static constexpr unsigned Vert = 65280;
    static constexpr unsigned Rouge = 255;

    void setCouleurAllumee(unsigned numero);
    void setCouleurEteinte(unsigned numero);
    void setStatut(bool allume);
    bool statut() const { return m_allume; }

    // Couleur montrée en ce moment.
    QColor couleurAffichee() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_allumee;
    QColor m_eteinte;
    bool m_allume = false;
};
