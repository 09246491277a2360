#pragma once

#include "builder/ConversionCouleur.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

// Seule unité du projet qui parle à libjpeg : le décodage des aperçus au quart, le décodage
// réduit des photographies à préparer et l'encodage des images préparées. Son gestionnaire
// d'erreurs transforme tout échec de la bibliothèque en texte ; aucun saut ne sort de cette unité.

// Limites du décodage, vérifiées d'après l'en-tête avant toute grosse allocation : au-delà,
// l'image est refusée avec un message. Un fichier de quelques kilo-octets peut annoncer des
// gigaoctets de coefficients ou des centaines de passes sur une image immense.
namespace LimitesApercu {
// Taille pleine annoncée par l'en-tête, en pixels.
inline constexpr std::uint64_t PixelsMax = 250'000'000;
// Passes (marqueurs de début de passe) : un progressif normal en a une dizaine.
inline constexpr int PassesMax = 500;
// Coefficients de toute l'image qu'un progressif (ou un séquentiel en plusieurs passes) garde en
// mémoire : de quoi lire 250 mégapixels en 4:2:0.
inline constexpr std::uint64_t MemoireCoefficientsMax = std::uint64_t(768) << 20;
// Travail du décodeur : passes × pixels pleins (vingt passes sur 250 mégapixels).
inline constexpr std::uint64_t TravailMax = 5'000'000'000;
// Taille du fichier lu en mémoire.
inline constexpr qint64 OctetsMax = qint64(1) << 30;
} // namespace LimitesApercu

// Ce que l'en-tête et les marqueurs disent d'une photographie.
struct EnTeteJpeg {
    int largeur = 0; // taille rangée dans le fichier
    int hauteur = 0;
    int orientation = 1;           // balise EXIF, 1 à 8
    ConversionCouleur couleurs;    // vers sRGB ; inactive quand il n'y a rien à convertir
    QSize tailleRedressee() const; // taille vue par l'utilisateur
};

enum class ModeDecodage {
    Apercu,  // au quart, transformée rapide, gris tramé sur 236 niveaux
    Complet, // échelle M/8 choisie, transformée exacte, tous les niveaux
};

struct OptionsDecodage {
    ModeDecodage mode = ModeDecodage::Apercu;
    // Mode complet : taille que le résultat doit couvrir, dans le sens rangé ; vide : taille pleine.
    QSize tailleMinimale;
};

// Plus petite échelle M/8 (M de 1 à 8) dont le décodage, ⌈L·M/8⌉ × ⌈H·M/8⌉, couvre `minimum` ;
// 8 quand même la taille pleine ne le couvre pas.
int EchelleDecodage(int largeur, int hauteur, QSize minimum);

// Lit tout le fichier (fichier ordinaire, au plus LimitesApercu::OctetsMax). Message en français
// nommant le fichier sinon.
bool LireFichierJpeg(const QString &chemin, QByteArray &donnees, QString *erreur);

// En-tête seul : tailles, orientation, profil de couleurs. Rien n'est décodé.
bool LireEnTeteJpeg(const QByteArray &donnees, EnTeteJpeg &entete, QString *erreur,
                    const QString &nom = QString());

// Décode dans `image` (ARGB32 opaque, couleurs converties en sRGB, dans le sens rangé : le
// redressement revient à l'appelant). Faux, `image` inchangée et un message sinon.
bool DecoderJpeg(const QByteArray &donnees, const OptionsDecodage &options, QImage &image, EnTeteJpeg *entete,
                 QString *erreur, const QString &nom = QString());

// Décode le fichier JPEG au quart de sa taille (⌈L/4⌉ × ⌈H/4⌉) dans `apercu`, en ARGB32 opaque,
// couleurs en sRGB et redressé selon son orientation EXIF. Rend faux, `apercu` inchangé et un
// message en français nommant le fichier dans `erreur` quand le fichier ne se lit pas ou n'est
// pas un JPEG décodable en entier.
bool ChargerApercu(const QString &chemin, QImage &apercu, QString *erreur);

// Même décodage depuis des octets déjà en mémoire ; `nom` désigne la source dans les messages.
bool ChargerApercuDepuisMemoire(const QByteArray &donnees, QImage &apercu, QString *erreur,
                                const QString &nom = QString());

// Encode l'image (alpha ignoré) en JPEG JFIF séquentiel, trois composantes, qualité 90 avec
// tables de base forcées, le reste aux réglages par défaut de la bibliothèque, sans métadonnées.
bool EncoderJpegQualite90(const QImage &image, QByteArray &jpeg, QString *erreur);
