#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Journal des envois (Documents/Tetravue/envois.txt) : une ligne par tentative d'envoi ou d'avis,
// champs séparés par des tabulations — date, clé d'adhérent, dossier du serveur, taille et SHA-256
// du paquet, verdict de l'envoi, verdict de l'avis. Chaque ligne est ajoutée entière d'une seule
// écriture en fin de fichier : deux envois simultanés ne mêlent jamais leurs lignes, et un arrêt
// brutal ne laisse au pire que la dernière ligne absente.
class JournalEnvois {
public:
    struct Entree {
        QDateTime date;
        QString cle;
        QString dossier;    // « /UR00 »
        qint64 taille = -1; // inconnue : le paquet n'a pas pu être lu
        QByteArray sha256;  // en hexadécimal ; vide : inconnu
        QString envoi;
        QString avis;
    };

    // La ligne, fin de ligne comprise.
    static QByteArray Ligne(const Entree &entree);
    // Ajoute la ligne au journal (créé avec son dossier s'il manque) ; faux, avec la raison.
    static bool Ajouter(const QString &chemin, const Entree &entree, QString *erreur);
};
