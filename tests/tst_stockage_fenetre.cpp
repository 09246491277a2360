/*
 * Tests TStockageFenetre, which restores and saves a window's placement, show state and checkbox
 * options through a TStockageIni section named after the window. Each test fills an ini either
 * from bytes with chargerOctets or from a file in a temporary folder. It then wraps a fake
 * environment that records every applied placement, state change, iconify call and checkbox click.
 * It calls RestoreFormPlacement and/or SaveFormPlacement and compares what was recorded or what
 * ends up in the ini. File-based tests call Ecrire after SaveFormPlacement before reading the file
 * back.
 */
#include "files/TStockageFenetre.h"
#include "files/TStockageIni.h"
#include "support/FichiersTest.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

using Placement = TStockageFenetre::Placement;
using EtatFenetre = TStockageFenetre::EtatFenetre;

namespace {

using FichiersTest::ecrireTout;
using FichiersTest::lireTout;

// Fenêtre et écran simulés : tout ce que la restauration fait est noté.
class EnvironnementFactice : public TStockageFenetre::Environnement {
public:
    // The placement the fake window reports. Its normal rectangle 100,50,900,650 is the "current
    // rectangle" that unreadable NormPos elements fall back to.
    Placement courant{1, 0, QPoint(-1, -1), QPoint(-1, -1), 100, 50, 900, 650};
    // Matches the PixelsPerInch=96 the tests write, so geometry is not refused for a resolution
    // change unless a row asks for it.
    int ppp = 96;
    // Gives the key suffix "(1920x1080)" used by MinMaxPos and NormPos.
    QSize bureau{1920, 1080};
    // A single monitor covering the whole desktop. Geometry whose corners fall outside it is
    // refused.
    QList<QRect> moniteurs{QRect(0, 0, 1920, 1080)};
    // Checkbox states known to the window. A component missing from this map makes etatCoche
    // return nullopt.
    QMap<QString, bool> options{{QStringLiteral("Adapter_LargeurQ1"), false},
                                {QStringLiteral("SupprimerSeparateursQ1"), false}};

    // Every placement passed to appliquerPlacement, in call order.
    QList<Placement> appliques;
    QList<EtatFenetre> etats;
    // Number of mettreApplicationEnIcone calls, checked by the minimised ShowCmd rows.
    int misesEnIcone = 0;
    // Components whose state actually changed, in order. An unchanged cocher call adds nothing.
    QStringList clics;

    QString nomFenetre() const override { return QStringLiteral("Fen_PrincipaleZidideror"); }
    Placement placement() const override { return courant; }
    // Keeps the window's current ShowCmd instead of the applied one. State changes are therefore
    // observed only through fixerEtat and mettreApplicationEnIcone, not through the placement.
    void appliquerPlacement(const Placement &p) override {
        appliques.append(p);
        const int etat = courant.ShowCmd;
        courant = p;
        courant.ShowCmd = etat;
    }
    void fixerEtat(EtatFenetre etat) override { etats.append(etat); }
    void mettreApplicationEnIcone() override { ++misesEnIcone; }
    int pixelsParPouce() const override { return ppp; }
    QSize tailleBureau() const override { return bureau; }
    // QRect::contains includes the edges but QRect(0,0,1920,1080) ends at 1919,1079. So a corner
    // at x 1920 is already off the monitor.
    bool pointSurMoniteur(QPoint point) const override {
        for (const QRect &m : moniteurs) {
            if (m.contains(point))
                return true;
        }
        return false;
    }
    std::optional<bool> etatCoche(const QString &composant) const override {
        if (!options.contains(composant))
            return std::nullopt;
        return options.value(composant);
    }
    // options.value gives false for an unknown component. Checking an unknown component therefore
    // counts as a click, while unchecking it does not.
    void cocher(const QString &composant, bool coche) override {
        if (options.value(composant) != coche)
            clics.append(composant);
        options[composant] = coche;
    }
};

// Prepends the header of the section the store is expected to use, which is the window name from
// nomFenetre.
QByteArray section(const QByteArray &lignes) {
    return QByteArray("[Fen_PrincipaleZidideror]\r\n") + lignes;
}

// Arguments follow Placement's member order: show command, flags, minimised and maximised
// positions, then left, top, right, bottom of the normal rectangle.
Placement placement(int showCmd, int flags, QPoint mini, QPoint maxi, int g, int h, int d, int b) {
    return Placement{showCmd, flags, mini, maxi, g, h, d, b};
}

} // namespace

