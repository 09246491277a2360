/*
 * Builds and wires the main window of the Tetravue entry tool: three stacked grey panels (entry
 * fields, four image slots with settings and commands, then a status bar) and a File/Help menu,
 * with most controls placed through an Ancrage at their design coordinates. Text fields and check
 * boxes write straight into m_session.inscription and then call InfosChangent, so the session is
 * the state every other handler reads. Construction runs in a fixed order: build the widgets, load
 * the INI storage, then FormCreate. Closing goes through closeEvent, FormCloseQuery and FormClose,
 * and destruction runs FormDestroy once to store preferences and write the INI file.
 */
#include "ui/F_PrincipaleTetravue.h"

#include "about/Aide.h"
#include "about/FileVersionInfo.h"
#include "builder/PreparationsAnticipees.h"
#include "inscription/FiltresSaisie.h"
#include "platform/Dialogues.h"
#include "platform/OperationsShell.h"
#include "ui/F_Apropos.h"
#include "ui/F_FTPZip.h"
#include "ui/F_Guide.h"
#include "ui/widgets/Ancrage.h"
#include "ui/widgets/ImageApercu.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

namespace {

// Tailles de la conception : zone cliente 799 × 508 répartie en trois panneaux.
constexpr int LargeurConception = 799;
// The three panel heights add up to the design client height: 86 + 369 + 53 = 508.
constexpr int HauteurPanel2 = 86;
constexpr int HauteurPanel1 = 369;
constexpr int HauteurPanelStatus = 53;
// Les aperçus commencent à 59 pixels du haut du panneau du centre et s'arrêtent à 110 de son bas.
constexpr int HautApercus = 59;
constexpr int MargeBasApercus = 110;

// One grey serves as the background of all three panels and of the information frame.
const QColor GrisFond(128, 128, 128);

// Creates a panel that paints its own grey background and draws its text in white. Without
// setAutoFillBackground, the Window colour set in the palette would not be painted.
QWidget *creerPanneau(QWidget *parent, const QString &nom) {
    auto *panneau = new QWidget(parent);
    panneau->setObjectName(nom);
    panneau->setAutoFillBackground(true);
    QPalette p = panneau->palette();
    p.setColor(QPalette::Window, GrisFond);
    p.setColor(QPalette::WindowText, Qt::white);
    panneau->setPalette(p);
    return panneau;
}

// Sets the object name and returns the same pointer with its exact type, so a control can be
// created, named and stored in one expression.
template <typename T> T *nommer(T *controle, const char *nom) {
    controle->setObjectName(QString::fromLatin1(nom));
    return controle;
}

// Shared tooltip for the first name, last name and mail fields; the \r\n breaks the tip onto two
// lines.
const QString IndicationFacultative = QStringLiteral(
    "Nom, prénom et adresse mail ne sont pas obligatoires,\r\nmais fortement recommandés pour pouvoir vous "
    "contacter si besoin.");

// Le nom s'écrit en capitales, qu'il soit tapé ou collé ; la longueur ne change jamais.
class ValidateurCapitales : public QValidator {
public:
    using QValidator::QValidator;
    // Upper-cases the text in place and always answers Acceptable, so no keystroke or paste is
    // ever refused. The cursor position argument is not used.
    State validate(QString &texte, int &) const override {
        FiltresSaisie::EnCapitales(texte);
        return Acceptable;
    }
};

} // namespace

// StockageIni1 is built from the preferences path in the initialiser list. The header declares it
// before m_environnementFenetre and StockageFenetre1, which is built on it, so it exists before
// they do.
TFen_PrincipaleZidideror::TFen_PrincipaleZidideror(Dialogues &dialogues, OperationsShell &shell,
                                                   QWidget *parent)
    : QMainWindow(parent)
    , m_dialogues(dialogues)
    , m_shell(shell)
    , StockageIni1(CheminPreferences(shell.dossierExecutable())) {
    setObjectName(QStringLiteral("Fen_PrincipaleZidideror"));
    // Created before the interface, so the object is already in place when the image slots are
    // wired.
    m_anticipees = std::make_unique<PreparationsAnticipees>();
    construireInterface();
    // Un fichier illisible est laissé tel quel ; la fenêtre s'ouvre avec ses réglages de conception.
    StockageIni1.Charger();
    // Runs after Charger: restaurerPreferences in FormCreate goes through StockageFenetre1, which
    // was built on StockageIni1, so it sees the file just loaded.
    FormCreate();
}

