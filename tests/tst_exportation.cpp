// Exportation des fichiers produits dans un sous-dossier du dossier choisi.
#include "delivery/Exportation.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Member number used by most cases; as the reglesDesDossiers rows show, its dashes are kept in the
// folder name.
const QString Numero = QStringLiteral("01-2345-6789");

// Creates or truncates the file and checks that every byte was written; a failed open puts the
// path in the failure message.
void ecrireFichier(const QString &chemin, const QByteArray &octets) {
    QFile fichier(chemin);
    QVERIFY2(fichier.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(chemin));
    QCOMPARE(fichier.write(octets), octets.size());
}

// Returns a marker instead of an empty array when the file cannot be opened, so a missing copy
// never compares equal to empty expected content.
QByteArray lire(const QString &chemin) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return QByteArray("<illisible>");
    return fichier.readAll();
}

// Lists every entry, hidden and system ones included, so a leftover temporary or partial file
// would show up; sorting makes comparisons independent of directory order.
QStringList contenuDossier(const QString &dossier) {
    QStringList noms =
        QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    noms.sort();
    return noms;
}

// Les six fichiers d'une inscription, dans l'ordre où la création les produit.
struct Produits {
    // chemins and contenus are parallel lists: entry i of each describes the same file.
    QStringList chemins;
    QList<QByteArray> contenus;
};

// Writes the six files into dossier, which must end with a separator because names are appended
// directly. File i, counting from 1, holds variante followed by 1000·i copies of the letter 'a'+i:
// the first gets variante plus 1000 'b', the sixth variante plus 6000 'g'. The index order
// matters, since copiesManquees names files by index: 0 is _A.jpg, 4 the .pte file, 5
// _Bordereau.txt.
Produits creerProduits(const QString &dossier, const QByteArray &variante) {
    Produits produits;
    const QStringList noms{
        QStringLiteral("0123456789_A.jpg"),           QStringLiteral("0123456789_B.jpg"),
        QStringLiteral("0123456789_C.jpg"),           QStringLiteral("0123456789_D.jpg"),
        QStringLiteral("0123456789-Été à Paris.pte"), QStringLiteral("0123456789_Bordereau.txt")};
    int i = 0;
    for (const QString &nom : noms) {
        ++i;
        const QByteArray octets = variante + QByteArray(1000 * i, char('a' + i));
        ecrireFichier(dossier + nom, octets);
        produits.chemins.append(dossier + nom);
        produits.contenus.append(octets);
    }
    return produits;
}

} // namespace

// QTest runs each private slot as a test function; a slot with the _data suffix supplies the rows,
// and its namesake runs once per row.
class TestExportation : public QObject {
    Q_OBJECT

private slots:
    void reglesDesDossiers_data();
    void reglesDesDossiers();
    void exporter_data();
    void exporter();
    void deuxExportationsRemplacentSansDemander();
    void listeVide();
    void dossierImpossibleACreer_data();
    void dossierImpossibleACreer();
    void copiesManquees_data();
    void copiesManquees();
    void supportProtege_data();
    void supportProtege();
    void vraieClePleineOuProtegee_data();
    void vraieClePleineOuProtegee();
    void choixRefuses_data();
    void choixRefuses();
};

// Each row pairs a selector path and a member number with the expected chosen folder, which always
// ends with one separator, and the export folder, which is the chosen folder plus the number plus
// a separator.
void TestExportation::reglesDesDossiers_data() {
    QTest::addColumn<QString>("selecteur");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("choisi");
    QTest::addColumn<QString>("exportation");

    QTest::newRow("séparateur ajouté")
        << QStringLiteral("/media/usb") << Numero << QStringLiteral("/media/usb/")
        << QStringLiteral("/media/usb/01-2345-6789/");
    QTest::newRow("séparateur déjà là")
        << QStringLiteral("/media/usb/") << Numero << QStringLiteral("/media/usb/")
        << QStringLiteral("/media/usb/01-2345-6789/");
    // The root already ends with a separator, so nothing is added and the export folder does not
    // begin with two slashes.
    QTest::newRow("racine, un seul séparateur")
        << QStringLiteral("/") << Numero << QStringLiteral("/") << QStringLiteral("/01-2345-6789/");
    // The number is used exactly as typed; no dashes are inserted.
    QTest::newRow("numéro saisi sans tiret")
        << QStringLiteral("/media/usb") << QStringLiteral("012345678901") << QStringLiteral("/media/usb/")
        << QStringLiteral("/media/usb/012345678901/");
}

