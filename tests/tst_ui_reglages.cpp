// Fichiers de réglages (.tvx) et de préférences vus depuis la fenêtre principale.
#include "support/DialoguesScriptes.h"
#include "support/ShellDeTest.h"
#include "support/ui/BancFenetre.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/widgets/ImageApercu.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

// photo creates a 32x24 dark cyan picture and returns its path. remplir fills every field and
// assigns the four image slots; QVERIFY2 inside it only returns from remplir on failure.
struct Banc : BancFenetre {
    QString photo(const QString &nom) const { return BancFenetre::photo(nom, QSize(32, 24), Qt::darkCyan); }

    void remplir() {
        auto &f = *fenetre;
        f.Num_Adherent->setText(QStringLiteral("12-3456-7890"));
        f.Ed_Prenom->setText(QStringLiteral("Jean"));
        f.Ed_Nom->setText(QStringLiteral("DUPONT"));
        f.Ed_Mail->setText(QStringLiteral("jean@exemple.fr"));
        f.Nom_Tetravue->setText(QStringLiteral("Été"));
        for (int i = 1; i <= 4; ++i) {
            QString erreur;
            QVERIFY2(f.AffecterImage(photo(QStringLiteral("photo%1.jpg").arg(i)), i, &erreur),
                     qPrintable(erreur));
        }
    }
};

// Un .tvx écrit octet par octet d'après la disposition, sans notre écrivain.
QByteArray tvx(const QList<QByteArray> &textes, char national, char adapte, char panoramique) {
    // Layout: nine 256-byte slots at offsets 0, 256, ... 2048. Each holds a length byte followed
    // by the text. The tests order them as member number, first name, last name, mail, title, then
    // photos A to D. Bytes 2304 to 2306 hold the three flags, so 2307 is the full size. Per the
    // tests, byte 2304 drives the national/regional choice, 2305 Adapter_LargeurQ1 and 2306
    // SupprimerSeparateursQ1.
    QByteArray o(2307, '\0');
    for (int i = 0; i < textes.size(); ++i) {
        o[256 * i] = char(textes.at(i).size());
        for (int j = 0; j < textes.at(i).size(); ++j)
            o[256 * i + 1 + j] = textes.at(i).at(j);
    }
    // Any nonzero byte is a valid flag value here; the open test relies on 2 counting as true.
    o[2304] = national;
    o[2305] = adapte;
    o[2306] = panoramique;
    return o;
}

QByteArray lire(const QString &chemin) {
    QFile f(chemin);
    // A file that cannot be opened reads as an empty array, which then fails the size and content
    // comparisons.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestReglages : public QObject {
    Q_OBJECT

private slots:
    void enregistrerSousPropose_data();
    void enregistrerSousPropose();
    void enregistrerSousPuisEnregistrer();
    void remplacerRefuse();
    void enregistrementsQuiEchouent();
    void ouvrirUnFichierEcritAlaMain();
    void ouvrirPuisEnregistrerEcritLeFichierOuvert();
    void fichiersCourtsEtLongs_data();
    void fichiersCourtsEtLongs();
    void photosManquantes_data();
    void photosManquantes();
    void ouvertureAnnuleeOuImpossible();
    void preferencesPremierLancement();
    void preferencesOptions_data();
    void preferencesOptions();
    void preferencesErreurDeConversion();
    void preferencesLectureSeule();
};

void TestReglages::enregistrerSousPropose_data() {
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("nom");
    QTest::newRow("titre") << "Mon titre"
                           << "Mon titre.tvx";
    // An empty title still yields a proposed name, just the bare ".tvx" in the default save
    // folder.
    QTest::newRow("titre vide") << ""
                                << ".tvx";
}

