#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// L'inscription créée en dernier dans un dossier de travail, retrouvée d'après son bordereau :
// c'est sur elle qu'agissent l'exportation et le paquet lancés hors de la fenêtre.
struct DerniereConstruction {
    QString numeroAdherent; // tel que saisi, tirets compris
    QString titre;
    QStringList fichiers; // images A à D, projet, bordereau

    // Faux avec un message en français quand le dossier ne contient pas une inscription complète.
    static std::optional<DerniereConstruction> lire(const QString &dossierTravail, QString *erreur);
};