TFen_PrincipaleZidideror::~TFen_PrincipaleZidideror() {
    // FormDestroy is guarded by m_detruite, so calling it here is harmless even if it already ran.
    FormDestroy();
}

void TFen_PrincipaleZidideror::construireInterface() {
    // The font is set on the window, so every child control inherits the 11-pixel Tahoma.
    QFont police(QStringLiteral("Tahoma"));
    police.setPixelSize(11);
    setFont(police);

    auto *centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("ZoneCliente"));
    auto *disposition = new QVBoxLayout(centre);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    construirePanneauHaut(centre);
    construirePanneauCentre(centre);
    construirePanneauStatut(centre);
    disposition->addWidget(Panel2);
    // Panel2 and PanelStatus have fixed heights, so stretch 1 gives all extra window height to the
    // centre panel.
    disposition->addWidget(Panel1, 1);
    disposition->addWidget(PanelStatus);
    setCentralWidget(centre);
    construireMenu();
    definirOrdreTabulation();

    // La largeur extérieure ne descend pas sous 720 : la zone cliente en perd les deux bords,
    // 8 pixels chacun tant que le cadre réel n'est pas connu (voir ajusterLargeurMinimale).
    centre->setMinimumWidth(LargeurExterieureMinimale - 16);
    // Sans hauteur minimale, les aperçus fondraient à quelques pixels : le panneau du centre garde
    // au moins leur hauteur utile, en plus de ce qui les sépare de ses bords.
    Panel1->setMinimumHeight(HautApercus + HauteurApercuMinimale + MargeBasApercus);
    // The window opens at the design size: 799 wide and 508 plus the menu bar's preferred height.
    resize(LargeurConception,
           HauteurPanel2 + HauteurPanel1 + HauteurPanelStatus + menuBar()->sizeHint().height());
}

