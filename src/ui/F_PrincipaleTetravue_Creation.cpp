// Création du Tetravue depuis la fenêtre et test du projet produit.
#include "ui/F_PrincipaleTetravue.h"

#include "builder/ConstructionTetravue.h"
#include "platform/Dialogues.h"
#include "platform/OperationsShell.h"
#include "ui/F_Diaporama.h"
#include "ui/widgets/ImageApercu.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QPushButton>
#include <QScopeGuard>

void TFen_PrincipaleZidideror::Bt_CreerClick() {
    if (CreerFichiers())
        m_dialogues.afficherMessage(
            m_derniereCreationAJour
                ? ConstructionTetravue::MessageCreationComplete
                : ConstructionTetravue::MessageCreationComplete +
                      QStringLiteral("\nL'inscription a été modifiée pendant la création : créez de "
                                     "nouveau le Tetravue avant de le tester, de l'exporter ou de le "
                                     "transférer."));
}

bool TFen_PrincipaleZidideror::CreerFichiers() {
    // Une seule création à la fois, même quand la boucle d'événements tourne pendant l'une d'elles.
    if (m_creationEnCours)
        return false;
    QString refus;
    if (!m_session.verifierDossierTravail(&refus)) {
        m_dialogues.afficherMessage(refus);
        return false;
    }
    m_creationEnCours = true;
    const bool creerActif = Bt_Creer->isEnabled();
    const int generation = m_generationSaisie;
    bool sablier = false;
    const auto nettoyage = qScopeGuard([&] {
        PanelInfos->hide();
        if (sablier)
            QApplication::restoreOverrideCursor();
        Bt_Quitter->setEnabled(true);
        // Un rafraîchissement pendant la création a déjà décidé de l'état de « Créer ».
        if (generation == m_generationSaisie)
            Bt_Creer->setEnabled(creerActif);
        afficherStatut(QString());
        m_creationEnCours = false;
    });

    m_session.FichiersAExporter.clear();
    for (QPushButton *b : {Bt_TesterQ1, Bt_Quitter, Bt_TransferZip, Bt_Export, Bt_Creer})
        b->setEnabled(false);

    // Les fichiers de la création précédente vont quitter le dossier de travail.
    for (Inscription::Emplacement &e : m_session.inscription.emplacements)
        e.traitement.clear();
    afficherNotes();
    ImageApercu *image1 = apercu(1);
    PanelInfos->move(PanelInfos->x(), image1->y() + (image1->height() - PanelInfos->height()) / 2);
    const auto placerVoile = [this](int image) {
        ImageApercu *cible = apercu(image + 1);
        PanelInfos->move(cible->x() + (cible->width() - PanelInfos->width()) / 2, PanelInfos->y());
        PanelInfos->raise();
        PanelInfos->repaint();
    };

    const ResultatConstruction resultat = ConstructionTetravue::construire(
        m_session.inscription, m_session.RepertoireDestination, m_shell,
        [&](const EtapeConstruction &etape) {
            switch (etape.type) {
            case EtapeConstruction::Type::DossierVide:
                PanelInfos->resize(image1->width(), PanelInfos->height());
                QApplication::setOverrideCursor(Qt::WaitCursor);
                sablier = true;
                QCoreApplication::processEvents();
                break;
            case EtapeConstruction::Type::ImageCommence:
                if (etape.image == 0)
                    PanelInfos->show();
                placerVoile(etape.image);
                if (etape.image > 0)
                    apercu(etape.image)->repaint();
                afficherStatut(etape.statut);
                break;
            case EtapeConstruction::Type::ImageTerminee:
                // Une photographie changée pendant la création n'hérite pas du compte rendu de l'ancienne.
                if (generation == m_generationSaisie) {
                    m_session.inscription.emplacements[etape.image].traitement = etape.compteRendu;
                    afficherNotes();
                }
                // La fenêtre se repeint et le voile avance entre deux images.
                if (etape.image < 3)
                    QCoreApplication::processEvents();
                break;
            case EtapeConstruction::Type::Attente:
                // L'image se prépare hors de ce fil : la fenêtre reste vivante en attendant.
                QCoreApplication::processEvents();
                break;
            case EtapeConstruction::Type::Projet:
                PanelInfos->hide();
                PanelInfos->repaint();
                apercu(4)->repaint();
                afficherStatut(etape.statut);
                break;
            }
        },
        nullptr, m_anticipees.get());

    m_session.FichiersAExporter = resultat.fichiers;

    switch (resultat.issue) {
    case ResultatConstruction::Issue::Complete:
        m_session.FichierPTESerie1 = resultat.nomFichierPTE;
        // Exporter et transférer ne valent que pour l'inscription qui est à l'écran.
        m_derniereCreationAJour = generation == m_generationSaisie;
        // Les comptes rendus des images sont déjà notés, à chaque image terminée.
        if (m_derniereCreationAJour)
            creationTerminee();
        return true;
    case ResultatConstruction::Issue::Arretee:
        m_dialogues.afficherMessage(resultat.message);
        return false;
    case ResultatConstruction::Issue::Refusee:
    case ResultatConstruction::Issue::Echec:
        m_dialogues.afficherErreur(resultat.message);
        return false;
    }
    return false;
}

bool TFen_PrincipaleZidideror::projetPresent(const QString &projet) {
    if (!projet.isEmpty() && QFileInfo::exists(projet))
        return true;
    m_dialogues.afficherMessage(
        QStringLiteral("Le projet « %1 » est introuvable : créez de nouveau le Tetravue avant de le tester.")
            .arg(QDir::toNativeSeparators(projet)));
    return false;
}

void TFen_PrincipaleZidideror::Bt_TesterQ1Click() {
    const QString projet = m_session.FichierPTESerie1;
    if (!projetPresent(projet))
        return;
    // Le bureau ouvre le projet quand une application qui sait le jouer y est associée ; un
    // éditeur de texte n'en montrerait que le texte, et sans application rien ne s'ouvrirait.
    if (m_shell.applicationAssociee(projet) == OperationsShell::ApplicationAssociee::Autre &&
        m_shell.ouvrirDocument(projet))
        return;
    ouvrirDiaporama(projet);
}

void TFen_PrincipaleZidideror::ApercuDiaporama1Click() {
    const QString projet = m_session.FichierPTESerie1;
    if (projetPresent(projet))
        ouvrirDiaporama(projet);
}

TFen_Diaporama *TFen_PrincipaleZidideror::diaporama() const {
    return m_diaporama;
}

void TFen_PrincipaleZidideror::ouvrirDiaporama(const QString &projet) {
    // Un seul lecteur à la fois : il repart du projet tel qu'il est sur le disque.
    if (m_diaporama)
        m_diaporama->close();
    m_diaporama = new TFen_Diaporama(projet, this);
    m_diaporama->setAttribute(Qt::WA_DeleteOnClose);
    m_diaporama->demarrer(screen());
}
