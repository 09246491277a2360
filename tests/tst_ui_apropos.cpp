// Boîte « A propos » : taille figée, pas de case de fermeture, mémo des entrées de version du
// programme (le test lie le même bloc de version que l'outil), bouton « Fermer ».
#include "ui/F_Apropos.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestApropos : public QObject {
    Q_OBJECT

private slots:
    void tailleEtCadre() {
        QWidget principale;
        TFen_Apropos boite(&principale);
        QCOMPARE(boite.windowTitle(), u"A propos de l'Outil Tetravue"_s);
        QCOMPARE(boite.minimumSize(), QSize(544, 206));
        QCOMPARE(boite.maximumSize(), QSize(544, 206));
        QCOMPARE(boite.size(), QSize(544, 206));

        const Qt::WindowFlags drapeaux = boite.windowFlags();
        QVERIFY(drapeaux.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(drapeaux.testFlag(Qt::WindowTitleHint));
        for (const Qt::WindowType absent :
             {Qt::WindowCloseButtonHint, Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
              Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
            QVERIFY2(!drapeaux.testFlag(absent), qPrintable(QString::number(int(absent), 16)));
    }

    void memoDesVersions() {
        QWidget principale;
        TFen_Apropos boite(&principale);
        QVERIFY(boite.Memo1->isReadOnly());
        const QStringList lignes = boite.Memo1->toPlainText().split(u'\n');
        const QStringList attendues = {
            u"FileDescription=Tetravue"_s, u"FileVersion=2.0.0.0"_s,
            u"LegalCopyright=LNA"_s,       u"ProductName=Tetravue"_s,
            u"ProductVersion=2.0.0.0"_s,   u"LastCompiledTime=06/01/2018  14:12:11"_s};
        QCOMPARE(lignes, attendues);
    }

    // Image et icône viennent des ressources de l'interface : elles doivent y être liées.
    void imageEtIcone() {
        QWidget principale;
        TFen_Apropos boite(&principale);
        QCOMPARE(boite.Image1->pixmap().size(), QSize(334, 160));
        QVERIFY(boite.Image1->hasScaledContents());
        QCOMPARE(boite.Image1->geometry(), QRect(28, 9, 221, 105));
        QVERIFY(!boite.Button1->icon().isNull());
        QCOMPARE(boite.Button1->text(), u"Fermer"_s);
        QCOMPARE(boite.Label1->text(), u"Zidideror"_s);
        QVERIFY(boite.Label5->text().contains(u"LNA"_s));
    }

    // Ouverte, elle est centrée sur la fenêtre principale et le mémo a le focus ;
    // « Fermer » la ferme avec le résultat Annuler.
    void ouvertureEtFermeture() {
        QWidget principale;
        principale.setGeometry(120, 90, 900, 640);
        principale.show();
        QVERIFY(QTest::qWaitForWindowExposed(&principale));

        TFen_Apropos boite(&principale);
        int resultat = -1;
        QPoint centre;
        QWidget *focus = nullptr;
        QTimer::singleShot(0, &boite, [&] {
            centre = boite.frameGeometry().center();
            focus = boite.focusWidget();
            QTest::mouseClick(boite.Button1, Qt::LeftButton);
        });
        resultat = boite.exec();
        QCOMPARE(resultat, int(QDialog::Rejected));
        QVERIFY(!boite.isVisible());
        const QPoint ecart = centre - principale.frameGeometry().center();
        QVERIFY2(ecart.manhattanLength() <= 2, qPrintable(u"%1,%2"_s.arg(ecart.x()).arg(ecart.y())));
        QCOMPARE(focus, static_cast<QWidget *>(boite.Memo1));
    }
};

QTEST_MAIN(TestApropos)
#include "tst_ui_apropos.moc"
