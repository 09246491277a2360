#pragma once

#include <QString>
#include <optional>

// Toutes les questions, boîtes de message et sélections de fichiers passent par cette interface :
// l'outil utilise l'implémentation Qt, la ligne de commande la console, les tests un script.
class Dialogues {
public:
    enum class Icone { Aucune, Information, Avertissement, Erreur, Question };

    // Réponse d'une question Oui/Non : Fermee couvre Échap et la case de fermeture,
    // Impossible une boîte qui n'a pas pu s'afficher.
    enum class Reponse { Oui, Non, Fermee, Impossible };

    // Réglages d'une boîte d'ouverture ou d'enregistrement. Le filtre garde la forme
    // « Libellé|motif|Libellé|motif » ; chaque implémentation le traduit pour sa plateforme.
    struct ParametresFichier {
        QString titre;
        QString filtre;
        QString extensionDefaut;
        QString nomFichier; // nom proposé, ou dernier fichier choisi
        bool confirmerCreation = false;
    };

    virtual ~Dialogues() = default;

    // Boîte de message simple avec un bouton OK ; un titre vide prend celui de l'application.
    virtual void afficherMessage(const QString &texte, const QString &titre = QString(),
                                 Icone icone = Icone::Aucune) = 0;

    // Boîte de message qui offre, à côté de « Fermer », un bouton d'action nommé `action` ; vrai
    // seulement quand ce bouton est choisi (Échap et la case de fermeture valent « Fermer »).
    virtual bool proposerAction(const QString &texte, const QString &action, const QString &titre = QString(),
                                Icone icone = Icone::Aucune) = 0;

    // Compte rendu d'erreur par défaut de l'application : le texte de l'erreur dans une boîte.
    void afficherErreur(const QString &texte) { afficherMessage(texte, QString(), Icone::Erreur); }

    // Boîte de tâche Oui/Non avec l'icône d'avertissement. `parDefaut` (Oui ou Non) est le bouton
    // qu'Entrée choisit : celui qui garde les données quand l'autre les perd.
    virtual Reponse poserQuestion(const QString &titreFenetre, const QString &instruction,
                                  const QString &contenu, Reponse parDefaut = Reponse::Oui) = 0;

    virtual std::optional<QString> choisirFichierAOuvrir(const ParametresFichier &parametres) = 0;
    virtual std::optional<QString> choisirFichierAEnregistrer(const ParametresFichier &parametres) = 0;
    virtual std::optional<QString> choisirDossier(const QString &dossierInitial) = 0;
};
