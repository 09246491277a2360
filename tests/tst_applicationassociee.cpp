// Application que le bureau associe à un document, demandée au vrai bureau (types MIME,
// xdg-mime, entrées .desktop) dans des dossiers XDG jetables : c'est elle qui décide si Tester
// confie le projet au bureau ou au lecteur intégré.
#include "platform/OperationsShell.h"
#include "support/FichiersTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers the enum as a metatype so it can fill a typed column of the data table below and be
// shown by QCOMPARE when a row fails.
Q_DECLARE_METATYPE(OperationsShell::ApplicationAssociee)

namespace {

// Le fichier, et ses dossiers XDG s'ils manquent.
bool ecrire(const QString &chemin, const QByteArray &contenu) {
    // mkpath also succeeds when the folder already exists, so the result is false only if the
    // folder can't be made or the write fails.
    return QDir().mkpath(QFileInfo(chemin).absolutePath()) && FichiersTest::ecrireTout(chemin, contenu);
}

// Builds a minimal application entry; the categories and MIME types are passed as ready-made
// semicolon lists. For example, "Lecteur", "lecteur", "AudioVideo;",
// "application/x-essai-lecteur;" gives Exec=lecteur %f and MimeType=application/x-essai-lecteur;.
QByteArray entreeBureau(const char *nom, const char *exec, const char *categories, const char *types) {
    return QByteArray("[Desktop Entry]\nType=Application\nName=") + nom + "\nExec=" + exec +
           " %f\nCategories=" + categories + "\nMimeType=" + types + "\n";
}

} // namespace

class TestApplicationAssociee : public QObject {
    Q_OBJECT

    QTemporaryDir m_dossier;

private slots:
    void initTestCase();
    void association_data();
    void association();
};

void TestApplicationAssociee::initTestCase() {
    QVERIFY(m_dossier.isValid());
    const QString donnees = m_dossier.filePath(QStringLiteral("donnees"));
    const QString config = m_dossier.filePath(QStringLiteral("config"));
    // Avant tout usage de la base MIME : elle lit ses dossiers une fois.
    qputenv("XDG_DATA_HOME", donnees.toLocal8Bit());
    // Every XDG location points inside the throwaway folder, so desktop files and settings from
    // the machine running the test can't change the answers.
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    // This folder is never created, so only config/mimeapps.list written below gives default
    // applications.
    qputenv("XDG_CONFIG_DIRS", m_dossier.filePath(QStringLiteral("config-systeme")).toLocal8Bit());
    // xdg-mime suit alors la règle commune à tous les bureaux (mimeapps.list).
    for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID", "DISPLAY"})
        qunsetenv(variable);

    // Each test type is recognised by its extension alone; .pte gets no type of its own here.
    const QByteArray types = R"(<?xml version="1.0"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-essai-lecteur"><glob pattern="*.lecteur"/></mime-type>
  <mime-type type="application/x-essai-orphelin"><glob pattern="*.orphelin"/></mime-type>
  <mime-type type="application/x-essai-outil"><glob pattern="*.outil"/></mime-type>
  <mime-type type="application/x-essai-blocnotes"><glob pattern="*.blocnotes"/></mime-type>
</mime-info>
)";
    QVERIFY(ecrire(donnees + QStringLiteral("/mime/packages/essais.xml"), types));
    // Compiles packages/essais.xml into the cache files under mime/ that the MIME database reads;
    // until this runs, the four globs are unknown.
    QProcess mise;
    mise.start(QStringLiteral("update-mime-database"), {donnees + QStringLiteral("/mime")});
    QVERIFY2(mise.waitForFinished(30000) && mise.exitCode() == 0,
             "update-mime-database (paquet shared-mime-info) doit être installé");

    // Four entries. Two of them (editeur and blocnotes) take text/plain, one plays the .lecteur
    // type, and one is the tool's own entry with an absolute Exec path.
    const QString applications = donnees + QStringLiteral("/applications/");
    QVERIFY(ecrire(applications + QStringLiteral("editeur-essai.desktop"),
                   entreeBureau("Éditeur", "editeur", "Utility;TextEditor;", "text/plain;")));
    QVERIFY(ecrire(applications + QStringLiteral("lecteur-essai.desktop"),
                   entreeBureau("Lecteur", "lecteur", "AudioVideo;", "application/x-essai-lecteur;")));
    QVERIFY(ecrire(applications + QStringLiteral("outil-essai.desktop"),
                   entreeBureau("Outil Tetravue", "/usr/bin/outil-tetravue", "Graphics;",
                                "application/x-essai-outil;")));
    QVERIFY(ecrire(
        applications + QStringLiteral("blocnotes-essai.desktop"),
        entreeBureau("Bloc-notes", "blocnotes", "Utility;", "text/plain;application/x-essai-blocnotes;")));
    // The orphan type has no default here and no entry lists it, so nothing can open it.
    QVERIFY(ecrire(config + QStringLiteral("/mimeapps.list"),
                   "[Default Applications]\n"
                   "text/plain=editeur-essai.desktop\n"
                   "application/x-essai-lecteur=lecteur-essai.desktop\n"
                   "application/x-essai-outil=outil-essai.desktop\n"
                   "application/x-essai-blocnotes=blocnotes-essai.desktop\n"));
}

void TestApplicationAssociee::association_data() {
    using A = OperationsShell::ApplicationAssociee;
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<A>("attendue");

    // Sans type à lui, un projet est du texte : l'éditeur n'en montrerait que le texte.
    QTest::newRow("projet vu comme du texte") << "Saisons.pte" << A::EditeurTexte;
    // The default for this type is an AudioVideo application that doesn't take text, so the
    // expected answer is Autre.
    QTest::newRow("application qui le joue") << "Saisons.lecteur" << A::Autre;
    QTest::newRow("aucune application") << "Saisons.orphelin" << A::Aucune;
    // The default for this type is the entry whose Exec is /usr/bin/outil-tetravue, and the
    // expected answer is Aucune, the same as having no application at all.
    QTest::newRow("l'outil lui-même") << "Saisons.outil" << A::Aucune;
    // The default entry lacks the TextEditor category but also lists text/plain, and that is
    // enough for EditeurTexte to be expected.
    QTest::newRow("application faite pour le texte") << "Saisons.blocnotes" << A::EditeurTexte;
}

void TestApplicationAssociee::association() {
    QFETCH(QString, fichier);
    QFETCH(OperationsShell::ApplicationAssociee, attendue);
    const QString chemin = m_dossier.filePath(fichier);
    // Every row writes the same bytes, so only the extension varies; for .pte, which has no glob,
    // the type comes from this text content.
    QVERIFY(ecrire(chemin, "\xEF\xBB\xBF[main]\r\nfiletype=Project file\r\n"));
    // A new OperationsShell is built for each row, so no row depends on one made for another row.
    QCOMPARE(OperationsShell().applicationAssociee(chemin), attendue);
}

// Runs without a GUI application object, which fits the DISPLAY variable being cleared above.
QTEST_GUILESS_MAIN(TestApplicationAssociee)
#include "tst_applicationassociee.moc"
