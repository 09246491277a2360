// tetravue-cli lancé comme un utilisateur le lance : créer, exporter, emballer, et les refus.
#include "files/DonneesTetravue.h"
#include "files/TexteWindows1252.h"
#include "support/FabriqueJpeg.h"
#include "support/VerificationZip.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Execution {
    int code = -1;
    QString sortie;
    QString erreur;
};

QStringList lignes(const QString &texte) {
    return texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_maison;
    QStringList m_photos;

    QString travail() const { return m_maison.path() + QStringLiteral("/Documents/Tetravue/Temp/"); }

    Execution lancer(const QStringList &arguments) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Le dossier de travail par défaut se trouve sous les Documents de cette maison jetable.
        env.insert(QStringLiteral("HOME"), m_maison.path());
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("fr_FR.UTF-8"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_maison.path());
        p.start(QStringLiteral(TETRAVUE_DOSSIER_BIN "/tetravue-cli"), arguments);
        Execution e;
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return e;
        e.code = p.exitCode();
        e.sortie = QString::fromUtf8(p.readAllStandardOutput());
        e.erreur = QString::fromUtf8(p.readAllStandardError());
        return e;
    }

    QStringList argumentsCreer(const QStringList &options) const {
        return QStringList{QStringLiteral("creer")} + options + m_photos;
    }

    QStringList inscription() const {
        return {QStringLiteral("--adherent"), QStringLiteral("01-2345-6789"), QStringLiteral("--titre"),
                QStringLiteral("Saisons")};
    }