void TFen_PrincipaleZidideror::construirePanneauHaut(QWidget *centre) {
    Panel2 = creerPanneau(centre, QStringLiteral("Panel2"));
    Panel2->setFixedHeight(HauteurPanel2);
    // Rectangles passed to ajouter are in this 799 × 86 design space, together with the edges each
    // control is anchored to.
    auto *ancrage = new Ancrage(Panel2, QSize(LargeurConception, HauteurPanel2));
    const int gh = Ancrage::Gauche | Ancrage::Haut;

    // adjustSize first, so the label's natural text size becomes the rectangle it is anchored
    // with.
    auto libelle = [&](const char *nom, const QString &texte, QPoint position) {
        auto *l = nommer(new QLabel(texte, Panel2), nom);
        l->adjustSize();
        ancrage->ajouter(l, QRect(position, l->size()), gh);
        return l;
    };
    // Creates a line edit, anchors it, and binds it to one QString member of Inscription through a
    // pointer to member.
    auto champ = [&](const char *nom, const QRect &geometrie, int bords, QString Inscription::*valeur) {
        auto *e = nommer(new QLineEdit(Panel2), nom);
        ancrage->ajouter(e, geometrie, bords);
        lierChamp(e, valeur);
        return e;
    };

    Label1 = libelle("Label1", QStringLiteral("N° d'adhérent LNA : "), {15, 10});
    Num_Adherent = champ("Num_Adherent", {113, 7, 84, 21}, gh, &Inscription::numeroAdherent);
    // La limite de 12 caractères borne la frappe et le collage, comme celle d'un champ Windows ;
    // un numéro plus long posé par le programme (relu d'un fichier) reste entier et peut être
    // raccourci, jamais allongé.
    Num_Adherent->setMaxLength(12);
    // Changer la longueur permise vide l'historique d'annulation du champ : seulement quand il le faut.
    connect(Num_Adherent, &QLineEdit::textChanged, this, [this](const QString &texte) {
        // Worked example: typed text stays limited to 12. If a 15-character number is loaded, the
        // limit becomes 15. Deleting one character lowers it to 14, and once the text is 12 or
        // shorter the limit returns to 12.
        const int longueur = std::max<int>(12, texte.size());
        if (Num_Adherent->maxLength() != longueur)
            Num_Adherent->setMaxLength(longueur);
    });
    Num_Adherent->setToolTip(
        QStringLiteral("Votre numéro d'adhérent avec les tirets sans espace (xx-xxxx-xxxx)."));
    Label7 = libelle("Label7", QStringLiteral("Prénom : "), {202, 10});
    Ed_Prenom = champ("Ed_Prenom", {247, 7, 102, 21}, gh, &Inscription::prenom);
    Label6 = libelle("Label6", QStringLiteral("Nom : "), {357, 10});
    Ed_Nom = champ("Ed_Nom", {389, 7, 114, 21}, gh, &Inscription::nom);
    Label8 = nommer(new QLabel(QStringLiteral("Adresse Courriel : "), Panel2), "Label8");
    Label8->setWordWrap(true);
    ancrage->ajouter(Label8, {509, 4, 47, 26}, gh);
    // Anchored to the right edge as well, so the mail field widens and narrows with the window.
    Ed_Mail = champ("Ed_Mail", {556, 7, 236, 21}, gh | Ancrage::Droite, &Inscription::mail);
    for (QLineEdit *e : {Ed_Prenom, Ed_Nom, Ed_Mail})
        e->setToolTip(IndicationFacultative);

    TypeCompet = nommer(new QGroupBox(QStringLiteral(" Type de compétition : "), Panel2), "TypeCompet");
    // Deux colonnes : « National » à gauche, « Régionaux » à droite.
    TypeCompetNational =
        nommer(new QRadioButton(QStringLiteral("National"), TypeCompet), "TypeCompetNational");
    // These geometries are in group box coordinates and are not anchored, so the buttons keep
    // their place inside TypeCompet.
    TypeCompetNational->setGeometry(8, 19, 160, 17);
    TypeCompetRegionaux =
        nommer(new QRadioButton(QStringLiteral("Régionaux"), TypeCompet), "TypeCompetRegionaux");
    TypeCompetRegionaux->setGeometry(176, 19, 160, 17);
    // Checked before the toggled connection below exists, so this initial state is not copied into
    // m_session.inscription.national.
    TypeCompetNational->setChecked(true);
    // Le point du bouton choisi prend la couleur du texte, assombrie : en blanc, il tranche sur le
    // fond sombre de l'indicateur au lieu de s'y fondre en gris.
    for (QRadioButton *bouton : {TypeCompetNational, TypeCompetRegionaux}) {
        QPalette p = bouton->palette();
        p.setColor(QPalette::Text, Qt::white);
        bouton->setPalette(p);
    }
    // Le type de compétition n'a pas de rafraîchissement : il est lu là où il sert.
    connect(TypeCompetNational, &QRadioButton::toggled, this,
            [this](bool coche) { m_session.inscription.national = coche; });
    ancrage->ajouter(TypeCompet, {8, 38, 344, 42}, gh);

    // Les deux champs validés gardent leur propre fond : la couleur y porte la validation.
    colorerChamp(Num_Adherent, true);
    Num_Adherent->installEventFilter(this);
    // The validator is parented to Ed_Nom and is deleted with it.
    Ed_Nom->setValidator(new ValidateurCapitales(Ed_Nom));
}

