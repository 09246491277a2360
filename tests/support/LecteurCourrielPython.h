#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Ce qu'un lecteur de courriel lit dans un message : le paquet email de Python (politique par
// défaut, /usr/bin/python3 de Debian) relit les octets reçus par le serveur.
class LecteurCourrielPython {
public:
    struct Adresse {
        QString nom;
        QString adresse;
    };
    struct Courriel {
        QString sujet;
        QList<Adresse> de;
        QList<Adresse> a;
        QList<Adresse> expediteur; // en-tête Sender
        // Nom de From par le décodage strict des mots codés : les blancs entre deux mots codés
        // n'y comptent pas (l'analyseur moderne de Python en garde un dans les noms affichés).
        QString nomDeRfc2047;
        QString corps;       // décodé selon le charset annoncé, fins de ligne en LF
        QStringList defauts; // défauts relevés par l'analyse (vide pour un message sain)
    };

    // Rien, avec la raison, quand Python manque ou n'a pas pu lire le message.
    static std::optional<Courriel> lire(const QByteArray &octets, QString *erreur);

    // Octets tels qu'un serveur les garde à partir de ce qui suit DATA : sans la ligne « . » finale
    // et sans les points doublés en tête de ligne.
    static QByteArray commeRecu(const QByteArray &donnees);
};
