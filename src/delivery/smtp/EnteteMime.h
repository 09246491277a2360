#pragma once

#include <QString>
#include <QStringList>

// Une ligne d'en-tête faite d'octets ASCII seulement : un texte non ASCII y devient des mots codés
// (RFC 2047, codage Q dans le jeu de caractères donné) et la ligne est pliée pour qu'aucune ligne
// ne dépasse LargeurMax caractères, sauf un morceau insécable plus long à lui seul.
class EnteteMime {
public:
    static constexpr qsizetype LargeurMax = 76;
    // Un mot codé tient avec son blanc de tête sur une ligne pliée.
    static constexpr qsizetype LongueurMaxMot = 75;

    EnteteMime(const QString &nom, const QString &charset);

    // Morceau ASCII jamais coupé (adresse, nom entre guillemets). Précédé d'un blanc, il peut
    // passer sur la ligne suivante ; sinon il est collé à ce qui précède.
    void ajouterAtome(const QString &texte, bool blanc = true);

    // Texte libre (sujet), précédé d'un blanc, écrit en mots codés. Les blancs du texte passent
    // dans les mots (« _ ») ; ceux qui séparent deux mots codés ne comptent pas au décodage, le
    // texte relu est donc exactement celui donné.
    void ajouterMotsCodes(const QString &texte);

    // Nom affiché d'une adresse, précédé d'un blanc : ses mots simples restent tels quels et
    // seuls les autres sont codés. Deux mots codés ne se suivent que pour un nom trop long pour
    // un seul mot, car plusieurs lecteurs y voient un blanc de plus.
    void ajouterNomAffiche(const QString &nom);

    // Lignes sans fin de ligne : « Nom: ... », puis les suites, chacune commençant par un blanc.
    QStringList lignes() const { return m_lignes; }

    static bool estAscii(const QString &texte);

private:
    // Mot qu'un nom affiché peut porter tel quel (caractères « atext », rien qui ressemble à un
    // mot codé).
    static bool estAtome(const QString &mot);
    void ajouterSuiteCodee(const QString &texte, bool couperAuxBlancs);
    void nouvelleLigne();

    QString m_charset;
    QStringList m_lignes;
    bool m_ligneOccupee = false; // la ligne courante porte déjà un morceau de la valeur
};