void TestReglages::enregistrerSousPropose() {
    QFETCH(QString, titre);
    QFETCH(QString, nom);
    Banc banc;
    auto &f = banc.ouvrir();
    f.Nom_Tetravue->setText(titre);
    // Nothing is queued, so the save dialog is cancelled after the test records the request's
    // name, title, filter and default extension.
    f.Enregistrersous1->trigger();
    QCOMPARE(banc.dialogues.demandesEnregistrement.size(), 1);
    const auto &d = banc.dialogues.demandesEnregistrement.constFirst();
    QCOMPARE(d.nomFichier, f.session().RepertoireSauvegardeDefaut + nom);
    QCOMPARE(d.titre, QStringLiteral("Enregistrer les paramètres de votre Tetravue"));
    QCOMPARE(d.filtre, QStringLiteral("Fichiers Tetravue (*.tvx)|*.tvx|Tous les fichiers|*.*"));
    QCOMPARE(d.extensionDefaut, QStringLiteral("tvx"));
    // Annulé : rien n'est écrit, rien ne change.
    QVERIFY(f.session().NomFichierTetravue.isEmpty());
}

void TestReglages::enregistrerSousPuisEnregistrer() {
    Banc banc;
    auto &f = banc.ouvrir();
    banc.remplir();
    f.TypeCompetRegionaux->setChecked(true);
    const QString chemin = banc.maison.filePath(QStringLiteral("entree.tvx"));
    banc.dialogues.fichiersAEnregistrer.enqueue(chemin);
    f.Enregistrersous1->trigger();
    QCOMPARE(f.session().NomFichierTetravue, chemin);
    QVERIFY(!f.session().DonneAEnregistrer);
    QByteArray octets = lire(chemin);
    QCOMPARE(octets.size(), 2307);
    // The title slot starts at 1024 (slot 4): length 3, then "Été" in Latin-1 (0xC9, 't', 0xE9).
    // The remaining 252 bytes of the slot, up to 1280, must be zeros.
    QCOMPARE(octets.mid(1024, 4), QByteArray("\x03\xC9t\xE9"));
    QCOMPARE(octets.mid(1028, 252), QByteArray(252, '\0'));
    // Regional competition is written as 0 in byte 2304.
    QCOMPARE(octets.at(2304), '\0');
    // Slot 5, at 1280, holds photo A's path as a length-prefixed Latin-1 string.
    QCOMPARE(octets.mid(1280 + 1, uchar(octets.at(1280))),
             banc.maison.filePath(QStringLiteral("photo1.jpg")).toLatin1());
    // Fichier1Click refreshes the File menu; Enregistrer is enabled once a current file exists.
    f.Fichier1Click();
    QVERIFY(f.Enregistrer1->isEnabled());

    // « Enregistrer » écrit dans le même fichier.
    f.TypeCompetNational->setChecked(true);
    f.Ed_Prenom->setText(QStringLiteral("Jeanne"));
    f.Enregistrer1->trigger();
    QVERIFY(!f.session().DonneAEnregistrer);
    octets = lire(chemin);
    QCOMPARE(octets.size(), 2307);
    QCOMPARE(octets.at(2304), '\x01');
    // First-name slot at 256: length 6 followed by "Jeanne".
    QCOMPARE(octets.mid(256, 7), QByteArray("\x06Jeanne"));

    // Enregistrer, ouvrir, réenregistrer : mêmes octets.
    banc.dialogues.fichiersAOuvrir.enqueue(chemin);
    f.OuvrirunTetravue1->trigger();
    f.Enregistrer1->trigger();
    // Opening a saved file and saving it again must reproduce the same bytes, so reading and
    // writing round-trip.
    QCOMPARE(lire(chemin), octets);

    f.NouveauTetravue1->trigger();
    f.Fichier1Click();
    // A new Tetravue drops the current file, so Enregistrer is disabled again.
    QVERIFY(!f.Enregistrer1->isEnabled());
}

void TestReglages::remplacerRefuse() {
    Banc banc;
    auto &f = banc.ouvrir();
    const QString chemin = banc.fichier(QStringLiteral("existant.tvx"), "ancien contenu");
    // Each pass queues one file name and one answer. Both Non and a closed dialog must leave the
    // old content in place and set no current file.
    for (auto reponse : {Dialogues::Reponse::Non, Dialogues::Reponse::Fermee}) {
        banc.dialogues.fichiersAEnregistrer.enqueue(chemin);
        banc.dialogues.reponses.enqueue(reponse);
        f.Enregistrersous1->trigger();
        QCOMPARE(lire(chemin), QByteArray("ancien contenu"));
        QVERIFY(f.session().NomFichierTetravue.isEmpty());
    }
    const auto &q = banc.dialogues.questions.constFirst();
    QCOMPARE(q.titreFenetre, QStringLiteral("Outil Tetravue"));
    QCOMPARE(q.instruction, QStringLiteral("Enregistrer Sous..."));
    QCOMPARE(q.contenu, QStringLiteral("Le fichier ") + chemin +
                            QStringLiteral(" existe déjà.\nVoulez-vous le remplacer ?"));
    banc.dialogues.fichiersAEnregistrer.enqueue(chemin);
    banc.dialogues.reponses.enqueue(Dialogues::Reponse::Oui);
    f.Enregistrersous1->trigger();
    // Answering Oui replaces the file with a full 2307-byte record.
    QCOMPARE(lire(chemin).size(), 2307);
}

