#pragma once

#include "builder/PreparationImage.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Préparation des images lancée dès qu'une photographie est choisie, sur un fil à part : pendant
// qu'un cœur décode l'aperçu de la photographie (puis que l'utilisateur choisit la suivante),
// l'autre la décode à l'échelle utile et la réduit. La création reprend ce travail s'il vaut
// encore : même photographie, aperçu de la même taille, fichier inchangé depuis. Rien n'est écrit
// ici ; seules les images à décoder sont anticipées (une copie ne coûte rien à la création).
class PreparationsAnticipees {
public:
    PreparationsAnticipees() = default;
    // Attend la fin de la préparation en cours ; le reste est abandonné.
    ~PreparationsAnticipees();
    PreparationsAnticipees(const PreparationsAnticipees &) = delete;
    PreparationsAnticipees &operator=(const PreparationsAnticipees &) = delete;

    // Prépare en arrière-plan la photographie de l'emplacement `image` (0 à 3), à la place de
    // ce qui y était prévu ; l'aperçu n'est pas nécessaire : sa taille se lit dans l'en-tête.
    void lancer(int image, const QString &source);
    // L'emplacement est vidé : sa préparation ne servira plus.
    void oublier(int image);
    // Attend que la préparation lancée pour l'emplacement soit finie (ou abandonnée).
    void attendre(int image);

    // La préparation faite pour cette source et cet aperçu, quand elle vaut encore ; attend la fin
    // de celle en cours. Rien quand il n'y a rien d'utilisable : l'appelant prépare lui-même. La
    // cible du résultat reste à fixer. Elle reste disponible pour une création suivante.
    std::optional<PreparationEnMemoire> prendre(int image, const QString &source, const QImage &apercu);

private:
    enum class Etat { EnAttente, EnCours, Finie };
    struct Tache {
        QString source;
        quint64 numero = 0; // change à chaque lancement : un résultat d'avant est écarté
        Etat etat = Etat::EnAttente;
        qint64 taille = -1; // état du fichier quand il a été lu
        QDateTime modification;
        std::optional<PreparationEnMemoire> resultat;
    };

    void travailler();

    std::mutex m_verrou;
    std::condition_variable m_changement;
    std::array<std::optional<Tache>, 4> m_taches;
    quint64 m_numero = 0;
    bool m_fin = false;
    std::thread m_fil; // démarré au premier lancement
};
