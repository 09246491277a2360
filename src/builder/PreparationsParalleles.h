#pragma once

#include "builder/PreparationImage.h"

#include <QImage>
#include <QString>

#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PreparationsAnticipees;

// Les quatre images d'un Tetravue préparées sur deux fils (deux photographies à la fois) pendant
// que l'appelant suit leur avancement dans l'ordre A, B, C, D. Les fichiers s'écrivent dans cet
// ordre, et aucun ne s'écrit après celui dont la préparation a échoué : le dossier de travail
// finit comme si les images avaient été préparées l'une après l'autre.
class PreparationsParalleles {
public:
    // `anticipees`, quand il est donné, fournit le travail déjà fait pendant le choix des photographies.
    PreparationsParalleles(const std::array<QImage, 4> &apercus, const std::array<QString, 4> &sources,
                           const QString &cleAdherent, const QString &dossierTravail,
                           PreparationsAnticipees *anticipees = nullptr);
    // Attend la fin des fils ; une préparation en cours s'achève sans rien écrire.
    ~PreparationsParalleles();
    PreparationsParalleles(const PreparationsParalleles &) = delete;
    PreparationsParalleles &operator=(const PreparationsParalleles &) = delete;

    // Résultat de l'image `image` (0 à 3) une fois son fichier écrit ou son échec connu, à
    // demander dans l'ordre. `pendantAttente` est appelé régulièrement tant qu'elle n'est pas prête.
    ResultatPreparation attendre(int image, const std::function<void()> &pendantAttente);

private:
    void travailler();
    // Écrit, dans l'ordre, les préparations prêtes ; appelé verrou tenu, le relâche pour écrire.
    void ecrireCeQuiEstPret(std::unique_lock<std::mutex> &verrou);
    PreparationEnMemoire preparer(int image);

    const std::array<QImage, 4> m_apercus;
    const std::array<QString, 4> m_sources;
    const QString m_cle;
    const QString m_dossier;
    OptionsPreparation m_options;
    PreparationsAnticipees *const m_anticipees;

    std::mutex m_verrou;
    std::condition_variable m_changement;
    int m_prochaine = 0;    // prochaine image à prendre par un fil
    int m_ecrites = 0;      // images écrites, de A à la précédente de m_ecrites
    int m_premierEchec = 4; // aucune image après celle-ci n'est écrite
    bool m_ecritureEnCours = false;
    std::array<std::optional<PreparationEnMemoire>, 4> m_pretes;
    std::array<std::optional<ResultatPreparation>, 4> m_resultats;
    std::vector<std::thread> m_fils;
};