void TestReglages::enregistrementsQuiEchouent() {
    Banc banc;
    auto &f = banc.ouvrir();
    banc.remplir();
    const QString chemin = banc.maison.filePath(QStringLiteral("entree.tvx"));
    banc.dialogues.fichiersAEnregistrer.enqueue(chemin);
    f.Enregistrersous1->trigger();
    const QByteArray enregistre = lire(chemin);
    QCOMPARE(enregistre.size(), 2307);

    // Fichier impossible à créer : le fichier courant et l'indicateur restent ceux d'avant.
    f.Ed_Prenom->setText(QStringLiteral("Jeanne"));
    const QString introuvable = banc.maison.filePath(QStringLiteral("absent/entree.tvx"));
    banc.dialogues.fichiersAEnregistrer.enqueue(introuvable);
    // The folder "absent" does not exist, so creating the file fails. The error must not move the
    // current file or clear the unsaved-changes flag.
    f.Enregistrersous1->trigger();
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QVERIFY2(banc.dialogues.messages.constFirst().texte.startsWith(
                 QStringLiteral("Impossible de créer le fichier \"") + introuvable + QStringLiteral("\"")),
             qPrintable(banc.dialogues.messages.constFirst().texte));
    QCOMPARE(f.session().NomFichierTetravue, chemin);
    QVERIFY(f.session().DonneAEnregistrer);

    // Rien d'écrit (disque plein simulé par la taille maximale des fichiers) : le message de
    // l'outil, l'ancien fichier intact ; « Enregistrer sous » oublie alors le fichier courant.
    rlimit ancienne{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &ancienne), 0);
    rlimit basse = ancienne;
    // The 1000-byte limit is below the 2307-byte record, so every write fails. SIGXFSZ is ignored
    // so that exceeding the limit makes the write fail instead of killing the process.
    basse.rlim_cur = 1000;
    const auto ancienSignal = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &basse), 0);
    f.Enregistrer1->trigger();
    const QString autre = banc.maison.filePath(QStringLiteral("autre.tvx"));
    banc.dialogues.fichiersAEnregistrer.enqueue(autre);
    f.Enregistrersous1->trigger();
    // The limit and the signal handler are restored before any check, so a failed comparison
    // cannot leave the process crippled.
    setrlimit(RLIMIT_FSIZE, &ancienne);
    std::signal(SIGXFSZ, ancienSignal);

    const auto nonEnregistre = [](const QString &c) -> QString {
        return QStringLiteral("Le fichier \"") + c + QStringLiteral("\" n'a pas pu être enregistré.");
    };
    // mid(1) skips the earlier create-failure message; each failed save adds one "could not be
    // saved" message.
    QCOMPARE(banc.dialogues.textesMessages().mid(1),
             QStringList({nonEnregistre(chemin), nonEnregistre(autre)}));
    QCOMPARE(lire(chemin), enregistre);
    QVERIFY(!QFile::exists(autre));
    QVERIFY(f.session().DonneAEnregistrer);
    // After a failed Save As the current file is forgotten, while the original file keeps its
    // earlier bytes.
    QVERIFY(f.session().NomFichierTetravue.isEmpty());
}

