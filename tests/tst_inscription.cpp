// Le modèle de l'inscription : ses règles, son passage par le fichier de réglages, et la dernière
// inscription créée, notée par Créer puis relue sans lui faire confiance.
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "files/DonneesTetravue.h"
#include "inscription/DerniereInscription.h"
#include "inscription/Inscription.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"
#include "support/ShellDeTest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Une inscription complète, quatre photographies fabriquées hors du dossier de travail.
struct Banc {
    // Temporary home directory. The photos and the work folder live inside it and disappear with
    // the bench.
    QTemporaryDir maison;
    // Shell passed to each construire call made on this bench.
    ShellDeTest shell;
    Inscription inscription;

    // Fills in a valid registration: a well-formed number, names, the given title, and for each
    // slot a 640x480 JPEG with its preview loaded. Each test then changes only what it checks.
    explicit Banc(const QString &titre = QStringLiteral("Saisons")) {
        // The work folder is created up front, because construire writes its products there.
        QDir().mkpath(travail());
        inscription.numeroAdherent = QStringLiteral("01-2345-6789");
        inscription.prenom = QStringLiteral("Zoé");
        inscription.nom = QStringLiteral("MARTIN");
        inscription.titre = titre;
        for (int i = 0; i < Inscription::NombreEmplacements; ++i) {
            Inscription::Emplacement &e = inscription.emplacements[i];
            e.source = maison.filePath(QStringLiteral("photo%1.jpg").arg(i));
            FichiersTest::ecrireTout(e.source, FabriqueJpeg::Jpeg(640, 480));
            QString erreur;
            if (!ChargerApercu(e.source, e.apercu, &erreur))
                qFatal("%s", qPrintable(erreur));
        }
    }

    // The trailing slash lets callers append a file name directly, as in travail() +
    // "0123456789-Saisons.pte".
    QString travail() const { return maison.path() + QStringLiteral("/travail/"); }
};

// Un enregistrement écrit à la main, sans notre écrivain.
QByteArray enregistrement(const QString &titre, const QStringList &fichiers,
                          const QString &numero = QStringLiteral("01-2345-6789")) {
    // Writes a record by hand in the JSON shape the reader expects: a format tag, version 1,
    // identity fields, flags, empty sources and the given file names. Only the title, the number
    // and the file list vary, so each data row damages one thing.
    return QJsonDocument(
               QJsonObject{{QStringLiteral("format"), QStringLiteral("tetravue-derniere-inscription")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("numeroAdherent"), numero},
                           {QStringLiteral("prenom"), QString()},
                           {QStringLiteral("nom"), QString()},
                           {QStringLiteral("mail"), QString()},
                           {QStringLiteral("titre"), titre},
                           {QStringLiteral("national"), true},
                           {QStringLiteral("adapterLargeur"), false},
                           {QStringLiteral("supprimerSeparateurs"), false},
                           {QStringLiteral("sources"), QJsonArray()},
                           {QStringLiteral("fichiers"), QJsonArray::fromStringList(fichiers)}})
        .toJson();
}

// The six names expected in the work folder: images A to D, the .pte named after the title and the
// bordereau, all starting with 0123456789. Tests below rely on index 4 being the .pte and index 5
// the bordereau.
QStringList produits(const QString &titre) {
    return {QStringLiteral("0123456789_A.jpg"),
            QStringLiteral("0123456789_B.jpg"),
            QStringLiteral("0123456789_C.jpg"),
            QStringLiteral("0123456789_D.jpg"),
            QStringLiteral("0123456789-") + titre + QStringLiteral(".pte"),
            QStringLiteral("0123456789_Bordereau.txt")};
}

} // namespace

class TestInscription : public QObject {
    Q_OBJECT

private slots:
    void conditionDeCreer_data();
    void conditionDeCreer();
    void nomsDangereux_data();
    void nomsDangereux();
    void fichierDeReglages();
    void derniereInscriptionNoteeParCreer_data();
    void derniereInscriptionNoteeParCreer();
    void creationManqueeOublieLaDerniere();
    void enregistrementRefuse_data();
    void enregistrementRefuse();
    void lienVersAilleursRefuse();
};

