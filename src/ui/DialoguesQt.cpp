#include "ui/DialoguesQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Boîte de question où Échap et la case de fermeture se distinguent de « Non » : sans bouton
// d'annulation, la boîte de Qt prendrait « Non » comme bouton d'échappement et le « cliquerait ».
// Ici elles ferment sans qu'aucun bouton soit cliqué.
class BoiteQuestion : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *evenement) override {
        if (evenement->matches(QKeySequence::Cancel)) {
            QDialog::reject();
            return;
        }
        QMessageBox::keyPressEvent(evenement);
    }
    void closeEvent(QCloseEvent *evenement) override { QDialog::closeEvent(evenement); }
};

} // namespace

DialoguesQt::DialoguesQt(QWidget *proprietaire)
    : m_proprietaire(proprietaire) {}

void DialoguesQt::setProprietaire(QWidget *proprietaire) {
    m_proprietaire = proprietaire;
}

QWidget *DialoguesQt::proprietaire() const {
    if (m_proprietaire)
        return m_proprietaire.data();
    return QApplication::activeWindow();
}

namespace {

QMessageBox::Icon iconeQt(Dialogues::Icone icone) {
    switch (icone) {
    case Dialogues::Icone::Aucune:
        break;
    case Dialogues::Icone::Information:
        return QMessageBox::Information;
    case Dialogues::Icone::Avertissement:
        return QMessageBox::Warning;
    case Dialogues::Icone::Erreur:
        return QMessageBox::Critical;
    case Dialogues::Icone::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

bool DialoguesQt::proposerAction(const QString &texte, const QString &action, const QString &titre,
                                 Icone icone) {
    QMessageBox boite(proprietaire());
    boite.setWindowTitle(titre.isEmpty() ? QApplication::applicationDisplayName() : titre);
    boite.setText(texte);
    boite.setIcon(iconeQt(icone));
    QPushButton *bouton = boite.addButton(action, QMessageBox::AcceptRole);
    QPushButton *fermer = boite.addButton(QStringLiteral("Fermer"), QMessageBox::RejectRole);
    boite.setDefaultButton(bouton);
    // Échap et la case de fermeture ne relancent rien.
    boite.setEscapeButton(fermer);
    boite.exec();
    return boite.clickedButton() == bouton;
}

void DialoguesQt::afficherMessage(const QString &texte, const QString &titre, Icone icone) {
    QMessageBox boite(proprietaire());
    boite.setWindowTitle(titre.isEmpty() ? QApplication::applicationDisplayName() : titre);
    boite.setText(texte);
    boite.setIcon(iconeQt(icone));
    boite.setStandardButtons(QMessageBox::Ok);
    boite.exec();
}

Dialogues::Reponse DialoguesQt::poserQuestion(const QString &titreFenetre, const QString &instruction,
                                              const QString &contenu) {
    BoiteQuestion boite(proprietaire());
    boite.setWindowTitle(titreFenetre);
    boite.setIcon(QMessageBox::Warning);
    boite.setText(QStringLiteral("<b>%1</b>").arg(instruction.toHtmlEscaped()));
    boite.setTextFormat(Qt::RichText);
    boite.setInformativeText(contenu);
    QPushButton *oui = boite.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton *non = boite.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    boite.setDefaultButton(oui);
    boite.exec();
    if (boite.clickedButton() == oui)
        return Reponse::Oui;
    if (boite.clickedButton() == non)
        return Reponse::Non;
    return Reponse::Fermee;
}

QStringList DialoguesQt::filtresQt(const QString &filtre) {
    QStringList resultat;
    const QStringList morceaux = filtre.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < morceaux.size(); i += 2) {
        QString motifs = morceaux.at(i + 1);
        motifs.replace(QLatin1Char(';'), QLatin1Char(' '));
        // « *.* » veut dire « tout fichier », extension ou pas.
        motifs.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        resultat << QStringLiteral("%1 (%2)").arg(morceaux.at(i), motifs);
    }
    return resultat;
}

namespace {

std::optional<QString> executer(QFileDialog &dialogue, const Dialogues::ParametresFichier &p) {
    dialogue.setWindowTitle(p.titre);
    dialogue.setNameFilters(DialoguesQt::filtresQt(p.filtre));
    dialogue.setDefaultSuffix(p.extensionDefaut);
    dialogue.setOption(QFileDialog::ReadOnly, false);
    if (!p.nomFichier.isEmpty())
        dialogue.selectFile(p.nomFichier);
    if (dialogue.exec() != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return std::nullopt;
    return dialogue.selectedFiles().constFirst();
}

} // namespace

std::optional<QString> DialoguesQt::choisirFichierAOuvrir(const ParametresFichier &parametres) {
    QFileDialog dialogue(proprietaire());
    dialogue.setAcceptMode(QFileDialog::AcceptOpen);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    return executer(dialogue, parametres);
}

std::optional<QString> DialoguesQt::choisirFichierAEnregistrer(const ParametresFichier &parametres) {
    ParametresFichier p = parametres;
    for (;;) {
        QFileDialog dialogue(proprietaire());
        dialogue.setAcceptMode(QFileDialog::AcceptSave);
        dialogue.setFileMode(QFileDialog::AnyFile);
        // L'outil pose lui-même la question du remplacement.
        dialogue.setOption(QFileDialog::DontConfirmOverwrite, true);
        const std::optional<QString> choix = executer(dialogue, p);
        if (!choix || !p.confirmerCreation || QFileInfo::exists(*choix))
            return choix;
        // Un nouveau fichier n'est créé qu'avec l'accord de l'utilisateur ; sinon on revient au choix.
        QMessageBox question(QMessageBox::Question, p.titre,
                             QStringLiteral("%1\nCe fichier n'existe pas.\nVoulez-vous le créer ?")
                                 .arg(QDir::toNativeSeparators(*choix)),
                             QMessageBox::NoButton, proprietaire());
        QPushButton *oui = question.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
        question.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
        question.setDefaultButton(oui);
        question.exec();
        if (question.clickedButton() == oui)
            return choix;
        p.nomFichier = *choix;
    }
}

std::optional<QString> DialoguesQt::choisirDossier(const QString &dossierInitial) {
    const QString dossier = QFileDialog::getExistingDirectory(proprietaire(), QString(), dossierInitial);
    if (dossier.isEmpty())
        return std::nullopt;
    return dossier;
}
