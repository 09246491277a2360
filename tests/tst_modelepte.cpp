// Modèle de diaporama : le fichier embarqué (format, structure, lignes que la création remplace)
// et la classe qui le charge, y cherche les ancres, remplace des lignes et l'enregistre.
#include "builder/ModelePTE.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

namespace {

// UTF-8 byte order mark. The tests expect it once at the start of the resource and in front of
// every saved output, and expect chargerOctets to strip it before splitting lines.
const QByteArray Bom("\xEF\xBB\xBF");

// Counts only leading spaces, so a tab ends the count. The tree format nests by exactly two spaces
// per level, which is why callers compare these counts against retrait + 2.
int indentation(const QString &ligne) {
    int n = 0;
    while (n < ligne.size() && ligne.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

// Trims both ends first, so indentation does not matter, but "object" must be lowercase and
// followed by a space. Property lines and "end" lines never match.
bool estLigneObjet(const QString &ligne) {
    return ligne.trimmed().startsWith(QLatin1String("object "));
}

// Ligne « end » qui ferme l'objet ouvert à `debut` (même indentation), -1 si l'arbre est mal formé.
int finObjet(const QStringList &lignes, int debut) {
    // Indentation of the opening line. The matching "end" must sit at exactly this depth, and
    // every line in between must be at least two spaces deeper.
    const int retrait = indentation(lignes.at(debut));
    for (int i = debut + 1; i < lignes.size(); ++i) {
        const QString &l = lignes.at(i);
        // A blank line or a section header before the closing "end" means the object runs past its
        // section, so the tree is rejected.
        if (l.isEmpty() || l.startsWith(QLatin1Char('[')))
            return -1;
        const int r = indentation(l);
        // Rejects any line shallower than one level in, unless it is exactly "end" at the opening
        // depth. For example, a line at retrait + 1 fails, and so does "end " with a trailing
        // blank.
        if (r < retrait + 2 && !(r == retrait && l.mid(r) == QLatin1String("end")))
            return -1;
        // Only the exact "end" can reach here at depth retrait, because every other shallow line
        // was rejected just above.
        if (r == retrait)
            return i;
        // A direct child object is checked recursively, and the scan jumps to its "end". If any
        // descendant is malformed, the whole object is reported malformed.
        if (r == retrait + 2 && estLigneObjet(l)) {
            i = finObjet(lignes, i);
            if (i < 0)
                return -1;
        }
    }
    // Reaching the last line without the closing "end" is also malformed. For example, an object
    // opened on the final line of the list gives -1.
    return -1;
}

// Lignes d'objets enfants directs de l'objet ouvert à `debut`.
QList<int> enfantsDirects(const QStringList &lignes, int debut) {
    // Relies on finObjet. If the parent is malformed, fin is -1, the loop never runs and the list
    // is empty.
    QList<int> enfants;
    const int fin = finObjet(lignes, debut);
    for (int i = debut + 1; i < fin; ++i) {
        if (estLigneObjet(lignes.at(i))) {
            enfants << i;
            // Skips the child's whole subtree so that objects nested inside it are not listed as
            // direct children. The loop's ++i then resumes on the line after the child's "end".
            i = finObjet(lignes, i);
        }
    }
    return enfants;
}

// Builds the expected indentation prefix for a given nesting depth. Depth is counted in spaces,
// not levels.
QString espaces(int n) {
    return QString(n, QLatin1Char(' '));
}

} // namespace

// Test class with one model loaded once in initTestCase and shared by the read-only tests. Tests
// that change a model either copy m_modele or build a fresh ModelePTE, so the shared instance
// keeps matching m_ressource for every later test.
class TestModelePTE : public QObject {
    Q_OBJECT

private:
    // Loaded once from the embedded resource. The tests treat it as read-only.
    ModelePTE m_modele;
    // Raw bytes of the same resource, kept to compare byte for byte with what the model writes
    // back.
    QByteArray m_ressource;
    // Snapshot of the parsed lines. All index-based checks below read from it.
    QStringList m_lignes;

private slots:
    // Runs once before every other test function. If loading fails here, QtTest runs none of the
    // remaining tests, so later tests may assume both members are filled.
    void initTestCase() {
        QString erreur;
        QVERIFY2(m_modele.chargerRessource(&erreur), qPrintable(erreur));
        // Reopens the resource directly, so m_ressource is the file's bytes and not the model's
        // own serialisation.
        QFile ressource(ModelePTE::cheminRessource());
        QVERIFY(ressource.open(QIODevice::ReadOnly));
        m_ressource = ressource.readAll();
        m_lignes = m_modele.lignes();
    }

    // Octets de la ressource : marque UTF-8, CR LF après chaque ligne, seul « é » hors ASCII.
    void formatDuFichier() {
        // The exact size pins the resource. Any edit to it must update this count and the line
        // counts below.
        QCOMPARE(m_ressource.size(), 34529);
        QVERIFY(m_ressource.startsWith(Bom));
        QVERIFY(m_ressource.endsWith("\r\nend\r\n"));
        // Equal counts of CR LF pairs, lone CR and lone LF prove there is no stray CR or LF. 1561
        // terminators also means the last line is terminated too.
        QCOMPARE(m_ressource.count("\r\n"), 1561);
        QCOMPARE(m_ressource.count('\r'), 1561);
        QCOMPARE(m_ressource.count('\n'), 1561);
        // Searching from offset 1 checks that the byte order mark appears only once, at offset 0.
        QCOMPARE(m_ressource.indexOf(Bom, 1), -1);

        const QByteArray corps = m_ressource.mid(Bom.size());
        const QList<QByteArray> brutes = corps.split('\n');
        // 1561 terminators give 1562 pieces, the last one empty after the final LF.
        QCOMPARE(brutes.size(), 1562); // le dernier morceau, après la dernière fin de ligne, est vide
        QVERIFY(brutes.last().isEmpty());
        for (int i = 0; i < 1561; ++i) {
            QByteArray l = brutes.at(i);
            // Removes the CR left before each LF. The terminator checks above guarantee it is
            // there.
            l.chop(1); // CR
            const bool ascii =
                std::all_of(l.cbegin(), l.cend(), [](char c) { return static_cast<uchar>(c) < 0x80; });
            if (i == 222)
                QCOMPARE(l, QByteArray("SlideID=Adh\xC3\xA9rent"));
            else
                QVERIFY2(ascii, qPrintable(QStringLiteral("ligne %1 non ASCII").arg(i)));
        }
    }

    void chargement() {
        // The final terminator does not produce an extra empty line, so the count equals the
        // number of CR LF pairs.
        QCOMPARE(m_modele.nombreLignes(), 1561);
        QCOMPARE(m_lignes.first(), QStringLiteral("[main]"));
        QCOMPARE(m_lignes.last(), QStringLiteral("end"));
        // The trailing space survives, so loading must not trim lines.
        QCOMPARE(m_lignes.at(3), QStringLiteral("PteVersion=8.01 "));
        QCOMPARE(m_lignes.at(222), QStringLiteral("SlideID=Adhérent"));
    }

    // Lignes fixes : en-tête, options qui règlent le spectacle, sections, objets de la diapositive.
    void lignesFixes_data() {
        // Data-driven test. Each row becomes its own test case named after the index, and
        // lignesFixes runs once per row.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("texte");
        const QList<QPair<int, const char *>> lignes = {
            {0, "[main]"},
            {1, "filetype=Project file of PicturesToExe"},
            {2, "CreationTool=PicturesToExe Deluxe 8.01"},
            {3, "PteVersion=8.01 "},
            {4, "globalversion=1"},
            {5, "minorversion=21"},
            {6, "projectname=Montage_de_base"},
            {7, "type=Save"},
            {8, "IsTemplate=1"},
            {10, "CanRestore=0"},
            {47, "opt_usemusic=1"},
            {65, "opt_hidenavbar=1"},
            {80, "opt_scr_full=1"},
            {87, "opt_scr_width=1920"},
            {88, "opt_scr_height=1080"},
            {89, "opt_scrpercent=100"},
            {92, "opt_leftmouse=Next slide"},
            {93, "opt_rightmouse=Prev. slide"},
            {95, "opt_lockwheel=1"},
            {100, "opt_synchpos1=15000"},
            {103, "opt_timerint=4"},
            {105, "opt_repeat=close"},
            {108, "opt_hidecursor=2"},
            {155, "opt_fx_enable=1"},
            {156, "opt_fx_time=1500"},
            {204, "opt_slidescount=1"},
            {208, "object Music:Music"},
            {213, "end"},
            {216, ""},
            {217, "[slide1]"},
            {255, "object Cadre1:Box"},
            {289, "  object image 1:Image"},
            {358, "  object image 2:Image"},
            {453, "  object image 3:Image"},
            {548, "  object image 4:Image"},
            {643, "  object Texte1:Text"},
            {719, "end"},
            {720, ""},
            {721, "[dialog_help]"},
            {1111, ""},
            {1112, "[dialog_startup]"},
            {1560, "end"},
        };
        // Strings are converted from UTF-8 so the rows stay comparable with the decoded model
        // lines.
        for (const auto &[index, texte] : lignes)
            QTest::addRow("ligne %d", index) << index << QString::fromUtf8(texte);
    }

    void lignesFixes() {
        QFETCH(int, index);
        QFETCH(QString, texte);
        QCOMPARE(m_lignes.at(index), texte);
    }

    void cheminsDuModele() {
        // The value depends on the machine, so only the key and a non-empty value are checked.
        // "ProjectFilePath=" is 16 characters long, hence size > 16.
        QVERIFY(m_lignes.at(9).startsWith(QLatin1String("ProjectFilePath=")));
        QVERIFY(m_lignes.at(9).size() > 16);
        // "PathToButtons=" is 14 characters, so size > 14 requires something after the '='.
        QVERIFY(m_lignes.at(11).startsWith(QLatin1String("PathToButtons=")));
        QVERIFY(m_lignes.at(11).size() > 14);
    }

    // Quatre sections, séparées par une seule ligne vide chacune.
    void sections() {
        // A header is any line starting with '[' and ending with ']'. Blank lines are collected
        // separately to check that they occur only right before headers 217, 721 and 1112.
        QList<int> entetes, vides;
        for (int i = 0; i < m_lignes.size(); ++i) {
            const QString &l = m_lignes.at(i);
            if (l.startsWith(QLatin1Char('[')) && l.endsWith(QLatin1Char(']')))
                entetes << i;
            if (l.isEmpty())
                vides << i;
        }
        QCOMPARE(entetes, (QList<int>{0, 217, 721, 1112}));
        QCOMPARE(vides, (QList<int>{216, 720, 1111}));
    }

    void optionsDeLaDiapositive() {
        const QStringList options = m_lignes.mid(218, 254 - 218 + 1);
        for (const char *attendue :
             {"Pers_EndAction=pause", "Effect_Class=2", "Effect_Type=1", "EffectTime=1500"})
            QVERIFY2(options.contains(QLatin1String(attendue)), attendue);
        // Every slide option is an unindented key=value line.
        for (const QString &option : options)
            QVERIFY2(option.contains(QLatin1Char('=')) && !option.startsWith(QLatin1Char(' ')),
                     qPrintable(option));
    }

    // Arbre de la diapositive : le cadre, ses enfants dans l'ordre, la longueur de chacun.
    void arbreDeLaDiapositive() {
        // The Music object in [main] spans 208 to 213.
        QCOMPARE(finObjet(m_lignes, 208), 213);
        QCOMPARE(finObjet(m_lignes, 255), 719);
        // Order matters. The keypoint comes first, then the four images, then the text object.
        QCOMPARE(enfantsDirects(m_lignes, 255), (QList<int>{276, 289, 358, 453, 548, 643}));
        QCOMPARE(m_lignes.at(276), QStringLiteral("  object KeyPoint1:KeyPoint"));
        // A keypoint block is 13 lines, so image 1 with two keypoints is 26 lines shorter than
        // images 2 to 4 with four: 94 − 68 = 26.
        QCOMPARE(finObjet(m_lignes, 289), 289 + 68);
        QCOMPARE(finObjet(m_lignes, 358), 358 + 94);
        QCOMPARE(finObjet(m_lignes, 453), 453 + 94);
        QCOMPARE(finObjet(m_lignes, 548), 548 + 94);
        QCOMPARE(finObjet(m_lignes, 643), 643 + 65);
        // Les dernières propriétés du cadre suivent ses enfants.
        for (int i = 709; i <= 718; ++i) {
            QCOMPARE(indentation(m_lignes.at(i)), 2);
            QVERIFY2(m_lignes.at(i).contains(QLatin1Char('=')), qPrintable(m_lignes.at(i)));
        }
        const QStringList proprietesCadre = m_lignes.mid(256, 276 - 256);
        for (const char *p : {"  FitMode=PlaceInto", "  PosMode=Percent", "  Size=1920,1080",
                              "  FillMode=VGradient", "  Color1=0,128,192", "  Color2=255,255,255"})
            QVERIFY2(proprietesCadre.contains(QLatin1String(p)), p);
    }

    // Chaque section de dialogue tient un arbre bien formé qui contient des textes d'exemple.
    void sectionsDeDialogue_data() {
        // Each range runs from the line after the section header to the line before the next blank
        // line, or to the last line for the final section.
        QTest::addColumn<int>("debut");
        QTest::addColumn<int>("fin");
        QTest::newRow("dialog_help") << 722 << 1110;
        QTest::newRow("dialog_startup") << 1113 << 1560;
    }

    void sectionsDeDialogue() {
        QFETCH(int, debut);
        QFETCH(int, fin);
        int premierObjet = -1;
        // The loop condition stops at the first object line found.
        for (int i = debut; i <= fin && premierObjet < 0; ++i)
            if (estLigneObjet(m_lignes.at(i)))
                premierObjet = i;
        // Requires at least one line before the tree, and every one of those lines must be
        // key=value.
        QVERIFY(premierObjet > debut);
        for (int i = debut; i < premierObjet; ++i)
            QVERIFY2(m_lignes.at(i).contains(QLatin1Char('=')), qPrintable(m_lignes.at(i)));
        // The first object must close exactly on the section's last line, so each dialog holds a
        // single top-level tree and nothing after it.
        QCOMPARE(finObjet(m_lignes, premierObjet), fin);
        int textes = 0;
        // Matches an indented Text= line whose value is a non-empty quoted string.
        static const QRegularExpression ligneTexte(QStringLiteral("^ +Text=\".+\"$"));
        for (int i = premierObjet; i <= fin; ++i)
            if (ligneTexte.match(m_lignes.at(i)).hasMatch())
                ++textes;
        QVERIFY(textes >= 3);
    }

    // Toute ligne d'objet de la diapositive et des dialogues, hors points clés, est suivie de
    // son GUID entre accolades, en hexadécimal majuscule, propre à l'objet.
    void guids() {
        // Optional indentation, then GUID={...} with uppercase hex in 8-4-4-4-12 groups and
        // nothing after the closing brace.
        static const QRegularExpression forme(
            QStringLiteral("^ *GUID=\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
        QSet<QString> vus;
        int objets = 0;
        // Starting at 217 skips [main], so the Music object is not required to carry a GUID.
        for (int i = 217; i < m_lignes.size(); ++i) {
            const QString &l = m_lignes.at(i);
            if (!estLigneObjet(l))
                continue;
            const QString guid = m_lignes.at(i + 1);
            // Keypoints carry no GUID. Their next line starts their properties instead.
            if (l.endsWith(QLatin1String(":KeyPoint"))) {
                QVERIFY2(!guid.contains(QLatin1String("GUID=")), qPrintable(QString::number(i)));
                continue;
            }
            ++objets;
            QVERIFY2(forme.match(guid).hasMatch(), qPrintable(QStringLiteral("%1 : %2").arg(i).arg(guid)));
            // The GUID sits one level deeper than its object line.
            QCOMPARE(indentation(guid), indentation(l) + 2);
            // Trimmed so that uniqueness is compared on the value alone, across the slide and both
            // dialogs.
            const QString valeur = guid.trimmed();
            QVERIFY2(!vus.contains(valeur), qPrintable(valeur));
            vus.insert(valeur);
        }
        // Requires at least 12 GUID objects. The slide supplies six (Cadre1, four images, Texte1),
        // so the dialogs must supply at least six more.
        QVERIFY(objets >= 6 + 2 * 3);
    }

    // Les points clés portent leurs onze propriétés dans l'ordre, puis « end ».
    void proprietesDesPointsCles() {
        // Header plus these eleven properties plus "end" makes a 13-line block. This is why
        // keypoint offsets step by 13 throughout the tests.
        static const QStringList cles = {
            QStringLiteral("Time"),     QStringLiteral("Origin"),    QStringLiteral("Opacity"),
            QStringLiteral("Angle"),    QStringLiteral("ScaleX"),    QStringLiteral("ScaleY"),
            QStringLiteral("Position"), QStringLiteral("CenterPos"), QStringLiteral("AngleX"),
            QStringLiteral("AngleY"),   QStringLiteral("ZPos")};
        int points = 0;
        // Scans every section, not only the slide.
        for (int i = 0; i < m_lignes.size(); ++i) {
            if (!m_lignes.at(i).endsWith(QLatin1String(":KeyPoint")))
                continue;
            ++points;
            const int retrait = indentation(m_lignes.at(i));
            for (int k = 0; k < cles.size(); ++k) {
                const QString &l = m_lignes.at(i + 1 + k);
                // Each property is one level deeper than the keypoint line and starts with its key
                // and '=' in this exact order.
                QVERIFY2(l.startsWith(espaces(retrait + 2) + cles.at(k) + QLatin1Char('=')),
                         qPrintable(QStringLiteral("%1 : %2").arg(i + 1 + k).arg(l)));
            }
            // The closing "end" sits at offset 12, at the keypoint's own depth.
            QCOMPARE(m_lignes.at(i + 12), espaces(retrait) + QStringLiteral("end"));
        }
        // 1 + 2 + 3 × 4 + 2 = 17 is exactly the slide's count: Cadre1, image 1, images 2 to 4, and
        // Texte1.
        QVERIFY(points >= 1 + 2 + 3 * 4 + 2);
    }

    // Disposition d'un objet image par décalage depuis sa ligne d'objet.
    void dispositionDesImages_data() {
        // Rows hold absolute line indices, computed as the image anchor plus an offset.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("texte");
        const int ancres[] = {289, 358, 453, 548};
        // The leading number matches each image's keypoint count (2, then 4). The following values
        // match the keypoint times in pointsCles_data, for example 4000;5000;6000;7000 for image
        // 2.
        const char *vitesses[] = {"2;2000;3000;1;0;1;0;1;0;1;", "4;4000;5000;6000;7000;1;0;3;0;1;0;1;",
                                  "4;8000;9000;10000;11000;1;0;3;0;1;0;1;",
                                  "4;12000;13000;14000;15000;1;0;3;0;1;0;1;"};
        // Offsets are strings so they serve both in the row name and, through toInt, in the index.
        // Offset 1 (GUID), 20 to 22 (speeds) and 27 (ImageName) are checked elsewhere.
        const char *fixes[][2] = {
            {"2", "FitMode=PlaceInto"},
            {"3", "PosMode=Percent"},
            {"4", "CenterMode=Percent"},
            {"5", "DeltaTime1=0"},
            {"6", "DeltaTime2=0"},
            {"7", "TranspForClick=0"},
            {"8", "PerspectiveCorrection=0"},
            {"9", "ShadowEnable=0"},
            {"10", "ShadowSize=16"},
            {"11", "ShadowColor=0,0,0"},
            {"12", "ShadowOpacity=59"},
            {"13", "ShadowDistance=1.5"},
            {"14", "ShadowAngle=45"},
            {"15", "ShadowSpreadIndex=0"},
            {"16", "3DShadow=0"},
            {"17", "HideMode=0"},
            {"18", "ChildInvis=0"},
            {"19", "Action="},
            {"23", "TreeNode=1"},
            {"24", "Antialiased=1"},
            {"25", "MipLodBias=-0.5"},
            {"26", "Filtering=Default"},
            {"28", "EnableBorder=0"},
            {"29", "EnableCrop=0"},
            {"30", "EnableAspect=0"},
            {"31", "BorderWidth=3.4"},
        };
        // The ten properties that follow the keypoint blocks, in order.
        const char *fin[] = {"BorderColor=255,255,255,255",
                             "CropRect=0,0,0,0,-1,-1",
                             "AnimColumns=1",
                             "AnimRows=1",
                             "AnimInterval=100",
                             "AnimRepCount=0",
                             "AnimOffset=0",
                             "AnimCount=1",
                             "AspectParams=0,0,0,0",
                             "ReplaceWithEffectBuffer=0"};
        for (int n = 0; n < 4; ++n) {
            const int a = ancres[n];
            // Properties sit four spaces deep: the image line has two spaces and properties are
            // one level further in.
            const QString proprietes = espaces(4);
            for (const auto &[decalage, texte] : fixes)
                QTest::addRow("image %d +%s", n + 1, decalage)
                    << a + QByteArray(decalage).toInt() << QString(proprietes + QLatin1String(texte));
            for (int k = 0; k < 3; ++k) {
                const char *cle[] = {"PanSpeed=", "RotateSpeed=", "ZoomSpeed="};
                QTest::addRow("image %d +%d", n + 1, 20 + k)
                    << a + 20 + k << QString(proprietes + QLatin1String(cle[k]) + QLatin1String(vitesses[n]));
            }
            // Image 1 has two keypoints, the others four. This shifts everything after the
            // keypoints.
            const int points = n == 0 ? 2 : 4;
            for (int p = 0; p < points; ++p)
                QTest::addRow("image %d +%d", n + 1, 32 + 13 * p)
                    << a + 32 + 13 * p
                    << QString(proprietes + QStringLiteral("object KeyPoint%1:KeyPoint").arg(p + 1));
            // Image 1 gives 32 + 26 = 58 and the others give 32 + 52 = 84. The "end" at apres + 10
            // is then 68 or 94, matching the finObjet checks.
            const int apres = 32 + 13 * points;
            for (int k = 0; k < 10; ++k)
                QTest::addRow("image %d +%d", n + 1, apres + k)
                    << a + apres + k << QString(proprietes + QLatin1String(fin[k]));
            QTest::addRow("image %d +%d", n + 1, apres + 10) << a + apres + 10 << QStringLiteral("  end");
        }
    }

    void dispositionDesImages() {
        QFETCH(int, index);
        QFETCH(QString, texte);
        QCOMPARE(m_lignes.at(index), texte);
    }

    // Disposition de l'objet titre par décalage.
    void dispositionDuTitre_data() {
        QTest::addColumn<int>("decalage");
        QTest::addColumn<QString>("texte");
        // Texte1's layout. Text sits at +24, the two keypoints at +29 and +42 (13 apart), and the
        // properties resume at +55, after the second keypoint's "end" at +54.
        const char *lignes[][2] = {
            {"2", "FitMode=Cover"},
            {"3", "PosMode=Percent"},
            {"4", "CenterMode=Percent"},
            {"5", "DeltaTime1=0"},
            {"6", "DeltaTime2=0"},
            {"7", "TranspForClick=0"},
            {"8", "PerspectiveCorrection=0"},
            {"9", "ShadowEnable=1"},
            {"10", "ShadowSize=16"},
            {"11", "ShadowColor=0,0,0"},
            {"12", "ShadowOpacity=59"},
            {"13", "ShadowDistance=1.5"},
            {"14", "ShadowAngle=45"},
            {"15", "ShadowSpreadIndex=0"},
            {"16", "3DShadow=0"},
            {"17", "HideMode=0"},
            {"18", "ChildInvis=0"},
            {"19", "Action="},
            {"20", "PanSpeed=2;14681;15000;1;0;1;0;1;0;1;"},
            {"21", "RotateSpeed=2;14681;15000;1;0;1;0;1;0;1;"},
            {"22", "ZoomSpeed=2;14681;15000;1;0;1;0;1;0;1;"},
            {"23", "TreeNode=1"},
            {"24", "Text=\"Pour continuer, appuyer sur le bouton gauche de la souris\""},
            {"25", "TextColor=255,255,255"},
            {"26", "TextColorHover=255,255,255"},
            {"27", "TextColorClick=255,255,255"},
            {"28", "FontName=Arial"},
            {"29", "object KeyPoint1:KeyPoint"},
            {"42", "object KeyPoint2:KeyPoint"},
            {"55", "FontStyle="},
            {"56", "TextAlign=Center"},
            {"57", "LineSpacing=0"},
            {"58", "Rasterize=0"},
            {"59", "RasterizedGUID="},
            {"60", "BlackBoxSize=495,22"},
            {"61", "ShiftX=1"},
            {"62", "ShiftY=2"},
            {"63", "Filtering=Default"},
            {"64", "ImageName="},
        };
        for (const auto &[decalage, texte] : lignes)
            QTest::addRow("+%s", decalage)
                << QByteArray(decalage).toInt() << QString(espaces(4) + QLatin1String(texte));
        // The closing "end" at 643 + 65 = 708, at the image depth of two spaces.
        QTest::newRow("+65") << 65 << QStringLiteral("  end");
    }

    void dispositionDuTitre() {
        QFETCH(int, decalage);
        QFETCH(QString, texte);
        // 643 is Texte1's object line.
        QCOMPARE(m_lignes.at(643 + decalage), texte);
    }

    // Points clés du spectacle : instant, origine, opacité, échelle (X et Y), position.
    void pointsCles_data() {
        // Each row gives a keypoint line and the values expected after '='. Angle, CenterPos,
        // AngleX, AngleY and ZPos are fixed in pointsCles itself.
        QTest::addColumn<int>("ligne");
        QTest::addColumn<QString>("temps");
        QTest::addColumn<QString>("origine");
        QTest::addColumn<QString>("opacite");
        QTest::addColumn<QString>("echelle");
        QTest::addColumn<QString>("position");
        const QString debut = QStringLiteral("SlideBegin");
        // Cadre1's only keypoint, its first child at 276.
        QTest::newRow("Cadre1 1") << 276 << "0" << debut << "0"
                                  << "100"
                                  << "0,0";
        // Image 1's keypoints sit at anchor + 32 and anchor + 45.
        QTest::newRow("image 1 point 1") << 289 + 32 << "2000" << debut << "100"
                                         << "100"
                                         << "0,0";
        QTest::newRow("image 1 point 2") << 289 + 45 << "3000" << debut << "100"
                                         << "24.479166"
                                         << "-75,0";
        const int ancres[] = {358, 453, 548};
        const char *vignettes[] = {"24.479166", "24.53125", "24.479166"};
        const char *positions[] = {"-25,0", "25,0", "75,0"};
        for (int n = 0; n < 3; ++n) {
            const int t0 = 4000 * (n + 1);
            for (int p = 0; p < 4; ++p) {
                // Only the last point shrinks the image and moves it. The first point is fully
                // transparent and the others are opaque.
                const bool vignette = p == 3;
                QTest::addRow("image %d point %d", n + 2, p + 1)
                    << ancres[n] + 32 + 13 * p << QString::number(t0 + 1000 * p) << debut
                    << (p == 0 ? QStringLiteral("0") : QStringLiteral("100"))
                    << QString(vignette ? QLatin1String(vignettes[n]) : QLatin1String("100"))
                    << QString(vignette ? QLatin1String(positions[n]) : QLatin1String("0,0"));
            }
        }
        QTest::newRow("Texte1 point 1") << 643 + 29 << "14681" << debut << "0"
                                        << "2"
                                        << "66,91";
        // The second text keypoint has time 0 and is measured from SlideEnd instead of SlideBegin.
        QTest::newRow("Texte1 point 2") << 643 + 42 << "0"
                                        << "SlideEnd"
                                        << "100"
                                        << "2"
                                        << "66,91";
    }

    void pointsCles() {
        QFETCH(int, ligne);
        QFETCH(QString, temps);
        QFETCH(QString, origine);
        QFETCH(QString, opacite);
        QFETCH(QString, echelle);
        QFETCH(QString, position);
        // Confirms the row points at a keypoint header before reading fixed offsets from it.
        QVERIFY2(m_lignes.at(ligne).endsWith(QLatin1String(":KeyPoint")), qPrintable(m_lignes.at(ligne)));
        const auto valeur = [&](int decalage) {
            // section(..., 1) returns everything after the first '=', so a value that itself
            // contains '=' would stay whole.
            return m_lignes.at(ligne + decalage).section(QLatin1Char('='), 1);
        };
        QCOMPARE(valeur(1), temps);
        QCOMPARE(valeur(2), origine);
        QCOMPARE(valeur(3), opacite);
        QCOMPARE(valeur(4), QStringLiteral("0"));
        // ScaleX and ScaleY are expected to be equal.
        QCOMPARE(valeur(5), echelle);
        QCOMPARE(valeur(6), echelle);
        QCOMPARE(valeur(7), position);
        QCOMPARE(valeur(8), QStringLiteral("0,0"));
        QCOMPARE(valeur(9), QStringLiteral("0"));
        QCOMPARE(valeur(10), QStringLiteral("0"));
        QCOMPARE(valeur(11), QStringLiteral("0"));
    }

    // Le contrat avec la création : ancre trouvée, puis texte à chaque décalage remplacé.
    void ancresEtDecalages_data() {
        // Each row names an anchor line, the index trouverAncre must return, and the text expected
        // at that index plus an offset.
        QTest::addColumn<QString>("ancre");
        QTest::addColumn<int>("attendue");
        QTest::addColumn<int>("decalage");
        QTest::addColumn<QString>("texte");
        // [slide1] is found at 217, and 217 + 5 = 222 is the SlideID line.
        QTest::newRow("[slide1] +5") << "[slide1]" << 217 << 5 << "SlideID=Adhérent";
        QTest::newRow("Texte1 +24")
            << "  object Texte1:Text" << 643 << 24
            << "    Text=\"Pour continuer, appuyer sur le bouton gauche de la souris\"";
        const int lignes[] = {289, 358, 453, 548};
        const char *echelles[] = {"24.479166", "24.479166", "24.53125", "24.479166"};
        const char *photos[] = {"Photo_A.jpg", "Photo_B.jpg", "Photo_C.jpg", "Photo_D.jpg"};
        for (int n = 0; n < 4; ++n) {
            const QString ancre = QStringLiteral("  object image %1:Image").arg(n + 1);
            // ScaleX is 5 lines into a keypoint. Image 1's last keypoint is at +45, giving 50; the
            // others' fourth keypoint is at 32 + 39 = 71, giving 76.
            const int dx = n == 0 ? 50 : 76;
            // Offset 0 checks that the returned index is the anchor line itself, verbatim.
            QTest::addRow("image %d +0", n + 1) << ancre << lignes[n] << 0 << ancre;
            // ImageName sits at +27 and holds the full path of the picture.
            QTest::addRow("image %d +27", n + 1)
                << ancre << lignes[n] << 27
                << QString(QStringLiteral("    ImageName=C:\\Users\\Utilisateur\\"
                                          "Documents\\Tetravue\\Modele\\") +
                           QLatin1String(photos[n]));
            QTest::addRow("image %d +%d", n + 1, dx)
                << ancre << lignes[n] << dx
                << QString(QStringLiteral("      ScaleX=") + QLatin1String(echelles[n]));
            QTest::addRow("image %d +%d", n + 1, dx + 1)
                << ancre << lignes[n] << dx + 1
                << QString(QStringLiteral("      ScaleY=") + QLatin1String(echelles[n]));
        }
    }

    void ancresEtDecalages() {
        QFETCH(QString, ancre);
        QFETCH(int, attendue);
        QFETCH(int, decalage);
        QFETCH(QString, texte);
        // trouverAncre returns a line index, and -1 when no line matches, as the rows below show.
        const int trouvee = m_modele.trouverAncre(ancre);
        QCOMPARE(trouvee, attendue);
        QCOMPARE(m_lignes.at(trouvee + decalage), texte);
    }

    // Comparaison des ancres : casse ignorée, blancs et accents significatifs, première ligne égale.
    void comparaisonDesAncres_data() {
        // The rows pin the matching rules: letter case is ignored, including accented capitals.
        // Leading and trailing blanks and accents must match exactly, the whole line must match,
        // the first match wins, and an empty model finds nothing.
        QTest::addColumn<QStringList>("lignes");
        QTest::addColumn<QString>("ancre");
        QTest::addColumn<int>("attendue");
        const QString image1 = QStringLiteral("  object image 1:Image");
        QTest::newRow("casse seule différente")
            << QStringList{QStringLiteral("[main]"), QStringLiteral("  OBJECT Image 1:IMAGE")} << image1 << 1;
        QTest::newRow("un blanc de moins devant")
            << QStringList{QStringLiteral(" object image 1:Image"), QStringLiteral("  object image 1:Image")}
            << image1 << 1;
        QTest::newRow("un blanc de trop derrière")
            << QStringList{QStringLiteral("  object image 1:Image ")} << image1 << -1;
        QTest::newRow("première des lignes égales")
            << QStringList{QStringLiteral("a"), QStringLiteral("[Slide1]"), QStringLiteral("[slide1]")}
            << QStringLiteral("[slide1]") << 1;
        QTest::newRow("majuscule accentuée")
            << QStringList{QStringLiteral("SLIDEID=ADHÉRENT")} << QStringLiteral("SlideID=Adhérent") << 0;
        QTest::newRow("accent manquant")
            << QStringList{QStringLiteral("SlideID=Adherent")} << QStringLiteral("SlideID=Adhérent") << -1;
        QTest::newRow("ligne contenant l'ancre")
            << QStringList{QStringLiteral("x  object image 1:Image")} << image1 << -1;
        QTest::newRow("modèle vide") << QStringList{} << image1 << -1;
    }

    void comparaisonDesAncres() {
        QFETCH(QStringList, lignes);
        QFETCH(QString, ancre);
        QFETCH(int, attendue);
        ModelePTE modele;
        // Joins without a final terminator, which the loader accepts, and the next check confirms
        // the lines come back unchanged.
        modele.chargerOctets(lignes.join(QStringLiteral("\r\n")).toUtf8());
        QCOMPARE(modele.lignes(), lignes);
        QCOMPARE(modele.trouverAncre(ancre), attendue);
    }

    void ancresDuModeleEnCasseDifferente() {
        // Case-insensitive on the real resource. Wrong indentation or a nonexistent image gives
        // -1.
        QCOMPARE(m_modele.trouverAncre(QStringLiteral("  OBJECT IMAGE 1:IMAGE")), 289);
        QCOMPARE(m_modele.trouverAncre(QStringLiteral(" object image 1:Image")), -1);
        QCOMPARE(m_modele.trouverAncre(QStringLiteral("  object image 5:Image")), -1);
    }

    // Découpage des octets en lignes.
    void finsDeLigne_data() {
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QStringList>("lignes");
        // CR, LF and CR LF each end a line. Only the CR LF pair merges, so LF then CR counts as
        // two endings, as the later row shows.
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("CR seuls") << QByteArray("a\rb\r") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("LF seuls") << QByteArray("a\nb\n") << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("mélange") << QByteArray("a\rb\nc\r\nd") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
        QTest::newRow("sans fin de ligne finale") << QByteArray("a\r\nb") << QStringList{u"a"_s, u"b"_s};
        // QString() compares equal to an empty string, so these rows expect empty lines.
        QTest::newRow("ligne vide au milieu")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{u"a"_s, QString(), u"b"_s};
        // A terminator after a blank line keeps that blank line, but no empty line is added after
        // the last terminator.
        QTest::newRow("ligne vide finale") << QByteArray("a\r\n\r\n") << QStringList{u"a"_s, QString()};
        QTest::newRow("LF puis CR : deux fins")
            << QByteArray("a\n\rb") << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("blancs gardés") << QByteArray("  a \r\n") << QStringList{u"  a "_s};
        QTest::newRow("vide") << QByteArray() << QStringList{};
        // A byte order mark alone yields no lines.
        QTest::newRow("marque seule") << Bom << QStringList{};
        QTest::newRow("marque retirée")
            << QByteArray(Bom + "[main]\r\nx") << QStringList{u"[main]"_s, u"x"_s};
        QTest::newRow("UTF-8 avec marque")
            << QByteArray(Bom + "Adh\xC3\xA9rent\r\n") << QStringList{u"Adhérent"_s};
        QTest::newRow("UTF-8 sans marque") << QByteArray("Adh\xC3\xA9rent\r\n") << QStringList{u"Adhérent"_s};
        // Input that is not valid UTF-8 and has no byte order mark is expected to be read as
        // Windows-1252, so 0xE9 gives é and 0x80 gives €.
        QTest::newRow("Windows-1252 sans marque")
            << QByteArray("Adh\xE9rent\r\n\x80") << QStringList{u"Adhérent"_s, u"€"_s};
        // A truncated UTF-8 sequence also falls back to single-byte decoding for the whole input.
        QTest::newRow("UTF-8 tronqué sans marque") << QByteArray("abc\xC3") << QStringList{u"abcÃ"_s};
    }

    void finsDeLigne() {
        QFETCH(QByteArray, octets);
        QFETCH(QStringList, lignes);
        ModelePTE modele;
        modele.chargerOctets(octets);
        QCOMPARE(modele.lignes(), lignes);
        // nombreLignes must agree with lignes().size() for every row.
        QCOMPARE(modele.nombreLignes(), lignes.size());
    }

    // Le modèle récrit avec d'autres fins de ligne ou sans marque donne les mêmes lignes, et
    // s'enregistre à l'identique de la ressource.
    void variantesDuModele_data() {
        QTest::addColumn<QByteArray>("octets");
        // Separate copies because QByteArray::replace edits in place. lf and cr each start from
        // the unmodified resource.
        QByteArray lf = m_ressource, cr = m_ressource, sansFinale = m_ressource;
        QTest::newRow("tel quel") << m_ressource;
        QTest::newRow("LF seuls") << lf.replace("\r\n", "\n");
        QTest::newRow("CR seuls") << cr.replace("\r\n", "\r");
        QTest::newRow("sans marque") << m_ressource.mid(Bom.size());
        // chop(2) removes the final CR LF.
        sansFinale.chop(2);
        QTest::newRow("sans dernière fin de ligne") << sansFinale;
    }

    void variantesDuModele() {
        QFETCH(QByteArray, octets);
        ModelePTE modele;
        modele.chargerOctets(octets);
        QCOMPARE(modele.nombreLignes(), 1561);
        QCOMPARE(modele.lignes(), m_lignes);
        // Whatever terminators or byte order mark the input had, saving emits the mark and CR LF
        // after every line. Each variant therefore reproduces the resource exactly.
        QCOMPARE(modele.versOctets(), m_ressource);
    }

    void enregistrementInchange() {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        // Digits and accented letters in the name exercise a non-ASCII file path.
        const QString chemin = dossier.filePath(QStringLiteral("0123456789-Été.pte"));
        QString erreur;
        QVERIFY2(m_modele.enregistrer(chemin, &erreur), qPrintable(erreur));
        QFile ecrit(chemin);
        QVERIFY(ecrit.open(QIODevice::ReadOnly));
        QCOMPARE(ecrit.readAll(), m_ressource);

        // Un fichier existant est remplacé en entier.
        ModelePTE court;
        // A 3-byte save over the 34529-byte file. Any leftover bytes would show in the comparison
        // below.
        court.chargerOctets("a\r\n");
        QVERIFY2(court.enregistrer(chemin, &erreur), qPrintable(erreur));
        // Closes and reopens to read the file again from the start.
        ecrit.close();
        QVERIFY(ecrit.open(QIODevice::ReadOnly));
        // Even a one-line model gets the byte order mark and a CR LF after its only line.
        QCOMPARE(ecrit.readAll(), QByteArray(Bom + "a\r\n"));
    }

    void enregistrementImpossible() {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        // The "absent" directory is never created, so the save cannot open its target.
        const QString chemin = dossier.filePath(QStringLiteral("absent/projet.pte"));
        QString erreur;
        QVERIFY(!m_modele.enregistrer(chemin, &erreur));
        // The message is expected to start with "Impossible" and to name the path with native
        // separators.
        QVERIFY2(erreur.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreur));
        QVERIFY(erreur.startsWith(QLatin1String("Impossible")));
        // A failed save leaves no file behind.
        QVERIFY(!QFile::exists(chemin));
        // A null error pointer is accepted and the call still reports failure.
        QVERIFY(!m_modele.enregistrer(chemin, nullptr));
    }

    void remplacement() {
        // Copy, so the shared m_modele stays intact for the other tests.
        ModelePTE modele = m_modele;
        QString erreur;
        QVERIFY2(modele.remplacerLigne(222, QStringLiteral("SlideID=0123456789"), &erreur),
                 qPrintable(erreur));
        // Index 0 and index 1560, the last line, are both accepted. Here they are rewritten with
        // their current text.
        QVERIFY2(modele.remplacerLigne(0, QStringLiteral("[main]"), &erreur), qPrintable(erreur));
        QVERIFY2(modele.remplacerLigne(1560, QStringLiteral("end"), &erreur), qPrintable(erreur));
        QCOMPARE(modele.nombreLignes(), 1561);
        QCOMPARE(modele.lignes().at(222), QStringLiteral("SlideID=0123456789"));
        QByteArray attendu = m_ressource;
        attendu.replace("SlideID=Adh\xC3\xA9rent", "SlideID=0123456789");
        QCOMPARE(modele.versOctets(), attendu);
    }

    void remplacementRefuse_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("message");
        // Out-of-range indices get a message that states the valid range 0 to 1560.
        const QString hors = QStringLiteral("le modèle compte les lignes 0 à 1560");
        QTest::newRow("-1") << -1 << "x" << hors;
        QTest::newRow("1561") << 1561 << "x" << hors;
        // The integer extremes must be refused like -1 and 1561.
        QTest::newRow("INT_MAX") << INT_MAX << "x" << hors;
        QTest::newRow("INT_MIN") << INT_MIN << "x" << hors;
        // Text containing LF or CR is refused even at a valid index.
        QTest::newRow("saut de ligne LF") << 222 << "SlideID=a\nb"
                                          << "saut de ligne";
        QTest::newRow("saut de ligne CR") << 9 << "ProjectFilePath=a\r"
                                          << "saut de ligne";
    }

    void remplacementRefuse() {
        QFETCH(int, index);
        QFETCH(QString, ligne);
        QFETCH(QString, message);
        ModelePTE modele = m_modele;
        QString erreur;
        QVERIFY(!modele.remplacerLigne(index, ligne, &erreur));
        QVERIFY2(erreur.contains(message), qPrintable(erreur));
        // The refused index also appears in the message.
        QVERIFY2(erreur.contains(QString::number(index)), qPrintable(erreur));
        QVERIFY(!modele.remplacerLigne(index, ligne, nullptr));
        // Refused calls leave the model byte-identical to the resource.
        QCOMPARE(modele.versOctets(), m_ressource);
    }

    void remplacementDansUnModeleVide() {
        ModelePTE vide;
        QString erreur;
        // Index 0 is out of range on an empty model, and the message says the model is empty.
        QVERIFY(!vide.remplacerLigne(0, QStringLiteral("x"), &erreur));
        QVERIFY2(erreur.contains(QLatin1String("vide")), qPrintable(erreur));
        QCOMPARE(vide.nombreLignes(), 0);
        // An empty model still serialises to the byte order mark alone.
        QCOMPARE(vide.versOctets(), Bom);
    }

    void chargementDeFichier() {
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QString chemin = dossier.filePath(QStringLiteral("modele.pte"));
        QString erreur;
        // Saves the shared model to a file so chargerFichier can read it back.
        QVERIFY(m_modele.enregistrer(chemin, &erreur));
        ModelePTE relu;
        QVERIFY2(relu.chargerFichier(chemin, &erreur), qPrintable(erreur));
        QCOMPARE(relu.lignes(), m_lignes);

        const QString absent = dossier.filePath(QStringLiteral("absent.pte"));
        // Loading a missing file fails and names the path with native separators.
        QVERIFY(!relu.chargerFichier(absent, &erreur));
        QVERIFY2(erreur.contains(QDir::toNativeSeparators(absent)), qPrintable(erreur));
        QCOMPARE(relu.lignes(), m_lignes); // un échec ne touche pas au contenu
    }
};

// Creates a QCoreApplication without a GUI. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestModelePTE)
#include "tst_modelepte.moc"
