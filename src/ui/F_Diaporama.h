#pragma once

#include "diaporama/RenduDiaporama.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

// Lecteur intégré du diaporama produit : le projet écrit sur le disque, joué en plein écran à
// la cadence de l'écran. Échap ou un clic ferme, Espace met en pause ou reprend, ← recommence ;
// le spectacle s'arrête sur sa dernière image. Ce qui manque au projet s'affiche en une ligne.
class TFen_Diaporama : public QWidget {
    Q_OBJECT

public:
    explicit TFen_Diaporama(const QString &cheminProjet, QWidget *parent = nullptr);

    // Plein écran sur l'écran donné (celui de la fenêtre principale), puis le spectacle part de 0.
    void demarrer(QScreen *ecran = nullptr);

    const QString &cheminProjet() const { return m_cheminProjet; }
    const RenduDiaporama &rendu() const { return m_rendu; }
    QString avertissement() const { return m_rendu.avertissement(); }

    // Instant montré, en ms, borné à la durée du spectacle.
    double instant() const;
    bool enPause() const { return m_pause; }
    bool termine() const;
    void basculerPause();
    void recommencer();
    // Cadence des images, en ms entre deux images.
    int intervalleImages() const { return m_cadence.interval(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void avancer();

    QString m_cheminProjet;
    RenduDiaporama m_rendu;
    QTimer m_cadence;
    QElapsedTimer m_horloge;
    double m_origine = 0; // instant montré quand l'horloge est repartie
    bool m_pause = false;
};
