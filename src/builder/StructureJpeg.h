#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Parcours des marqueurs d'un JPEG en mémoire, sans le décoder : ce que le décodeur doit savoir
// avant de s'engager (nombre de passes, bloc EXIF). Linéaire en la taille du fichier, sans
// allocation autre que la copie du bloc EXIF (au plus 64 Kio).
struct StructureJpeg {
    int passes = 0;  // marqueurs de début de passe (SOS) rencontrés
    QByteArray exif; // données TIFF du premier segment APP1 « Exif », vide s'il n'y en a pas

    // `jusquAuxDonnees` : arrêt au premier début de passe, quand seul l'en-tête compte (le bloc
    // EXIF est toujours pris avant lui, si bien que les deux parcours trouvent le même).
    static StructureJpeg Analyser(QByteArrayView donnees, bool jusquAuxDonnees = false);
};
