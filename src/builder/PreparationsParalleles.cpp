/*
 * Runs the four slot preparations on up to two worker threads while the caller collects results
 * through attendre in slot order. Each worker claims the next slot through m_prochaine and
 * prepares it in memory, reusing a still-valid result from PreparationsAnticipees when one is
 * given. It parks the result in m_pretes, and then whichever thread holds the next slot to write
 * writes files one at a time, strictly A to D. m_premierEchec caps both claiming and writing, so
 * nothing after a failed preparation or write reaches the disk. Results land in m_resultats for
 * attendre to pick up.
 */
#include "builder/PreparationsParalleles.h"

#include "builder/PreparationsAnticipees.h"
#include "inscription/Inscription.h"

#include <algorithm>
#include <chrono>
#include <system_error>

PreparationsParalleles::PreparationsParalleles(const std::array<QImage, 4> &apercus,
                                               const std::array<QString, 4> &sources,
                                               const QString &cleAdherent, const QString &dossierTravail,
                                               PreparationsAnticipees *anticipees)
    : m_apercus(apercus)
    , m_sources(sources)
    , m_cle(cleAdherent)
    , m_dossier(dossierTravail)
    , m_anticipees(anticipees) {
    const unsigned coeurs = std::thread::hardware_concurrency();
    // A single reported core gets one worker; any other count, including an unknown 0, gets two.
    const int nombre = coeurs == 1 ? 1 : 2;
    // Deux images à la fois occupent déjà deux cœurs : le rééchantillonneur n'en lance pas d'autres.
    // Réglé avant le premier fil, qui lit ces options sans verrou.
    if (nombre > 1)
        m_options.fils = 1;
    for (int f = 0; f < nombre; ++f) {
        try {
            m_fils.emplace_back(&PreparationsParalleles::travailler, this);
        } catch (const std::system_error &) {
            // If even the first thread cannot be created, m_fils stays empty and attendre prepares
            // each slot on the calling thread. If only the second fails, one worker does all four.
            break; // sans fil, attendre() prépare elle-même
        }
    }
}

PreparationsParalleles::~PreparationsParalleles() {
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        // At -1 every loop condition becomes false. Workers stop after their current preparation,
        // and no further file is written.
        m_premierEchec = -1;
    }
    m_changement.notify_all();
    for (std::thread &f : m_fils)
        f.join();
}

PreparationEnMemoire PreparationsParalleles::preparer(int image) {
    if (m_anticipees) {
        if (std::optional<PreparationEnMemoire> faite =
                m_anticipees->prendre(image, m_sources[image], m_apercus[image])) {
            // An anticipated result carries no real target, so the path is set here before
            // writing.
            faite->resultat.cible = CheminImagePreparee(m_dossier, m_cle, Inscription::Lettre(image));
            return std::move(*faite);
        }
    }
    return PreparerEnMemoire(m_apercus[image], m_sources[image], m_cle, m_dossier, Inscription::Lettre(image),
                             m_options);
}

void PreparationsParalleles::travailler() {
    std::unique_lock<std::mutex> verrou(m_verrou);
    // A slot after a known failure is never started. Slots already claimed finish but are not
    // written.
    while (m_prochaine < 4 && m_prochaine <= m_premierEchec) {
        const int image = m_prochaine++;
        verrou.unlock();
        PreparationEnMemoire preparee = preparer(image);
        verrou.lock();
        m_pretes[image] = std::move(preparee);
        // After storing its own slot, this thread also writes any following slots the other worker
        // has already finished.
        ecrireCeQuiEstPret(verrou);
    }
}

void PreparationsParalleles::ecrireCeQuiEstPret(std::unique_lock<std::mutex> &verrou) {
    // Un seul fil écrit à la fois, toujours l'image qui suit la dernière écrite.
    while (!m_ecritureEnCours && m_ecrites < 4 && m_ecrites <= m_premierEchec && m_pretes[m_ecrites]) {
        const int image = m_ecrites;
        PreparationEnMemoire preparee = std::move(*m_pretes[image]);
        m_pretes[image].reset();
        m_ecritureEnCours = true;
        verrou.unlock();
        const bool ok = EcrirePreparation(preparee);
        verrou.lock();
        m_ecritureEnCours = false;
        m_resultats[image] = std::move(preparee.resultat);
        if (ok)
            m_ecrites = image + 1;
        else
            m_premierEchec = std::min(m_premierEchec, image);
        m_changement.notify_all();
    }
}

ResultatPreparation PreparationsParalleles::attendre(int image, const std::function<void()> &pendantAttente) {
    if (m_fils.empty()) {
        // No workers exist in this case, so changing the options without the lock cannot race.
        m_options.fils = 0; // aucun fil à nous : le rééchantillonneur prend les cœurs
        PreparationEnMemoire preparee = preparer(image);
        EcrirePreparation(preparee);
        return preparee.resultat;
    }
    std::unique_lock<std::mutex> verrou(m_verrou);
    while (!m_resultats[image]) {
        // A slot past the first failure will never get a result, so a failed result with an
        // abandon message is returned instead of waiting forever.
        if (image > m_premierEchec) {
            ResultatPreparation abandon;
            abandon.erreur = QStringLiteral("La préparation de l'image %1 a été abandonnée.")
                                 .arg(Inscription::Lettre(image));
            return abandon;
        }
        // The callback runs only after a 30 ms timeout with the result still missing. The lock is
        // released around it so the workers can keep storing and writing.
        if (m_changement.wait_for(verrou, std::chrono::milliseconds(30)) == std::cv_status::timeout &&
            pendantAttente && !m_resultats[image]) {
            verrou.unlock();
            pendantAttente();
            verrou.lock();
        }
    }
    return *m_resultats[image];
}