void TFen_PrincipaleZidideror::construirePanneauCentre(QWidget *centre) {
    Panel1 = creerPanneau(centre, QStringLiteral("Panel1"));
    auto *ancrage = new Ancrage(Panel1, QSize(LargeurConception, HauteurPanel1));
    const int gh = Ancrage::Gauche | Ancrage::Haut;
    // Anchoring to the right and bottom keeps the Create and Test buttons in the panel's lower
    // right corner.
    const int db = Ancrage::Droite | Ancrage::Bas;

    Label2 = nommer(new QLabel(QStringLiteral("Nom du Tetravue : "), Panel1), "Label2");
    Label2->adjustSize();
    ancrage->ajouter(Label2, QRect(QPoint(16, 17), Label2->size()), gh);
    Nom_Tetravue = nommer(new QLineEdit(Panel1), "Nom_Tetravue");
    Nom_Tetravue->setToolTip(QStringLiteral("Le titre de votre tetravue. Il faut au moins 2 caractères."));
    ancrage->ajouter(Nom_Tetravue, {129, 14, 153, 21}, gh);
    lierChamp(Nom_Tetravue, &Inscription::titre);
    Nom_Tetravue->installEventFilter(this);
    colorerChamp(Nom_Tetravue, true);

    // Positions horizontales d'avant la première disposition des emplacements.
    static constexpr int GauchesImages[4] = {13, 179, 280, 445};
    // The arrays are indexed by slot 0 to 3; the design gives labels, previews and buttons
    // different left positions.
    static constexpr int GauchesLibelles[4] = {16, 179, 336, 473};
    static constexpr int GauchesBoutons[4] = {76, 189, 316, 397};
    static const char *const NomsImages[4] = {"Image1", "Image2", "Image3", "Image4"};
    static const char *const NomsLibelles[4] = {"Lb1", "Lb2", "Lb3", "Lb4"};
    static const char *const NomsBoutons[4] = {"Button1", "Button2", "Button3", "Button4"};
    for (int i = 0; i < 4; ++i) {
        Emplacement &e = m_emplacements[i];
        // The slot letter is taken from Inscription::Lettre, so captions follow the same lettering
        // as the inscription.
        const QString lettre = QString(Inscription::Lettre(i));
        e.Lb = nommer(new QLabel(QStringLiteral("Image ") + lettre, Panel1), NomsLibelles[i]);
        ancrage->ajouter(e.Lb, {GauchesLibelles[i], 40, 187, 13}, Ancrage::Haut);
        e.Image = nommer(new ImageApercu(Panel1), NomsImages[i]);
        // The Tag property holds the 1-based slot number, the same numbering Bt_ChoisirClick and
        // AffecterImage take.
        e.Image->setProperty("Tag", i + 1);
        e.Image->setFocusPolicy(Qt::StrongFocus);
        e.Image->setCursor(Qt::PointingHandCursor);
        // Anchored top and bottom, so the previews take up the height the window gains or loses;
        // the panel minimum height keeps at least 120 pixels for them.
        ancrage->ajouter(e.Image, {GauchesImages[i], HautApercus, 187, 200}, Ancrage::Haut | Ancrage::Bas);
        e.Button = nommer(new QPushButton(QStringLiteral("Image ") + lettre, Panel1), NomsBoutons[i]);
        e.Button->setProperty("Tag", i + 1);
        ancrage->ajouter(e.Button, {GauchesBoutons[i], 268, 75, 19}, Ancrage::Bas);

        // i is captured by value, so each button and preview calls the handler with its own slot
        // number from 1 to 4.
        connect(e.Button, &QPushButton::clicked, this, [this, i] { Bt_ChoisirClick(i + 1); });
        connect(e.Image, &ImageApercu::clique, this, [this, i] { Bt_ChoisirClick(i + 1); });
        // A file dropped on a preview is assigned at once. InfosChangent runs whether or not that
        // succeeded, so the command state always matches the slot, and the error is reported only
        // afterwards.
        connect(e.Image, &ImageApercu::fichierDepose, this, [this, i](const QString &chemin) {
            QString erreur;
            const bool ok = AffecterImage(chemin, i + 1, &erreur);
            InfosChangent();
            if (!ok)
                signalerErreurImage(erreur);
        });
    }

    GroupBox1 = nommer(new QGroupBox(QStringLiteral("  Réglages du Tetravue : "), Panel1), "GroupBox1");
    ancrage->ajouter(GroupBox1, {8, 299, 331, 62}, Ancrage::Gauche | Ancrage::Bas);
    Adapter_LargeurQ1 =
        nommer(new QCheckBox(QStringLiteral("Adapter, au mieux, la largeur des vignettes"), GroupBox1),
               "Adapter_LargeurQ1");
    Adapter_LargeurQ1->setGeometry(10, 18, 248, 17);
    SupprimerSeparateursQ1 =
        nommer(new QCheckBox(QStringLiteral("Supprimer les séparateurs des vignettes : mode panoramique"),
                             GroupBox1),
               "SupprimerSeparateursQ1");
    SupprimerSeparateursQ1->setGeometry(10, 38, 318, 17);
    // Both check boxes first store their state in the inscription, then share the same refresh,
    // Adapter_LargeurQ1Click.
    connect(Adapter_LargeurQ1, &QCheckBox::toggled, this, [this](bool coche) {
        m_session.inscription.adapterLargeur = coche;
        Adapter_LargeurQ1Click();
    });
    connect(SupprimerSeparateursQ1, &QCheckBox::toggled, this, [this](bool coche) {
        m_session.inscription.supprimerSeparateurs = coche;
        Adapter_LargeurQ1Click();
    });

    Bt_Creer = nommer(new QPushButton(QStringLiteral("Créer le tetravue"), Panel1), "Bt_Creer");
    ancrage->ajouter(Bt_Creer, {461, 336, 160, 21}, db);
    Bt_TesterQ1 = nommer(new QPushButton(QStringLiteral("Tester le Tetravue"), Panel1), "Bt_TesterQ1");
    ancrage->ajouter(Bt_TesterQ1, {627, 336, 160, 21}, db);
    // Create and Test start disabled; the header states that only creationTerminee enables Test,
    // Transfer and Export.
    Bt_Creer->setEnabled(false);
    Bt_TesterQ1->setEnabled(false);

    PanelInfos = nommer(new QFrame(Panel1), "PanelInfos");
    // Not anchored: the information frame stays at this fixed place in the centre panel and starts
    // hidden.
    PanelInfos->setGeometry(18, 96, 202, 41);
    PanelInfos->setAutoFillBackground(true);
    QPalette pi = PanelInfos->palette();
    pi.setColor(QPalette::Window, GrisFond);
    PanelInfos->setPalette(pi);
    auto *dispositionInfos = new QVBoxLayout(PanelInfos);
    dispositionInfos->setContentsMargins(7, 8, 7, 6);
    TexteInfos1 = nommer(new QLabel(QStringLiteral("Préparation de cette image"), PanelInfos), "TexteInfos1");
    TexteInfos1->setAlignment(Qt::AlignCenter);
    TexteInfos1->setWordWrap(true);
    QPalette pt = TexteInfos1->palette();
    // Cyan text on the grey frame.
    pt.setColor(QPalette::WindowText, QColor(0, 255, 255));
    TexteInfos1->setPalette(pt);
    dispositionInfos->addWidget(TexteInfos1);
    PanelInfos->hide();

    // Events of the centre panel also pass through this window's eventFilter.
    Panel1->installEventFilter(this);
}