void TestInscription::conditionDeCreer_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<int>("photoManquante"); // -1 : aucune
    // A substring the refusal must contain. An empty value means creation is allowed.
    QTest::addColumn<QString>("motif");
    QTest::newRow("complète") << "12-3456-7890"
                              << "Été" << -1 << QString();
    // Le numéro nomme les fichiers et le paquet déposé : il doit être bien formé, pas seulement long
    // de douze caractères.
    QTest::newRow("douze chiffres") << "123456789012"
                                    << "A" << -1 << "doit avoir la forme 01-2345-6789";
    QTest::newRow("tirets mal placés") << "12-345-78909"
                                       << "Été" << -1 << "doit avoir la forme 01-2345-6789";
    QTest::newRow("onze caractères") << "12-3456-789"
                                     << "Été" << -1 << "12 caractères";
    QTest::newRow("titre vide") << "12-3456-7890"
                                << "" << -1 << "Le titre du Tetravue est vide";
    // Slot index 2 is image C.
    QTest::newRow("photo C absente") << "12-3456-7890"
                                     << "Été" << 2 << "La photographie de l'image C est introuvable";
}

void TestInscription::conditionDeCreer() {
    QFETCH(QString, numero);
    QFETCH(QString, titre);
    QFETCH(int, photoManquante);
    QFETCH(QString, motif);
    Banc banc;
    banc.inscription.numeroAdherent = numero;
    banc.inscription.titre = titre;
    if (photoManquante >= 0)
        QVERIFY(QFile::remove(banc.inscription.emplacements[photoManquante].source));
    const QString refus = banc.inscription.motifCreationImpossible();
    if (motif.isEmpty())
        QVERIFY2(refus.isEmpty(), qPrintable(refus));
    else
        QVERIFY2(refus.contains(motif), qPrintable(refus));
    // peutEtreCreee must agree with motifCreationImpossible: the registration can be created
    // exactly when no reason is given.
    QCOMPARE(banc.inscription.peutEtreCreee(), motif.isEmpty());
}

void TestInscription::nomsDangereux_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("titre");
    QTest::addColumn<QString>("motif"); // vide : accepté
    // An accent that Windows-1252 cannot encode is still accepted as a title.
    QTest::newRow("accent hors de Windows-1252") << "01-2345-6789"
                                                 << "Věra" << QString();
    // U+2215 ressemble à « / » mais n'en est pas un : le nom reste dans son dossier.
    QTest::newRow("barre de division") << "01-2345-6789"
                                       << "∕..∕..∕secret" << QString();
    // Each refused row expects the message to name the offending character or the reason.
    QTest::newRow("barre oblique") << "01-2345-6789"
                                   << "../x"
                                   << "contient le caractère « / »";
    QTest::newRow("deux-points") << "01-2345-6789"
                                 << "a:b"
                                 << "contient le caractère « : »";
    QTest::newRow("point-point") << "01-2345-6789"
                                 << ".."
                                 << "ne peut pas servir de nom de fichier";
    QTest::newRow("saut de ligne") << "01-2345-6789"
                                   << "a\nb"
                                   << "caractère de contrôle";
    // A number made only of dashes is refused.
    QTest::newRow("numéro sans chiffre") << "--"
                                         << "Saisons"
                                         << "ne contient aucun chiffre";
}

void TestInscription::nomsDangereux() {
    QFETCH(QString, numero);
    QFETCH(QString, titre);
    QFETCH(QString, motif);
    // Checked on a fresh Inscription, since the name rules need no photos.
    Inscription inscription;
    inscription.numeroAdherent = numero;
    inscription.titre = titre;
    const QString refus = inscription.motifNomsDangereux();
    if (motif.isEmpty())
        QVERIFY2(refus.isEmpty(), qPrintable(refus));
    else
        QVERIFY2(refus.contains(motif), qPrintable(refus));
}

// Ce qui passe par le fichier de réglages revient tel quel, sauf ce que Windows-1252 ne sait pas dire.
void TestInscription::fichierDeReglages() {
    Inscription origine;
    origine.numeroAdherent = QStringLiteral("12-3456-7890");
    origine.prenom = QStringLiteral("Zoé");
    origine.nom = QStringLiteral("ŒUVRE");
    origine.mail = QStringLiteral("zoe@exemple.fr");
    origine.titre = QStringLiteral("Été");
    origine.national = false;
    origine.adapterLargeur = true;
    for (int i = 0; i < Inscription::NombreEmplacements; ++i)
        origine.emplacements[i].source = QStringLiteral("/photos/é%1.jpg").arg(i);
    // A value-initialised block, filled by versDonnees and read back by depuisDonnees.
    TDonneesTetravue d{};
    origine.versDonnees(d);
    // Raw bytes at fixed offsets of versOctets are pinned, so a change to the serialised layout
    // fails here.
    QCOMPARE(quint8(d.versOctets().at(2304)), quint8(0));
    QCOMPARE(d.versOctets().mid(1024, 4), QByteArray("\x03\xC9t\xE9"));
    // Every field set on origine must come back unchanged after the round trip.
    const Inscription relue = Inscription::depuisDonnees(d);
    QCOMPARE(relue.numeroAdherent, origine.numeroAdherent);
    QCOMPARE(relue.prenom, origine.prenom);
    QCOMPARE(relue.nom, origine.nom);
    QCOMPARE(relue.mail, origine.mail);
    QCOMPARE(relue.titre, origine.titre);
    QCOMPARE(relue.sources(), origine.sources());
    QCOMPARE(relue.national, false);
    QCOMPARE(relue.adapterLargeur, true);
    // origine never sets supprimerSeparateurs, so its default must come back as false.
    QCOMPARE(relue.supprimerSeparateurs, false);
    // The region code derived from the number 12-3456-7890 must be 12.
    QCOMPARE(relue.codeRegion(), QStringLiteral("12"));
}

