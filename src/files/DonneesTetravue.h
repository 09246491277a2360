#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

// Enregistrement du fichier de réglages .tvx : 2307 octets sans bourrage, le fichier étant
// l'enregistrement octet pour octet (ni signature ni version). Les textes sont des chaînes
// courtes en Windows-1252 pour rester échangeables avec les fichiers faits sous Windows.
struct TDonneesTetravue {
    static constexpr qsizetype Taille = 2307;

    // Chaîne courte de 256 octets : l'octet 0 donne la longueur n, les octets 1 à n le texte.
    struct ChaineCourte {
        static constexpr int LongueurMax = 255;
        std::array<std::uint8_t, 256> octets{};

        int longueur() const { return octets[0]; }
        QString texte() const;
        // Au plus les 255 premières unités UTF-16, converties en Windows-1252 ; les octets après
        // le texte sont remis à zéro pour que rien d'une valeur précédente ne reste dans le fichier.
        void affecter(QStringView texte);
    };

    // Booléen d'un octet : écrit 1 ou 0, lu vrai pour tout octet non nul.
    struct Booleen {
        std::uint8_t octet = 0;

        bool valeur() const { return octet != 0; }
        void affecter(bool v) { octet = v ? 1 : 0; }
    };

    ChaineCourte NumAdherent;
    ChaineCourte Prenom;
    ChaineCourte Nom;
    ChaineCourte Mail;
    ChaineCourte Titre;
    ChaineCourte Photo1;
    ChaineCourte Photo2;
    ChaineCourte Photo3;
    ChaineCourte Photo4;
    Booleen National;
    Booleen ModeAdapte;
    Booleen ModePanoramique;

    // Photo1 à Photo4 par numéro de case, de 1 (A) à 4 (D).
    ChaineCourte &Photo(int numero);
    const ChaineCourte &Photo(int numero) const;

    // Les 2307 octets tels qu'ils vont dans le fichier.
    QByteArray versOctets() const;
    // Recopie au plus 2307 octets au début de l'enregistrement ; le reste garde son contenu.
    // Rend le nombre d'octets recopiés.
    qsizetype remplacerDebut(QByteArrayView octets);
};

// Lit au plus 2307 octets depuis le début du fichier dans l'enregistrement, à partir de son premier
// octet ; le reste de l'enregistrement garde son contenu précédent (un fichier court n'est pas
// refusé). Faux, enregistrement intact, quand le fichier ne peut être ni ouvert ni lu.
bool LireFichierTetravue(const QString &chemin, TDonneesTetravue &donnees, qint64 *octetsLus,
                         QString *erreur);

// Écrit les 2307 octets dans un fichier temporaire du même dossier puis le renomme : un disque plein
// ou un processus tué laisse l'ancien fichier entier. Faux quand le fichier ne peut pas être créé
// (*octetsEcrits = 0, *erreur dit pourquoi). Vrai sinon, avec *octetsEcrits = 2307, ou 0 quand
// l'écriture a échoué (l'ancien fichier reste alors en place, *erreur dit pourquoi).
bool EnregistrerFichierTetravue(const QString &chemin, const TDonneesTetravue &donnees, qint64 *octetsEcrits,
                                QString *erreur);

// Message montré quand aucun octet n'a pu être écrit.
QString MessageFichierTetravueNonEnregistre(const QString &chemin);