namespace QTest {
// Lets QCOMPARE print a Placement field by field when two lists differ. The string is allocated
// with qstrdup because QTest frees it with delete[].
template <> char *toString(const Placement &p) {
    return qstrdup(
        QByteArray(
            "ShowCmd=" + QByteArray::number(p.ShowCmd) + " Flags=" + QByteArray::number(p.Flags) +
            " Mini=" + QByteArray::number(p.PositionMini.x()) + ',' + QByteArray::number(p.PositionMini.y()) +
            " Maxi=" + QByteArray::number(p.PositionMaxi.x()) + ',' + QByteArray::number(p.PositionMaxi.y()) +
            " Normal=" + QByteArray::number(p.Gauche) + ',' + QByteArray::number(p.Haut) + ',' +
            QByteArray::number(p.Droite) + ',' + QByteArray::number(p.Bas))
            .constData());
}
} // namespace QTest

// Each private slot is one QTest case; the _data slots feed rows to the slot of the same name.
// m_dossier holds the files of the file-based cases and is removed with the test object.
class TstStockageFenetre : public QObject {
    Q_OBJECT

private slots:
    void premier_lancement();
    void restauration_complete();
    void valeurs_des_options_data();
    void valeurs_des_options();
    void etat_de_la_fenetre_data();
    void etat_de_la_fenetre();
    void cles_de_plusieurs_bureaux_data();
    void cles_de_plusieurs_bureaux();
    void geometrie_refusee_data();
    void geometrie_refusee();
    void elements_illisibles_des_positions();
    void version_negative_ne_restaure_rien();
    void valeur_non_entiere_arrete_la_restauration_data();
    void valeur_non_entiere_arrete_la_restauration();
    void sections_et_cles_en_plus_survivent();
    void fichier_en_lecture_seule_inchange();
    void section_tiree_du_chemin_de_stockage();

private:
    QTemporaryDir m_dossier;
};

// A missing file loads without error and an empty section restores nothing. Saving twice must not
// duplicate keys. The expected order is FormVersion, ShowCmd, Flags, PixelsPerInch, then MinMaxPos
// and NormPos each with the desktop suffix before the bare key, then one _Checked key per option.
// A blank line ends the section.
void TstStockageFenetre::premier_lancement() {
    const QString chemin = m_dossier.filePath(QStringLiteral("premier/Zidideror.ini"));
    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QString erreur;
    QVERIFY(stockage.RestoreFormPlacement(&erreur));
    QVERIFY(env.appliques.isEmpty());
    QVERIFY(env.clics.isEmpty());
    QCOMPARE(env.misesEnIcone, 0);

    // NormPos is written as left,top,right,bottom, so this placement saves as 200,100,1000,700.
    env.courant = placement(1, 0, QPoint(-1, -1), QPoint(-1, -1), 200, 100, 1000, 700);
    stockage.SaveFormPlacement();
    stockage.SaveFormPlacement(); // fermeture puis destruction : mêmes valeurs, mêmes lignes
    QVERIFY(ini.Ecrire(&erreur));
    QCOMPARE(lireTout(chemin), section("FormVersion=0\r\n"
                                       "ShowCmd=1\r\n"
                                       "Flags=0\r\n"
                                       "PixelsPerInch=96\r\n"
                                       "MinMaxPos(1920x1080)=-1,-1,-1,-1\r\n"
                                       "MinMaxPos=-1,-1,-1,-1\r\n"
                                       "NormPos(1920x1080)=200,100,1000,700\r\n"
                                       "NormPos=200,100,1000,700\r\n"
                                       "Adapter_LargeurQ1_Checked=FALSE\r\n"
                                       "SupprimerSeparateursQ1_Checked=FALSE\r\n"
                                       "\r\n"));
}

