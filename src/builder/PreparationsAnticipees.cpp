#include "builder/PreparationsAnticipees.h"

#include <QChar>
#include <QFileInfo>

#include <system_error>

namespace {

// Taille et date de modification : ce qui change quand la photographie est remplacée ou retouchée.
void EtatFichier(const QString &chemin, qint64 &taille, QDateTime &modification) {
    const QFileInfo info(chemin);
    taille = info.isFile() ? info.size() : -1;
    modification = info.lastModified();
}

} // namespace

PreparationsAnticipees::~PreparationsAnticipees() {
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        m_fin = true;
    }
    m_changement.notify_all();
    if (m_fil.joinable())
        m_fil.join();
}

void PreparationsAnticipees::lancer(int image, const QString &source) {
    if (image < 0 || image > 3)
        return;
    {
        const std::lock_guard<std::mutex> verrou(m_verrou);
        Tache t;
        t.source = source;
        t.numero = ++m_numero;
        m_taches[image] = std::move(t);
        if (!m_fil.joinable()) {
            try {
                m_fil = std::thread(&PreparationsAnticipees::travailler, this);
            } catch (const std::system_error &) {
                m_taches[image].reset(); // sans fil, la création préparera elle-même
                return;
            }
        }
    }
    m_changement.notify_all();
}

void PreparationsAnticipees::oublier(int image) {
    if (image < 0 || image > 3)
        return;
    const std::lock_guard<std::mutex> verrou(m_verrou);
    m_taches[image].reset();
    m_changement.notify_all();
}

void PreparationsAnticipees::attendre(int image) {
    if (image < 0 || image > 3)
        return;
    std::unique_lock<std::mutex> verrou(m_verrou);
    m_changement.wait(verrou,
                      [&] { return m_fin || !m_taches[image] || m_taches[image]->etat == Etat::Finie; });
}

void PreparationsAnticipees::travailler() {
    std::unique_lock<std::mutex> verrou(m_verrou);
    for (;;) {
        // La plus ancienne tâche en attente.
        int suivante = -1;
        for (int i = 0; i < 4; ++i)
            if (m_taches[i] && m_taches[i]->etat == Etat::EnAttente &&
                (suivante < 0 || m_taches[i]->numero < m_taches[suivante]->numero))
                suivante = i;
        if (m_fin)
            return;
        if (suivante < 0) {
            m_changement.wait(verrou);
            continue;
        }
        Tache &t = *m_taches[suivante];
        t.etat = Etat::EnCours;
        const QString source = t.source;
        const quint64 numero = t.numero;
        verrou.unlock();

        qint64 taille = -1;
        QDateTime modification;
        EtatFichier(source, taille, modification);
        // L'interface décode les aperçus sur l'autre cœur : un seul fil pour le rééchantillonneur.
        OptionsPreparation options;
        options.fils = 1;
        PreparationEnMemoire p = PreparerSansApercu(source, QChar(u'A' + suivante), options);

        verrou.lock();
        if (m_taches[suivante] && m_taches[suivante]->numero == numero) {
            Tache &fin = *m_taches[suivante];
            fin.etat = Etat::Finie;
            fin.taille = taille;
            fin.modification = modification;
            // Une copie ou un échec se refont à la création : rien à garder.
            if (p.resultat.ok && p.resultat.compteRendu.traitement != CompteRenduImage::Traitement::Copiee)
                fin.resultat = std::move(p);
        }
        m_changement.notify_all();
    }
}

std::optional<PreparationEnMemoire> PreparationsAnticipees::prendre(int image, const QString &source,
                                                                    const QImage &apercu) {
    if (image < 0 || image > 3)
        return std::nullopt;
    std::unique_lock<std::mutex> verrou(m_verrou);
    const auto memeTache = [&] {
        return m_taches[image] && m_taches[image]->source == source;
    };
    if (!memeTache())
        return std::nullopt;
    if (m_taches[image]->etat == Etat::EnAttente) {
        // Pas commencée : l'appelant la fait tout de suite, ce fil-ci n'y touchera plus.
        m_taches[image].reset();
        return std::nullopt;
    }
    m_changement.wait(verrou, [&] { return m_fin || !memeTache() || m_taches[image]->etat == Etat::Finie; });
    if (m_fin || !memeTache())
        return std::nullopt;
    const Tache &t = *m_taches[image];
    // Les tailles notées viennent de l'aperçu : celui de la création doit être celui de ce fichier.
    if (!t.resultat || apercu.isNull() || !(t.resultat->resultat.DimSource == EstimerTailleSource(apercu)))
        return std::nullopt;
    qint64 taille = -1;
    QDateTime modification;
    EtatFichier(source, taille, modification);
    if (taille != t.taille || modification != t.modification) {
        m_taches[image].reset();
        return std::nullopt;
    }
    // Gardée pour une création suivante : le contenu est partagé, pas recopié.
    return t.resultat;
}
