#pragma once

#include "diaporama/ProjetDiaporama.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QPainter;

// Rendu d'une image du spectacle : la scène du projet (1920 × 1080 pour une Tetravue) mise à
// l'échelle de la sortie et centrée, noir autour. Les photos sont décodées une fois, puis
// préparées une fois par taille de sortie : à leur taille ajustée avec une pyramide de moitiés
// pour les zooms, et à chaque taille où le spectacle s'arrête (plein écran, vignette) avec le
// rééchantillonneur de l'outil, pour qu'une image tenue soit nette et se copie sans calcul.
class RenduDiaporama {
public:
    explicit RenduDiaporama(ProjetDiaporama projet);
    ~RenduDiaporama();
    RenduDiaporama(const RenduDiaporama &) = delete;
    RenduDiaporama &operator=(const RenduDiaporama &) = delete;

    const ProjetDiaporama &projet() const { return m_projet; }
    // Instant où le spectacle s'arrête sur sa dernière image, en ms.
    double duree() const { return m_duree; }

    // Ce qui manque au projet ou à ses photos, en une ligne française ; vide quand tout y est.
    // Les photos ne sont cherchées qu'à la première préparation.
    QString avertissement() const;

    // Décode les photos (la première fois) et les prépare pour cette taille de sortie ; sans
    // effet quand c'est déjà fait pour elle.
    void preparer(QSize sortie);

    // Dessine l'image de l'instant (ms, borné au spectacle) sur la surface (0, 0, sortie).
    void dessiner(QPainter &peintre, QSize sortie, double instant);
    // La même image dans un QImage RGB32 neuf.
    QImage image(double instant, QSize sortie);

    // Plus grande scène qui tient dans la sortie, centrée.
    static QRectF rectangleScene(QSize scene, QSize sortie);

private:
    struct Photo;
    struct TextePrepare;

    void chargerPhotos();
    void preparerPhoto(Photo &photo, QSizeF base);
    void dessinerObjets(QPainter &p, const QList<ObjetDiaporama> &objets, const QRectF &parent,
                        double instant);
    void dessinerPhoto(QPainter &p, const Photo &photo, const QRectF &cible);
    void dessinerTexte(QPainter &p, const ObjetDiaporama &objet, const QRectF &parent, double echelleX,
                       double echelleY, const QPointF &centre);
    const TextePrepare &textePrepare(const ObjetDiaporama &objet, int hauteur);
    // Tailles de repos des photos d'un niveau de l'arbre, d'après l'état de leurs parents au début.
    void noterTaillesRepos(const QList<ObjetDiaporama> &objets, const QRectF &parent);

    ProjetDiaporama m_projet;
    double m_duree = 0;
    bool m_photosChargees = false;
    QStringList m_manquesPhotos;
    std::vector<std::unique_ptr<Photo>> m_listePhotos;
    QHash<const ObjetDiaporama *, Photo *> m_photos;
    // Titres prêts à copier, les plus récents en tête (peu de tailles servent à la fois).
    std::vector<std::unique_ptr<TextePrepare>> m_textes;
    QSize m_sortiePreparee;
    double m_echelleScene = 1;
};