void TFen_PrincipaleZidideror::construirePanneauStatut(QWidget *centre) {
    PanelStatus = creerPanneau(centre, QStringLiteral("PanelStatus"));
    PanelStatus->setFixedHeight(HauteurPanelStatus);
    auto *ancrage = new Ancrage(PanelStatus, QSize(LargeurConception, HauteurPanelStatus));
    const int db = Ancrage::Droite | Ancrage::Bas;

    // La légende du panneau porte la ligne d'état, à gauche, sous les boutons.
    m_legendeStatut = new QLabel(PanelStatus);
    m_legendeStatut->setObjectName(QStringLiteral("LegendePanelStatus"));
    m_legendeStatut->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ancrage->ajouter(m_legendeStatut, {0, 0, LargeurConception, HauteurPanelStatus},
                     Ancrage::Gauche | Ancrage::Haut | Ancrage::Droite | Ancrage::Bas);

    Bt_TransferZip =
        nommer(new QPushButton(QStringLiteral("Inscription et Transfert du Tetravue"), PanelStatus),
               "Bt_TransferZip");
    Bt_TransferZip->setToolTip(
        QStringLiteral("Envoie le Tetravue créé sur le serveur de la LNA, pour le concours "
                       "national comme pour les concours régionaux."));
    ancrage->ajouter(Bt_TransferZip, {214, 6, 227, 21}, db);
    Bt_Export = nommer(new QPushButton(QStringLiteral("Exporter le Tetravue"), PanelStatus), "Bt_Export");
    Bt_Export->setToolTip(
        QStringLiteral("Enregistrements de tous les éléments pour participer à un concours, "
                       "sur un disque ou une clef USB."));
    ancrage->ajouter(Bt_Export, {447, 6, 229, 21}, db);
    Bt_Quitter = nommer(new QPushButton(QStringLiteral("Quitter"), PanelStatus), "Bt_Quitter");
    ancrage->ajouter(Bt_Quitter, {682, 6, 91, 21}, db);
    // Transfer and Export stay disabled until a creation completes.
    Bt_TransferZip->setEnabled(false);
    Bt_Export->setEnabled(false);

    Label3 = nommer(new QLabel(QStringLiteral("Équipe Outil Tetravue"), PanelStatus), "Label3");
    Label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont italique = Label3->font();
    italique.setItalic(true);
    Label3->setFont(italique);
    QPalette pc = Label3->palette();
    pc.setColor(QPalette::WindowText, QColor(192, 192, 192));
    Label3->setPalette(pc);
    ancrage->ajouter(Label3, {637, 32, 153, 13}, Ancrage::Droite | Ancrage::Haut);

    connect(Bt_Quitter, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_QuitterClick);
    connect(Bt_Creer, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_CreerClick);
    connect(Bt_TesterQ1, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_TesterQ1Click);
    connect(Bt_Export, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_ExportClick);
    connect(Bt_TransferZip, &QPushButton::clicked, this, &TFen_PrincipaleZidideror::Bt_TransferZipClick);
}

