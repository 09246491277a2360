#pragma once

#include "builder/TDimPhoto.h"

#include <QChar>
#include <QImage>
#include <QString>

// Préparation des quatre images d'un Tetravue : une image dont un côté dépasse 1920 pixels est
// rééchantillonnée depuis son aperçu au quart jusqu'à un grand côté de 1920 pixels et encodée
// de nouveau ; les autres sont copiées telles quelles.

inline constexpr int CoteMaxImagePreparee = 1920;

// Ce que la préparation d'un emplacement produit.
struct ResultatPreparation {
    bool ok = false;
    QString erreur;      // message en français quand ok est faux
    TDimPhoto DimSource; // taille estimée de la source : aperçu × 4
    TDimPhoto DimPhoto;  // taille notée pour l'échelle des vignettes
    QString cible;       // fichier écrit dans le dossier de travail
};

// Taille de la source estimée d'après son aperçu au quart : le multiple de 4 supérieur ou égal.
TDimPhoto EstimerTailleSource(const QImage &apercu);

// Vrai quand un côté dépasse strictement 1920 pixels.
bool DoitEtreRedimensionnee(const TDimPhoto &dimSource);

// Taille de l'image réduite ou agrandie : grand côté 1920, l'autre d'après le rapport de
// l'aperçu (précision étendue, troncature vers zéro, au moins un pixel).
TDimPhoto TailleRedimensionnee(int largeurApercu, int hauteurApercu);

// Redessine l'aperçu à la taille ci-dessus (filtre de Mitchell), l'encode en JPEG qualité 90 et
// l'écrit à `cible` (créée ou remplacée d'un coup). Rend la taille écrite ; en cas d'échec,
// *ok est faux, *erreur nomme le fichier et la taille rendue est nulle.
TDimPhoto RedimensionnerImage(const QImage &apercu, const QString &cible, QString *erreur, bool *ok);

// Copie octet pour octet de `source` vers `cible`, qui est remplacée d'un coup si elle existe.
bool CopierImage(const QString &source, const QString &cible, QString *erreur);

// Nom du fichier préparé d'un emplacement : clé d'adhérent + "_A.jpg" à "_D.jpg".
QString NomImagePreparee(const QString &cleAdherent, QChar lettre);

// Prépare l'emplacement de lettre A à D : fichier du dossier de travail, tailles notées.
ResultatPreparation PreparerEmplacement(const QImage &apercu, const QString &cheminSource,
                                        const QString &cleAdherent, const QString &dossierTravail,
                                        QChar lettre);
