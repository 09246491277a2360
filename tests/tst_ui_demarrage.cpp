// Démarrage de l'outil installé : un .tvx donné au lancement (double-clic, entrée de bureau),
// l'aide rangée dans la documentation, les préférences dans le dossier de configuration.
#include "platform/IdentiteApplication.h"
#include "support/DialoguesScriptes.h"
#include "support/ShellDeTest.h"
#include "ui/F_PrincipaleTetravue.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// Une fenêtre avec ses propres dialogues et son propre dossier d'exécutable.
struct Poste {
    // Each Poste has its own scripted dialogues and test shell, so two windows in one test never
    // share queued answers or recorded messages.
    DialoguesScriptes dialogues;
    ShellDeTest shell;
    std::unique_ptr<TFen_PrincipaleZidideror> fenetre;

    explicit Poste(const QString &dossierExecutable = QString()) {
        // Set before the window is constructed. The help and settings tests depend on this
        // simulated executable folder.
        shell.dossierExecutableSimule = dossierExecutable;
        fenetre = std::make_unique<TFen_PrincipaleZidideror>(dialogues, shell);
    }

    // Ce que l'utilisateur voit de l'inscription et ce que la session en retient.
    QStringList etat() const {
        // Gathers the five text fields, four slot paths, competition type, two options, Créer's
        // state, current file name and unsaved flag: 15 entries, so one QCOMPARE covers everything
        // a load can change.
        const auto &f = *fenetre;
        QStringList etat{f.Num_Adherent->text(), f.Ed_Prenom->text(), f.Ed_Nom->text(), f.Ed_Mail->text(),
                         f.Nom_Tetravue->text()};
        for (int i = 1; i <= 4; ++i)
            etat << f.cheminEmplacement(i);
        etat << QString::number(f.typeCompetition()) << QString::number(f.Adapter_LargeurQ1->isChecked())
             << QString::number(f.SupprimerSeparateursQ1->isChecked())
             << QString::number(f.Bt_Creer->isEnabled()) << f.session().NomFichierTetravue
             << QString::number(f.session().DonneAEnregistrer);
        return etat;
    }

    // Each message becomes "title | icon number | text", so a different icon also fails the
    // comparison.
    QStringList messages() const {
        QStringList textes;
        for (const auto &m : dialogues.messages)
            textes << m.titre + QStringLiteral(" | ") + QString::number(int(m.icone)) +
                          QStringLiteral(" | ") + m.texte;
        return textes;
    }
};

struct Banc {
    QTemporaryDir maison;

    Banc() {
        // HOME points at the temporary directory and XDG_CONFIG_HOME is unset, so configuration
        // paths fall under that temporary home.
        qputenv("HOME", maison.path().toLocal8Bit());
        qunsetenv("XDG_CONFIG_HOME");
    }

    QString chemin(const QString &relatif) const { return maison.filePath(relatif); }

