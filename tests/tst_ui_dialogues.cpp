// Boîtes réelles de Qt derrière les dialogues : la question distingue Échap et la case de
// fermeture d'un « Non » ; l'enregistrement demande avant de créer un nouveau fichier.
#include "ui/DialoguesQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

class TestDialogues : public QObject {
    Q_OBJECT

private slots:
    void question_data();
    void question();
    void creationConfirmee_data();
    void creationConfirmee();
};

namespace {

// Joue les gestes l'un après l'autre, chacun sur la prochaine boîte modale qui s'ouvre.
class Scenario {
public:
    using Geste = std::function<void(QWidget *)>;
    explicit Scenario(QList<Geste> gestes)
        : m_gestes(std::move(gestes)) {
        QTimer::singleShot(0, [this] { suivant(); });
    }
    int joues() const { return m_joues; }

private:
    void suivant() {
        QWidget *boite = QApplication::activeModalWidget();
        if (!boite || boite == m_derniere || m_joues == m_gestes.size()) {
            if (m_joues < m_gestes.size())
                QTimer::singleShot(10, [this] { suivant(); });
            return;
        }
        m_derniere = boite;
        m_gestes.at(m_joues++)(boite);
        QTimer::singleShot(10, [this] { suivant(); });
    }

    QList<Geste> m_gestes;
    QPointer<QWidget> m_derniere;
    int m_joues = 0;
};

void cliquer(QWidget *boite, const QString &texte) {
    for (QAbstractButton *bouton : static_cast<QMessageBox *>(boite)->buttons())
        if (bouton->text() == texte)
            bouton->click();
}

} // namespace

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

void TestDialogues::creationConfirmee_data() {
    QTest::addColumn<bool>("existe");
    QTest::addColumn<QString>("reponse");
    QTest::addColumn<bool>("choisi");
    QTest::newRow("nouveau fichier, Oui") << false << "Oui" << true;
    QTest::newRow("nouveau fichier, Non puis abandon") << false << "Non" << false;
    QTest::newRow("fichier existant, pas de question") << true << "" << true;
}

void TestDialogues::creationConfirmee() {
    QFETCH(bool, existe);
    QFETCH(QString, reponse);
    QFETCH(bool, choisi);
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("Mon titre.tvx"));
    if (existe) {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto valider = [](QWidget *boite) {
        auto *dialogue = qobject_cast<QFileDialog *>(boite);
        QVERIFY(dialogue);
        static_cast<QDialog *>(dialogue)->accept();
    };
    QList<Scenario::Geste> gestes{valider};
    if (!reponse.isEmpty())
        gestes << [&](QWidget *boite) {
            QVERIFY(qobject_cast<QMessageBox *>(boite));
            QVERIFY(
                static_cast<QMessageBox *>(boite)->text().contains(QStringLiteral("Voulez-vous le créer ?")));
            cliquer(boite, reponse);
        };
    // « Non » ramène au choix du fichier, qu'on abandonne.
    if (reponse == QStringLiteral("Non"))
        gestes << [](QWidget *boite) {
            auto *dialogue = qobject_cast<QFileDialog *>(boite);
            QVERIFY(dialogue);
            dialogue->reject();
        };
    Scenario scenario(gestes);

    DialoguesQt dialogues;
    Dialogues::ParametresFichier p;
    p.titre = QStringLiteral("Enregistrer les paramètres de votre Tetravu");
    p.filtre = QStringLiteral("Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*");
    p.extensionDefaut = QStringLiteral("tvx");
    p.nomFichier = chemin;
    p.confirmerCreation = true;
    const std::optional<QString> resultat = dialogues.choisirFichierAEnregistrer(p);
    QCOMPARE(scenario.joues(), gestes.size());
    QCOMPARE(resultat.has_value(), choisi);
    if (choisi)
        QCOMPARE(QFileInfo(*resultat).fileName(), QStringLiteral("Mon titre.tvx"));
    QCOMPARE(QFile::exists(chemin), existe);
}

QTEST_MAIN(TestDialogues)
#include "tst_ui_dialogues.moc"
