// Livraison de l'inscription : exportation vers un dossier et paquet de transfert.
#include "ui/F_PrincipaleTetravue.h"

#include "delivery/Exportation.h"
#include "delivery/PaquetZip.h"
#include "platform/Dialogues.h"

#include <QApplication>
#include <QScopeGuard>

void TFen_PrincipaleZidideror::Bt_ExportClick() {
    QString refus;
    if (!m_session.verifierDossierTravail(&refus)) {
        m_dialogues.afficherMessage(refus);
        return;
    }
    const std::optional<QString> dossier = m_dialogues.choisirDossier(m_dernierDossierExport);
    if (!dossier)
        return;
    m_dernierDossierExport = *dossier;

    QApplication::setOverrideCursor(Qt::WaitCursor);
    afficherStatut(Exportation::TexteEtatExportation);
    const auto restaurer = qScopeGuard([this] {
        afficherStatut(QString());
        QApplication::restoreOverrideCursor();
    });
    const Exportation::Resultat resultat =
        Exportation::Exporter(*dossier, m_session.inscription, m_session.FichiersAExporter);
    // Le sablier et la ligne d'état restent visibles tant que le message est ouvert.
    m_dialogues.afficherMessage(resultat.message);
}

void TFen_PrincipaleZidideror::Bt_TransferZipClick() {
    QString refus;
    if (!m_session.verifierDossierTravail(&refus)) {
        m_dialogues.afficherMessage(refus);
        return;
    }
    bool sablier = false;
    const auto finSablier = qScopeGuard([&sablier] {
        if (sablier)
            QApplication::restoreOverrideCursor();
    });
    const PaquetZip::Resultat paquet = PaquetZip::Construire(
        m_session.RepertoireDestination, m_session.inscription, [this, &sablier](const QString &texte) {
            if (!texte.isEmpty() && !sablier) {
                QApplication::setOverrideCursor(Qt::WaitCursor);
                sablier = true;
            }
            afficherStatut(texte);
        });
    if (sablier) {
        QApplication::restoreOverrideCursor();
        sablier = false;
    }
    if (paquet.issue == PaquetZip::Issue::Erreur) {
        m_dialogues.afficherErreur(paquet.erreur);
        return;
    }

    const Dialogues::Reponse reponse = m_dialogues.poserQuestion(
        QStringLiteral("Outil Tetravue"), QStringLiteral("Attention !"),
        QStringLiteral(
            "Si vous avez déjà envoyé un tetravue, il va être remplacé par celui que vous venez de "
            "créer.\nSouhaitez-vous continuer ?"));
    // Un remplacement ne se fait que sur un « Oui » explicite : Échap, la case de fermeture ou une
    // question qui n'a pas pu s'afficher n'envoient rien.
    if (reponse != Dialogues::Reponse::Oui)
        return;
    ouvrirTransfert(m_session.inscription.codeRegion(), paquet.cheminPaquet);
}