void TFen_PrincipaleZidideror::construireMenu() {
    Fichier1 = nommer(menuBar()->addMenu(QStringLiteral("Fichier")), "Fichier1");
    NouveauTetravue1 = nommer(Fichier1->addAction(QStringLiteral("Nouveau Tetravue")), "NouveauTetravue1");
    OuvrirunTetravue1 =
        nommer(Fichier1->addAction(QStringLiteral("Ouvrir un Tetravue")), "OuvrirunTetravue1");
    // The separators are named so they can be found by object name like the other menu items.
    Fichier1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Enregistrer1 = nommer(Fichier1->addAction(QStringLiteral("Enregistrer")), "Enregistrer1");
    Enregistrer1->setEnabled(false);
    Enregistrersous1 = nommer(Fichier1->addAction(QStringLiteral("Enregistrer sous...")), "Enregistrersous1");
    Fichier1->addSeparator()->setObjectName(QStringLiteral("N3"));
    ApercuDiaporama1 = nommer(Fichier1->addAction(QStringLiteral("Aperçu du diaporama")), "ApercuDiaporama1");
    ApercuDiaporama1->setEnabled(false);
    Fichier1->addSeparator()->setObjectName(QStringLiteral("N2"));
    Quitter1 = nommer(Fichier1->addAction(QStringLiteral("Quitter")), "Quitter1");
    Aide1 = nommer(menuBar()->addMenu(QStringLiteral("Aide")), "Aide1");
    Aide2 = nommer(Aide1->addAction(QStringLiteral("Aide Tetravue")), "Aide2");
    Apropos1 = nommer(Aide1->addAction(QStringLiteral("A propos...")), "Apropos1");

    // Bound to aboutToShow, so Fichier1Click runs each time the File menu opens, just before it is
    // drawn.
    connect(Fichier1, &QMenu::aboutToShow, this, &TFen_PrincipaleZidideror::Fichier1Click);
    // "Nouveau Tetravue" reuses the clear handler rather than having one of its own.
    connect(NouveauTetravue1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Bt_EffacerQ1Click);
    connect(OuvrirunTetravue1, &QAction::triggered, this, &TFen_PrincipaleZidideror::OuvrirunTetravue1Click);
    connect(Enregistrer1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Enregistrer1Click);
    connect(Enregistrersous1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Enregistrersous1Click);
    connect(ApercuDiaporama1, &QAction::triggered, this, &TFen_PrincipaleZidideror::ApercuDiaporama1Click);
    connect(Quitter1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Quitter1Click);
    connect(Aide2, &QAction::triggered, this, &TFen_PrincipaleZidideror::Bt_AideClick);
    connect(Apropos1, &QAction::triggered, this, &TFen_PrincipaleZidideror::Apropos1Click);
}