void TestExportation::reglesDesDossiers() {
    QFETCH(QString, selecteur);
    QFETCH(QString, numero);
    QFETCH(QString, choisi);
    QFETCH(QString, exportation);
    // Both functions are only compared as path strings here; nothing on disk is involved.
    QCOMPARE(Exportation::DossierChoisi(selecteur), choisi);
    QCOMPARE(Exportation::DossierExportation(selecteur, numero), exportation);
}

// separateurFinal adds a trailing slash to the selector; dossierDejaLa creates the export folder,
// holding an unrelated file, before the export runs.
void TestExportation::exporter_data() {
    QTest::addColumn<QString>("numero");
    QTest::addColumn<bool>("separateurFinal");
    QTest::addColumn<bool>("dossierDejaLa");

    // Le dossier temporaire joue le support choisi, parfois donné comme une racine (« X:\ »).
    QTest::newRow("tirets gardés, dossier créé") << Numero << false << false;
    QTest::newRow("tirets gardés, séparateur final fourni") << Numero << true << false;
    QTest::newRow("numéro sans tiret") << QStringLiteral("012345678901") << false << false;
    QTest::newRow("dossier d'exportation déjà présent") << Numero << true << true;
}

void TestExportation::exporter() {
    QFETCH(QString, numero);
    QFETCH(bool, separateurFinal);
    QFETCH(bool, dossierDejaLa);
    QTemporaryDir travail;
    QTemporaryDir support;
    const Produits produits = creerProduits(travail.path() + QLatin1Char('/'), "v1");
    // Une date ancienne : la copie doit la garder, comme une copie de l'explorateur.
    const QDateTime heureSource = QDateTime(QDate(2021, 5, 4), QTime(10, 20, 30));
    {
        // setFileTime needs an open file; Append mode opens it without truncating the content
        // written by creerProduits.
        QFile premier(produits.chemins.first());
        QVERIFY(premier.open(QIODevice::Append));
        QVERIFY(premier.setFileTime(heureSource, QFileDevice::FileModificationTime));
    }
    // Whatever the selector form, attendu has exactly one slash between the support path and the
    // number.
    const QString selecteur = support.path() + (separateurFinal ? QStringLiteral("/") : QString());
    const QString attendu = support.path() + QLatin1Char('/') + numero + QLatin1Char('/');
    if (dossierDejaLa) {
        // This earlier file must survive the export, which the directory listing below checks.
        QVERIFY(QDir().mkdir(attendu));
        ecrireFichier(attendu + QStringLiteral("autre inscription.txt"), "à garder");
    }

    // Exporter receives the sources as full paths and copies each one under its own file name.
    const Exportation::Resultat resultat = Exportation::Exporter(selecteur, numero, produits.chemins);
    QCOMPARE(resultat.message, QStringLiteral("Les fichiers du ou des tetravues ont été exportés."));
    QVERIFY(resultat.reussi);
    QCOMPARE(resultat.dossierExportation, attendu);
    QVERIFY(resultat.fichiersNonCopies.isEmpty());
    // Nothing but the export folder may appear at the support root.
    QCOMPARE(contenuDossier(support.path()), QStringList{numero});

    QStringList noms;
    // fichiersCopies is checked index by index, so it must follow the order of the source list.
    for (qsizetype i = 0; i < produits.chemins.size(); ++i) {
        const QString nom = QFileInfo(produits.chemins.at(i)).fileName();
        noms.append(nom);
        QCOMPARE(resultat.fichiersCopies.at(i), attendu + nom);
        QCOMPARE(lire(attendu + nom), produits.contenus.at(i));
    }
    // Only the six copies may be present, plus the earlier file when the folder already existed;
    // any extra entry fails the comparison.
    if (dossierDejaLa)
        noms.append(QStringLiteral("autre inscription.txt"));
    noms.sort();
    QCOMPARE(contenuDossier(attendu), noms);
    // Only the first source had its modification time changed, so only its copy is checked for
    // keeping that time.
    QCOMPARE(QFileInfo(resultat.fichiersCopies.first()).lastModified(), heureSource);
    // Les sources restent en place.
    for (const QString &source : produits.chemins)
        QVERIFY(QFileInfo::exists(source));
}

