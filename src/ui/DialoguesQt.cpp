#include "ui/DialoguesQt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

// Largeur que prennent, dans la barre de titre, l'icône et les boutons du gestionnaire de fenêtres.
constexpr int LargeurCadreTitre = 160;

// Boîte de message à la taille de son texte et de son titre. Pour une question, Échap et la case
// de fermeture se distinguent de « Non » : sans bouton d'annulation, la boîte de Qt prendrait
// « Non » comme bouton d'échappement et le « cliquerait ». Ici elles ferment sans clic.
class BoiteMessage : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool fermerSansReponse = false;

protected:
    void keyPressEvent(QKeyEvent *evenement) override {
        if (fermerSansReponse && evenement->matches(QKeySequence::Cancel)) {
            QDialog::reject();
            return;
        }
        QMessageBox::keyPressEvent(evenement);
    }
    void closeEvent(QCloseEvent *evenement) override {
        if (fermerSansReponse)
            QDialog::closeEvent(evenement);
        else
            QMessageBox::closeEvent(evenement);
    }
    void showEvent(QShowEvent *evenement) override {
        QMessageBox::showEvent(evenement);
        elargirPourLeTitre();
    }

private:
    // Qt ne réserve au titre que sa largeur et 50 pixels : le gestionnaire de fenêtres le coupe
    // alors (« Outil … avue »). La boîte s'élargit, et sa hauteur suit le texte moins replié.
    void elargirPourLeTitre() {
        QFont police = font();
        police.setBold(true);
        int voulue = QFontMetrics(police).horizontalAdvance(windowTitle()) + LargeurCadreTitre;
        if (const QScreen *ecran = screen())
            voulue = qMin(voulue, ecran->availableGeometry().width());
        if (width() >= voulue)
            return;
        const int hauteur =
            layout() && layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(voulue) : height();
        setFixedSize(voulue, hauteur > 0 ? hauteur : height());
    }
};

// Texte tel qu'on le montre : fins de ligne de Windows (CR LF, CR seul) en sauts de ligne, et
// espaces insécables de la typographie française, pour qu'un « ? » ou un « : » ne se retrouve
// jamais seul en tête de ligne.
QString texteAffiche(const QString &texte) {
    QString t = texte;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    static const QRegularExpression avantPonctuation(QStringLiteral(" ([?!:;»])"));
    t.replace(avantPonctuation, QStringLiteral("\u00A0\\1"));
    t.replace(QStringLiteral("« "), QStringLiteral("«\u00A0"));
    return t;
}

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
    BoiteMessage boite(proprietaire());
    boite.setWindowTitle(titre.isEmpty() ? QApplication::applicationDisplayName() : titre);
    boite.setTextFormat(Qt::PlainText);
    boite.setText(texteAffiche(texte));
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
    BoiteMessage boite(proprietaire());
    boite.setWindowTitle(titre.isEmpty() ? QApplication::applicationDisplayName() : titre);
    // Texte brut : un « < » d'un chemin ou d'un message du serveur ne doit pas devenir du HTML.
    boite.setTextFormat(Qt::PlainText);
    boite.setText(texteAffiche(texte));
    boite.setIcon(iconeQt(icone));
    boite.setStandardButtons(QMessageBox::Ok);
    boite.exec();
}

Dialogues::Reponse DialoguesQt::poserQuestion(const QString &titreFenetre, const QString &instruction,
                                              const QString &contenu, Reponse parDefaut) {
    BoiteMessage boite(proprietaire());
    boite.fermerSansReponse = true;
    boite.setWindowTitle(titreFenetre);
    boite.setIcon(QMessageBox::Warning);
    // Instruction et contenu dans une seule étiquette : la boîte prend la largeur de la plus
    // longue ligne (repliée au-delà d'une demi-largeur d'écran), au lieu de celle de l'instruction.
    QString html = QStringLiteral("<b>%1</b>").arg(texteAffiche(instruction).toHtmlEscaped());
    if (!contenu.isEmpty())
        html += QStringLiteral("<br><br>") +
                texteAffiche(contenu).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    boite.setTextFormat(Qt::RichText);
    boite.setText(html);
    QPushButton *oui = boite.addButton(QStringLiteral("Oui"), QMessageBox::YesRole);
    QPushButton *non = boite.addButton(QStringLiteral("Non"), QMessageBox::NoRole);
    boite.setDefaultButton(parDefaut == Reponse::Non ? non : oui);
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
        const QString &motifsWindows = morceaux.at(i + 1);
        QString motifs = motifsWindows;
        motifs.replace(QLatin1Char(';'), QLatin1Char(' '));
        // « *.* » veut dire « tout fichier », extension ou pas.
        motifs.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        // Un libellé qui montre déjà ses motifs (« Fichiers Tetravue (*.tvx) ») ne les répète pas.
        QString libelle = morceaux.at(i).trimmed();
        for (const QString &montres : {motifsWindows, motifs}) {
            const QString suffixe = QLatin1Char('(') + montres + QLatin1Char(')');
            if (libelle.endsWith(suffixe)) {
                libelle = libelle.chopped(suffixe.size()).trimmed();
                break;
            }
        }
        resultat << QStringLiteral("%1 (%2)").arg(libelle, motifs);
    }
    return resultat;
}

namespace {

std::optional<QString> executer(QFileDialog &dialogue, const Dialogues::ParametresFichier &p) {
    dialogue.setWindowTitle(p.titre);
    dialogue.setNameFilters(DialoguesQt::filtresQt(p.filtre));
    dialogue.setDefaultSuffix(p.extensionDefaut);
    dialogue.setOption(QFileDialog::ReadOnly, false);
    // Les motifs valent quelle que soit la casse : « PHOTO.JPG » comme « photo.jpeg ».
    dialogue.setFilter(dialogue.filter() & ~QDir::CaseSensitive);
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
        BoiteMessage question(
            QMessageBox::Question, p.titre,
            texteAffiche(QStringLiteral("%1\nCe fichier n'existe pas.\nVoulez-vous le créer ?")
                             .arg(QDir::toNativeSeparators(*choix))),
            QMessageBox::NoButton, proprietaire());
        question.setTextFormat(Qt::PlainText);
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
