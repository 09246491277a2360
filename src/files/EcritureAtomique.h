#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>

// Écriture sûre d'un fichier : tout s'écrit dans un fichier temporaire caché du même dossier, vidé
// puis synchronisé sur le disque, qui ne prend le nom voulu qu'à la validation (renommage). Un
// disque plein, une erreur ou un processus tué laisse l'ancien fichier entier, jamais un fichier
// à moitié écrit sous le nom final. Chaque raison d'échec est dite en français.
//
// Le nom temporaire ne reprend rien du nom final : un reste laissé par un processus tué ne
// ressemble à aucun fichier produit (un paquet ne l'emballe jamais).
class EcritureAtomique {
public:
    enum class Resultat {
        Ecrit,
        CreationImpossible, // le fichier temporaire n'a pas pu être créé : rien n'a été écrit
        EcritureEchouee,    // écriture, vidage ou renommage manqués : l'ancien fichier reste en place
    };

    // Écrit tout le contenu d'un coup.
    static Resultat ecrire(const QString &chemin, QByteArrayView contenu, QString *raison);
    // La même écriture ; un échec est dit en une phrase qui nomme le fichier (« Impossible de créer
    // le fichier « … » : raison » ou « Impossible d'écrire… »).
    static bool ecrireFichier(const QString &chemin, QByteArrayView contenu, QString *message);

    explicit EcritureAtomique(const QString &chemin);
    // Une écriture non validée est abandonnée : le fichier temporaire disparaît.
    ~EcritureAtomique();
    EcritureAtomique(const EcritureAtomique &) = delete;
    EcritureAtomique &operator=(const EcritureAtomique &) = delete;

    // Crée le fichier temporaire à côté du fichier final.
    bool ouvrir(QString *raison);
    bool ecrire(QByteArrayView octets, QString *raison);
    // Revient à une position déjà écrite (pour compléter un en-tête) ou va à la fin.
    bool positionner(qint64 position, QString *raison);
    // Vidage, synchronisation, puis renommage qui remplace d'un coup l'ancien fichier.
    bool valider(QString *raison);
    void abandonner();

    // Donne au fichier final la date de dernière modification voulue (à fixer avant valider).
    void setDateModification(const QDateTime &date) { m_date = date; }

    const QString &chemin() const { return m_chemin; }
    // Code errno du dernier échec (ENOSPC pour un support plein...), 0 sinon.
    int codeErreur() const { return m_codeErreur; }

private:
    bool echouer(int code, QString *raison);
    int codeDeLEchec() const;

    QString m_chemin;
    QString m_temporaire;
    QFile m_fichier;
    QDateTime m_date;
    int m_codeErreur = 0;
};
