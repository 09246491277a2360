#pragma once

#include <QImage>
#include <QSize>

// Rééchantillonnage séparable par le filtre cubique de Mitchell–Netravali (B = C = 1/3, rayon 2,
// élargi de 1/échelle en réduction), pixels alignés sur leurs centres, poids renormalisés aux
// bords. Calcul en virgule fixe : le résultat ne dépend ni du nombre de fils ni du jeu
// d'instructions.
class ReechantillonneurMitchell {
public:
    // Jeu d'instructions des boucles de calcul ; tous donnent les mêmes octets.
    enum class Instructions { Meilleures, Sse2, Scalaires };

    struct Options {
        // 0 : autant de fils que de cœurs (au plus 4) quand l'image est assez grande.
        int fils = 0;
        // Autre que Meilleures : pour vérifier que chaque chemin donne les mêmes octets.
        Instructions instructions = Instructions::Meilleures;
    };

    // Valeur du filtre à la distance t (en pixels de la grille la plus grossière).
    static double Noyau(double t);

    // Toute `source` (alpha ignoré) redessinée à `taille` ; ARGB32 opaque. Image nulle quand la
    // source est vide ou la taille demandée n'a aucun pixel.
    static QImage Reechantillonner(const QImage &source, QSize taille);
    static QImage Reechantillonner(const QImage &source, QSize taille, const Options &options);
};
