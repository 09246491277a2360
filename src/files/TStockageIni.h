#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Fichier ini gardé en mémoire : lu une fois, modifié en mémoire, écrit d'un coup.
// Les sections et clés inconnues sont gardées à leur place ; les noms de section et les clés se
// comparent sans égard à la casse. Écrit en Windows-1252 sans BOM, lignes terminées par CR LF.
class TStockageIni {
public:
    explicit TStockageIni(const QString &cheminFichier = QString());

    QString cheminFichier() const { return m_chemin; }

    // Lit tout le fichier. Un fichier absent donne une copie vide (vrai). Un fichier présent
    // mais en lecture seule ne sera jamais réécrit ; un fichier illisible non plus (faux, *erreur
    // dit pourquoi), pour ne pas remplacer des réglages qu'on n'a pas pu lire.
    bool Charger(QString *erreur = nullptr);
    // Remplace la copie en mémoire par le contenu de ces octets (BOM UTF-8 ou UTF-16 reconnu,
    // sinon Windows-1252).
    void chargerOctets(QByteArrayView octets);

    // Écrit toute la copie en mémoire à la place du fichier (fichier temporaire puis renommage),
    // en créant le dossier s'il manque. Vrai aussi quand rien n'est écrit parce que le fichier
    // était protégé au chargement. Faux avec la raison quand l'écriture échoue.
    bool Ecrire(QString *erreur = nullptr) const;
    // Le contenu que Ecrire met dans le fichier.
    QByteArray octets() const;
    // Vrai quand le fichier ne doit pas être réécrit (lecture seule ou illisible au chargement).
    bool protege() const { return m_protege; }

    QStringList Sections() const;
    QStringList Cles(const QString &section) const;
    bool SectionExiste(const QString &section) const;
    bool CleExiste(const QString &section, const QString &cle) const;

    QString LireTexte(const QString &section, const QString &cle, const QString &defaut = QString()) const;
    // Une clé existante garde sa ligne ; une nouvelle clé va en fin de section, une nouvelle
    // section en fin de fichier.
    void EcrireTexte(const QString &section, const QString &cle, const QString &valeur);

    // Entier décimal ; clé absente : *valeur = defaut. Faux, avec un message d'erreur de
    // conversion, quand la valeur n'est pas un entier : c'est à l'appelant de décider.
    bool LireEntier(const QString &section, const QString &cle, int defaut, int *valeur,
                    QString *erreur = nullptr) const;
    void EcrireEntier(const QString &section, const QString &cle, int valeur);

    // Mots des booléens, le premier de chaque liste étant celui qu'on écrit.
    void fixerMotsVrais(const QStringList &mots) { m_motsVrais = mots; }
    void fixerMotsFaux(const QStringList &mots) { m_motsFaux = mots; }
    QString MotBooleen(bool valeur) const;
    // Un mot d'une des listes (sans égard à la casse), sinon un entier décimal (non nul pour
    // vrai) ; rien quand la valeur n'est ni l'un ni l'autre.
    std::optional<bool> InterpreterBooleen(const QString &valeur) const;

    static QString MessageEntierInvalide(const QString &valeur);
    static std::optional<int> EntierDecimal(const QString &texte);

private:
    struct Ligne {
        QString cle;
        QString valeur;
        bool entree = true; // faux : ligne sans « = », gardée telle quelle
    };
    struct Section {
        QString nom;
        QList<Ligne> lignes;
    };

    const Section *trouverSection(const QString &nom) const;
    Section *trouverSection(const QString &nom);
    static const Ligne *trouverLigne(const Section &section, const QString &cle);

    QString m_chemin;
    QList<Section> m_sections;
    QStringList m_motsVrais{QStringLiteral("TRUE"), QStringLiteral("YES"), QStringLiteral("Y")};
    QStringList m_motsFaux{QStringLiteral("FALSE"), QStringLiteral("NO"), QStringLiteral("N")};
    bool m_protege = false;
};

// Emplacement du fichier de préférences : à côté de l'exécutable, sauf quand ce dossier n'est
// pas inscriptible par conception (installation système, image en lecture seule) et qu'aucun
// fichier n'y est déjà : alors le dossier de configuration de l'utilisateur (par défaut celui de
// l'application), avec le même nom et le même format.
QString CheminPreferences(const QString &dossierExecutable, const QString &dossierConfiguration = QString());
