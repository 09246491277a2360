#pragma once

#include "builder/CompteRenduImage.h"
#include "builder/TDimPhoto.h"
#include "inscription/Inscription.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class ModelePTE;
class OperationsShell;
class PreparationsAnticipees;

// Ce que la création d'un Tetravue reçoit : l'inscription telle qu'elle est au moment de Créer,
// avec le dossier où écrire.
struct EntreeTetravue {
    Inscription inscription;
    QString dossierTravail; // terminé par un séparateur
};

// Étapes annoncées pendant la création, pour que la fenêtre montre où elle en est.
struct EtapeConstruction {
    enum class Type {
        DossierVide,   // l'ancienne inscription a quitté le dossier de travail
        ImageCommence, // `image` (0 à 3) va être préparée
        ImageTerminee, // `image` est préparée ; `compteRendu` dit ce qui en a été fait
        Projet,        // les quatre images sont prêtes, le projet s'écrit
        Attente,       // `image` se prépare encore hors de ce fil : la fenêtre peut se repeindre
    };
    Type type = Type::DossierVide;
    int image = -1;
    QString statut; // texte de la ligne d'état, vide quand il ne change pas
    QString compteRendu;
};

// Un avertissement d'avant la création : il ne l'empêche pas.
struct AvertissementPhoto {
    int image = -1; // 0 à 3 pour A à D
    QString texte;
};

struct ResultatConstruction {
    enum class Issue {
        Complete, // les six fichiers sont écrits
        Refusee,  // rien n'a été touché : l'inscription ne peut pas être créée telle quelle
        Arretee,  // le modèle n'a pas la référence d'une image : ni projet ni bordereau
        Echec,    // une erreur a interrompu la création ; les fichiers écrits avant restent
    };
    Issue issue = Issue::Echec;
    QString message; // à montrer quand l'issue n'est pas Complete
    QStringList fichiers;
    std::array<TDimPhoto, 4> dimPhotos{};
    std::array<CompteRenduImage, 4> comptesRendus{}; // ce qui a été fait de chaque image préparée
    QString nomFichierPTE; // chemin du projet, fixé dès que les images sont prêtes
};

// La création d'un Tetravue, partagée par la fenêtre et la ligne de commande : vide le dossier de
// travail, prépare les quatre images, écrit le projet de diaporama et le bordereau d'inscription.
namespace ConstructionTetravue {

using Rappel = std::function<void(const EtapeConstruction &)>;

// Ce qui mérite d'être signalé avant de créer, sans l'empêcher : la même photographie choisie
// deux fois, une photographie plus petite que l'écran de 1920 × 1080 sur ses deux côtés. Lit
// l'en-tête des photographies ; une photographie illisible ou absente n'est pas signalée ici.
QList<AvertissementPhoto> AvertissementsAvantCreation(const std::array<QString, 4> &sources);

// Vérifie, avant que rien ne soit supprimé, que l'inscription peut produire ses fichiers dans le
// dossier de travail et seulement là. Rend le motif du refus, vide quand tout va bien.
QString verifierEntree(const EntreeTetravue &entree);

// Nom du projet : clé d'adhérent + "-" + titre + ".pte".
QString NomProjet(const QString &cleAdherent, const QString &titre);
QString NomBordereau(const QString &cleAdherent);

// Message d'une création complète, dans la fenêtre comme en ligne de commande.
inline const QString MessageCreationComplete = QStringLiteral("Tous les fichiers ont été créés.");

// Les huit lignes du bordereau (la dernière vide), avec la date et l'heure données.
QStringList LignesBordereau(const EntreeTetravue &entree, const QDateTime &instant);

// Vrai quand le dossier n'existe pas ou n'a aucune entrée.
bool RepertoireEstVide(const QString &dossier);

// `modele` remplace le modèle embarqué (un modèle particulier, ou les tests) quand il est donné.
// `anticipees` apporte les images déjà préparées pendant le choix des photographies.
ResultatConstruction construire(const EntreeTetravue &entree, const OperationsShell &shell,
                                const Rappel &rappel = {}, const ModelePTE *modele = nullptr,
                                PreparationsAnticipees *anticipees = nullptr);

// Créer, pour la fenêtre et la ligne de commande : la création ci-dessus, et la dernière inscription
// créée notée dans le dossier de travail (oubliée avant que le dossier ne soit vidé, notée de
// nouveau seulement quand les six fichiers sont écrits).
ResultatConstruction construire(const Inscription &inscription, const QString &dossierTravail,
                                const OperationsShell &shell, const Rappel &rappel = {},
                                const ModelePTE *modele = nullptr,
                                PreparationsAnticipees *anticipees = nullptr);

} // namespace ConstructionTetravue