// Suffixed keys for the current desktop win over the bare ones: the 1,2,3,4 values are ignored.
// ShowCmd 1 gives a single Normale state. Adapter_LargeurQ1 goes from false to TRUE and
// SupprimerSeparateursQ1 from true to FALSE, so each option records exactly one click.
void TstStockageFenetre::restauration_complete() {
    TStockageIni ini;
    ini.chargerOctets(section("FormVersion=0\r\n"
                              "ShowCmd=1\r\n"
                              "Flags=2\r\n"
                              "PixelsPerInch=96\r\n"
                              "MinMaxPos(1920x1080)=-32000,-32000,-8,-8\r\n"
                              "MinMaxPos=1,2,3,4\r\n"
                              "NormPos(1920x1080)=300,200,1200,900\r\n"
                              "NormPos=1,2,3,4\r\n"
                              "Adapter_LargeurQ1_Checked=TRUE\r\n"
                              "SupprimerSeparateursQ1_Checked=FALSE\r\n"));
    EnvironnementFactice env;
    env.options[QStringLiteral("SupprimerSeparateursQ1")] = true;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    // In MinMaxPos the first pair becomes PositionMini and the second PositionMaxi, e.g.
    // -32000,-32000 and -8,-8.
    QCOMPARE(env.appliques,
             QList<Placement>{placement(1, 2, QPoint(-32000, -32000), QPoint(-8, -8), 300, 200, 1200, 900)});
    QCOMPARE(env.etats, QList<EtatFenetre>{EtatFenetre::Normale});
    QCOMPARE(env.misesEnIcone, 0);
    QCOMPARE(env.options.value(QStringLiteral("Adapter_LargeurQ1")), true);
    QCOMPARE(env.options.value(QStringLiteral("SupprimerSeparateursQ1")), false);
    QCOMPARE(env.clics,
             (QStringList{QStringLiteral("Adapter_LargeurQ1"), QStringLiteral("SupprimerSeparateursQ1")}));
}

// Accepted words ignore case: true/yes/y/1 check and false/no/n/0 uncheck. Any other text,
// including an empty value, leaves the option as it was.
void TstStockageFenetre::valeurs_des_options_data() {
    QTest::addColumn<QByteArray>("valeur");
    QTest::addColumn<bool>("avant");
    QTest::addColumn<bool>("apres");
    for (const char *v : {"true", "Yes", "y", "1", "TRUE"})
        QTest::newRow(v) << QByteArray(v) << false << true;
    for (const char *v : {"False", "no", "N", "0"})
        QTest::newRow(v) << QByteArray(v) << true << false;
    QTest::newRow("maybe laisse coché") << QByteArray("maybe") << true << true;
    QTest::newRow("maybe laisse décoché") << QByteArray("maybe") << false << false;
    QTest::newRow("vide laisse") << QByteArray("") << true << true;
}

// Both options start at the same state, but only SupprimerSeparateursQ1 has a key. The other one
// shows what an absent key does.
void TstStockageFenetre::valeurs_des_options() {
    QFETCH(QByteArray, valeur);
    QFETCH(bool, avant);
    QFETCH(bool, apres);
    TStockageIni ini;
    ini.chargerOctets(section("SupprimerSeparateursQ1_Checked=" + valeur + "\r\n"));
    EnvironnementFactice env;
    env.options[QStringLiteral("Adapter_LargeurQ1")] = avant;
    env.options[QStringLiteral("SupprimerSeparateursQ1")] = avant;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QCOMPARE(env.options.value(QStringLiteral("SupprimerSeparateursQ1")), apres);
    // Clé absente : l'option reste comme elle est.
    QCOMPARE(env.options.value(QStringLiteral("Adapter_LargeurQ1")), avant);
    // Le traitement du clic (le rafraîchissement de la saisie) ne suit qu'un vrai changement.
    QCOMPARE(env.clics.size(), avant != apres ? 1 : 0);
}

// ShowCmd 1, 5 and 9 give Normale. 2, 6 and 7 give Normale and then iconify the application once.
// 3 gives Agrandie. Any other value, including 0 and -1, calls neither.
void TstStockageFenetre::etat_de_la_fenetre_data() {
    QTest::addColumn<int>("showCmd");
    QTest::addColumn<QList<EtatFenetre>>("etats");
    QTest::addColumn<int>("icone");
    for (int n : {1, 5, 9})
        QTest::addRow("normale %d", n) << n << QList<EtatFenetre>{EtatFenetre::Normale} << 0;
    for (int n : {2, 6, 7})
        QTest::addRow("réduite %d", n) << n << QList<EtatFenetre>{EtatFenetre::Normale} << 1;
    QTest::newRow("agrandie") << 3 << QList<EtatFenetre>{EtatFenetre::Agrandie} << 0;
    for (int n : {0, 4, 8, 10, -1})
        QTest::addRow("autre %d", n) << n << QList<EtatFenetre>{} << 0;
}

