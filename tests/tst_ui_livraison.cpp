// Commandes de livraison de la fenêtre principale : exportation et paquet de transfert.
#include "support/DialoguesScriptes.h"
#include "support/ShellDeTest.h"
#include "support/VerificationZip.h"
#include "support/ui/BancFenetre.h"
#include "ui/F_PrincipaleTetravue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Opens the main window on construction, so every test starts with banc.fenetre ready and its
// scripted dialogs empty.
struct Banc : BancFenetre {
    Banc() { ouvrir(); }
};

} // namespace

class TestLivraison : public QObject {
    Q_OBJECT

private slots:
    void exportationMontreLEtatPendantLeMessage();
    void exportationAnnuleeNeChangeRien();
    void paquetPuisConfirmation();
    void dossierDeTravailAbsentRefuse();
};

void TestLivraison::exportationMontreLEtatPendantLeMessage() {
    Banc banc;
    auto &f = *banc.fenetre;
    f.Num_Adherent->setText(QStringLiteral("01-2345-6789"));
    // Two working files are queued for export, and the scripted dialog answers the folder request
    // with a temporary folder.
    f.session().FichiersAExporter = {banc.fichierDeTravail(QStringLiteral("0123456789_A.jpg"), "A"),
                                     banc.fichierDeTravail(QStringLiteral("0123456789_Bordereau.txt"), "B")};
    QTemporaryDir cle;
    banc.dialogues.dossiers.enqueue(cle.path());
    QString etatPendantLeMessage;
    bool sablierPendantLeMessage = false;
    // Runs while the confirmation message is shown. It records the status text and whether an
    // override cursor is active, so the test can check both are set during the message and cleared
    // after it.
    banc.dialogues.surMessage = [&](const DialoguesScriptes::Message &) {
        etatPendantLeMessage = f.statut();
        sablierPendantLeMessage = QApplication::overrideCursor() != nullptr;
    };
    f.Bt_ExportClick();
    QCOMPARE(banc.dialogues.textesMessages(),
             QStringList{QStringLiteral("Les fichiers du ou des tetravues ont été exportés.")});
    QCOMPARE(etatPendantLeMessage, QStringLiteral("   Exportation des fichiers en cours..."));
    QVERIFY(sablierPendantLeMessage);
    QVERIFY(f.statut().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // Exported files land in a subfolder named after the member number.
    QVERIFY(QFile::exists(cle.filePath(QStringLiteral("01-2345-6789/0123456789_A.jpg"))));

    // La seconde exportation repart du dossier choisi la première fois.
    banc.dialogues.dossiers.enqueue(std::nullopt);
    f.Bt_ExportClick();
    QCOMPARE(banc.dialogues.demandesDossier.last(), cle.path());
    QCOMPARE(banc.dialogues.messages.size(), 1);
}

void TestLivraison::exportationAnnuleeNeChangeRien() {
    Banc banc;
    banc.fenetre->Bt_ExportClick();
    // With nothing queued the folder dialog is cancelled. The first request starts from an empty
    // folder, and neither a message nor a status is left behind.
    QCOMPARE(banc.dialogues.demandesDossier, QStringList{QString()});
    QVERIFY(banc.dialogues.messages.isEmpty());
    QVERIFY(banc.fenetre->statut().isEmpty());
}

void TestLivraison::paquetPuisConfirmation() {
    Banc banc;
    auto &f = *banc.fenetre;
    f.Num_Adherent->setText(QStringLiteral("01-2345-6789"));
    const QString photo = banc.fichierDeTravail(QStringLiteral("0123456789_A.jpg"), "A");
    banc.fichierDeTravail(QStringLiteral("FTPDIR.TXT"), "liste");
    // The replace question is answered Non. FTPDIR.TXT is in the working folder, but the expected
    // package content lists only the photo.
    banc.dialogues.reponses.enqueue(Dialogues::Reponse::Non);
    f.Bt_TransferZipClick();
    QCOMPARE(banc.dialogues.questions.size(), 1);
    const auto &q = banc.dialogues.questions.constFirst();
    QCOMPARE(q.titreFenetre, QStringLiteral("Outil Tetravue"));
    QCOMPARE(q.instruction, QStringLiteral("Attention !"));
    QCOMPARE(q.contenu,
             QStringLiteral("Si vous avez déjà envoyé un tetravue, il va être remplacé par celui que "
                            "vous venez de créer.\nSouhaitez-vous continuer ?"));
    // « Non » laisse le paquet tout neuf dans le dossier de travail.
    VerificationZip::verifierPaquet(f.session().RepertoireDestination + QStringLiteral("0123456789.zip"),
                                    {photo});
    // verifierPaquet reports through QTest failures rather than a return value, so the test stops
    // here once it has failed.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(f.statut().isEmpty());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(banc.dialogues.messages.isEmpty());
}

void TestLivraison::dossierDeTravailAbsentRefuse() {
    Banc banc;
    auto &f = *banc.fenetre;
    // With no working folder, both commands must refuse with a message each, before asking any
    // question or any folder.
    f.session().RepertoireDestination.clear();
    f.Bt_TransferZipClick();
    f.Bt_ExportClick();
    QCOMPARE(banc.dialogues.messages.size(), 2);
    QVERIFY(banc.dialogues.questions.isEmpty());
    QVERIFY(banc.dialogues.demandesDossier.isEmpty());
}

QTEST_MAIN(TestLivraison)
#include "tst_ui_livraison.moc"
