#pragma once

#include "diaporama/ProjetDiaporama.h"

#include <QByteArray>
#include <QString>

// Lecture d'un projet de diaporama tel que Créer l'écrit (UTF-8 avec marque, lignes CR LF), ou
// tel qu'un autre outil l'a laissé. Le lecteur ne refuse rien en bloc : il garde ce qu'il comprend,
// borne ce qui est absurde et note dans `manques` ce qui manque ou a été écarté.
namespace LecteurProjetPTE {

// Au-delà, le fichier n'est pas lu : un projet d'une diapositive tient en quelques dizaines de Kio.
inline constexpr qint64 TailleMax = qint64(16) << 20;
// Profondeur d'objets imbriqués, nombre d'objets et de points clés retenus.
inline constexpr int ProfondeurMax = 16;
inline constexpr int ObjetsMax = 256;
inline constexpr int PointsMax = 64;
// Bornes des valeurs : un temps d'une heure, une échelle de 50 fois, une position à dix écrans.
inline constexpr double TempsMax = 3'600'000;
inline constexpr double EchelleMax = 5000;
inline constexpr double PositionMax = 1000;
inline constexpr int SceneMin = 16;
inline constexpr int SceneMax = 16384;

ProjetDiaporama lireFichier(const QString &chemin);

// `chemin` sert aux messages et à retrouver les photos rangées à côté du projet.
ProjetDiaporama lireOctets(const QByteArray &octets, const QString &chemin = QString());

} // namespace LecteurProjetPTE
