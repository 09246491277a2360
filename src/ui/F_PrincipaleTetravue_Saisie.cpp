// Champs de l'inscription : filtres de touches, validation, rafraîchissement et « Nouveau ».
#include "ui/F_PrincipaleTetravue.h"

#include "builder/PreparationsAnticipees.h"
#include "inscription/FiltresSaisie.h"
#include "platform/Dialogues.h"
#include "ui/widgets/ImageApercu.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Caractères qu'une frappe envoie au champ, comme les messages de caractère du système : le retour
// arrière donne 8. Une touche sans caractère (flèches, Suppr) n'est pas une frappe filtrée, pas plus
// qu'un raccourci d'édition (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X, Ctrl+Z...) : le champ le traite comme
// partout ailleurs, et un texte collé est vérifié par la validation, comme par le menu du champ.
QString caracteresDeLaFrappe(const QKeyEvent *evenement) {
    const Qt::KeyboardModifiers mods = evenement->modifiers();
    const int touche = evenement->key();
    // Tab passe d'un champ à l'autre avant tout filtrage, comme dans une boîte de dialogue.
    if (touche == Qt::Key_Tab || touche == Qt::Key_Backtab)
        return QString();
    // Ctrl+Alt tient lieu d'AltGr sur certains claviers : ce sont alors des caractères.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier))
        return QString();
    if (touche == Qt::Key_Backspace)
        return QString(QChar(char16_t(8)));
    return evenement->text();
}

} // namespace

void TFen_PrincipaleZidideror::colorerChamp(QLineEdit *champ, bool valide) {
    QPalette p = champ->palette();
    p.setColor(QPalette::Base, FiltresSaisie::CouleurWindows(valide ? FiltresSaisie::CouleurValide
                                                                    : FiltresSaisie::CouleurInvalide));
    p.setColor(QPalette::Text, Qt::black);
    champ->setPalette(p);
}

bool TFen_PrincipaleZidideror::eventFilter(QObject *objet, QEvent *evenement) {
    if (objet == Panel1 && evenement->type() == QEvent::Resize) {
        FormResize();
        return false;
    }
    if (evenement->type() == QEvent::KeyPress && (objet == Num_Adherent || objet == Nom_Tetravue))
        return filtrerTouche(objet, static_cast<QKeyEvent *>(evenement));
    return QMainWindow::eventFilter(objet, evenement);
}

bool TFen_PrincipaleZidideror::filtrerTouche(QObject *objet, QKeyEvent *evenement) {
    const QString frappe = caracteresDeLaFrappe(evenement);
    if (frappe.isEmpty())
        return false;
    auto *champ = static_cast<QLineEdit *>(objet);

    QString gardes;
    for (QChar c : frappe) {
        char16_t Key = c.unicode();
        if (champ == Num_Adherent)
            FiltresSaisie::FiltreNumeroAdherent(Key);
        else if (champ == Nom_Tetravue)
            FiltresSaisie::FiltreTitre(Key);
        if (Key != 0)
            gardes += QChar(Key);
    }
    if (gardes == frappe)
        return false;
    // Tout ou partie de la frappe est écartée ; ce qui reste est inséré comme s'il était tapé.
    if (!gardes.isEmpty() && gardes.at(0).unicode() >= 32)
        champ->insert(gardes);
    return true;
}

void TFen_PrincipaleZidideror::InfosChangent() {
    ++m_generationSaisie;
    m_session.DonneAEnregistrer = true;
    Bt_Quitter->setEnabled(true);
    const Inscription &inscription = m_session.inscription;
    colorerChamp(Nom_Tetravue, Inscription::TitreValide(inscription.titre));
    colorerChamp(Num_Adherent, Inscription::NumeroBienForme(inscription.numeroAdherent));
    Bt_Creer->setEnabled(inscription.peutEtreCreee());

    Bt_TesterQ1->setEnabled(false);
    Bt_TransferZip->setEnabled(false);
    Bt_Export->setEnabled(false);
    Enregistrersous1->setEnabled(true);
    if (!m_session.NomFichierTetravue.isEmpty())
        Enregistrer1->setEnabled(true);
}

void TFen_PrincipaleZidideror::Adapter_LargeurQ1Click() {
    InfosChangent();
}

void TFen_PrincipaleZidideror::creationTerminee() {
    Bt_TesterQ1->setEnabled(true);
    ApercuDiaporama1->setEnabled(true);
    Bt_TransferZip->setEnabled(true);
    Bt_Export->setEnabled(true);
}

bool TFen_PrincipaleZidideror::saisieVide() const {
    const Inscription &i = m_session.inscription;
    for (const QString *texte : {&i.numeroAdherent, &i.prenom, &i.nom, &i.mail, &i.titre})
        if (!texte->isEmpty())
            return false;
    for (const Inscription::Emplacement &e : i.emplacements)
        if (!e.source.isEmpty())
            return false;
    return true;
}

void TFen_PrincipaleZidideror::Bt_EffacerQ1Click() {
    // Effacer une saisie non enregistrée demande confirmation, comme la fermeture ; une saisie
    // déjà vide n'a rien à perdre.
    if (m_session.DonneAEnregistrer && !saisieVide()) {
        const Dialogues::Reponse r = m_dialogues.poserQuestion(
            QStringLiteral("Outil Tetravue"), QStringLiteral("Vous avez des données non enregistrées."),
            QStringLiteral("Voulez-vous les effacer sans les enregistrer ?"), Dialogues::Reponse::Non);
        if (r != Dialogues::Reponse::Oui && r != Dialogues::Reponse::Impossible)
            return;
    }
    for (QLineEdit *champ : {Ed_Nom, Ed_Prenom, Ed_Mail, Num_Adherent, Nom_Tetravue})
        champ->setText(QString());
    for (int i = 0; i < 4; ++i) {
        Emplacement &e = m_emplacements[i];
        e.Image->remplirEnNoir();
        e.Image->setToolTip(QString());
        e.Lb->setText(QStringLiteral("Image ") + Inscription::Lettre(i));
        e.Lb->setToolTip(QString());
        Inscription::Emplacement &modele = m_session.inscription.emplacements[i];
        modele.source.clear();
        modele.apercu = e.Image->apercu();
        modele.traitement.clear();
        m_anticipees->oublier(i);
    }
    rafraichirAvertissements();
    m_session.FichierPTESerie1.clear();
    m_session.NomFichierTetravue.clear();
    Enregistrer1->setEnabled(false);
    Enregistrersous1->setEnabled(true);
    InfosChangent();
}

void TFen_PrincipaleZidideror::Fichier1Click() {
    Enregistrer1->setEnabled(!m_session.NomFichierTetravue.isEmpty());
    // L'aperçu joue le projet de la dernière création tant qu'il est sur le disque.
    ApercuDiaporama1->setEnabled(!m_session.FichierPTESerie1.isEmpty() &&
                                 QFileInfo::exists(m_session.FichierPTESerie1));
}
