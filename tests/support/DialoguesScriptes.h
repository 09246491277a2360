#pragma once

#include "platform/Dialogues.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

// Dialogues des tests : les réponses sont données d'avance, tout ce qui est montré est noté.
class DialoguesScriptes : public Dialogues {
public:
    struct Message {
        QString texte;
        QString titre;
        Icone icone = Icone::Aucune;
    };
    struct Question {
        QString titreFenetre;
        QString instruction;
        QString contenu;
        Reponse parDefaut = Reponse::Oui;
    };

    QList<Message> messages;
    QList<Question> questions;
    QList<ParametresFichier> demandesOuverture;
    QList<ParametresFichier> demandesEnregistrement;
    QStringList demandesDossier;

    // Réponses à venir ; une file vide répond « Impossible », « annulé » ou rien (et, pour une
    // action proposée, « Fermer »).
    QQueue<Reponse> reponses;
    QQueue<bool> actions;
    // Le nom du bouton d'action de chaque message qui en proposait un, dans l'ordre.
    QStringList actionsProposees;
    QQueue<std::optional<QString>> fichiersAOuvrir;
    QQueue<std::optional<QString>> fichiersAEnregistrer;
    QQueue<std::optional<QString>> dossiers;

    // Appelé à chaque message affiché (par exemple pour agir pendant qu'il est ouvert).
    std::function<void(const Message &)> surMessage;

    void afficherMessage(const QString &texte, const QString &titre, Icone icone) override;
    bool proposerAction(const QString &texte, const QString &action, const QString &titre,
                        Icone icone) override;
    Reponse poserQuestion(const QString &titreFenetre, const QString &instruction, const QString &contenu,
                          Reponse parDefaut = Reponse::Oui) override;
    std::optional<QString> choisirFichierAOuvrir(const ParametresFichier &parametres) override;
    std::optional<QString> choisirFichierAEnregistrer(const ParametresFichier &parametres) override;
    std::optional<QString> choisirDossier(const QString &dossierInitial) override;

    QStringList textesMessages() const;
};
