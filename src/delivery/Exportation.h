#pragma once

#include <QString>
#include <QStringList>

class Inscription;

// Copie des fichiers produits dans un sous-dossier du dossier choisi, nommé d'après le numéro
// d'adhérent tel que saisi : plusieurs inscriptions tiennent ainsi côte à côte sur un support.
class Exportation {
public:
    struct Resultat {
        bool reussi = false;           // dossier prêt et toutes les copies faites
        QString message;               // à montrer tel quel dans une boîte de message
        QString dossierExportation;    // avec séparateur final (vide si le dossier choisi est refusé)
        QStringList fichiersCopies;    // chemins des copies écrites
        QStringList fichiersNonCopies; // sources qui n'ont pas pu être copiées
    };

    inline static const QString TexteEtatExportation =
        QStringLiteral("   Exportation des fichiers en cours...");
    inline static const QString MessageSucces =
        QStringLiteral("Les fichiers du ou des tetravues ont été exportés.");

    // Dossier rendu par le sélecteur, avec un séparateur final ajouté s'il manque (« / » reste « / »).
    static QString DossierChoisi(const QString &dossierDuSelecteur);

    // Dossier choisi + numéro d'adhérent tel que saisi (tirets gardés) + séparateur.
    static QString DossierExportation(const QString &dossierChoisi, const QString &numeroAdherent);

    // Crée le dossier d'exportation sur un seul niveau s'il manque, puis copie chaque fichier sous
    // son nom en remplaçant une copie précédente. Les copies manquées sont nommées dans le message.
    static Resultat Exporter(const QString &dossierDuSelecteur, const QString &numeroAdherent,
                             const QStringList &fichiersAExporter);
    // L'exportation de l'inscription : son numéro nomme le sous-dossier.
    static Resultat Exporter(const QString &dossierDuSelecteur, const Inscription &inscription,
                             const QStringList &fichiersAExporter);
};
