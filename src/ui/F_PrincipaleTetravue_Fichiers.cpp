// Fichier de réglages d'une inscription (.tvx) : ouvrir, enregistrer, enregistrer sous.
#include "ui/F_PrincipaleTetravue.h"

#include "platform/Dialogues.h"
#include "ui/widgets/ImageApercu.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <algorithm>

namespace {

const QString FiltreTetravue = QStringLiteral("Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*");

} // namespace

void TFen_PrincipaleZidideror::RemplirDonneesTetravue() {
    TDonneesTetravue &d = m_session.DonneesTetravue;
    d.NumAdherent.affecter(Num_Adherent->text());
    d.Prenom.affecter(Ed_Prenom->text());
    d.Nom.affecter(Ed_Nom->text());
    d.Mail.affecter(Ed_Mail->text());
    d.Titre.affecter(Nom_Tetravue->text());
    // Le chemin enregistré est celui que porte l'aperçu de chaque emplacement.
    for (int i = 1; i <= 4; ++i)
        d.Photo(i).affecter(apercu(i)->toolTip());
    d.National.affecter(typeCompetition() == 0);
    d.ModeAdapte.affecter(Adapter_LargeurQ1->isChecked());
    d.ModePanoramique.affecter(SupprimerSeparateursQ1->isChecked());
}

bool TFen_PrincipaleZidideror::AppliquerDonneesTetravue() {
    const TDonneesTetravue &d = m_session.DonneesTetravue;
    const QString numero = d.NumAdherent.texte();
    Num_Adherent->setMaxLength(std::max<int>(12, numero.size()));
    Num_Adherent->setText(numero);
    Ed_Prenom->setText(d.Prenom.texte());
    Ed_Nom->setText(d.Nom.texte());
    Ed_Mail->setText(d.Mail.texte());
    Nom_Tetravue->setText(d.Titre.texte());
    for (int i = 1; i <= 4; ++i) {
        QString erreur;
        if (!AffecterImage(d.Photo(i).texte(), i, &erreur)) {
            // La suite (emplacements suivants, type, options) garde son état précédent.
            signalerErreurImage(erreur);
            return false;
        }
    }
    setTypeCompetition(d.National.valeur() ? 0 : 1);
    Adapter_LargeurQ1->setChecked(d.ModeAdapte.valeur());
    SupprimerSeparateursQ1->setChecked(d.ModePanoramique.valeur());
    return true;
}

std::optional<bool> TFen_PrincipaleZidideror::ecrireFichierTetravue(const QString &chemin) {
    qint64 ecrits = 0;
    QString erreur;
    if (!::EnregistrerFichierTetravue(chemin, m_session.DonneesTetravue, &ecrits, &erreur)) {
        m_dialogues.afficherErreur(erreur);
        return std::nullopt;
    }
    // Le fichier d'avant reste intact (écriture atomique) ; le message est celui de l'outil.
    if (ecrits == 0)
        m_dialogues.afficherMessage(MessageFichierTetravueNonEnregistre(chemin));
    m_session.DonneAEnregistrer = ecrits == 0;
    return ecrits > 0;
}

bool TFen_PrincipaleZidideror::EnregistrerFichierTetravue(const QString &chemin) {
    return ecrireFichierTetravue(chemin).value_or(false);
}

void TFen_PrincipaleZidideror::Enregistrer1Click() {
    RemplirDonneesTetravue();
    if (!m_session.NomFichierTetravue.isEmpty())
        EnregistrerFichierTetravue(m_session.NomFichierTetravue);
}

void TFen_PrincipaleZidideror::Enregistrersous1Click() {
    Dialogues::ParametresFichier parametres;
    parametres.titre = QStringLiteral("Enregistrer les paramètres de votre Tetravu");
    parametres.filtre = FiltreTetravue;
    parametres.extensionDefaut = QStringLiteral("tvx");
    parametres.nomFichier =
        m_session.RepertoireSauvegardeDefaut + Nom_Tetravue->text() + QStringLiteral(".tvx");
    parametres.confirmerCreation = true;
    const std::optional<QString> choix = m_dialogues.choisirFichierAEnregistrer(parametres);
    if (!choix)
        return;
    const QString chemin = *choix;
    if (QFileInfo::exists(chemin)) {
        const Dialogues::Reponse reponse =
            m_dialogues.poserQuestion(QStringLiteral("Outil Tetravue"), QStringLiteral("Enregistrer Sous..."),
                                      QStringLiteral("Le fichier ") + chemin +
                                          QStringLiteral(" Existe déjà.\nVoulez vous le remplacer ?"));
        // Fermer la question sans répondre ne remplace rien.
        if (reponse == Dialogues::Reponse::Non || reponse == Dialogues::Reponse::Fermee)
            return;
    }
    RemplirDonneesTetravue();
    const std::optional<bool> ecrit = ecrireFichierTetravue(chemin);
    // Fichier impossible à créer : le fichier courant reste celui d'avant.
    if (ecrit)
        m_session.NomFichierTetravue = *ecrit ? chemin : QString();
}

void TFen_PrincipaleZidideror::OuvrirunTetravue1Click() {
    Dialogues::ParametresFichier parametres;
    parametres.titre = QStringLiteral("Ouvrir un fichier de réglages d'un Tetravue");
    parametres.filtre = FiltreTetravue;
    parametres.extensionDefaut = QStringLiteral("tvx");
    parametres.nomFichier = m_dernierFichierTetravue;
    const std::optional<QString> choix = m_dialogues.choisirFichierAOuvrir(parametres);
    if (!choix)
        return;
    m_dernierFichierTetravue = *choix;
    qint64 lus = 0;
    QString erreur;
    if (!LireFichierTetravue(*choix, m_session.DonneesTetravue, &lus, &erreur)) {
        m_dialogues.afficherErreur(erreur);
        return;
    }
    // Le fichier ouvert devient le fichier courant : « Enregistrer » y écrit, et non dans celui
    // choisi plus tôt avec « Enregistrer sous... » pour une autre inscription.
    m_session.NomFichierTetravue = *choix;
    if (lus > 0 && !AppliquerDonneesTetravue())
        return;
    InfosChangent();
    m_session.DonneAEnregistrer = false;
}
