#pragma once

#include <QImage>
#include <QString>
#include <array>

struct TDonneesTetravue;

// L'inscription d'un Tetravue, telle que l'adhérent la saisit et la choisit : numéro, noms, adresse,
// titre, type de compétition, les deux réglages des vignettes et les quatre emplacements d'image.
// C'est la seule description de l'inscription : la fenêtre y lie ses champs, et le fichier de
// réglages, Créer, Exporter, le paquet, le transfert et la ligne de commande la reçoivent. Ses
// règles (numéro bien formé, condition de Créer, noms dangereux) ne vivent qu'ici.
class Inscription {
public:
    static constexpr int NombreEmplacements = 4;

    // Un emplacement d'image, de A à D.
    struct Emplacement {
        QString source;     // chemin complet de la photographie choisie (vide : aucune)
        QImage apercu;      // la photographie décodée au quart, que la préparation rééchantillonne
        QString traitement; // ce que la dernière création a fait de l'image (vide avant)
    };

    QString numeroAdherent; // tel que saisi, tirets compris
    QString prenom;
    QString nom;
    QString mail;
    QString titre;
    bool national = true; // « National » ; faux : « Régionaux »
    bool adapterLargeur = false;
    bool supprimerSeparateurs = false;
    std::array<Emplacement, NombreEmplacements> emplacements;

    // Lettre d'un emplacement, 0 à 3 → A à D.
    static QChar Lettre(int emplacement);

    // Clé d'adhérent : le numéro sans aucun tiret ; préfixe de chaque fichier produit.
    static QString CleAdherent(const QString &numeroAdherent);
    QString cleAdherent() const { return CleAdherent(numeroAdherent); }

    // Numéro bien formé : NN-NNNN-NNNN, deux chiffres, un tiret, quatre chiffres, un tiret, quatre
    // chiffres. C'est la règle de la couleur du champ, et celle de Créer, d'Exporter et de Transférer :
    // le numéro nomme les fichiers et le paquet déposé chez la fédération.
    static bool NumeroBienForme(const QString &numero);
    // Titre valide pour la couleur du champ : au moins 2 caractères.
    static bool TitreValide(const QString &titre);

    // Condition de Créer, dans l'ordre : numéro bien formé, titre non vide, puis les photographies A
    // à D présentes sur le disque (on s'arrête au premier manque). Rend la première raison qui
    // l'empêche, en français ; vide quand elle tient.
    static QString MotifCreationImpossible(const QString &numeroAdherent, const QString &titre,
                                           const std::array<QString, NombreEmplacements> &sources);
    QString motifCreationImpossible() const;
    bool peutEtreCreee() const { return motifCreationImpossible().isEmpty(); }

    // Un texte qui entre dans un nom de fichier (clé, titre, nom de fichier produit) : refusé quand il
    // porte un caractère de contrôle ou un caractère interdit sur les postes et les clés USB où le
    // Tetravue sera recopié, ou quand il vaut « . » ou « .. ». Rend le motif, vide quand il convient ;
    // `quoi` nomme le texte en tête du motif.
    static QString MotifNomDangereux(const QString &texte, const QString &quoi);
    // La clé (non vide) et le titre de cette inscription.
    QString motifNomsDangereux() const;

    // Code de région remis au transfert : « 00 » pour le national, sinon les deux premiers
    // caractères du numéro tel que saisi (un numéro commençant par 00 vaut donc le national).
    static QString CodeRegion(bool national, const QString &numeroAdherent);
    QString codeRegion() const { return CodeRegion(national, numeroAdherent); }

    std::array<QString, NombreEmplacements> sources() const;

    // Fichier de réglages : les champs vont dans l'enregistrement (textes en Windows-1252, coupés à
    // 255 unités) ; les aperçus et ce qui a été fait aux images n'y ont pas de place.
    void versDonnees(TDonneesTetravue &donnees) const;
    static Inscription depuisDonnees(const TDonneesTetravue &donnees);
};
