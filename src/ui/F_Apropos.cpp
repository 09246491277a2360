/*
 * Builds a fixed-size modal About dialog by hand. construireInterface() creates and places the
 * picture, title, read-only memo, credit text and Close button. FormCreate() then fills the memo
 * with the version entries read from the running executable. The dialog centers itself on its
 * owner's top-level window each time the program shows it, and the Close button rejects it.
 */
#include "ui/F_Apropos.h"

#include "about/FileVersionInfo.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>

// CustomizeWindowHint with WindowTitleHint alone requests a title bar without the other default
// window buttons.
TFen_Apropos::TFen_Apropos(QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Fen_Apropos"));
    construireInterface();
    // Must follow construireInterface(), since it writes into Memo1.
    FormCreate();
}

void TFen_Apropos::construireInterface() {
    setWindowTitle(QStringLiteral("A propos de l'Outil Tetravue"));
    // Taille figée : minimum et maximum égaux, sans poignée de redimensionnement.
    setFixedSize(LargeurClient, HauteurClient);
    setSizeGripEnabled(false);

    QFont police(QStringLiteral("Tahoma"));
    police.setPointSize(8);
    setFont(police);

    QPalette fond = palette();
    fond.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(fond);
    setAutoFillBackground(true);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(28, 9, 221, 105);
    Image1->setPixmap(QPixmap(QStringLiteral(":/apropos/Apropos.jpg")));
    Image1->setScaledContents(true);

    Label1 = new QLabel(QStringLiteral("Zidideror"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(292, 8, 233, 32);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setWordWrap(true);
    QFont titre(QStringLiteral("Times New Roman"));
    // A pixel size keeps the title at the same height whatever the screen's DPI, so it fits its
    // fixed 32-pixel label.
    titre.setPixelSize(21);
    titre.setBold(true);
    Label1->setFont(titre);
    // Le bleu de la conception, assombri juste assez pour se lire sur le gris (contraste 4,5:1).
    QPalette bleu = Label1->palette();
    bleu.setColor(QPalette::WindowText, QColor(12, 12, 72));
    Label1->setPalette(bleu);

    // Créé avant le bouton : premier dans l'ordre de tabulation, il reçoit le focus à l'ouverture.
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(292, 40, 233, 121);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(13, 128, 255, 39);
    Label5->setWordWrap(true);
    Label5->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5->setText(QStringLiteral("Outil développé par l'équipe Outil Tetravue pour les adhérents de la LNA "
                                   "qui souhaitent participer aux concours Tetravue."));
    QPalette blanc = Label5->palette();
    blanc.setColor(QPalette::WindowText, Qt::white);
    Label5->setPalette(blanc);

    Button1 = new QPushButton(QStringLiteral("Fermer"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(392, 168, 133, 25);
    Button1->setIcon(QIcon(QStringLiteral(":/apropos/Fermer.png")));
    Button1->setIconSize(QSize(16, 16));
    // L'icône se tient à 5 pixels du bord gauche, le libellé la suit.
    Button1->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding-left: 5px; }"));

    setTabOrder(Memo1, Button1);
    Memo1->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TFen_Apropos::Button1Click);
}

void TFen_Apropos::FormCreate() {
    const QString texte = LireInfosVersion(QCoreApplication::applicationFilePath());
    // Example: a text of "A\r\nB\r\n" splits into "A", "B" and an empty piece; the next step drops
    // that piece, so the memo shows two lines.
    QStringList lignes = texte.split(QStringLiteral("\r\n"));
    // Chaque entrée finit par CR LF : le dernier morceau est vide.
    if (!lignes.isEmpty() && lignes.constLast().isEmpty())
        lignes.removeLast();
    Memo1->setPlainText(lignes.join(QLatin1Char('\n')));
}

void TFen_Apropos::Button1Click() {
    // Closes the dialog with the Rejected result, as Escape does.
    reject();
}

void TFen_Apropos::showEvent(QShowEvent *event) {
    // Show events from the window system, such as restoring from minimized, are spontaneous and
    // leave the position the user chose.
    if (!event->spontaneous())
        centrerSurFenetrePrincipale();
    QDialog::showEvent(event);
}

void TFen_Apropos::centrerSurFenetrePrincipale() {
    const QWidget *proprietaire = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent, or with a hidden owner, the window manager's placement is kept.
    if (!proprietaire || !proprietaire->isVisible())
        return;
    // Pour une fenêtre, pos() et move() désignent le coin du cadre.
    QRect place = frameGeometry();
    // Example: a 560×240 frame centred on an owner whose frame centre is (500, 400) gets its
    // top-left corner at (221, 281), since QRect counts the centre from an inclusive right edge.
    place.moveCenter(proprietaire->frameGeometry().center());
    move(place.topLeft());
}