void TestReglages::ouvrirUnFichierEcritAlaMain() {
    Banc banc;
    auto &f = banc.ouvrir();
    const QByteArray a = banc.photo(QStringLiteral("a.jpg")).toUtf8(),
                     b = banc.photo(QStringLiteral("b.jpg")).toUtf8(),
                     c = banc.photo(QStringLiteral("c.jpg")).toUtf8(),
                     d = banc.photo(QStringLiteral("d.jpg")).toUtf8();
    const QString chemin = banc.fichier(
        QStringLiteral("main.tvx"),
        tvx({"01-2345-6789", "J\xE9r\xF4me", "MARTIN", "jm@exemple.fr", "\xC9t\xE9", a, b, c, d}, 2, 1, 0));
    banc.dialogues.fichiersAOuvrir.enqueue(chemin);
    f.OuvrirunTetravue1->trigger();
    QVERIFY(banc.dialogues.messages.isEmpty());
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("01-2345-6789"));
    QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("Jérôme"));
    QCOMPARE(f.Nom_Tetravue->text(), QStringLiteral("Été"));
    QCOMPARE(f.libelle(4)->text(), QStringLiteral("d.jpg"));
    QCOMPARE(f.typeCompetition(), 0); // 2 compte comme vrai
    QVERIFY(f.Adapter_LargeurQ1->isChecked());
    QVERIFY(!f.SupprimerSeparateursQ1->isChecked());
    QVERIFY(f.Bt_Creer->isEnabled());
    // Opening a file leaves nothing to save, so closing the window asks no question.
    QVERIFY(!f.session().DonneAEnregistrer);
    f.show();
    QVERIFY(f.close());
    QVERIFY(banc.dialogues.questions.isEmpty());

    // Un numéro de plus de 12 caractères est repris entier : Créer reste indisponible.
    const QString long13 = banc.fichier(QStringLiteral("long.tvx"),
                                        tvx({"01-2345-67890", "", "", "", "Titre", a, b, c, d}, 1, 0, 0));
    banc.dialogues.fichiersAOuvrir.enqueue(long13);
    f.OuvrirunTetravue1->trigger();
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("01-2345-67890"));
    QVERIFY(!f.Bt_Creer->isEnabled());
}

void TestReglages::ouvrirPuisEnregistrerEcritLeFichierOuvert() {
    Banc banc;
    auto &f = banc.ouvrir();
    banc.remplir();
    const QString autre = banc.maison.filePath(QStringLiteral("autre.tvx"));
    banc.dialogues.fichiersAEnregistrer.enqueue(autre);
    f.Enregistrersous1->trigger();
    const QByteArray autreAvant = lire(autre);

    const QString ouvert = banc.fichier(QStringLiteral("ouvert.tvx"), tvx({"99-8765-4321"}, 1, 0, 0));
    banc.dialogues.fichiersAOuvrir.enqueue(ouvert);
    // Opening makes ouvert.tvx the current file in place of autre.tvx, so the later Save must
    // write only to it.
    f.OuvrirunTetravue1->trigger(); // sans images : les emplacements se vident
    f.Ed_Prenom->setText(QStringLiteral("Paul"));
    f.Enregistrer1->trigger();
    QCOMPARE(lire(autre), autreAvant);
    const QByteArray octets = lire(ouvert);
    QCOMPARE(octets.size(), 2307);
    // The member-number slot holds length 12 (0x0C) followed by the 12 characters.
    QCOMPARE(octets.mid(0, 13), QByteArray("\x0C"
                                           "99-8765-4321"));
    QCOMPARE(octets.mid(256, 5), QByteArray("\x04Paul"));
}

void TestReglages::fichiersCourtsEtLongs_data() {
    QTest::addColumn<int>("taille");
    QTest::addColumn<bool>("applique");
    // An empty file applies nothing and the previous fields stay. From 1 byte up, even short of
    // the 2307-byte size (2306) or beyond it (4000), the record is applied with empty strings for
    // every missing or zero slot.
    QTest::newRow("0 octet") << 0 << false;
    QTest::newRow("1 octet") << 1 << true;
    QTest::newRow("2306 octets") << 2306 << true;
    QTest::newRow("2307 zéros") << 2307 << true;
    QTest::newRow("4000 octets") << 4000 << true;
}