void TFen_PrincipaleZidideror::definirOrdreTabulation() {
    // Dans l'ordre où se lit le formulaire : coordonnées, type de compétition, titre, images,
    // réglages et commandes du centre, puis la barre du bas de gauche à droite. Les aperçus, qu'on
    // choisit aussi à la souris, viennent en dernier.
    QList<QWidget *> ordre{Num_Adherent,       Ed_Prenom,           Ed_Nom,      Ed_Mail,
                           TypeCompetNational, TypeCompetRegionaux, Nom_Tetravue};
    // The four slot buttons follow the title field, slot A first.
    for (const Emplacement &e : m_emplacements)
        ordre << e.Button;
    ordre << Adapter_LargeurQ1 << SupprimerSeparateursQ1 << Bt_Creer << Bt_TesterQ1 << Bt_TransferZip
          << Bt_Export << Bt_Quitter;
    for (const Emplacement &e : m_emplacements)
        ordre << e.Image;
    // Links each widget to the next: 7 fields, 4 buttons, 7 commands and 4 previews make 22
    // widgets and 21 setTabOrder calls.
    for (qsizetype i = 0; i + 1 < ordre.size(); ++i)
        setTabOrder(ordre.at(i), ordre.at(i + 1));
}

void TFen_PrincipaleZidideror::FormCreate() {
    // The title is the design caption followed by " Version : " and the application version.
    setWindowTitle(QString::fromUtf8(CaptionConception) + QStringLiteral(" Version : ") +
                   VersionApplication());
    // A fresh window has no settings file, so an Enregistrer can't target an old name.
    m_session.NomFichierTetravue.clear();
    restaurerPreferences();
    Bt_TransferZip->show();
    // A failure to create the work folders is reported, but the window still finishes opening.
    if (!m_session.preparerDossiers(m_shell.dossierDocuments()))
        m_dialogues.afficherMessage(
            QStringLiteral("Impossible de créer le répertoire de travail.\nOpération abandonnée."));
    m_session.FichiersAExporter.clear();
}

bool TFen_PrincipaleZidideror::FormCloseQuery() {
    // With nothing unsaved, the window closes without asking.
    if (!m_session.DonneAEnregistrer)
        return true;
    // « Non », qui garde la fenêtre et la saisie, est le bouton par défaut ; Échap revient au même.
    const Dialogues::Reponse r = m_dialogues.poserQuestion(
        QStringLiteral("Outil Tetravue"), QStringLiteral("Vous avez des données non enregistrées."),
        QStringLiteral("Voulez-vous quitter sans enregistrer ces données ?"), Dialogues::Reponse::Non);
    // If the question could not be shown at all, closing is allowed rather than leaving the window
    // stuck open.
    if (r == Dialogues::Reponse::Impossible)
        return true;
    return r == Dialogues::Reponse::Oui;
}

void TFen_PrincipaleZidideror::FormClose() {
    // Only stores the preferences in memory; writing the file is left to FormDestroy.
    stockerPreferences();
}

void TFen_PrincipaleZidideror::FormDestroy() {
    // Runs once even if called from both the destructor and elsewhere; a second call would write
    // the file again.
    if (m_detruite)
        return;
    m_detruite = true;
    stockerPreferences();
    m_session.FichiersAExporter.clear();
    // Une erreur d'écriture des préférences est sans message : seules celles de ce lancement sont perdues.
    StockageIni1.Ecrire();
}

void TFen_PrincipaleZidideror::Bt_QuitterClick() {
    close();
}

void TFen_PrincipaleZidideror::Quitter1Click() {
    close();
}

void TFen_PrincipaleZidideror::ajusterLargeurMinimale() {
    // Le cadre dépend du gestionnaire de fenêtres et n'est connu qu'une fois la fenêtre posée.
    const int cadre = frameGeometry().width() - geometry().width();
    // A negative frame, or one as wide as the minimum itself, leaves the previous minimum in
    // place.
    if (cadre >= 0 && cadre < LargeurExterieureMinimale)
        centralWidget()->setMinimumWidth(LargeurExterieureMinimale - cadre);
}

