#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Fabrique de fichiers JPEG pour les tests : une image « de type photo » déterministe, encodée
// avec les variantes que le décodeur doit savoir lire (ou refuser proprement).
class FabriqueJpeg {
public:
    enum class Couleurs { Rvb, Gris, Cmjn, Ycck };

    struct Options {
        int qualite = 90;
        Couleurs couleurs = Couleurs::Rvb;
        bool progressif = false;
        // Progressif avec ce nombre de passes (approximations successives poussées à l'extrême) ;
        // 0 : la progression ordinaire de la bibliothèque.
        int passes = 0;
        bool arithmetique = false;
        // CMJN et YCCK : marqueur Adobe et encres inversées, comme Photoshop les écrit.
        bool adobe = true;
        bool exif = false;
        // Balise d'orientation EXIF 1 à 8 (0 : aucune) ; ajoute le bloc EXIF.
        int orientation = 0;
        // Chrominance pleine (4:4:4) plutôt que le 4:2:0 par défaut.
        bool chrominancePleine = false;
    };

    // Dégradés, contours nets, disques et grain : de quoi donner du travail au filtre et à l'encodeur.
    static QImage ImagePhoto(int largeur, int hauteur, quint32 graine = 1);
    // Comme une photographie de nature : feuillage à plusieurs échelles, brindilles, grain de
    // capteur. Du détail jusqu'au pixel, que toute réduction trop floue perd.
    static QImage ImageTexturee(int largeur, int hauteur, quint32 graine = 1);

    static QByteArray Encoder(const QImage &image, const Options &options);
    static QByteArray Encoder(const QImage &image) { return Encoder(image, Options()); }
    static QByteArray Jpeg(int largeur, int hauteur, const Options &options);
    static QByteArray Jpeg(int largeur, int hauteur) { return Jpeg(largeur, hauteur, Options()); }

    // Les `fraction` premiers octets du fichier.
    static QByteArray Tronquer(const QByteArray &jpeg, double fraction);
    // Une plage de données entropiques, à la fraction `position` de la première passe, remplacée
    // par des bits à 1 (aucun code de Huffman valide).
    static QByteArray CorrompreEntropie(const QByteArray &jpeg, double position);
    // Un marqueur de fin d'image glissé au milieu des données entropiques de la première passe.
    static QByteArray InterrompreEntropie(const QByteArray &jpeg, double position);
    // Dimensions du marqueur de début d'image remplacées (données inchangées).
    static QByteArray AvecDimensions(const QByteArray &jpeg, int largeur, int hauteur);
    // Quelques octets parasites avant un marqueur, comme en laissent certains appareils.
    static QByteArray AvecOctetsParasites(const QByteArray &jpeg);

    // Marqueurs (0xD8, 0xE0, 0xDB...) dans l'ordre du fichier, jusqu'au premier début de passe.
    static QList<int> MarqueursEnTete(const QByteArray &jpeg);
    // Nombre de marqueurs de début de passe (SOS) du fichier.
    static int NombrePasses(const QByteArray &jpeg);
    // Contenu du segment APP1 EXIF factice ajouté par l'option `exif` (avec la balise
    // d'orientation quand elle est donnée).
    static QByteArray ExifFactice(int orientation = 0);

    // Profil ICC rassemblé depuis les segments APP2 (vide s'il n'y en a pas).
    static QByteArray ProfilIcc(const QByteArray &jpeg);
    // Le fichier avec `profil` en `morceaux` segments APP2, à la place de son profil s'il en a un.
    static QByteArray AvecProfil(const QByteArray &jpeg, const QByteArray &profil, int morceaux = 1);
    // Le profil ICC du fichier réparti sur `morceaux` segments APP2 à la place du ou des siens.
    static QByteArray ScinderProfil(const QByteArray &jpeg, int morceaux);
    // Le segment APP2 de rang `rang` (à partir de 1) du profil retiré.
    static QByteArray RetirerMorceauProfil(const QByteArray &jpeg, int rang);

    // Progressif minuscule qui annonce une image immense : chaque passe ne code que des plages de
    // fins de bloc (EOBRUN) couvrant toute l'image, sans aucune passe DC. Un décodeur sans bornes
    // alloue tous les coefficients puis parcourt chaque passe bloc par bloc.
    // `couvrante` faux : une seule plage par passe, le reste de la passe manque (même forme, fichier
    // plus petit, pour les graines du fuzz).
    static QByteArray ProgressifEconome(int largeur, int hauteur, int composantes, int passes,
                                        bool couvrante = true);
};
