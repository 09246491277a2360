/*
 * Test double for Dialogues. Each call records its arguments in a public list and takes its answer
 * from the front of a matching queue, so a test fills the queues in the order the code under test
 * will ask. An empty queue gives a fallback answer instead of failing.
 */
#include "support/DialoguesScriptes.h"

void DialoguesScriptes::afficherMessage(const QString &texte, const QString &titre, Icone icone) {
    // The message is stored before surMessage runs, so the callback already finds it in messages.
    const Message m{texte, titre, icone};
    messages << m;
    if (surMessage)
        surMessage(m);
}

bool DialoguesScriptes::proposerAction(const QString &texte, const QString &action, const QString &titre,
                                       Icone icone) {
    actionsProposees << action;
    afficherMessage(texte, titre, icone);
    // When the actions queue is empty the result is false, the same as the user closing the
    // message without taking the action.
    return !actions.isEmpty() && actions.dequeue();
}

Dialogues::Reponse DialoguesScriptes::poserQuestion(const QString &titreFenetre, const QString &instruction,
                                                    const QString &contenu, Reponse parDefaut) {
    questions << Question{titreFenetre, instruction, contenu, parDefaut};
    return reponses.isEmpty() ? Reponse::Impossible : reponses.dequeue();
}

std::optional<QString> DialoguesScriptes::choisirFichierAOuvrir(const ParametresFichier &parametres) {
    demandesOuverture << parametres;
    return fichiersAOuvrir.isEmpty() ? std::nullopt : fichiersAOuvrir.dequeue();
}

std::optional<QString> DialoguesScriptes::choisirFichierAEnregistrer(const ParametresFichier &parametres) {
    demandesEnregistrement << parametres;
    return fichiersAEnregistrer.isEmpty() ? std::nullopt : fichiersAEnregistrer.dequeue();
}

std::optional<QString> DialoguesScriptes::choisirDossier(const QString &dossierInitial) {
    demandesDossier << dossierInitial;
    return dossiers.isEmpty() ? std::nullopt : dossiers.dequeue();
}

QStringList DialoguesScriptes::textesMessages() const {
    QStringList textes;
    for (const Message &m : messages)
        textes << m.texte;
    return textes;
}