// Un enregistrement sans photographie (tronqué, ou fait avant de choisir les images) vide les
// emplacements : ni les images de l'inscription précédente ni un message ne restent.
void TestReglages::fichiersCourtsEtLongs() {
    QFETCH(int, taille);
    QFETCH(bool, applique);
    Banc banc;
    auto &f = banc.ouvrir();
    banc.remplir();
    // The flag is cleared first so the test can check that opening does not set it.
    f.session().DonneAEnregistrer = false;
    const QString chemin = banc.fichier(QStringLiteral("court.tvx"), QByteArray(taille, '\0'));
    banc.dialogues.fichiersAOuvrir.enqueue(chemin);
    f.OuvrirunTetravue1->trigger();
    QCOMPARE(f.Num_Adherent->text().isEmpty(), applique);
    QCOMPARE(f.Nom_Tetravue->text().isEmpty(), applique);
    QVERIFY(banc.dialogues.messages.isEmpty());
    QVERIFY(!f.session().DonneAEnregistrer);
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(f.cheminEmplacement(i).isEmpty(), applique);
        // Cleared slots show their default labels "Image A" to "Image D", built as 'A' + i - 1; an
        // ignored empty file keeps photo1.jpg to photo4.jpg.
        QCOMPARE(f.libelle(i)->text(), applique ? QStringLiteral("Image ") + QChar(u'A' + i - 1)
                                                : QStringLiteral("photo%1.jpg").arg(i));
        QCOMPARE(f.apercu(i)->apercu().isNull(), applique);
    }
}

void TestReglages::photosManquantes_data() {
    QTest::addColumn<QList<int>>("manquantes");
    QTest::addColumn<bool>("illisible");
    QTest::newRow("C déplacée") << QList<int>{3} << false;
    QTest::newRow("A et C déplacées") << QList<int>{1, 3} << false;
    // The last row replaces the photo with a non-JPEG file of the same name, to separate "not
    // found" from "cannot be read".
    QTest::newRow("C n'est plus un JPEG") << QList<int>{3} << true;
}

// Une photographie déplacée n'arrête pas l'ouverture : champs, autres photos, type et options sont
// repris, un seul message nomme les manquantes, et leur chemin reste dans l'inscription (Créer
// l'attend, « Enregistrer » le réécrit tel quel).
void TestReglages::photosManquantes() {
    QFETCH(QList<int>, manquantes);
    QFETCH(bool, illisible);
    Banc banc;
    auto &f = banc.ouvrir();
    QList<QByteArray> photos;
    for (const char *nom : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
        photos << banc.photo(QString::fromLatin1(nom)).toUtf8();
    // Flags 0, 1, 1: regional competition (typeCompetition 1) with both options checked.
    const QByteArray octets = tvx({"01-2345-6789", "Zo\xE9", "MARTIN", "zm@exemple.fr", "Saisons",
                                   photos.at(0), photos.at(1), photos.at(2), photos.at(3)},
                                  0, 1, 1);
    const QString chemin = banc.fichier(QStringLiteral("saisons.tvx"), octets);
    for (int i : manquantes) {
        // Photo numbers are 1-based, hence i - 1 into the list of paths.
        QVERIFY(QFile::remove(QString::fromUtf8(photos.at(i - 1))));
        if (illisible)
            banc.fichier(QFileInfo(QString::fromUtf8(photos.at(i - 1))).fileName(), "plus une image");
    }
    banc.dialogues.fichiersAOuvrir.enqueue(chemin);
    f.OuvrirunTetravue1->trigger();

    QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("Zoé"));
    QCOMPARE(f.Nom_Tetravue->text(), QStringLiteral("Saisons"));
    QCOMPARE(f.typeCompetition(), 1);
    QVERIFY(f.Adapter_LargeurQ1->isChecked());
    QVERIFY(f.SupprimerSeparateursQ1->isChecked());
    QCOMPARE(banc.dialogues.messages.size(), 1);
    const QString message = banc.dialogues.messages.constFirst().texte;
    for (int i = 1; i <= 4; ++i) {
        const QString photo = QString::fromUtf8(photos.at(i - 1));
        const bool manque = manquantes.contains(i);
        // Missing photos keep their path, tooltip and file-name label; only their preview is null
        // and their note gives the reason.
        QCOMPARE(f.cheminEmplacement(i), photo);
        QCOMPARE(f.libelle(i)->toolTip(), photo);
        QCOMPARE(f.libelle(i)->text(), QFileInfo(photo).fileName());
        QCOMPARE(f.apercu(i)->apercu().isNull(), manque);
        QCOMPARE(message.contains(QStringLiteral("- Image ") + QChar(u'A' + i - 1) + QStringLiteral(" : ")),
                 manque);
        // L'aperçu vide dit pourquoi.
        QCOMPARE(f.apercu(i)->note().contains(illisible ? QStringLiteral("ne peut pas être lue")
                                                        : QStringLiteral("introuvable")),
                 manque);
    }
    // The message wording depends on the count: singular for one missing photo, plural for more
    // than one.
    QVERIFY2(message.startsWith(
                 manquantes.size() == 1
                     ? QStringLiteral("Le Tetravue est ouvert, mais une de ses photographies")
                     : QStringLiteral("Le Tetravue est ouvert, mais certaines de ses photographies")),
             qPrintable(message));
    // A missing photo disables Créer; with an unreadable file the test accepts either state.
    QVERIFY(!f.Bt_Creer->isEnabled() || illisible);
    QVERIFY(!f.session().DonneAEnregistrer);

    // Enregistrer réécrit le fichier à l'identique : aucun chemin perdu en silence.
    f.Enregistrer1->trigger();
    // The missing paths are written back unchanged, so the saved bytes equal the hand-written
    // record.
    QCOMPARE(lire(chemin), octets);
}