// Exports twice under the same number: the second run must overwrite the existing copies without
// any question or error, and leave other files in the folder alone.
void TestExportation::deuxExportationsRemplacentSansDemander() {
    QTemporaryDir travail;
    QTemporaryDir support;
    const QString dossierTravail = travail.path() + QLatin1Char('/');
    // La seconde version est plus courte : la copie remplacée ne doit rien garder de l'ancienne.
    const Produits premiers = creerProduits(dossierTravail, "premiere version, plus longue que la seconde ");
    const Exportation::Resultat premier = Exportation::Exporter(support.path(), Numero, premiers.chemins);
    QVERIFY(premier.reussi);
    // This file is not in the list and is placed in the export folder between the two runs; the
    // second export must neither remove nor alter it.
    ecrireFichier(premier.dossierExportation + QStringLiteral("0123456789_E.jpg"), "hors liste");

    // Rewrites the same six source paths with a one-byte prefix, so each second version is shorter
    // than the first.
    const Produits seconds = creerProduits(dossierTravail, "2");
    const Exportation::Resultat second = Exportation::Exporter(support.path(), Numero, seconds.chemins);
    QVERIFY(second.reussi);
    QCOMPARE(second.message, Exportation::MessageSucces);
    QCOMPARE(second.dossierExportation, premier.dossierExportation);
    for (qsizetype i = 0; i < seconds.chemins.size(); ++i)
        QCOMPARE(lire(second.fichiersCopies.at(i)), seconds.contenus.at(i));
    QCOMPARE(lire(second.dossierExportation + QStringLiteral("0123456789_E.jpg")), QByteArray("hors liste"));
    // Six copies plus the extra file make seven entries; anything left over from the replacement
    // would raise the count.
    QCOMPARE(contenuDossier(second.dossierExportation).size(), 7);
}

void TestExportation::listeVide() {
    QTemporaryDir support;
    // With no file to copy, the export folder is still created and the run counts as a success
    // with the usual message.
    const Exportation::Resultat resultat = Exportation::Exporter(support.path(), Numero, QStringList());
    QVERIFY(resultat.reussi);
    QCOMPARE(resultat.message, Exportation::MessageSucces);
    QVERIFY(QFileInfo(support.path() + QLatin1Char('/') + Numero).isDir());
    QVERIFY(contenuDossier(resultat.dossierExportation).isEmpty());
}

// selecteur is a name inside the support, and empty means the support itself; occupant is a file
// written in the support before the export; cause is the reason that ends the message.
void TestExportation::dossierImpossibleACreer_data() {
    QTest::addColumn<QString>("selecteur");
    QTest::addColumn<QString>("occupant");
    QTest::addColumn<QString>("cause");

    // Création sur un seul niveau : un dossier choisi absent n'est pas créé avec ses parents.
    QTest::newRow("dossier choisi absent")
        << QStringLiteral("absent") << QString() << QStringLiteral("fichier ou dossier introuvable.");
    // A plain file named after the number sits where the export folder would be created.
    QTest::newRow("un fichier porte le nom du sous-dossier")
        << QString() << Numero << QStringLiteral("un fichier ou un dossier porte déjà ce nom.");
    // The chosen path is itself a file, so creating a folder beneath it fails because a path
    // element is not a directory.
    QTest::newRow("le choix est un fichier") << QStringLiteral("fichier") << QStringLiteral("fichier")
                                             << QStringLiteral("un élément du chemin n'est pas un dossier.");
}

