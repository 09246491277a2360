// Ce que l'utilisateur lit : les titres des fenêtres tels qu'ils sont conçus (Qt n'y ajoute pas
// le nom de l'application), et des textes assez contrastés sur leur fond (au moins 4,5:1, rapport
// des luminances relatives sRGB) : la légende de la barre de progression du transfert, le nom
// « Zidideror » de la boîte « A propos » et le point du type de compétition choisi. Les couleurs
// viennent des widgets eux-mêmes : palette après la feuille de style, et fonds rendus.
#include "delivery/ConstantesDeploiement.h"
#include "inscription/Inscription.h"
#include "support/DialoguesScriptes.h"
#include "support/ui/BancFenetre.h"
#include "ui/DialoguesQt.h"
#include "ui/F_Apropos.h"
#include "ui/F_FTPZip.h"
#include "ui/F_Guide.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/PreparationApplication.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cmath>

namespace {

constexpr double ContrasteMinimal = 4.5;

double lineaire(int composante) {
    const double c = composante / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &couleur) {
    return 0.2126 * lineaire(couleur.red()) + 0.7152 * lineaire(couleur.green()) +
           0.0722 * lineaire(couleur.blue());
}

double contraste(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Le plus faible contraste entre le texte et les pixels du fond sur la zone donnée.
double contrasteMinimal(const QColor &texte, const QImage &fond, const QRect &zone) {
    double minimum = 21.0;
    const QRect dedans = zone.intersected(fond.rect());
    for (int y = dedans.top(); y <= dedans.bottom(); ++y)
        for (int x = dedans.left(); x <= dedans.right(); ++x)
            minimum = std::min(minimum, contraste(texte, fond.pixelColor(x, y)));
    return minimum;
}

bool contientLaCouleur(const QImage &image, const QRect &zone, const QColor &couleur) {
    const QRect dedans = zone.intersected(image.rect());
    for (int y = dedans.top(); y <= dedans.bottom(); ++y)
        for (int x = dedans.left(); x <= dedans.right(); ++x)
            if (image.pixelColor(x, y).rgb() == couleur.rgb())
                return true;
    return false;
}

QImage rendu(QWidget *widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestLisibilite : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void titresExacts();
    void legendeDeLaProgression_data();
    void legendeDeLaProgression();
    void nomDeLaBoiteAPropos();
    void pointDuTypeDeCompetition();
};

void TestLisibilite::initTestCase() {
    // Comme l'outil : identité, traductions et style.
    PreparationApplication::preparer(*qApp);
}

void TestLisibilite::titresExacts() {
    // Qt ajoute « — nom » au titre de chaque fenêtre quand l'application a un nom d'affichage
    // à elle ; sans lui, le nom d'affichage suit le nom de l'application, que l'installation garde.
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Outil Tetravue"));
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("outil-tetravue"));
    QCoreApplication::setApplicationName(QStringLiteral("sonde"));
    const QString affichage = QGuiApplication::applicationDisplayName();
    QCoreApplication::setApplicationName(QStringLiteral("Outil Tetravue"));
    QCOMPARE(affichage, QStringLiteral("sonde"));

    BancFenetre banc;
    auto &principale = banc.ouvrir();
    principale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principale));
    const QString titrePrincipal =
        QStringLiteral("Création d'un Tetravue d'après le modèle de la LNA Version : 2.0.0.0");
    QCOMPARE(principale.windowTitle(), titrePrincipal);
    QCOMPARE(principale.windowHandle()->title(), titrePrincipal);

    QTemporaryDir travail;
    TFen_FTPZip transfert(&principale, travail.path(), banc.dialogues, ConstantesDeploiement::compilees(),
                          Inscription{});
    QCOMPARE(transfert.windowTitle(), QStringLiteral("Inscription et transfert des fichiers"));
    TFen_Apropos apropos(&principale);
    QCOMPARE(apropos.windowTitle(), QStringLiteral("A propos de l'Outil Tetravue"));
    TFen_Guide guide(&principale);
    QCOMPARE(guide.windowTitle(), QStringLiteral("Aide de l'Outil Tetravue"));

    // Une boîte de message sans titre propre prend le nom de l'outil, rien de plus.
    QString titreBoite;
    QTimer::singleShot(0, &principale, [&] {
        auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(boite);
        titreBoite = boite->windowHandle()->title();
        boite->accept();
    });
    DialoguesQt dialogues(&principale);
    static_cast<Dialogues &>(dialogues).afficherMessage(QStringLiteral("Terminé."));
    QCOMPARE(titreBoite, QStringLiteral("Outil Tetravue"));
    principale.session().DonneAEnregistrer = false;
}