private slots:
    void initTestCase() {
        QVERIFY(m_maison.isValid());
        QVERIFY(QFileInfo::exists(QStringLiteral(TETRAVUE_DOSSIER_BIN "/tetravue-cli")));
        const QList<QSize> tailles{{2400, 1600}, {1280, 1920}, {1920, 1080}, {1600, 1067}};
        for (int i = 0; i < 4; ++i) {
            const QString chemin = m_maison.filePath(QStringLiteral("photo%1.jpg").arg(i));
            QVERIFY(FabriqueJpeg::Ecrire(chemin,
                                         FabriqueJpeg::Jpeg(tailles.at(i).width(), tailles.at(i).height())));
            m_photos << chemin;
        }
    }

    void init() {
        QDir(m_maison.path() + QStringLiteral("/Documents")).removeRecursively();
        QDir(m_maison.path() + QStringLiteral("/export")).removeRecursively();
    }

    void versionEtAide() {
        const Execution version = lancer({QStringLiteral("--version")});
        QCOMPARE(version.code, 0);
        QVERIFY(version.sortie.startsWith(QStringLiteral("Outil Tetravue, version ")));
        const Execution aide = lancer({QStringLiteral("creer"), QStringLiteral("--aide")});
        QCOMPARE(aide.code, 0);
        QVERIFY(aide.sortie.contains(QStringLiteral("--adherent NUMÉRO")));
        const Execution rien = lancer({});
        QCOMPARE(rien.code, 2);
        QVERIFY(rien.erreur.contains(QStringLiteral("Aucune commande donnée.")));
    }

    // Créer puis exporter et emballer la même inscription, dans le dossier de travail par défaut.
    void creerExporterEmballer() {
        const Execution creation = lancer(
            argumentsCreer(inscription() + QStringList{QStringLiteral("--nom"), QStringLiteral("dupont"),
                                                       QStringLiteral("--prenom"), QStringLiteral("Zoé")}));
        QCOMPARE(creation.code, 0);
        const QStringList sortie = lignes(creation.sortie);
        QCOMPARE(sortie.mid(0, 6), QStringList({QStringLiteral("Préparation des fichiers de l'image A..."),
                                                QStringLiteral("Préparation des fichiers de l'image B..."),
                                                QStringLiteral("Préparation des fichiers de l'image C..."),
                                                QStringLiteral("Préparation des fichiers de l'image D..."),
                                                QStringLiteral("Préparation du fichier PTE..."),
                                                QStringLiteral("Tous les fichiers ont été créés.")}));
        // Ce qui a été fait de chaque photographie, puis les fichiers créés.
        QCOMPARE(sortie.mid(6, 4), QStringList({QStringLiteral("  A : 2400 × 1600 → 1920 × 1280"),
                                                QStringLiteral("  B : copiée telle quelle (1280 × 1920)"),
                                                QStringLiteral("  C : copiée telle quelle (1920 × 1080)"),
                                                QStringLiteral("  D : copiée telle quelle (1600 × 1067)")}));
        QStringList attendus;
        for (const char *nom : {"0123456789_A.jpg", "0123456789_B.jpg", "0123456789_C.jpg",
                                "0123456789_D.jpg", "0123456789-Saisons.pte", "0123456789_Bordereau.txt"})
            attendus << QStringLiteral("  ") + travail() + QString::fromLatin1(nom);
        QCOMPARE(sortie.mid(10), attendus);

        QFile bordereau(travail() + QStringLiteral("0123456789_Bordereau.txt"));
        QVERIFY(bordereau.open(QIODevice::ReadOnly));
        const QStringList lignesBordereau =
            TexteWindows1252::decoder(bordereau.readAll()).split(QStringLiteral("\r\n"));
        // Le nom s'écrit en capitales, comme dans la fenêtre.
        QCOMPARE(lignesBordereau.mid(1, 4),
                 QStringList({QStringLiteral("Num_Adherent : 01-2345-6789"), QStringLiteral("Prenom : Zoé"),
                              QStringLiteral("Nom : DUPONT"), QStringLiteral("Email : ")}));

        QVERIFY(QDir().mkpath(m_maison.path() + QStringLiteral("/export")));
        const Execution exportation =
            lancer({QStringLiteral("exporter"), m_maison.path() + QStringLiteral("/export")});
        QCOMPARE(exportation.code, 0);
        QVERIFY(exportation.sortie.contains(
            QStringLiteral("Les fichiers du ou des tetravues ont été exportés.")));
        QCOMPARE(QDir(m_maison.path() + QStringLiteral("/export/01-2345-6789")).entryList(QDir::Files).size(),
                 6);

        const Execution emballage = lancer({QStringLiteral("paquet")});
        QCOMPARE(emballage.code, 0);
        QVERIFY(emballage.sortie.contains(QStringLiteral("Paquet créé : ") + travail() +
                                          QStringLiteral("0123456789.zip")));
        // Le paquet tient les six fichiers créés, octet pour octet, lisibles par les trois lecteurs.
        QStringList produits;
        for (const QString &ligne : sortie.mid(10))
            produits << ligne.trimmed();
        VerificationZip::verifierPaquet(travail() + QStringLiteral("0123456789.zip"), produits);
    }

    // Les avertissements s'affichent sans empêcher la création.
    void avertissementsSansBlocage() {
        const QStringList photos{m_photos.at(0), m_photos.at(0), m_photos.at(2), m_photos.at(3)};
        const Execution e = lancer(QStringList{QStringLiteral("creer")} + inscription() + photos);
        QCOMPARE(e.code, 0);
        QCOMPARE(
            lignes(e.erreur),
            QStringList({QStringLiteral("Attention : L'image B est la même photographie que l'image A."),
                         QStringLiteral("Attention : L'image D ne mesure que 1600 × 1067 pixels : elle sera "
                                        "montrée plus petite que l'écran de 1920 × 1080.")}));
        QVERIFY(e.sortie.contains(QStringLiteral("Tous les fichiers ont été créés.")));
    }

    // Une inscription enregistrée par la fenêtre se crée telle quelle, dans le dossier demandé.
    void creerDepuisFichierDeReglages() {
        TDonneesTetravue d{};
        d.NumAdherent.affecter(u"01-2345-6789");
        d.Titre.affecter(u"Été");
        d.Nom.affecter(u"martin");
        for (int i = 1; i <= 4; ++i)
            d.Photo(i).affecter(m_photos.at(i - 1));
        d.ModeAdapte.affecter(true);
        const QString fichier = m_maison.filePath(QStringLiteral("inscription.tvx"));
        qint64 ecrits = 0;
        QVERIFY(EnregistrerFichierTetravue(fichier, d, &ecrits, nullptr));
        const QString dossier = m_maison.filePath(QStringLiteral("ailleurs"));

        const Execution e = lancer({QStringLiteral("creer"), fichier, QStringLiteral("--dossier"), dossier});
        QCOMPARE(e.code, 0);
        QVERIFY(QFileInfo::exists(dossier + QStringLiteral("/0123456789-Été.pte")));
        QVERIFY(QFileInfo::exists(dossier + QStringLiteral("/0123456789_Bordereau.txt")));
        QVERIFY(!QFileInfo::exists(travail()));

        // Une photographie disparue arrête tout, en la nommant.
        d.Photo(3).affecter(m_maison.filePath(QStringLiteral("disparue.jpg")));
        QVERIFY(EnregistrerFichierTetravue(fichier, d, &ecrits, nullptr));
        const Execution manque =
            lancer({QStringLiteral("creer"), fichier, QStringLiteral("--dossier"), dossier});
        QCOMPARE(manque.code, 1);
        QVERIFY(manque.erreur.contains(QStringLiteral("disparue.jpg")));
    }

    // Chaque refus laisse le dossier de travail tel qu'il était.
    void refus_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("photos"); // nombre de photographies passées
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");

        const QStringList titre{QStringLiteral("--titre"), QStringLiteral("Saisons")};
        const QStringList adherent{QStringLiteral("--adherent"), QStringLiteral("01-2345-6789")};
        QTest::newRow("trois photos")
            << (adherent + titre) << 3 << 2 << QStringLiteral("quatre photographies");
        QTest::newRow("option inconnue") << (adherent + titre + QStringList{QStringLiteral("--couleur")}) << 4
                                         << 2 << QStringLiteral("Option inconnue : --couleur");
        QTest::newRow("sans titre") << adherent << 4 << 2 << QStringLiteral("--titre");
        QTest::newRow("lettre dans le numéro")
            << (QStringList{QStringLiteral("--adherent"), QStringLiteral("01-2345-678A")} + titre) << 4 << 1
            << QStringLiteral("chiffres et des tirets");
        QTest::newRow("numéro court")
            << (QStringList{QStringLiteral("--adherent"), QStringLiteral("01-2345-678")} + titre) << 4 << 1
            << QStringLiteral("12 caractères");
        QTest::newRow("titre avec barre")
            << (adherent + QStringList{QStringLiteral("--titre"), QStringLiteral("../x")}) << 4 << 1
            << QStringLiteral("« / »");
        QTest::newRow("titre point-point")
            << (adherent + QStringList{QStringLiteral("--titre"), QStringLiteral("..")}) << 4 << 1
            << QStringLiteral("Le titre du Tetravue");
        QTest::newRow("photo absente") << (adherent + titre) << -1 << 1 << QStringLiteral("absente.jpg");
        QTest::newRow("pas un JPEG") << (adherent + titre) << -2 << 1 << QStringLiteral("texte.jpg");
        QTest::newRow("photo dans le dossier de travail")
            << (adherent + titre) << -3 << 1 << QStringLiteral("dossier de travail");
    }

    void refus() {
        QFETCH(QStringList, options);
        QFETCH(int, photos);
        QFETCH(int, code);
        QFETCH(QString, message);

        QVERIFY(QDir().mkpath(travail()));
        const QString temoin = travail() + QStringLiteral("0123456789_A.jpg");
        QVERIFY(FabriqueJpeg::Ecrire(temoin, FabriqueJpeg::Jpeg(64, 48)));

        QStringList sources = m_photos.mid(0, qMax(photos, 3));
        if (photos == -1)
            sources[2] = m_maison.filePath(QStringLiteral("absente.jpg"));
        if (photos == -2) {
            sources[2] = m_maison.filePath(QStringLiteral("texte.jpg"));
            QVERIFY(FabriqueJpeg::Ecrire(sources[2], "ceci n'est pas une image"));
        }
        if (photos == -3)
            sources[2] = temoin;
        if (photos < 0)
            sources << m_photos.at(3);

        const Execution e = lancer(QStringList{QStringLiteral("creer")} + options + sources);
        QCOMPARE(e.code, code);
        QVERIFY2(e.erreur.contains(message), qPrintable(e.erreur));
        QVERIFY(!e.sortie.contains(QStringLiteral("Tous les fichiers ont été créés.")));
        QCOMPARE(QDir(travail()).entryList(QDir::Files), QStringList{QStringLiteral("0123456789_A.jpg")});
    }

    void exporterOuEmballerSansTetravue_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("exporter") << QStringList{QStringLiteral("exporter"), QDir::tempPath()};
        QTest::newRow("paquet") << QStringList{QStringLiteral("paquet")};
    }

    void exporterOuEmballerSansTetravue() {
        QFETCH(QStringList, arguments);
        QVERIFY(QDir().mkpath(travail()));
        const Execution e = lancer(arguments);
        QCOMPARE(e.code, 1);
        QVERIFY2(e.erreur.contains(QStringLiteral("Aucun Tetravue n'a été créé")), qPrintable(e.erreur));
        QVERIFY(QDir(travail()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