// The section holds only ShowCmd, so each row checks the state step alone.
void TstStockageFenetre::etat_de_la_fenetre() {
    QFETCH(int, showCmd);
    QFETCH(QList<EtatFenetre>, etats);
    QFETCH(int, icone);
    TStockageIni ini;
    ini.chargerOctets(section("ShowCmd=" + QByteArray::number(showCmd) + "\r\n"));
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QCOMPARE(env.etats, etats);
    QCOMPARE(env.misesEnIcone, icone);
}

// A desktop with its own suffixed key uses that key. 3840x2160 has none and falls back to the bare
// NormPos, whose left is 20.
void TstStockageFenetre::cles_de_plusieurs_bureaux_data() {
    QTest::addColumn<QSize>("bureau");
    QTest::addColumn<int>("gauche");
    QTest::newRow("1920x1080 : sa clé") << QSize(1920, 1080) << 10;
    QTest::newRow("2560x1440 : sa clé") << QSize(2560, 1440) << 30;
    QTest::newRow("3840x2160 : la clé sans suffixe") << QSize(3840, 2160) << 20;
}

void TstStockageFenetre::cles_de_plusieurs_bureaux() {
    QFETCH(QSize, bureau);
    QFETCH(int, gauche);
    TStockageIni ini;
    ini.chargerOctets(section("NormPos(1920x1080)=10,10,810,610\r\n"
                              "NormPos=20,20,820,620\r\n"
                              "NormPos(2560x1440)=30,30,830,630\r\n"));
    EnvironnementFactice env;
    env.bureau = bureau;
    env.moniteurs = {QRect(QPoint(0, 0), bureau)};
    TStockageFenetre stockage(ini, env);
    // The suffix is built from the desktop size, e.g. 2560x1440 gives "(2560x1440)".
    QCOMPARE(stockage.suffixeBureau(),
             u'(' + QString::number(bureau.width()) + u'x' + QString::number(bureau.height()) + u')');
    QVERIFY(stockage.RestoreFormPlacement());
    QCOMPARE(env.appliques.size(), 1);
    QCOMPARE(env.appliques.first().Gauche, gauche);
    // Every stored rectangle is 800 wide. Right equal to left+800 shows that all four sides came
    // from the same key.
    QCOMPARE(env.appliques.first().Droite, gauche + 800);

    // Only the left side moves, so after saving the keys carrying the new geometry start with
    // "77,".
    env.courant.Gauche = 77;
    stockage.SaveFormPlacement();
    const QString s = stockage.section();
    // Existing keys keep their places and new keys are appended in save order. NormPos for the
    // current desktop already exists except for 3840x2160, where it is added after the two
    // MinMaxPos keys.
    QStringList attendues{QStringLiteral("NormPos(1920x1080)"),
                          QStringLiteral("NormPos"),
                          QStringLiteral("NormPos(2560x1440)"),
                          QStringLiteral("FormVersion"),
                          QStringLiteral("ShowCmd"),
                          QStringLiteral("Flags"),
                          QStringLiteral("PixelsPerInch"),
                          QStringLiteral("MinMaxPos") + stockage.suffixeBureau(),
                          QStringLiteral("MinMaxPos")};
    if (bureau == QSize(3840, 2160))
        attendues << QStringLiteral("NormPos(3840x2160)");
    attendues << QStringLiteral("Adapter_LargeurQ1_Checked")
              << QStringLiteral("SupprimerSeparateursQ1_Checked");
    QCOMPARE(ini.Cles(s), attendues);
    // Les clés des autres bureaux gardent leurs valeurs ; celle du bureau courant et la clé sans
    // suffixe prennent les nouvelles.
    for (const QString &autre : {QStringLiteral("(1920x1080)"), QStringLiteral("(2560x1440)")}) {
        if (autre != stockage.suffixeBureau())
            QVERIFY(!ini.LireTexte(s, QStringLiteral("NormPos") + autre).startsWith(QStringLiteral("77,")));
    }
    QVERIFY(ini.LireTexte(s, QStringLiteral("NormPos") + stockage.suffixeBureau())
                .startsWith(QStringLiteral("77,")));
    QVERIFY(ini.LireTexte(s, QStringLiteral("NormPos")).startsWith(QStringLiteral("77,")));
}

