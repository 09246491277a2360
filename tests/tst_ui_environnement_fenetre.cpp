/*
 * Tests EnvironnementFenetreQt, the Qt side TStockageFenetre uses to read and apply window
 * placement and the states of check boxes found by object name. A bare QWidget with named children
 * stands in for the main window. The checks cover how geometry and window state map to Placement
 * fields, how check boxes are looked up and toggled, a save to an INI file followed by a restore
 * into a second window, and how a ShowCmd value alone restores the window state.
 */
#include "files/TStockageIni.h"
#include "ui/EnvironnementFenetreQt.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The object names matter: check boxes are looked up by name, and the window name is the INI
// section that etat_restaure writes into.
struct FenetreEssai {
    QWidget fenetre;
    QCheckBox *adapter = nullptr;
    QCheckBox *supprimer = nullptr;

    FenetreEssai() {
        fenetre.setObjectName(QStringLiteral("Fen_PrincipaleZidideror"));
        adapter = new QCheckBox(&fenetre);
        adapter->setObjectName(QStringLiteral("Adapter_LargeurQ1"));
        supprimer = new QCheckBox(&fenetre);
        supprimer->setObjectName(QStringLiteral("SupprimerSeparateursQ1"));
        (new QLabel(&fenetre))->setObjectName(QStringLiteral("Label1"));
    }
};

} // namespace

class TstUiEnvironnementFenetre : public QObject {
    Q_OBJECT

private slots:
    void placement_d_une_fenetre_qt();
    void options_par_nom();
    void aller_retour_par_le_fichier();
    void etat_restaure_data();
    void etat_restaure();
};

void TstUiEnvironnementFenetre::placement_d_une_fenetre_qt() {
    FenetreEssai essai;
    EnvironnementFenetreQt env(&essai.fenetre);
    QCOMPARE(env.nomFenetre(), QStringLiteral("Fen_PrincipaleZidideror"));
    essai.fenetre.setGeometry(10, 20, 300, 200);
    TStockageFenetre::Placement p = env.placement();
    QCOMPARE(p.ShowCmd, 1);
    QCOMPARE(p.Flags, 0);
    // Droite and Bas are one past the last pixel: 10 + 300 = 310, and a QRect built from the
    // points (10,20) and (310,220) is 301 × 201.
    QCOMPARE(QRect(QPoint(p.Gauche, p.Haut), QPoint(p.Droite, p.Bas)), QRect(10, 20, 301, 201));

    essai.fenetre.setWindowState(Qt::WindowMaximized);
    QCOMPARE(env.placement().ShowCmd, 3);
    // Minimized on top of maximized gives ShowCmd 2 and, only in this case, Flags 2, so the
    // maximized state is kept in the placement.
    essai.fenetre.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    p = env.placement();
    QCOMPARE(p.ShowCmd, 2);
    QCOMPARE(p.Flags, 2);

    const QScreen *ecran = essai.fenetre.screen();
    QVERIFY(ecran);
    QCOMPARE(env.tailleBureau(), ecran->virtualSize());
    QCOMPARE(env.pixelsParPouce(), qRound(ecran->logicalDotsPerInch()));
    QVERIFY(env.pointSurMoniteur(ecran->geometry().topLeft()));
    // A point far outside every screen must be rejected.
    QVERIFY(!env.pointSurMoniteur(QPoint(1000000, 1000000)));
}

void TstUiEnvironnementFenetre::options_par_nom() {
    FenetreEssai essai;
    EnvironnementFenetreQt env(&essai.fenetre);
    // Counts toggled emissions: cocher must go through the check box, so that code listening to it
    // reacts as it would to a click.
    QSignalSpy bascules(essai.supprimer, &QCheckBox::toggled);
    QCOMPARE(env.etatCoche(QStringLiteral("SupprimerSeparateursQ1")), std::optional<bool>(false));
    env.cocher(QStringLiteral("SupprimerSeparateursQ1"), true);
    QVERIFY(essai.supprimer->isChecked());
    QCOMPARE(bascules.size(), 1);
    QCOMPARE(env.etatCoche(QStringLiteral("SupprimerSeparateursQ1")), std::optional<bool>(true));
    // Label1 exists but is not a check box, so it has no checked state, like an unknown name.
    QCOMPARE(env.etatCoche(QStringLiteral("Label1")), std::nullopt);
    QCOMPARE(env.etatCoche(QStringLiteral("Inconnu")), std::nullopt);
    env.cocher(QStringLiteral("Inconnu"), true); // sans effet, sans plantage
}

void TstUiEnvironnementFenetre::aller_retour_par_le_fichier() {
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Zidideror.ini"));
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    const QRect voulu(ecran.left() + 50, ecran.top() + 60, 400, 300);
    {
        FenetreEssai premiere;
        premiere.fenetre.setGeometry(voulu);
        premiere.adapter->setChecked(true);
        EnvironnementFenetreQt env(&premiere.fenetre);
        TStockageIni ini(chemin);
        // Charger succeeds even though the file does not exist yet.
        QVERIFY(ini.Charger());
        TStockageFenetre stockage(ini, env);
        stockage.SaveFormPlacement();
        QVERIFY(ini.Ecrire());
    }
    FenetreEssai seconde;
    // Different geometry, so an equal geometry after restoring proves the restore moved and
    // resized the window.
    seconde.fenetre.setGeometry(ecran.left() + 5, ecran.top() + 5, 100, 100);
    QSignalSpy bascules(seconde.adapter, &QCheckBox::toggled);
    EnvironnementFenetreQt env(&seconde.fenetre);
    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    TStockageFenetre stockage(ini, env);
    QString erreur;
    QVERIFY2(stockage.RestoreFormPlacement(&erreur), qPrintable(erreur));
    QCOMPARE(seconde.fenetre.geometry(), voulu);
    // WA_Moved marks the position as set explicitly, so Qt does not place the window again when it
    // is shown.
    QVERIFY(seconde.fenetre.testAttribute(Qt::WA_Moved));
    QVERIFY(seconde.adapter->isChecked());
    QVERIFY(!seconde.supprimer->isChecked());
    // Only "adapter" flips, from false to true; "supprimer" was saved unchecked and stays so
    // without a signal.
    QCOMPARE(bascules.size(), 1);
}

void TstUiEnvironnementFenetre::etat_restaure_data() {
    QTest::addColumn<QString>("showCmd");
    QTest::addColumn<int>("etat");
    QTest::newRow("normale") << QStringLiteral("1") << int(Qt::WindowNoState);
    QTest::newRow("réduite") << QStringLiteral("2") << int(Qt::WindowMinimized);
    QTest::newRow("agrandie") << QStringLiteral("3") << int(Qt::WindowMaximized);
}

void TstUiEnvironnementFenetre::etat_restaure() {
    QFETCH(QString, showCmd);
    QFETCH(int, etat);
    FenetreEssai essai;
    EnvironnementFenetreQt env(&essai.fenetre);
    // An INI with no file, filled in memory; a section holding only ShowCmd is enough to restore
    // the state.
    TStockageIni ini;
    ini.EcrireTexte(QStringLiteral("Fen_PrincipaleZidideror"), QStringLiteral("ShowCmd"), showCmd);
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QCOMPARE(int(essai.fenetre.windowState()), etat);
}

QTEST_MAIN(TstUiEnvironnementFenetre)
#include "tst_ui_environnement_fenetre.moc"
