#pragma once

#include "files/EcritureAtomique.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Écrivain d'archives ZIP classiques (sans ZIP64) dont les entrées sont stockées sans compression.
// Chaque fichier est lu une seule fois, par blocs : le CRC-32 est calculé au passage et l'en-tête
// local est complété ensuite par un retour en arrière dans l'archive.
// L'archive passe par l'écriture sûre : écrite sous un nom temporaire neutre dans son dossier, elle ne
// prend son nom qu'une fois complète et sur le disque ; une archive abandonnée ou interrompue ne
// laisse jamais de fichier final partiel, et une ancienne archive du même nom reste intacte jusqu'au
// remplacement.
class EcrivainZip {
public:
    // Limites du format classique : 0xFFFFFFFF et 0xFFFF sont réservés par ZIP64 comme marqueurs,
    // d'où des maximums d'une unité en dessous. Réglables pour éprouver les refus sans écrire 4 Gio.
    struct Limites {
        quint64 tailleFichierMax = 0xFFFFFFFEu;
        quint64 tailleArchiveMax = 0xFFFFFFFEu;
        int nombreEntreesMax = 0xFFFE;
    };

    explicit EcrivainZip(const QString &cheminArchive);
    EcrivainZip(const QString &cheminArchive, const Limites &limites);
    // Une archive encore ouverte est abandonnée : le fichier temporaire disparaît.
    ~EcrivainZip();

    EcrivainZip(const EcrivainZip &) = delete;
    EcrivainZip &operator=(const EcrivainZip &) = delete;

    // Crée le fichier temporaire à côté de l'archive.
    bool ouvrir(QString *erreur);

    // Ajoute un fichier sous son nom nu (sans dossier), en UTF-8, avec son heure de dernière
    // écriture locale. Un refus constaté avant d'écrire (fichier absent, pas un fichier ordinaire,
    // illisible, trop gros, trop d'entrées) laisse l'archive intacte et utilisable ; une erreur
    // pendant l'écriture la rend inutilisable (voir utilisable()).
    bool ajouterFichier(const QString &cheminFichier, QString *erreur);

    // Écrit le répertoire central et l'enregistrement de fin, puis met l'archive à sa place.
    bool terminer(QString *erreur);

    // Renonce à l'archive : le fichier temporaire est supprimé, rien n'est mis en place.
    void abandonner();

    bool utilisable() const { return m_etat == Etat::Ouverte; }
    int nombreEntrees() const { return int(m_entrees.size()); }

private:
    enum class Etat { Fermee, Ouverte, Terminee, EnEchec };

    struct EntreeCentrale {
        QByteArray nom;
        quint32 crc = 0;
        quint32 taille = 0;
        quint16 heureDos = 0;
        quint16 dateDos = 0;
        quint32 decalageEnTete = 0;
    };

    bool echouer(const QString &message, QString *erreur);
    bool ecrire(const char *donnees, qint64 taille, QString *erreur);
    QString nomAffiche() const;

    Limites m_limites;
    EcritureAtomique m_ecriture;
    QList<EntreeCentrale> m_entrees;
    QByteArray m_tampon;
    quint64 m_position = 0;      // octets déjà écrits
    quint64 m_tailleCentral = 0; // taille du répertoire central à venir
    Etat m_etat = Etat::Fermee;
};
