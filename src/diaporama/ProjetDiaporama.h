#pragma once

#include <QColor>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Ce que le lecteur retient d'un projet de diaporama écrit sur le disque : la scène, la durée de
// la diapositive et l'arbre de ses objets avec leurs points clés. Tout le reste du projet (options
// du lecteur externe, boîtes de dialogue, musique) n'entre pas dans l'image et n'est pas gardé.

// État d'un objet à un instant clé. Échelles en pour cent de la taille ajustée dans le parent,
// positions en pour cent de sa demi-largeur et de sa demi-hauteur, à partir de son centre.
struct PointCle {
    enum class Origine { DebutDiapositive, FinDiapositive };

    double temps = 0; // ms depuis l'origine
    Origine origine = Origine::DebutDiapositive;
    double opacite = 100;
    double echelleX = 100;
    double echelleY = 100;
    double positionX = 0;
    double positionY = 0;
};

struct ObjetDiaporama {
    enum class Genre { Image, Texte, Cadre, Autre };
    enum class Ajustement { DansLeParent, Couvrir };

    Genre genre = Genre::Autre;
    QString nom;
    QString classe;
    Ajustement ajustement = Ajustement::DansLeParent;
    QList<PointCle> points;
    QList<ObjetDiaporama> enfants;

    // Image : chemin tel qu'écrit dans le projet.
    QString cheminImage;

    // Texte.
    QString texte;
    QColor couleurTexte = QColor(255, 255, 255);
    QString police = QStringLiteral("Arial");
    bool ombre = false;
    QColor couleurOmbre = QColor(0, 0, 0);
    double opaciteOmbre = 59;   // pour cent
    double tailleOmbre = 16;    // étalement, pixels de la scène
    double distanceOmbre = 1.5; // pixels de la scène
    double angleOmbre = 45;     // degrés, vers le bas à droite

    // Cadre : taille propre (pixels de la scène) et remplissage.
    QSizeF taille;
    QColor couleur1 = QColor(0, 0, 0);
    QColor couleur2 = QColor(0, 0, 0);
    bool degradeVertical = false;
    double opaciteRemplissage = 100;
};

struct ProjetDiaporama {
    // Vrai quand le fichier a pu être lu et qu'il contient une diapositive.
    bool lisible = false;
    QString chemin;
    QSize scene{1920, 1080};
    double dureeDiapositive = 0; // ms ; les points clés d'origine « fin » s'y rapportent
    // Action de fin de la diapositive : « pause » (celle d'une Tetravue) garde la dernière image ;
    // toute autre termine le spectacle, comme il n'y a pas de diapositive suivante.
    bool pauseALaFin = true;
    QList<ObjetDiaporama> objets;
    // Ce qui manque ou a été écarté, en phrases courtes sans majuscule initiale.
    QStringList manques;

    // Fin du spectacle : la fin de la diapositive, ou un point clé plus tardif. Le spectacle
    // s'arrête sur cette image.
    double duree() const;

    // Nombre d'objets de ce genre dans tout l'arbre.
    int compter(ObjetDiaporama::Genre genre) const;
};