// Each row is refused for a different reason. 120 differs from the window's 96 pixels per inch.
// 2000,100 lies off the only monitor, and so do the corners 2300,700 and -300,100. The last two
// rows have left not before right and top not before bottom.
void TstStockageFenetre::geometrie_refusee_data() {
    QTest::addColumn<QByteArray>("normPos");
    QTest::addColumn<int>("pppFichier");
    QTest::newRow("autre résolution") << QByteArray("100,100,900,700") << 120;
    QTest::newRow("moniteur débranché") << QByteArray("2000,100,2800,700") << 96;
    QTest::newRow("coin bas-droit hors écran") << QByteArray("1500,100,2300,700") << 96;
    QTest::newRow("coin haut-gauche hors écran") << QByteArray("-300,100,500,700") << 96;
    QTest::newRow("gauche pas avant droite") << QByteArray("900,100,900,700") << 96;
    QTest::newRow("haut pas avant bas") << QByteArray("100,700,900,100") << 96;
}

// A refused rectangle only skips appliquerPlacement. ShowCmd 3 still gives Agrandie and Y still
// checks the option, so the restore goes on past the geometry.
void TstStockageFenetre::geometrie_refusee() {
    QFETCH(QByteArray, normPos);
    QFETCH(int, pppFichier);
    TStockageIni ini;
    ini.chargerOctets(section("ShowCmd=3\r\nPixelsPerInch=" + QByteArray::number(pppFichier) +
                              "\r\nNormPos=" + normPos + "\r\nAdapter_LargeurQ1_Checked=Y\r\n"));
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QVERIFY(env.appliques.isEmpty());
    QCOMPARE(env.etats, QList<EtatFenetre>{EtatFenetre::Agrandie});
    QCOMPARE(env.options.value(QStringLiteral("Adapter_LargeurQ1")), true);
}

// MinMaxPos=5 fills only the minimised x. Its missing elements become 0 instead of the current -1
// values. NormPos takes 20 as the top and ignores the extra fifth element 99.
void TstStockageFenetre::elements_illisibles_des_positions() {
    TStockageIni ini;
    ini.chargerOctets(section("MinMaxPos=5\r\nNormPos=abc,20,,x,99\r\n"));
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    // Un élément illisible d'un côté garde ce côté du rectangle du moment (100,50,900,650).
    QCOMPARE(env.appliques, QList<Placement>{placement(1, 0, QPoint(5, 0), QPoint(0, 0), 100, 20, 900, 650)});
}

// A negative FormVersion makes the restore succeed without applying anything, not even the state
// or options.
void TstStockageFenetre::version_negative_ne_restaure_rien() {
    TStockageIni ini;
    ini.chargerOctets(section("FormVersion=-1\r\nShowCmd=3\r\nNormPos=10,10,500,500\r\n"
                              "Adapter_LargeurQ1_Checked=TRUE\r\n"));
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QVERIFY(env.appliques.isEmpty());
    QVERIFY(env.etats.isEmpty());
    QVERIFY(env.clics.isEmpty());
}

// The named key gets the value abc. FormVersion, Flags and PixelsPerInch fail before the geometry
// is applied. ShowCmd fails after it, so only that row applies one placement.
void TstStockageFenetre::valeur_non_entiere_arrete_la_restauration_data() {
    QTest::addColumn<QByteArray>("cle");
    QTest::addColumn<bool>("geometrie");
    QTest::newRow("FormVersion") << QByteArray("FormVersion") << false;
    QTest::newRow("Flags") << QByteArray("Flags") << false;
    QTest::newRow("PixelsPerInch") << QByteArray("PixelsPerInch") << false;
    QTest::newRow("ShowCmd") << QByteArray("ShowCmd") << true;
}

