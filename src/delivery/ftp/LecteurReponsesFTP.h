#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QQueue>
#include <QString>
#include <QStringList>

// Une réponse complète du serveur : son code à trois chiffres et ses lignes (sans fin de ligne).
struct ReponseFTP {
    int code = 0;
    QStringList lignes;

    bool estPreliminaire() const { return code >= 100 && code < 200; }
    bool estPositive() const { return code >= 200 && code < 300; }
    bool estIntermediaire() const { return code >= 300 && code < 400; }
    // Première ligne, pour les messages d'erreur.
    QString texte() const { return lignes.isEmpty() ? QString() : lignes.constFirst(); }
};

// Découpe le flux de la connexion de commande en réponses : lignes terminées par LF (CR final
// retiré), réponses multilignes « 123-...» jusqu'à « 123 ...», plusieurs réponses par lecture.
// Tout est borné : une ligne trop longue, une réponse ou une file trop grandes mettent le
// lecteur en erreur, et il ignore alors tout ce qui suit.
class LecteurReponsesFTP {
public:
    static constexpr qsizetype LongueurMaxLigne = 8192;
    static constexpr qsizetype LignesMaxReponse = 4096;
    static constexpr qsizetype ReponsesMaxEnAttente = 256;

    void ajouter(QByteArrayView donnees);

    bool reponseDisponible() const { return !m_pretes.isEmpty(); }
    // À n'appeler que si une réponse est disponible.
    ReponseFTP prendre() { return m_pretes.dequeue(); }

    bool enErreur() const { return !m_erreur.isEmpty(); }
    QString erreur() const { return m_erreur; }

    // Vrai quand des octets d'une réponse inachevée attendent leur suite.
    bool reponseEntamee() const { return !m_ligne.isEmpty() || m_enCours.code != 0; }

    void reinitialiser();

private:
    void traiterLigne(const QByteArray &brute);
    void echouer(const QString &raison);

    QByteArray m_ligne;
    ReponseFTP m_enCours; // code 0 : aucune réponse multiligne ouverte
    QQueue<ReponseFTP> m_pretes;
    QString m_erreur;
};
