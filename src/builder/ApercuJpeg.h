#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

// Seule unité du projet qui parle à libjpeg : le décodage des aperçus au quart et l'encodage
// des images préparées. Son gestionnaire d'erreurs transforme tout échec de la bibliothèque
// en texte ; aucun saut ne sort de cette unité.

// Limites du décodage : au-delà, l'image est refusée avant toute grosse allocation.
namespace LimitesApercu {
// Taille pleine annoncée par l'en-tête, en pixels (un progressif garde tous ses coefficients).
inline constexpr std::uint64_t PixelsMax = 250'000'000;
// Passes d'un progressif : un fichier normal en a une dizaine.
inline constexpr int PassesMax = 500;
// Taille du fichier lu en mémoire.
inline constexpr qint64 OctetsMax = qint64(1) << 30;
} // namespace LimitesApercu

// Décode le fichier JPEG au quart de sa taille (⌈L/4⌉ × ⌈H/4⌉) dans `apercu`, en ARGB32 opaque.
// Rend faux, `apercu` inchangé et un message en français nommant le fichier dans `erreur` quand
// le fichier ne se lit pas ou n'est pas un JPEG décodable en entier.
bool ChargerApercu(const QString &chemin, QImage &apercu, QString *erreur);

// Même décodage depuis des octets déjà en mémoire ; `nom` désigne la source dans les messages.
bool ChargerApercuDepuisMemoire(const QByteArray &donnees, QImage &apercu, QString *erreur,
                                const QString &nom = QString());

// Encode l'image (alpha ignoré) en JPEG JFIF séquentiel, trois composantes, qualité 90 avec
// tables de base forcées, le reste aux réglages par défaut de la bibliothèque, sans métadonnées.
bool EncoderJpegQualite90(const QImage &image, QByteArray &jpeg, QString *erreur);
