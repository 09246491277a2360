#pragma once

#include <QString>

// La copie d'un fichier, octet pour octet, par l'écriture sûre : une copie manquée laisse en place
// l'éventuelle copie précédente, jamais une copie tronquée.
namespace CopieFichier {

enum class Issue {
    Copie,
    SourceIntrouvable,
    SourceNonOrdinaire, // dossier, tube ou périphérique
    SourceIllisible,    // la source ne s'ouvre pas
    LectureInterrompue, // la lecture de la source a échoué en route
    CibleImpossible,    // rien n'a pu être créé à côté de la cible
    EcritureEchouee,    // écriture, vidage ou mise en place de la copie manqués
};

struct Resultat {
    Issue issue = Issue::Copie;
    QString raison;     // texte français du système quand la copie a manqué
    int codeErreur = 0; // errno de l'échec d'écriture (ENOSPC pour un support plein...)

    bool reussie() const { return issue == Issue::Copie; }
};

// Copie `source` vers `cible`, qui est remplacée d'un coup si elle existe. Avec `garderHeure`, la
// copie garde l'heure de dernière modification de la source, comme une copie de l'explorateur.
Resultat copier(const QString &source, const QString &cible, bool garderHeure);

} // namespace CopieFichier