void TestLisibilite::legendeDeLaProgression_data() {
    QTest::addColumn<int>("pourcentage");
    QTest::newRow("0 %") << 0;
    QTest::newRow("42 %") << 42;
    QTest::newRow("100 %") << 100;
}

// La légende passe sur la partie remplie (dégradé argenté) comme sur le reste de la barre.
void TestLisibilite::legendeDeLaProgression() {
    QFETCH(int, pourcentage);
    QTemporaryDir travail;
    DialoguesScriptes dialogues;
    TFen_FTPZip transfert(nullptr, travail.path(), dialogues, ConstantesDeploiement::compilees(),
                          Inscription{});
    QProgressBar *barre = transfert.Avancement;
    barre->setValue(pourcentage);
    const QImage avecLegende = rendu(barre);
    const QColor couleur = barre->palette().color(QPalette::Text);
    const QSize taille = barre->fontMetrics().size(Qt::TextSingleLine, barre->text());
    QRect zone(QPoint(0, 0), taille);
    zone.moveCenter(barre->rect().center());
    // C'est bien dans cette couleur que la légende est dessinée.
    QVERIFY2(contientLaCouleur(avecLegende, zone, couleur), qPrintable(couleur.name()));
    barre->setTextVisible(false);
    const double minimum = contrasteMinimal(couleur, rendu(barre), zone);
    QVERIFY2(minimum >= ContrasteMinimal, qPrintable(QString::number(minimum)));
}

void TestLisibilite::nomDeLaBoiteAPropos() {
    TFen_Apropos apropos(nullptr);
    QLabel *nom = apropos.Label1;
    const QColor couleur = nom->palette().color(nom->foregroundRole());
    const QRect zone = nom->geometry();
    QVERIFY2(contientLaCouleur(rendu(&apropos), zone, couleur), qPrintable(couleur.name()));
    // Le bleu reste un bleu.
    QVERIFY(couleur.blue() > 2 * std::max(couleur.red(), couleur.green()));
    nom->setText(QString());
    const double minimum = contrasteMinimal(couleur, rendu(&apropos), zone);
    QVERIFY2(minimum >= ContrasteMinimal, qPrintable(QString::number(minimum)));
}

// Le point du bouton choisi se distingue du fond de l'indicateur, mesuré au centre de
// l'indicateur sur le rendu des deux boutons.
void TestLisibilite::pointDuTypeDeCompetition() {
    BancFenetre banc;
    auto &f = banc.ouvrir();
    QVERIFY(f.TypeCompetNational->isChecked());
    QStyleOptionButton option;
    option.initFrom(f.TypeCompetNational);
    const QRect indicateur = f.TypeCompetNational->style()->subElementRect(QStyle::SE_RadioButtonIndicator,
                                                                           &option, f.TypeCompetNational);
    const QPoint centre = indicateur.center();
    const QColor point = rendu(f.TypeCompetNational).pixelColor(centre);
    const QColor fond = rendu(f.TypeCompetRegionaux).pixelColor(centre);
    const double rapport = contraste(point, fond);
    QVERIFY2(rapport >= ContrasteMinimal,
             qPrintable(QStringLiteral("%1 sur %2 : %3").arg(point.name(), fond.name()).arg(rapport)));
}

QTEST_MAIN(TestLisibilite)
#include "tst_ui_lisibilite.moc"
