#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Inscription;

// Paquet ZIP d'une inscription : les fichiers du dossier de travail qui portent la clé
// d'adhérent, stockés sous leur nom nu dans « clé.zip » au même endroit.
class PaquetZip {
public:
    enum class Issue {
        Construit,   // le paquet existe (éventuellement sans entrée)
        AucunPaquet, // dossier de travail vide ou absent : pas de paquet, l'ancien a été supprimé
        Erreur       // rien n'a été mis en place ; voir `erreur`
    };

    struct Resultat {
        Issue issue = Issue::Erreur;
        QString cheminPaquet;
        QStringList fichiersAjoutes; // chemins complets, dans l'ordre de l'archive
        QStringList entreesIgnorees; // sous-dossiers portant la clé, laissés hors du paquet
        QString erreur;              // texte français à montrer quand issue == Erreur
    };

    // Reçoit le texte d'état à afficher puis, à la fin de l'emballage (même en cas d'erreur),
    // une chaîne vide ; la fenêtre le met dans la ligne d'état et la repeint aussitôt.
    using Progression = std::function<void(const QString &texteEtat)>;

    inline static const QString TexteEtatCreation = QStringLiteral("   Création du fichier zip en cours...");

    // Dossier de travail (terminé par un séparateur) + clé + « .zip ».
    static QString CheminPaquet(const QString &repertoireDestination, const QString &numeroAdherent);

    // Supprime l'ancien paquet, liste le dossier de travail et, s'il a au moins une entrée,
    // emballe celles dont le chemin complet contient la clé (sensible à la casse).
    static Resultat Construire(const QString &repertoireDestination, const QString &numeroAdherent,
                               const Progression &progression = {});
    // Le paquet de l'inscription : sa clé d'adhérent le nomme et choisit les fichiers.
    static Resultat Construire(const QString &repertoireDestination, const Inscription &inscription,
                               const Progression &progression = {});
};