void TestReglages::ouvertureAnnuleeOuImpossible() {
    Banc banc;
    auto &f = banc.ouvrir();
    // The first request is cancelled (nothing queued) and only its title is checked. The second
    // opens a file that does not exist.
    f.OuvrirunTetravue1->trigger();
    QCOMPARE(banc.dialogues.demandesOuverture.constFirst().titre,
             QStringLiteral("Ouvrir un fichier de réglages d'un Tetravue"));
    banc.dialogues.fichiersAOuvrir.enqueue(banc.maison.filePath(QStringLiteral("absent.tvx")));
    f.OuvrirunTetravue1->trigger();
    QCOMPARE(banc.dialogues.messages.size(), 1);
    QVERIFY(!f.session().DonneAEnregistrer);
    // A failed open gives one message and changes neither the unsaved flag nor the current file.
    QVERIFY(f.session().NomFichierTetravue.isEmpty());
}

void TestReglages::preferencesPremierLancement() {
    Banc banc;
    banc.ouvrir();
    QVERIFY(!QFile::exists(banc.preferences()));
    // Preferences are written only when the window is destroyed, hence no file before reset.
    banc.fenetre.reset();
    const QByteArray octets = lire(banc.preferences());
    // Split on CRLF: the section header, ten key lines and a blank line. The trailing CRLF adds
    // one more empty string, so "\r\n\r\n" at the end gives 13 entries with two empty ones last.
    const QStringList lignes = QString::fromLatin1(octets).split(QStringLiteral("\r\n"));
    QCOMPARE(lignes.size(), 13);
    QCOMPARE(lignes.at(0), QStringLiteral("[Fen_PrincipaleZidideror]"));
    const QStringList motifs{
        QStringLiteral("FormVersion=0"),
        QStringLiteral("ShowCmd=1"),
        QStringLiteral("Flags=\\d+"),
        QStringLiteral("PixelsPerInch=\\d+"),
        QStringLiteral("MinMaxPos\\(\\d+x\\d+\\)=-?\\d+,-?\\d+,-?\\d+,-?\\d+"),
        QStringLiteral("MinMaxPos=-?\\d+,-?\\d+,-?\\d+,-?\\d+"),
        QStringLiteral("NormPos\\(\\d+x\\d+\\)=-?\\d+,-?\\d+,-?\\d+,-?\\d+"),
        QStringLiteral("NormPos=-?\\d+,-?\\d+,-?\\d+,-?\\d+"),
        QStringLiteral("Adapter_LargeurQ1_Checked=FALSE"),
        QStringLiteral("SupprimerSeparateursQ1_Checked=FALSE"),
    };
    for (int i = 0; i < motifs.size(); ++i)
        QVERIFY2(QRegularExpression(QStringLiteral("^") + motifs.at(i) + QStringLiteral("$"))
                     .match(lignes.at(i + 1))
                     .hasMatch(),
                 qPrintable(lignes.at(i + 1)));
    QCOMPARE(lignes.at(11), QString());
    QCOMPARE(lignes.at(12), QString());
    QVERIFY(octets.endsWith("\r\n\r\n"));
}

