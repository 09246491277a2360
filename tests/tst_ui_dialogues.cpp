// Boîtes réelles de Qt derrière les dialogues : la question distingue Échap et la case de
// fermeture d'un « Non ».
#include "platform/DialoguesQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

class TestDialogues : public QObject {
    Q_OBJECT

private slots:
    void question_data();
    void question();
};

void TestDialogues::question_data() {
    QTest::addColumn<QString>("geste");
    QTest::addColumn<int>("attendue");
    QTest::newRow("bouton Oui") << "Oui" << int(Dialogues::Reponse::Oui);
    QTest::newRow("bouton Non") << "Non" << int(Dialogues::Reponse::Non);
    QTest::newRow("touche Entrée : Oui par défaut") << "Entree" << int(Dialogues::Reponse::Oui);
    QTest::newRow("touche Échap") << "Echap" << int(Dialogues::Reponse::Fermee);
    QTest::newRow("case de fermeture") << "Fermer" << int(Dialogues::Reponse::Fermee);
}

void TestDialogues::question() {
    QFETCH(QString, geste);
    QFETCH(int, attendue);
    DialoguesQt dialogues;
    bool vue = false;
    // Le geste est joué dès que la boîte modale est ouverte.
    std::function<void()> jouer = [&] {
        auto *boite = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!boite) {
            QTimer::singleShot(10, jouer);
            return;
        }
        vue = true;
        QCOMPARE(boite->windowTitle(), QStringLiteral("Outil Tetravue"));
        if (geste == QStringLiteral("Echap"))
            QTest::keyClick(boite, Qt::Key_Escape);
        else if (geste == QStringLiteral("Entree"))
            QTest::keyClick(boite, Qt::Key_Return);
        else if (geste == QStringLiteral("Fermer"))
            boite->close();
        else
            for (QAbstractButton *bouton : boite->buttons())
                if (bouton->text() == geste)
                    bouton->click();
    };
    QTimer::singleShot(0, jouer);
    const Dialogues::Reponse reponse =
        dialogues.poserQuestion(QStringLiteral("Outil Tetravue"), QStringLiteral("Attention !"),
                                QStringLiteral("Souhaitez vous continuer ?"));
    QVERIFY(vue);
    QCOMPARE(int(reponse), attendue);
}

QTEST_MAIN(TestDialogues)
#include "tst_ui_dialogues.moc"