void TestExportation::dossierImpossibleACreer() {
    QFETCH(QString, selecteur);
    QFETCH(QString, occupant);
    QFETCH(QString, cause);
    QTemporaryDir travail;
    QTemporaryDir support;
    const Produits produits = creerProduits(travail.path() + QLatin1Char('/'), "x");
    if (!occupant.isEmpty())
        ecrireFichier(support.filePath(occupant), "occupé");
    // Example: in the first row choisi is the support path plus "/absent", a folder that does not
    // exist.
    const QString choisi = selecteur.isEmpty() ? support.path() : support.filePath(selecteur);

    const Exportation::Resultat resultat = Exportation::Exporter(choisi, Numero, produits.chemins);
    // The message shows the chosen folder with its trailing separator and separates its parts with
    // carriage returns; once creation fails, no file is copied.
    QCOMPARE(resultat.message, QStringLiteral("Impossible de créer les répertoires dans :") + choisi +
                                   QStringLiteral("/\rExportation abandonnée.\rCause : ") + cause);
    QVERIFY(!resultat.reussi);
    QVERIFY(resultat.fichiersCopies.isEmpty());
    // Le support n'a pas changé.
    QCOMPARE(contenuDossier(support.path()), occupant.isEmpty() ? QStringList() : QStringList{occupant});
    if (!occupant.isEmpty())
        QCOMPARE(lire(support.filePath(occupant)), QByteArray("occupé"));
}

// absents lists indices of sources deleted before the export; occupes lists indices whose copy
// name is taken by a directory in the export folder.
void TestExportation::copiesManquees_data() {
    QTest::addColumn<QList<int>>("absents");
    QTest::addColumn<QList<int>>("occupes");
    QTest::addColumn<QString>("detail");

    // <sources> et <exportation> : dossiers propres à chaque exécution.
    QTest::newRow("source absente") << QList<int>{1} << QList<int>()
                                    << QStringLiteral(
                                           "1 fichier sur 6 n'a pas été copié dans :\n<exportation>\n"
                                           "- 0123456789_B.jpg : le fichier source est introuvable "
                                           "(<sources>0123456789_B.jpg).");
    // Exécutés en root, les droits ne protègent rien : un dossier à la place de la copie bloque.
    QTest::newRow("copie bloquée par un dossier")
        << QList<int>() << QList<int>{0}
        << QStringLiteral("1 fichier sur 6 n'a pas été copié dans :\n<exportation>\n"
                          "- 0123456789_A.jpg : un dossier du même nom occupe la place de la copie.");
    // Failures are listed in source order, not grouped by kind: index 4, which is occupied, comes
    // before index 5, whose source is missing. The count agrees with the plural form, here 2 out
    // of 6.
    QTest::newRow("plusieurs échecs")
        << QList<int>{5} << QList<int>{4}
        << QStringLiteral("2 fichiers sur 6 n'ont pas été copiés dans :\n<exportation>\n"
                          "- 0123456789-Été à Paris.pte : un dossier du même nom "
                          "occupe la place de la copie.\n"
                          "- 0123456789_Bordereau.txt : le fichier source est "
                          "introuvable (<sources>0123456789_Bordereau.txt).");
}

void TestExportation::copiesManquees() {
    QFETCH(QList<int>, absents);
    QFETCH(QList<int>, occupes);
    QFETCH(QString, detail);
    QTemporaryDir travail;
    QTemporaryDir support;
    const QString dossierTravail = travail.path() + QLatin1Char('/');
    const Produits produits = creerProduits(dossierTravail, "x");
    const QString dossierExportation = support.path() + QLatin1Char('/') + Numero + QLatin1Char('/');
    // The export folder is created beforehand so that directories can be placed at the copy names.
    QVERIFY(QDir().mkdir(dossierExportation));
    for (int i : absents)
        QVERIFY(QFile::remove(produits.chemins.at(i)));
    for (int i : occupes) {
        const QString bloque = dossierExportation + QFileInfo(produits.chemins.at(i)).fileName();
        QVERIFY(QDir().mkdir(bloque));
        // The file inside the blocking directory lets the check below confirm that the directory
        // was neither replaced nor emptied.
        ecrireFichier(bloque + QStringLiteral("/dedans.txt"), "intact");
    }

    const Exportation::Resultat resultat = Exportation::Exporter(support.path(), Numero, produits.chemins);
    QVERIFY(!resultat.reussi);
    // The placeholders are replaced by this run's paths; the source folder path carries its
    // trailing separator, so the reported source is the full path.
    QCOMPARE(resultat.message, QStringLiteral("L'exportation est incomplète : ") +
                                   QString(detail)
                                       .replace(QStringLiteral("<sources>"), dossierTravail)
                                       .replace(QStringLiteral("<exportation>"), dossierExportation));
    // Les autres fichiers sont copiés malgré les échecs ; rien n'est abîmé.
    for (qsizetype i = 0; i < produits.chemins.size(); ++i) {
        const QString cible = dossierExportation + QFileInfo(produits.chemins.at(i)).fileName();
        if (absents.contains(int(i))) {
            QVERIFY(!QFileInfo::exists(cible));
            QVERIFY(resultat.fichiersNonCopies.contains(produits.chemins.at(i)));
        } else if (occupes.contains(int(i))) {
            QCOMPARE(lire(cible + QStringLiteral("/dedans.txt")), QByteArray("intact"));
            QVERIFY(resultat.fichiersNonCopies.contains(produits.chemins.at(i)));
        } else {
            QCOMPARE(lire(cible), produits.contenus.at(i));
        }
    }
    // Each source must end up in exactly one of the two lists.
    QCOMPARE(resultat.fichiersCopies.size() + resultat.fichiersNonCopies.size(), produits.chemins.size());
    // A blocking directory counts as an entry, so the folder holds one entry per source that still
    // exists. Example for "plusieurs échecs": 6 − 1 = 5, the copies A to D plus the directory
    // named after the .pte file.
    QCOMPARE(contenuDossier(dossierExportation).size(), produits.chemins.size() - absents.size());
}

