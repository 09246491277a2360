#pragma once

#include "files/TStockageFenetre.h"

#include <QPointer>
#include <QWidget>

// Le placement d'une fenêtre Qt vu comme un placement Windows : rectangle normal de la zone
// cliente (droite et bas exclus), ShowCmd 1/2/3, drapeau 2 quand une fenêtre réduite se rouvrira
// agrandie. Les options sont les cases à cocher enfants, trouvées par leur nom d'objet ; leur
// changement passe par setChecked, donc par le signal toggled.
class EnvironnementFenetreQt : public TStockageFenetre::Environnement {
public:
    explicit EnvironnementFenetreQt(QWidget *fenetre);

    QString nomFenetre() const override;
    TStockageFenetre::Placement placement() const override;
    void appliquerPlacement(const TStockageFenetre::Placement &placement) override;
    void fixerEtat(TStockageFenetre::EtatFenetre etat) override;
    void mettreApplicationEnIcone() override;
    int pixelsParPouce() const override;
    QSize tailleBureau() const override;
    bool pointSurMoniteur(QPoint point) const override;
    std::optional<bool> etatCoche(const QString &composant) const override;
    void cocher(const QString &composant, bool coche) override;

private:
    QPointer<QWidget> m_fenetre;
};