void TestReglages::preferencesOptions_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<bool>("avant");
    QTest::addColumn<bool>("apres");
    // true, Yes and 1 check the option; N and 0 clear it.
    QTest::newRow("true") << "true" << false << true;
    QTest::newRow("Yes") << "Yes" << false << true;
    QTest::newRow("1") << "1" << false << true;
    QTest::newRow("N") << "N" << true << false;
    QTest::newRow("0") << "0" << true << false;
    // maybe is not a recognized value, so it is expected to leave the checkbox alone.
    QTest::newRow("maybe laisse coché") << "maybe" << true << true;
}

void TestReglages::preferencesOptions() {
    QFETCH(QString, valeur);
    QFETCH(bool, avant);
    QFETCH(bool, apres);
    Banc banc;
    // Une première exécution fixe l'état « avant » de l'option.
    banc.ouvrir().SupprimerSeparateursQ1->setChecked(avant);
    banc.fenetre.reset();
    QByteArray ini = lire(banc.preferences());
    const QByteArray nouvelle = QByteArray("SupprimerSeparateursQ1_Checked=") + valeur.toLatin1();
    // The value written by the first run is replaced with the raw test value. A foreign section is
    // appended to check that rewriting the file keeps it.
    ini.replace(
        QByteArray(avant ? "SupprimerSeparateursQ1_Checked=TRUE" : "SupprimerSeparateursQ1_Checked=FALSE"),
        nouvelle);
    ini.append("[Autre section]\r\ncle=gardee\r\n");
    {
        QFile f(banc.preferences());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    // Sans la valeur « maybe », l'option de la conception est décochée.
    auto &f = banc.ouvrir();
    // For maybe, the new window keeps its design-time state, which is unchecked, rather than the
    // previous run's value.
    QCOMPARE(f.SupprimerSeparateursQ1->isChecked(), valeur == QStringLiteral("maybe") ? false : apres);
    QVERIFY(banc.dialogues.messages.isEmpty());
    banc.fenetre.reset();
    QVERIFY(lire(banc.preferences()).contains("[Autre section]\r\ncle=gardee\r\n"));
}

void TestReglages::preferencesErreurDeConversion() {
    Banc banc;
    // The preferences file sits in the executable's folder, which must exist before it is written
    // by hand.
    QVERIFY(QDir().mkpath(banc.shell.dossierExecutable()));
    {
        QFile f(banc.preferences());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Fen_PrincipaleZidideror]\r\nFormVersion=0\r\nShowCmd=abc\r\nAdapter_LargeurQ1_Checked="
                "TRUE\r\n");
    }
    auto &f = banc.ouvrir();
    QCOMPARE(banc.dialogues.messages.size(), 1);
    // ShowCmd=abc cannot be converted: one message names the bad value.
    QVERIFY(banc.dialogues.messages.constFirst().texte.contains(QStringLiteral("abc")));
    // La restauration s'est arrêtée avant les options ; le démarrage a continué.
    QVERIFY(!f.Adapter_LargeurQ1->isChecked());
    QVERIFY(QFileInfo(f.session().RepertoireDestination).isDir());
    QVERIFY(!f.windowTitle().isEmpty());
}

// A read-only preferences file is still read at startup, and it must be left byte-for-byte
// unchanged when the window closes.
void TestReglages::preferencesLectureSeule() {
    Banc banc;
    QVERIFY(QDir().mkpath(banc.shell.dossierExecutable()));
    const QByteArray contenu("[Fen_PrincipaleZidideror]\r\nAdapter_LargeurQ1_Checked=TRUE\r\n");
    {
        QFile f(banc.preferences());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        f.close();
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    QVERIFY(banc.ouvrir().Adapter_LargeurQ1->isChecked());
    banc.fenetre.reset();
    QCOMPARE(lire(banc.preferences()), contenu);
}

// QTEST_MAIN builds the application object the widgets need, then runs every private slot in
// declaration order.
QTEST_MAIN(TestReglages)
#include "tst_ui_reglages.moc"