// When dossierProtege is true, the export folder is read-only; otherwise only the existing copy of
// A is read-only.
void TestExportation::supportProtege_data() {
    QTest::addColumn<bool>("dossierProtege");
    QTest::addColumn<QString>("raison");
    QTest::newRow("dossier d'exportation en lecture seule")
        << true
        << QStringLiteral("impossible d'écrire dans le dossier d'exportation : accès refusé (droits "
                          "insuffisants).");
    // This reason is only the start of the line, which is why the check below uses contains.
    QTest::newRow("copie déjà présente protégée")
        << false << QStringLiteral("la copie déjà présente est protégée en écriture");
}

// Les droits ne protègent rien pour root : l'exportation tourne alors dans un processus fils
// devenu l'utilisateur « nobody », qui renvoie son message par un tube.
void TestExportation::supportProtege() {
    QFETCH(bool, dossierProtege);
    QFETCH(QString, raison);
    QTemporaryDir travail;
    QTemporaryDir support;
    const QString dossierTravail = travail.path() + QLatin1Char('/');
    const Produits produits = creerProduits(dossierTravail, "x");
    const QString dossierExportation = support.path() + QLatin1Char('/') + Numero + QLatin1Char('/');
    QVERIFY(QDir().mkdir(dossierExportation));
    const QString copieA = dossierExportation + QStringLiteral("0123456789_A.jpg");
    ecrireFichier(copieA, "ancienne copie");
    // The unprivileged child must be able to traverse these directories, and QTemporaryDir creates
    // them with owner-only permissions.
    QCOMPARE(chmod(QFile::encodeName(travail.path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(support.path()).constData(), 0755), 0);
    // Mode 0555 forbids creating files in the export folder; 0777 lets the child write the other
    // five copies.
    QCOMPARE(chmod(QFile::encodeName(dossierExportation).constData(), dossierProtege ? 0555 : 0777), 0);
    // The old copy of A is read-only in both rows, and its content must survive.
    QCOMPARE(chmod(QFile::encodeName(copieA).constData(), 0444), 0);

    int tube[2];
    // The child sends its message back through this pipe; its exit status carries the success flag
    // and any setup failure.
    QCOMPARE(pipe(tube), 0);
    const pid_t fils = fork();
    QVERIFY(fils >= 0);
    if (fils == 0) {
        close(tube[0]);
        // The group is changed before the user, because once the user id is dropped the process
        // can no longer change its group. When not running as root, the export runs as the current
        // user.
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0))
            _exit(3);
        const Exportation::Resultat r = Exportation::Exporter(support.path(), Numero, produits.chemins);
        const QByteArray message = r.message.toUtf8();
        const bool ecrit = write(tube[1], message.constData(), size_t(message.size())) == message.size();
        // Exit codes: 0 when the message was sent and the export failed as expected, 1 if it
        // succeeded, 2 on a short write, 3 if dropping privileges failed. _exit skips destructors,
        // so the child's copies of the QTemporaryDir objects do not delete directories the parent
        // still uses.
        _exit(ecrit ? (r.reussi ? 1 : 0) : 2);
    }
    // The parent closes its own write end; otherwise read would never see end-of-file after the
    // child exits.
    close(tube[1]);
    QByteArray recu;
    char bloc[4096];
    // Reads until end-of-file, which comes only once the child's write end is closed at its exit.
    for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) > 0;)
        recu.append(bloc, n);
    close(tube[0]);
    int statut = 0;
    QCOMPARE(waitpid(fils, &statut, 0), fils);
    QVERIFY(WIFEXITED(statut));
    // Only status 0 is accepted: the message arrived and the export reported failure.
    QCOMPARE(WEXITSTATUS(statut), 0);
    const QString message = QString::fromUtf8(recu);
    QVERIFY2(message.startsWith(QStringLiteral("L'exportation est incomplète : ")), qPrintable(message));
    // Dans un dossier protégé, la copie A déjà présente est signalée comme telle ; B dit le dossier.
    const QString nom =
        dossierProtege ? QStringLiteral("0123456789_B.jpg") : QStringLiteral("0123456789_A.jpg");
    QVERIFY2(message.contains(QStringLiteral("- ") + nom + QStringLiteral(" : ") + raison),
             qPrintable(message));
    // A read-only folder blocks all six copies; in the writable folder only A fails.
    if (dossierProtege)
        QVERIFY2(message.contains(QStringLiteral("6 fichiers sur 6 n'ont pas été copiés")),
                 qPrintable(message));
    else
        QVERIFY2(message.contains(QStringLiteral("1 fichier sur 6 n'a pas été copié")), qPrintable(message));
    // In neither row may the old copy be altered.
    QCOMPARE(lire(copieA), QByteArray("ancienne copie"));
    // Restores write permission so that removing the temporary directory can delete the files
    // inside.
    chmod(QFile::encodeName(dossierExportation).constData(), 0755);
}

