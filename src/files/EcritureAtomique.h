#pragma once

#include <QByteArrayView>
#include <QString>

// Écriture d'un fichier que l'utilisateur garde : fichier temporaire dans le même dossier, vidé
// sur le disque, puis renommé. Un disque plein ou un processus tué laisse l'ancien fichier entier.
namespace EcritureAtomique {

enum class Resultat {
    Ecrit,
    CreationImpossible, // le fichier temporaire n'a pas pu être créé : rien n'a été écrit
    EcritureEchouee,    // écriture, vidage ou renommage manqués : l'ancien fichier reste en place
};

// *raison reçoit le texte du système quand le résultat n'est pas Ecrit.
Resultat ecrire(const QString &chemin, QByteArrayView contenu, QString *raison);

} // namespace EcritureAtomique