    // Writes a 40 × 30 green JPEG, creating its parent folders, and returns the file's path.
    QString photo(const QString &nom) const {
        QImage image(QSize(40, 30), QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString fichier = chemin(nom);
        QDir().mkpath(QFileInfo(fichier).absolutePath());
        image.save(fichier, "JPG");
        return fichier;
    }

    // Inscription complète enregistrée par la fenêtre elle-même.
    QString inscription(const QString &nom) const {
        // Fills every field of a throw-away window, assigns four photos under photos/, and sets
        // competition type 1 and the separator option. It then saves through Enregistrer sous, so
        // the file is in the window's own format.
        Poste source;
        auto &f = *source.fenetre;
        f.Num_Adherent->setText(QStringLiteral("12-3456-7890"));
        f.Ed_Prenom->setText(QStringLiteral("Zoé"));
        f.Ed_Nom->setText(QStringLiteral("MARTIN"));
        f.Ed_Mail->setText(QStringLiteral("zoe@exemple.fr"));
        f.Nom_Tetravue->setText(QStringLiteral("Saisons"));
        const QStringList saisons{QStringLiteral("Printemps"), QStringLiteral("Été"),
                                  QStringLiteral("Automne"), QStringLiteral("Hiver")};
        for (int i = 1; i <= 4; ++i)
            f.AffecterImage(photo(QStringLiteral("photos/") + saisons.at(i - 1) + QStringLiteral(".jpg")), i);
        f.setTypeCompetition(1);
        f.SupprimerSeparateursQ1->setChecked(true);
        const QString fichier = chemin(nom);
        QDir().mkpath(QFileInfo(fichier).absolutePath());
        // The queued path is the answer to the save dialog that Enregistrersous1 opens.
        source.dialogues.fichiersAEnregistrer.enqueue(fichier);
        f.Enregistrersous1->trigger();
        return fichier;
    }
};

// Returns an empty array if the file cannot be opened.
QByteArray lire(const QString &chemin) {
    QFile f(chemin);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

} // namespace

class TestDemarrage : public QObject {
    Q_OBJECT

private slots:
    void commeLeMenuOuvrir_data();
    void commeLeMenuOuvrir();
    void formesDuChemin_data();
    void formesDuChemin();
    void sansArgument();
    void aideDeLInstallation();
    void preferencesDUnOutilInstalle();
};

void TestDemarrage::commeLeMenuOuvrir_data() {
    QTest::addColumn<QString>("cas");
    // The number of dialog messages expected when the file is opened.
    QTest::addColumn<int>("messages");
    QTest::newRow("inscription complète") << "complete" << 0;
    QTest::newRow("image déplacée depuis") << "image" << 1;
    // Tronqué, l'enregistrement ne nomme plus de photographie : rien ne manque.
    QTest::newRow("fichier tronqué") << "tronque" << 0;
    QTest::newRow("fichier absent") << "absent" << 1;
    QTest::newRow("dossier au lieu d'un fichier") << "dossier" << 1;
}

// Au lancement, le fichier est ouvert par le même chemin que le menu : mêmes champs, même
// fichier courant, mêmes messages quand il ne se lit pas.
void TestDemarrage::commeLeMenuOuvrir() {
    // Opens the same path once through the menu, answering the dialog from the queue, and once
    // through OuvrirAuDemarrage in a fresh Poste. Messages and state must match exactly; only the
    // complete case also checks values.
    QFETCH(QString, cas);
    QFETCH(int, messages);
    Banc banc;
    QString fichier = banc.inscription(QStringLiteral("Saisons.tvx"));
    if (cas == QLatin1String("image"))
        QVERIFY(QFile::remove(banc.chemin(QStringLiteral("photos/Automne.jpg"))));
    if (cas == QLatin1String("tronque")) {
        // Keeps the first 300 bytes and rewrites the file with only those.
        const QByteArray debut = lire(fichier).left(300);
        QFile f(fichier);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(debut);
    }
    if (cas == QLatin1String("absent"))
        fichier = banc.chemin(QStringLiteral("Absent.tvx"));
    if (cas == QLatin1String("dossier"))
        fichier = banc.chemin(QStringLiteral("photos"));

    Poste parLeMenu;
    parLeMenu.dialogues.fichiersAOuvrir.enqueue(fichier);
    parLeMenu.fenetre->OuvrirunTetravue1->trigger();

    Poste auLancement;
    auLancement.fenetre->OuvrirAuDemarrage({fichier});

    QCOMPARE(auLancement.messages(), parLeMenu.messages());
    QCOMPARE(auLancement.messages().size(), messages);
    QCOMPARE(auLancement.etat(), parLeMenu.etat());
    if (cas == QLatin1String("complete")) {
        const auto &f = *auLancement.fenetre;
        QCOMPARE(f.Ed_Prenom->text(), QStringLiteral("Zoé"));
        QCOMPARE(f.cheminEmplacement(2), banc.chemin(QStringLiteral("photos/Été.jpg")));
        QCOMPARE(f.typeCompetition(), 1);
        QVERIFY(f.SupprimerSeparateursQ1->isChecked());
        QVERIFY(f.Bt_Creer->isEnabled());
        QCOMPARE(f.session().NomFichierTetravue, fichier);
        // A freshly opened file counts as saved.
        QVERIFY(!f.session().DonneAEnregistrer);
    }
}

void TestDemarrage::formesDuChemin_data() {
    QTest::addColumn<QString>("forme");
    QTest::newRow("chemin absolu") << "absolu";
    QTest::newRow("chemin relatif au dossier du lancement") << "relatif";
    QTest::newRow("chemin avec . et ..") << "detour";
    QTest::newRow("URL file:// encodée") << "url";
    QTest::newRow("plusieurs arguments : le premier") << "plusieurs";
}

// Le fichier ouvert au lancement devient le fichier courant sous son chemin absolu : un
// « Enregistrer » ultérieur y écrit, même après un changement du dossier courant.
void TestDemarrage::formesDuChemin() {
    // The saved file sits in a folder whose names contain spaces and accented letters, which the
    // URL form must encode and the window must decode back.
    QFETCH(QString, forme);
    Banc banc;
    const QString fichier = banc.inscription(QStringLiteral("Dossier à blancs/Été 2024.tvx"));
    const QString autre = banc.inscription(QStringLiteral("Autre.tvx"));
    // The second file's bytes are kept to show that saving never writes into an ignored argument.
    const QByteArray autreAvant = lire(autre);

    QStringList arguments{fichier};
    const QString courant = QDir::currentPath();
    // Relative and dotted forms resolve against the current directory. It is set to the temporary
    // home for the call and restored before saving, so the stored path must already be absolute.
    QVERIFY(QDir::setCurrent(banc.maison.path()));
    if (forme == QLatin1String("relatif"))
        arguments = {QStringLiteral("Dossier à blancs/Été 2024.tvx")};
    else if (forme == QLatin1String("detour"))
        arguments = {QStringLiteral("./photos/../Dossier à blancs/./Été 2024.tvx")};
    else if (forme == QLatin1String("url"))
        arguments = {QUrl::fromLocalFile(fichier).toString(QUrl::FullyEncoded)};
    else if (forme == QLatin1String("plusieurs")) {
        arguments = {fichier, autre};
        // Declares the warning that names the ignored argument as expected, so QTest does not
        // treat it as unexpected output.
        QTest::ignoreMessage(
            QtWarningMsg,
            qUtf8Printable(QStringLiteral("Outil Tetravue : seul le premier fichier est ouvert ; "
                                          "ignoré(s) : ") +
                           autre));
    }
    // Makes sure the URL really carries %20 for its spaces, so the decoding path is exercised.
    if (forme == QLatin1String("url"))
        QVERIFY2(arguments.constFirst().contains(QLatin1String("%20")), qPrintable(arguments.constFirst()));

    Poste poste;
    auto &f = *poste.fenetre;
    f.OuvrirAuDemarrage(arguments);
    QVERIFY(QDir::setCurrent(courant));
    QCOMPARE(poste.messages(), QStringList());
    QCOMPARE(f.session().NomFichierTetravue, fichier);
    QCOMPARE(f.Num_Adherent->text(), QStringLiteral("12-3456-7890"));

    f.Ed_Prenom->setText(QStringLiteral("Paul"));
    f.Enregistrer1->trigger();
    // At offset 256 the file holds a length byte, 4, followed by the four letters of the new first
    // name.
    QCOMPARE(lire(fichier).mid(256, 5), QByteArray("\x04Paul"));
    QCOMPARE(lire(autre), autreAvant);
}

// An empty argument list must leave the window identical to an untouched Poste, with no current
// file and no message.
void TestDemarrage::sansArgument() {
    Banc banc;
    Poste vierge;
    Poste poste;
    poste.fenetre->OuvrirAuDemarrage({});
    QCOMPARE(poste.messages(), QStringList());
    QCOMPARE(poste.etat(), vierge.etat());
    QVERIFY(poste.fenetre->session().NomFichierTetravue.isEmpty());
}

// Installé dans …/bin, l'outil n'a pas son guide à côté de lui : il ouvre celui de la
// documentation installée.
void TestDemarrage::aideDeLInstallation() {
    // The simulated executable folder ends in usr/bin/. The guide must be found under
    // usr/share/doc/outil-tetravue/ beside it and handed to the desktop without any message.
    Banc banc;
    QVERIFY(QDir().mkpath(banc.chemin(QStringLiteral("usr/bin"))));
    const QString guide = banc.chemin(QStringLiteral("usr/share/doc/outil-tetravue/Aide_Outil_Tetravue.pdf"));
    QVERIFY(QDir().mkpath(QFileInfo(guide).absolutePath()));
    QFile pdf(guide);
    QVERIFY(pdf.open(QIODevice::WriteOnly));
    // A minimal PDF header and end marker are enough, since only the path handed to the shell is
    // checked.
    pdf.write("%PDF-1.4\n%%EOF\n");
    pdf.close();

    Poste poste(banc.chemin(QStringLiteral("usr/bin/")));
    poste.fenetre->Aide2->trigger();
    QCOMPARE(poste.shell.documentsOuverts, QStringList{guide});
    QCOMPARE(poste.messages(), QStringList());
}

// Programme dans un dossier où l'on ne peut pas écrire (/usr/bin d'un utilisateur) : les
// préférences vont dans ~/.config/Outil Tetravue/, au nom que le démarrage donne à l'application.
void TestDemarrage::preferencesDUnOutilInstalle() {
    Banc banc;
    const QString bin = banc.chemin(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    // Removes write permission from the bin folder, so settings cannot be stored beside the
    // executable.
    QVERIFY(QFile::setPermissions(bin, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                           QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString nomAvant = QCoreApplication::applicationName();
    // appliquer sets the application identity that names the settings folder. The previous name is
    // restored afterwards.
    IdentiteApplication::appliquer();
    const QString attendu = banc.chemin(QStringLiteral(".config/Outil Tetravue/Zidideror.ini"));
    {
        // Each block destroys its window before the next begins, so the second launch can only see
        // the option through the stored settings file.
        Poste poste(bin + QLatin1Char('/'));
        poste.fenetre->Adapter_LargeurQ1->setChecked(true);
    }
    {
        // Deuxième lancement : l'option revient du même fichier.
        Poste poste(bin + QLatin1Char('/'));
        QVERIFY(poste.fenetre->Adapter_LargeurQ1->isChecked());
    }
    QCoreApplication::setApplicationName(nomAvant);
    // Write permission is given back before the checks, so the temporary directory can still be
    // removed if a check fails.
    QFile::setPermissions(bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY2(QFile::exists(attendu), qPrintable(attendu));
    // The file starts with the window's section, followed by a CRLF line ending.
    QVERIFY(lire(attendu).startsWith("[Fen_PrincipaleZidideror]\r\n"));
    // Nothing was written beside the executable.
    QVERIFY(QDir(bin).isEmpty());
}

QTEST_MAIN(TestDemarrage)
#include "tst_ui_demarrage.moc"