void TestInscription::derniereInscriptionNoteeParCreer_data() {
    QTest::addColumn<QString>("titre");
    // Both titles pass the name rules even though they look like a foreign script or a path.
    QTest::newRow("Věra") << QStringLiteral("Věra");
    QTest::newRow("∕..∕..∕secret") << QStringLiteral("∕..∕..∕secret");
}

// Les noms exacts sont notés (le bordereau, lui, les écrit en Windows-1252) et relus tels quels.
void TestInscription::derniereInscriptionNoteeParCreer() {
    QFETCH(QString, titre);
    Banc banc(titre);
    // national is turned off, so the record must carry false rather than a default.
    banc.inscription.national = false;
    const ResultatConstruction r =
        ConstructionTetravue::construire(banc.inscription, banc.travail(), banc.shell);
    QCOMPARE(int(r.issue), int(ResultatConstruction::Issue::Complete));
    QString erreur;
    // lire reads the record noted for this work folder.
    const std::optional<DerniereInscription> d = DerniereInscription::lire(banc.travail(), &erreur);
    QVERIFY2(d, qPrintable(erreur));
    QCOMPARE(d->inscription.titre, titre);
    QCOMPARE(d->inscription.numeroAdherent, banc.inscription.numeroAdherent);
    QCOMPARE(d->inscription.prenom, QStringLiteral("Zoé"));
    QVERIFY(!d->inscription.national);
    QCOMPARE(d->inscription.sources(), banc.inscription.sources());
    // The noted file list must equal the list construire returned.
    QCOMPARE(d->fichiers, r.fichiers);
    // Each noted file sits directly in the work folder.
    for (const QString &f : d->fichiers)
        QCOMPARE(QFileInfo(f).absolutePath(), QFileInfo(banc.travail()).absolutePath());
    // Le dossier de travail ne voit que les six fichiers : la note vit à part.
    QCOMPARE(QDir(banc.travail()).entryList(QDir::Files | QDir::Hidden, QDir::Name), [&] {
        // The expected names are sorted to match entryList's QDir::Name order. Hidden files are
        // listed too, so a record kept in the work folder would show up.
        QStringList noms = produits(titre);
        noms.sort();
        return noms;
    }());
}