// options are the tmpfs mount options; sousDossierPresent creates the export folder before any
// write protection; protegee remounts the key read-only; copies is how many files should end up on
// the key, in source order.
void TestExportation::vraieClePleineOuProtegee_data() {
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("sousDossierPresent");
    QTest::addColumn<bool>("protegee");
    QTest::addColumn<int>("copies");
    QTest::addColumn<QString>("attendu");

    // Six fichiers de 48 Kio : deux tiennent sur une clé de 128 Kio, le troisième la remplit.
    QTest::newRow("clé pleine en cours de copie")
        << "size=128k" << false << false << 2
        << QStringLiteral("L'exportation est incomplète : 4 fichiers sur 6 n'ont pas été copiés dans :\n"
                          "<exportation>\n"
                          "- 0123456789_C.jpg : le support est plein.\n"
                          "- 0123456789_D.jpg : le support est plein.\n"
                          "- 0123456789-Été à Paris.pte : le support est plein.\n"
                          "- 0123456789_Bordereau.txt : le support est plein.");
    // Plus une entrée libre : même le sous-dossier ne peut pas être créé.
    QTest::newRow("clé pleine avant le sous-dossier")
        << "size=128k,nr_inodes=1" << false << false << 0
        << QStringLiteral("Impossible de créer les répertoires dans :<cle>/\rExportation abandonnée.\r"
                          "Cause : le support est plein.");
    // With the folder already present, the export goes on to attempt every copy, and each one
    // fails on the read-only medium.
    QTest::newRow("clé protégée en écriture")
        << "size=512k" << true << true << 0
        << QStringLiteral("L'exportation est incomplète : 6 fichiers sur 6 n'ont pas été copiés dans :\n"
                          "<exportation>\n"
                          "- 0123456789_A.jpg : impossible d'écrire dans le dossier d'exportation : le "
                          "support est protégé en écriture.\n"
                          "- 0123456789_B.jpg : impossible d'écrire dans le dossier d'exportation : le "
                          "support est protégé en écriture.\n"
                          "- 0123456789_C.jpg : impossible d'écrire dans le dossier d'exportation : le "
                          "support est protégé en écriture.\n"
                          "- 0123456789_D.jpg : impossible d'écrire dans le dossier d'exportation : le "
                          "support est protégé en écriture.\n"
                          "- 0123456789-Été à Paris.pte : impossible d'écrire dans le dossier "
                          "d'exportation : le support est protégé en écriture.\n"
                          "- 0123456789_Bordereau.txt : impossible d'écrire dans le dossier "
                          "d'exportation : le support est protégé en écriture.");
    // Without the folder, the failure comes when the folder is created, and no copy is attempted.
    QTest::newRow("clé protégée, sous-dossier absent")
        << "size=512k" << false << true << 0
        << QStringLiteral("Impossible de créer les répertoires dans :<cle>/\rExportation abandonnée.\r"
                          "Cause : le support est protégé en écriture.");
}

