#pragma once

#include <QString>
#include <QStringList>

// Une adresse de courriel lue dans un réglage : nom affiché et adresse.
// « Jean <jean@exemple.org> », « "Dupont, Jean" <jean@exemple.org> » ou « jean@exemple.org ».
struct AdresseSmtp {
    QString nom;
    QString adresse;

    // Sépare le nom affiché et l'adresse d'une valeur (une seule adresse).
    static AdresseSmtp analyser(const QString &valeur);

    // Découpe une liste aux virgules et points-virgules, sauf entre guillemets doubles (un guillemet
    // précédé d'une barre oblique inverse ne compte pas) ; morceaux rognés, morceaux vides ôtés.
    static QStringList decouperListe(const QString &liste);

    // Valeur d'un en-tête d'adresses : chaque entrée de la liste écrite « adresse » ou
    // « "nom" <adresse> », jointes par des virgules. Vide quand la liste n'a aucune entrée.
    static QString formaterListe(const QString &liste);

    // Nom affiché entre guillemets doubles, barres obliques inverses et guillemets protégés.
    static QString nomEntreGuillemets(const QString &nom);

    // Vrai quand la valeur contient un retour chariot, un saut de ligne ou un caractère nul :
    // envoyée telle quelle, elle ajouterait une commande ou un en-tête.
    static bool contientFinDeLigne(const QString &valeur);
};
