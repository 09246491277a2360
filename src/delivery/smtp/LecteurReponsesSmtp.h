#pragma once

#include <QByteArray>
#include <optional>

// Découpe le flux reçu du serveur en lignes de réponse et lit leur code.
class LecteurReponsesSmtp {
public:
    // Code donné à une ligne finale sans code numérique valable.
    static constexpr int CodeErreurProtocole = 20600;
    // Au-delà, la ligne est tronquée : un serveur qui n'envoie jamais de fin de ligne ne fait pas
    // grossir la mémoire sans fin.
    static constexpr qsizetype LongueurMaxLigne = 4096;

    struct Ligne {
        int code = CodeErreurProtocole;
        bool suite = false; // ligne de continuation (code suivi de « - »)
    };

    // Ajoute des octets reçus.
    void ajouter(const QByteArray &octets);

    // Ligne complète suivante, sans son CR LF (ou LF seul), ou rien tant qu'aucune n'est complète.
    std::optional<QByteArray> ligneSuivante();

    // Oublie ce qui est en attente (nouvelle connexion).
    void vider();

    // Code et continuation d'une ligne. Le code est le nombre formé par les chiffres de tête ;
    // sans chiffre, avec plus de quatre chiffres ou avec le code 0, la ligne est une ligne finale
    // de code CodeErreurProtocole : un code 0 passerait sinon pour un succès.
    static Ligne analyser(const QByteArray &ligne);

private:
    QByteArray m_tampon;
    QByteArray m_ligneEnCours; // ligne trop longue dont la fin est encore attendue
    bool m_ligneTronquee = false;
};