// Une création qui échoue en route ne laisse pas croire que l'inscription d'avant est encore là ;
// une création refusée d'emblée ne touche à rien.
void TestInscription::creationManqueeOublieLaDerniere() {
    Banc banc;
    // The first creation completes and notes the record.
    QCOMPARE(int(ConstructionTetravue::construire(banc.inscription, banc.travail(), banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    Inscription refusee = banc.inscription;
    refusee.titre = QStringLiteral("a/b");
    // A title containing a slash is refused before anything is written, and the record from the
    // first creation stays readable.
    QCOMPARE(int(ConstructionTetravue::construire(refusee, banc.travail(), banc.shell).issue),
             int(ResultatConstruction::Issue::Refusee));
    QVERIFY(DerniereInscription::lire(banc.travail(), nullptr));

    // Removing the source of slot index 1 makes the next creation fail part way through.
    QVERIFY(QFile::remove(banc.inscription.emplacements[1].source));
    QCOMPARE(int(ConstructionTetravue::construire(banc.inscription, banc.travail(), banc.shell).issue),
             int(ResultatConstruction::Issue::Echec));
    QString erreur;
    // After that failure lire refuses, and its message starts by saying no Tetravue was created.
    QVERIFY(!DerniereInscription::lire(banc.travail(), &erreur));
    QVERIFY2(erreur.startsWith(QStringLiteral("Aucun Tetravue n'a été créé")), qPrintable(erreur));
}

void TestInscription::enregistrementRefuse_data() {
    QTest::addColumn<QByteArray>("octets");
    QTest::addColumn<QString>("motif");
    // The base list is valid, and each copy below damages one entry.
    const QStringList bons = produits(QStringLiteral("Saisons"));
    QStringList sortant = bons;
    // Index 4, the .pte, gets a name that climbs out of the folder.
    sortant[4] = QStringLiteral("0123456789-/../../secret.pte");
    QStringList sansCle = bons;
    // Index 5, the bordereau, is renamed without the key prefix.
    sansCle[5] = QStringLiteral("autre.txt");
    QStringList pointPoint = bons;
    // Index 0 is replaced by "..".
    pointPoint[0] = QStringLiteral("..");
    QTest::newRow("nom qui sort du dossier") << enregistrement(QStringLiteral("Saisons"), sortant)
                                             << QStringLiteral("contient le caractère « / »");
    QTest::newRow("titre dangereux") << enregistrement(QStringLiteral("/../../secret"), bons)
                                     << QStringLiteral("Le titre du Tetravue contient le caractère « / »");
    QTest::newRow("fichier sans la clé")
        << enregistrement(QStringLiteral("Saisons"), sansCle) << QStringLiteral("ne porte pas la clé");
    QTest::newRow("point-point") << enregistrement(QStringLiteral("Saisons"), pointPoint)
                                 << QStringLiteral("ne peut pas servir de nom de fichier");
    // mid(1) drops the first name, leaving five.
    QTest::newRow("cinq fichiers") << enregistrement(QStringLiteral("Saisons"), bons.mid(1))
                                   << QStringLiteral("ne nomme pas les six fichiers");
    QTest::newRow("numéro vide") << enregistrement(QStringLiteral("Saisons"), bons, QString())
                                 << QStringLiteral("ne contient aucun chiffre");
    QTest::newRow("pas du JSON") << QByteArray("Num_Adherent : 01-2345-6789\r\n")
                                 << QStringLiteral("illisible");
    // One byte more than TailleMax.
    QTest::newRow("trop grand") << QByteArray(DerniereInscription::TailleMax + 1, ' ')
                                << QStringLiteral("trop grand");
    // A valid record for the title Autre. The bench built Saisons, so the named files do not
    // exist.
    QTest::newRow("fichier disparu") << enregistrement(QStringLiteral("Autre"),
                                                       produits(QStringLiteral("Autre")))
                                     << QStringLiteral("est incomplet (« ");
}

// Un enregistrement abîmé ou trafiqué ne fait jamais lire ni écrire hors du dossier de travail.
void TestInscription::enregistrementRefuse() {
    QFETCH(QByteArray, octets);
    QFETCH(QString, motif);
    Banc banc;
    QCOMPARE(int(ConstructionTetravue::construire(banc.inscription, banc.travail(), banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    // Un fichier à l'endroit où mènerait « 0123456789-/../../secret.pte ».
    QVERIFY(QDir().mkpath(banc.travail() + QStringLiteral("0123456789-")));
    QVERIFY(FichiersTest::ecrireTout(banc.maison.filePath(QStringLiteral("secret.pte")), "secret"));
    // Overwrites the record with the row's bytes.
    QVERIFY(FichiersTest::ecrireTout(DerniereInscription::CheminEnregistrement(banc.travail()), octets));
    QString erreur;
    // Every row must be refused, and the message must contain the row's motif.
    QVERIFY(!DerniereInscription::lire(banc.travail(), &erreur));
    QVERIFY2(erreur.contains(motif), qPrintable(erreur));
}

void TestInscription::lienVersAilleursRefuse() {
    Banc banc;
    QCOMPARE(int(ConstructionTetravue::construire(banc.inscription, banc.travail(), banc.shell).issue),
             int(ResultatConstruction::Issue::Complete));
    // The .pte that construire has just produced.
    const QString projet = banc.travail() + QStringLiteral("0123456789-Saisons.pte");
    const QString ailleurs = banc.maison.filePath(QStringLiteral("secret.txt"));
    QVERIFY(FichiersTest::ecrireTout(ailleurs, "secret"));
    // The .pte is replaced by a symbolic link to a file outside the work folder. The name still
    // matches, so only the file-type check can refuse it.
    QVERIFY(QFile::remove(projet));
    QVERIFY(QFile::link(ailleurs, projet));
    QString erreur;
    QVERIFY(!DerniereInscription::lire(banc.travail(), &erreur));
    QVERIFY2(erreur.contains(QStringLiteral("n'est plus un fichier ordinaire")), qPrintable(erreur));
}

QTEST_GUILESS_MAIN(TestInscription)
#include "tst_inscription.moc"
