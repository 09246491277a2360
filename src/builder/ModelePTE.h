#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Modèle de diaporama : un projet complet embarqué dans l'outil, que la création transforme en
// projet de l'inscription en remplaçant quelques lignes trouvées par des lignes d'ancrage et des
// décalages fixes. Le modèle n'est jamais analysé au-delà de la comparaison de lignes entières :
// tout ce qui n'est pas remplacé arrive tel quel dans le projet.
class ModelePTE {
public:
    // Chemin du modèle dans les ressources du cœur.
    static QString cheminRessource();

    // Charge le modèle embarqué ; faux, avec un message, quand la ressource est absente.
    bool chargerRessource(QString *erreur = nullptr);

    // Charge un projet depuis un fichier ; faux, avec un message nommant le fichier, s'il est illisible.
    bool chargerFichier(const QString &chemin, QString *erreur = nullptr);

    // Découpe des octets en lignes. La marque d'ordre des octets UTF-8 n'appartient pas à la
    // première ligne ; sans elle, le texte est lu en UTF-8 s'il est valide, sinon en Windows-1252
    // (un projet écrit sans marque sous Windows), pour ne rien perdre. Une ligne finit à CR LF, à
    // un CR seul ou à un LF seul ; la dernière fin de ligne n'ajoute pas de ligne vide.
    void chargerOctets(const QByteArray &octets);

    const QStringList &lignes() const { return m_lignes; }
    int nombreLignes() const { return static_cast<int>(m_lignes.size()); }

    // Indice de la première ligne égale à l'ancre, casse ignorée, selon la locale ; -1 sinon.
    int trouverAncre(const QString &ancre) const;

    // Remplace la ligne d'indice donné sans changer le nombre de lignes. Refusé, avec un message,
    // pour un indice hors du modèle ou un texte qui contient une fin de ligne (il décalerait
    // toutes les lignes suivantes du projet écrit).
    bool remplacerLigne(int index, const QString &ligne, QString *erreur = nullptr);

    // Le texte tel qu'il s'écrit : UTF-8 avec marque d'ordre des octets, CR LF après chaque
    // ligne, la dernière comprise.
    QByteArray versOctets() const;

    // Écrit versOctets() dans le fichier, d'un seul coup (un échec laisse l'ancien fichier intact).
    bool enregistrer(const QString &chemin, QString *erreur = nullptr) const;

private:
    QStringList m_lignes;
};
