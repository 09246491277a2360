// Fichier de réglages d'une inscription (.tvx) : ouvrir, enregistrer, enregistrer sous.
#include "ui/F_PrincipaleTetravue.h"

#include "platform/Dialogues.h"
#include "ui/widgets/ImageApercu.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QUrl>
#include <algorithm>

namespace {

const QString FiltreTetravue = QStringLiteral("Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*");

} // namespace

void TFen_PrincipaleZidideror::RemplirDonneesTetravue() {
    m_session.inscription.versDonnees(m_session.DonneesTetravue);
}

void TFen_PrincipaleZidideror::AppliquerDonneesTetravue() {
    // Chaque champ passe par son contrôle, dans l'ordre : ses changements rafraîchissent l'écran
    // et l'inscription, comme une saisie.
    const Inscription lue = Inscription::depuisDonnees(m_session.DonneesTetravue);
    Num_Adherent->setMaxLength(std::max<int>(12, lue.numeroAdherent.size()));
    Num_Adherent->setText(lue.numeroAdherent);
    Ed_Prenom->setText(lue.prenom);
    Ed_Nom->setText(lue.nom);
    Ed_Mail->setText(lue.mail);
    Nom_Tetravue->setText(lue.titre);
    // Une photographie déplacée n'arrête pas l'ouverture : tout ce qui peut l'être est repris, et
    // l'emplacement garde le chemin enregistré pour qu'« Enregistrer » ne le perde pas.
    QStringList illisibles;
    {
        const QScopedValueRollback differer(m_avertissementsDifferes, true);
        for (int i = 0; i < Inscription::NombreEmplacements; ++i) {
            const QString &chemin = lue.emplacements[i].source;
            QString erreur;
            if (chemin.isEmpty() || !AffecterImage(chemin, i + 1, &erreur))
                poserCheminSansApercu(i + 1, chemin);
            if (!erreur.isEmpty())
                illisibles << QStringLiteral("- Image ") + Inscription::Lettre(i) + QStringLiteral(" : ") +
                                  erreur;
        }
    }
    setTypeCompetition(lue.national ? 0 : 1);
    Adapter_LargeurQ1->setChecked(lue.adapterLargeur);
    SupprimerSeparateursQ1->setChecked(lue.supprimerSeparateurs);
    rafraichirAvertissements();
    if (!illisibles.isEmpty())
        m_dialogues.afficherMessage(
            (illisibles.size() == 1
                 ? QStringLiteral("Le Tetravue est ouvert, mais une de ses photographies ne peut pas être "
                                  "chargée :\n")
                 : QStringLiteral(
                       "Le Tetravue est ouvert, mais certaines de ses photographies ne peuvent pas "
                       "être chargées :\n")) +
                illisibles.join(QLatin1Char('\n')) +
                QStringLiteral("\n\nLeurs chemins restent ceux du fichier. Choisissez de nouveau ces images "
                               "avant de créer le Tetravue."),
            QString(), Dialogues::Icone::Avertissement);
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
    parametres.titre = QStringLiteral("Enregistrer les paramètres de votre Tetravue");
    parametres.filtre = FiltreTetravue;
    parametres.extensionDefaut = QStringLiteral("tvx");
    parametres.nomFichier =
        m_session.RepertoireSauvegardeDefaut + m_session.inscription.titre + QStringLiteral(".tvx");
    parametres.confirmerCreation = true;
    const std::optional<QString> choix = m_dialogues.choisirFichierAEnregistrer(parametres);
    if (!choix)
        return;
    const QString chemin = *choix;
    if (QFileInfo::exists(chemin)) {
        const Dialogues::Reponse reponse =
            m_dialogues.poserQuestion(QStringLiteral("Outil Tetravue"), QStringLiteral("Enregistrer Sous..."),
                                      QStringLiteral("Le fichier ") + chemin +
                                          QStringLiteral(" existe déjà.\nVoulez-vous le remplacer ?"));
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
    if (choix)
        OuvrirFichierTetravue(*choix);
}

void TFen_PrincipaleZidideror::OuvrirFichierTetravue(const QString &chemin) {
    m_dernierFichierTetravue = chemin;
    qint64 lus = 0;
    QString erreur;
    if (!LireFichierTetravue(chemin, m_session.DonneesTetravue, &lus, &erreur)) {
        m_dialogues.afficherErreur(erreur);
        return;
    }
    // Le fichier ouvert devient le fichier courant : « Enregistrer » y écrit, et non dans celui
    // choisi plus tôt avec « Enregistrer sous... » pour une autre inscription.
    m_session.NomFichierTetravue = chemin;
    if (lus > 0)
        AppliquerDonneesTetravue();
    InfosChangent();
    m_session.DonneAEnregistrer = false;
}

void TFen_PrincipaleZidideror::OuvrirAuDemarrage(const QStringList &arguments) {
    if (arguments.isEmpty())
        return;
    if (arguments.size() > 1)
        qWarning("Outil Tetravue : seul le premier fichier est ouvert ; ignoré(s) : %s",
                 qUtf8Printable(arguments.mid(1).join(QStringLiteral(", "))));
    const QString &argument = arguments.constFirst();
    // Certains gestionnaires de fichiers passent une URL ; un chemin relatif part du dossier
    // courant du lancement, qui peut changer avant « Enregistrer ».
    const QString chemin = argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)
                               ? QUrl(argument).toLocalFile()
                               : QFileInfo(argument).absoluteFilePath();
    OuvrirFichierTetravue(QDir::cleanPath(chemin));
}