void TstStockageFenetre::valeur_non_entiere_arrete_la_restauration() {
    QFETCH(QByteArray, cle);
    QFETCH(bool, geometrie);
    // The order of these lines matters: the file is built in this order, and the test checks which
    // steps ran before the failing key.
    const QList<QPair<QByteArray, QByteArray>> lignes{{"FormVersion", "0"},
                                                      {"ShowCmd", "3"},
                                                      {"Flags", "0"},
                                                      {"PixelsPerInch", "96"},
                                                      {"NormPos", "10,10,500,500"},
                                                      {"Adapter_LargeurQ1_Checked", "TRUE"}};
    QByteArray contenu;
    for (const auto &[nom, valeur] : lignes)
        contenu += nom + '=' + (nom == cle ? QByteArray("abc") : valeur) + "\r\n";
    TStockageIni ini;
    ini.chargerOctets(section(contenu));
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QString erreur;
    // A non-integer value makes RestoreFormPlacement return false. The error quotes the value.
    QVERIFY(!stockage.RestoreFormPlacement(&erreur));
    QCOMPARE(erreur, QStringLiteral("\"abc\" n'est pas une valeur entière valide."));
    // Ce qui précède la clé reste restauré ; ce qui suit ne l'est pas.
    QCOMPARE(env.appliques.size(), geometrie ? 1 : 0);
    QVERIFY(env.etats.isEmpty());
    QVERIFY(env.clics.isEmpty());
}

// Another section, an unknown key and the existing NormPos all survive a save. The comment line
// inside the window section is not written back. Restore applies 10,10,500,500 to the fake window,
// so saving writes those values again: the bare NormPos stays where it was and a suffixed copy is
// appended.
void TstStockageFenetre::sections_et_cles_en_plus_survivent() {
    const QString chemin = m_dossier.filePath(QStringLiteral("plus.ini"));
    QVERIFY(ecrireTout(chemin, "[Autre]\r\n"
                               "cle=valeur\r\n"
                               "\r\n"
                               "[Fen_PrincipaleZidideror]\r\n"
                               "; commentaire\r\n"
                               "FormVersion=0\r\n"
                               "MaCle=garde\r\n"
                               "NormPos=10,10,500,500\r\n"));
    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    stockage.SaveFormPlacement();
    QVERIFY(ini.Ecrire());
    QCOMPARE(lireTout(chemin), QByteArray("[Autre]\r\n"
                                          "cle=valeur\r\n"
                                          "\r\n"
                                          "[Fen_PrincipaleZidideror]\r\n"
                                          "FormVersion=0\r\n"
                                          "MaCle=garde\r\n"
                                          "NormPos=10,10,500,500\r\n"
                                          "ShowCmd=1\r\n"
                                          "Flags=0\r\n"
                                          "PixelsPerInch=96\r\n"
                                          "MinMaxPos(1920x1080)=-1,-1,-1,-1\r\n"
                                          "MinMaxPos=-1,-1,-1,-1\r\n"
                                          "NormPos(1920x1080)=10,10,500,500\r\n"
                                          "Adapter_LargeurQ1_Checked=FALSE\r\n"
                                          "SupprimerSeparateursQ1_Checked=FALSE\r\n"
                                          "\r\n"));
}

// The file is made read-only. Restore still reads it and Ecrire still reports success, yet the
// bytes, including the comment, stay exactly as written.
void TstStockageFenetre::fichier_en_lecture_seule_inchange() {
    const QString chemin = m_dossier.filePath(QStringLiteral("seule.ini"));
    const QByteArray contenu = section("NormPos=10,10,500,500\r\n; note\r\n");
    QVERIFY(ecrireTout(chemin, contenu));
    QVERIFY(QFile::setPermissions(chemin, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    TStockageIni ini(chemin);
    QVERIFY(ini.Charger());
    EnvironnementFactice env;
    TStockageFenetre stockage(ini, env);
    QVERIFY(stockage.RestoreFormPlacement());
    QCOMPARE(env.appliques.size(), 1);
    env.courant.Gauche = 300;
    stockage.SaveFormPlacement();
    QVERIFY(ini.Ecrire());
    QCOMPARE(lireTout(chemin), contenu);
}

// Without a path the section is the bare window name. In a given path, %FORM_NAME% is replaced by
// that name and the trailing backslash is dropped.
void TstStockageFenetre::section_tiree_du_chemin_de_stockage() {
    TStockageIni ini;
    EnvironnementFactice env;
    QCOMPARE(TStockageFenetre(ini, env).section(), QStringLiteral("Fen_PrincipaleZidideror"));
    QCOMPARE(TStockageFenetre(ini, env, QStringLiteral("Prefs\\%FORM_NAME%\\")).section(),
             QStringLiteral("Prefs\\Fen_PrincipaleZidideror"));
}

// Runs the cases without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstStockageFenetre)
#include "tst_stockage_fenetre.moc"