// Une vraie clé : un petit tmpfs monté dans un espace de montage propre à un processus fils (rien
// n'en paraît ailleurs), pleine ou protégée en écriture. Le fils exporte, vérifie ce qui reste
// sur la clé et renvoie le tout par un tube.
void TestExportation::vraieClePleineOuProtegee() {
    QFETCH(QString, options);
    QFETCH(bool, sousDossierPresent);
    QFETCH(bool, protegee);
    QFETCH(int, copies);
    QFETCH(QString, attendu);
    QTemporaryDir travail;
    QTemporaryDir cle;
    Produits produits;
    const QStringList noms{
        QStringLiteral("0123456789_A.jpg"),           QStringLiteral("0123456789_B.jpg"),
        QStringLiteral("0123456789_C.jpg"),           QStringLiteral("0123456789_D.jpg"),
        QStringLiteral("0123456789-Été à Paris.pte"), QStringLiteral("0123456789_Bordereau.txt")};
    for (int i = 0; i < noms.size(); ++i) {
        // Each file is 48 KiB of a single letter, 'a' for the first through 'f' for the sixth, so
        // all six have the same size, unlike those from creerProduits.
        const QByteArray octets(48 * 1024, char('a' + i));
        ecrireFichier(travail.filePath(noms.at(i)), octets);
        produits.chemins << travail.filePath(noms.at(i));
        produits.contenus << octets;
    }
    // Path of the export folder as the child sees it, inside the tmpfs mounted over the key
    // directory.
    const QString exportation = cle.path() + QLatin1Char('/') + Numero + QLatin1Char('/');

    int tube[2];
    QCOMPARE(pipe(tube), 0);
    const pid_t fils = fork();
    QVERIFY(fils >= 0);
    if (fils == 0) {
        close(tube[0]);
        // point is the mount point and donnees the option string passed to tmpfs.
        const QByteArray point = QFile::encodeName(cle.path());
        const QByteArray donnees = options.toLatin1();
        // A private namespace alone does not stop propagation when / is shared; marking it private
        // recursively keeps the tmpfs mount out of the parent's view. If any of these calls fails,
        // the child exits with 3, which the parent reports as missing root rights.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("cle-tetravue", point.constData(), "tmpfs", 0, donnees.constData()) != 0)
            _exit(3);
        // The folder is created before the read-only remount, which would forbid it afterwards;
        // exit code 4 marks this failure.
        if (sousDossierPresent && mkdir(QFile::encodeName(exportation).constData(), 0755) != 0)
            _exit(4);
        // Remounts the same tmpfs read-only with the same options; exit code 5 if that is refused.
        if (protegee && mount("cle-tetravue", point.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                              donnees.constData()) != 0)
            _exit(5);
        const Exportation::Resultat r = Exportation::Exporter(cle.path(), Numero, produits.chemins);
        // Ce que l'utilisateur trouverait sur la clé : les copies faites, intactes, et rien d'autre.
        QByteArray rapport = r.message.toUtf8() + '\0';
        for (const QString &nom : contenuDossier(exportation))
            rapport += nom.toUtf8() + '\n';
        rapport += '\0';
        // Each copy is matched to its source by file name through travail.filePath, then compared
        // with the content recorded for that source.
        for (const QString &copie : r.fichiersCopies)
            rapport += lire(copie) == produits.contenus.at(produits.chemins.indexOf(
                                          travail.filePath(QFileInfo(copie).fileName())))
                           ? "intacte\n"
                           : "abîmée\n";
        const bool ecrit = write(tube[1], rapport.constData(), size_t(rapport.size())) == rapport.size();
        // Exit code 0 when the whole report was written, 2 on a short write.
        _exit(ecrit ? 0 : 2);
    }
    close(tube[1]);
    QByteArray recu;
    char bloc[4096];
    for (ssize_t n; (n = read(tube[0], bloc, sizeof bloc)) > 0;)
        recu.append(bloc, n);
    close(tube[0]);
    int statut = 0;
    QCOMPARE(waitpid(fils, &statut, 0), fils);
    QVERIFY(WIFEXITED(statut));
    QVERIFY2(WEXITSTATUS(statut) != 3, "montage d'un tmpfs impossible : le test demande les droits de root");
    QCOMPARE(WEXITSTATUS(statut), 0);

    // Two NUL separators give exactly three parts.
    const QList<QByteArray> parties = recu.split('\0');
    QCOMPARE(parties.size(), 3);
    QCOMPARE(QString::fromUtf8(parties.at(0)), QString(attendu)
                                                   .replace(QStringLiteral("<exportation>"), exportation)
                                                   .replace(QStringLiteral("<cle>"), cle.path()));
    // Les copies faites sont entières ; aucune copie tronquée ni fichier temporaire ne reste.
    QStringList surLaCle = QString::fromUtf8(parties.at(1)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Copies are expected for the first names, in source order, as many as copies says. Example:
    // copies = 2 gives A and B, and the verdict part must read "intacte\n" twice; with 0 the
    // listing is empty, whether the folder is absent or nothing could be written into it.
    QStringList attendus = noms.mid(0, copies);
    attendus.sort();
    QCOMPARE(surLaCle, attendus);
    QCOMPARE(parties.at(2), QByteArray("intacte\n").repeated(copies));
}

// selecteurVide passes an empty selector; numero is checked for whether it can serve as a single
// folder name.
void TestExportation::choixRefuses_data() {
    QTest::addColumn<bool>("selecteurVide");
    QTest::addColumn<QString>("numero");
    QTest::addColumn<QString>("message");

    QTest::newRow("sélecteur sans chemin")
        << true << Numero
        << QStringLiteral("Le choix ne désigne pas un dossier du disque.\nExportation abandonnée.");
    QTest::newRow("numéro vide") << false << QString()
                                 << QStringLiteral("Le numéro d'adhérent «  » ne peut pas nommer un dossier "
                                                   "d'exportation.\nExportation abandonnée.");
    // A number with a parent reference would put the export folder outside the chosen folder, so
    // it is refused before anything is created.
    QTest::newRow("numéro qui sortirait du dossier choisi")
        << false << QStringLiteral("../evasion")
        << QStringLiteral("Le numéro d'adhérent « ../evasion » ne peut pas nommer un dossier "
                          "d'exportation.\nExportation abandonnée.");
}

void TestExportation::choixRefuses() {
    QFETCH(bool, selecteurVide);
    QFETCH(QString, numero);
    QFETCH(QString, message);
    QTemporaryDir parent;
    // The support is a subfolder, so the parent's listing can prove that nothing was written
    // beside it either.
    const QString support = parent.filePath(QStringLiteral("support"));
    QVERIFY(QDir().mkdir(support));
    const QString source = parent.filePath(QStringLiteral("0123456789_A.jpg"));
    ecrireFichier(source, "image");

    const Exportation::Resultat resultat =
        Exportation::Exporter(selecteurVide ? QString() : support, numero, QStringList{source});
    QCOMPARE(resultat.message, message);
    QVERIFY(!resultat.reussi);
    QVERIFY(resultat.fichiersCopies.isEmpty());
    QVERIFY(contenuDossier(support).isEmpty());
    // The parent holds only the source and the support; an "evasion" folder would have appeared
    // here.
    QCOMPARE(contenuDossier(parent.path()),
             (QStringList{QStringLiteral("0123456789_A.jpg"), QStringLiteral("support")}));
}

QTEST_GUILESS_MAIN(TestExportation)
#include "tst_exportation.moc"