void TFen_PrincipaleZidideror::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // Recomputed on show and on each move, once the window manager has given the frame its real
    // size.
    ajusterLargeurMinimale();
}

void TFen_PrincipaleZidideror::moveEvent(QMoveEvent *event) {
    QMainWindow::moveEvent(event);
    ajusterLargeurMinimale();
}

void TFen_PrincipaleZidideror::closeEvent(QCloseEvent *event) {
    // Pendant une création, la fenêtre reste ouverte : ses fichiers sont en cours d'écriture.
    if (m_creationEnCours || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFen_PrincipaleZidideror::afficherStatut(const QString &texte) {
    m_legendeStatut->setText(texte);
    // repaint draws at once instead of waiting for the event loop, so the text appears during long
    // commands.
    PanelStatus->repaint();
}

QString TFen_PrincipaleZidideror::statut() const {
    return m_legendeStatut->text();
}

int TFen_PrincipaleZidideror::typeCompetition() const {
    // 0 for National, 1 for Régionaux, read from the session rather than from the buttons.
    return m_session.inscription.national ? 0 : 1;
}

void TFen_PrincipaleZidideror::lierChamp(QLineEdit *champ, QString Inscription::*valeur) {
    // L'inscription change d'abord, puis le rafraîchissement la lit.
    connect(champ, &QLineEdit::textChanged, this, [this, valeur](const QString &texte) {
        // Writes into the inscription member selected by the pointer, then InfosChangent reads the
        // updated session.
        m_session.inscription.*valeur = texte;
        InfosChangent();
    });
}

void TFen_PrincipaleZidideror::setTypeCompetition(int indice) {
    (indice == 0 ? TypeCompetNational : TypeCompetRegionaux)->setChecked(true);
}

void TFen_PrincipaleZidideror::Bt_AideClick() {
    const QString aide = CheminAide(m_shell.dossierExecutable());
    // Le bureau lance sans se plaindre un PDF qu'aucune application n'ouvrira : sans lecteur
    // associé, ou si le lancement échoue (guide absent), le guide se lit dans l'outil.
    if (m_shell.applicationAssociee(aide) != OperationsShell::ApplicationAssociee::Aucune &&
        m_shell.ouvrirDocument(aide))
        return;
    // Created once and deleted on close; the QPointer then turns null, so the next call builds a
    // new guide.
    if (!m_guide) {
        m_guide = new TFen_Guide(this);
        m_guide->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Shows the guide, raises it and gives it focus, whether it was just created or already open.
    m_guide->show();
    m_guide->raise();
    m_guide->activateWindow();
}

TFen_Guide *TFen_PrincipaleZidideror::guide() const {
    return m_guide;
}

void TFen_PrincipaleZidideror::Apropos1Click() {
    // Modal dialog on the stack, destroyed when exec returns.
    TFen_Apropos boite(this);
    boite.exec();
}

void TFen_PrincipaleZidideror::ouvrirTransfert(const QString &codeRegion, const QString &cheminPaquet) {
    // The transfer dialog gets the session's destination folder, the dialogs, the deployment
    // constants and the inscription, then runs modally for the given package.
    TFen_FTPZip transfert(this, m_session.RepertoireDestination, m_dialogues, m_constantes,
                          m_session.inscription);
    transfert.setNumUR(codeRegion);
    transfert.setJournalEnvois(m_session.journalEnvois());
    transfert.LeFichierZip = cheminPaquet;
    transfert.exec();
}

void TFen_PrincipaleZidideror::restaurerPreferences() {
    QString erreur;
    // A placement that can't be restored is reported; the window keeps its design size.
    if (!StockageFenetre1.RestoreFormPlacement(&erreur))
        m_dialogues.afficherErreur(erreur);
}

void TFen_PrincipaleZidideror::stockerPreferences() {
    // Called both when closing and when the window is destroyed.
    StockageFenetre1.SaveFormPlacement();
}
