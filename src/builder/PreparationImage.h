#pragma once

#include "builder/CompteRenduImage.h"
#include "builder/TDimPhoto.h"

#include <QByteArray>
#include <QChar>
#include <QImage>
#include <QString>

// Préparation des quatre images d'un Tetravue. Une image dont un côté dépasse 1920 pixels est
// décodée de nouveau depuis la photographie, à la plus petite échelle M/8 qui couvre la taille
// voulue, puis réduite par le filtre de Mitchell jusqu'à un grand côté de 1920 pixels et encodée.
// Les autres sont copiées telles quelles, sauf quand elles doivent être redressées ou leurs
// couleurs converties en sRGB : elles sont alors encodées à leur propre taille. Les tailles
// notées se calculent toujours d'après l'aperçu au quart (redressé).

inline constexpr int CoteMaxImagePreparee = 1920;

// Ce que la préparation d'un emplacement produit.
struct ResultatPreparation {
    bool ok = false;
    QString erreur;      // message en français quand ok est faux
    TDimPhoto DimSource; // taille estimée de la source : aperçu × 4
    TDimPhoto DimPhoto;  // taille notée pour l'échelle des vignettes
    QString cible;       // fichier écrit dans le dossier de travail
    CompteRenduImage compteRendu;
};

// La préparation faite en mémoire, avant d'écrire : ce qui permet de préparer deux images à la
// fois tout en écrivant les fichiers dans l'ordre A, B, C, D.
struct PreparationEnMemoire {
    ResultatPreparation resultat; // ok : prêt à écrire
    QByteArray contenu;           // octets du fichier à écrire
};

struct OptionsPreparation {
    // Fils du rééchantillonneur ; 0 : selon les cœurs. Un seul quand deux images se préparent à la fois.
    int fils = 0;
};

// Taille de la source estimée d'après son aperçu au quart : le multiple de 4 supérieur ou égal.
TDimPhoto EstimerTailleSource(const QImage &apercu);
TDimPhoto EstimerTailleSource(QSize apercu);

// Vrai quand un côté dépasse strictement 1920 pixels.
bool DoitEtreRedimensionnee(const TDimPhoto &dimSource);

// Taille de l'image réduite ou agrandie : grand côté 1920, l'autre d'après le rapport de
// l'aperçu (précision étendue, troncature vers zéro, au moins un pixel).
TDimPhoto TailleRedimensionnee(int largeurApercu, int hauteurApercu);

// Nom du fichier préparé d'un emplacement : clé d'adhérent + "_A.jpg" à "_D.jpg".
QString NomImagePreparee(const QString &cleAdherent, QChar lettre);
// Son chemin dans le dossier de travail.
QString CheminImagePreparee(const QString &dossierTravail, const QString &cleAdherent, QChar lettre);

// Première moitié : lit la photographie, décide, décode, réduit, redresse, convertit, encode.
// N'écrit rien.
PreparationEnMemoire PreparerEnMemoire(const QImage &apercu, const QString &cheminSource,
                                       const QString &cleAdherent, const QString &dossierTravail,
                                       QChar lettre, const OptionsPreparation &options = {});

// La même préparation avant que l'aperçu ne soit décodé : sa taille (⌈L/4⌉ × ⌈H/4⌉ de l'image
// redressée) se déduit de l'en-tête. Sans cible : elle est fixée par qui reprend ce travail.
PreparationEnMemoire PreparerSansApercu(const QString &cheminSource, QChar lettre,
                                        const OptionsPreparation &options = {});

// Seconde moitié : écrit le fichier préparé (remplacé d'un coup) ; met à jour ok et erreur.
bool EcrirePreparation(PreparationEnMemoire &preparation);

// Les deux à la suite : fichier du dossier de travail, tailles notées, compte rendu.
ResultatPreparation PreparerEmplacement(const QImage &apercu, const QString &cheminSource,
                                        const QString &cleAdherent, const QString &dossierTravail,
                                        QChar lettre, const OptionsPreparation &options = {});
