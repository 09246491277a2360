/*
 * Turns the text of a slideshow project into a ProjetDiaporama. lireFichier checks and reads the
 * file, then hands the bytes to lireOctets. lireOctets walks the lines section by section: [main]
 * gives the scene size and default duration, and only the first [slide…] section is parsed. In
 * that section, nested object/end blocks are built on a stack of Entree, and fermer files each one
 * into its parent when its end arrives. Parsing helpers never fail outright; they count unreadable
 * or clamped values in one Anomalies record, which noterAnomalies turns into short sentences
 * appended to manques after the duration, photo and title checks.
 */
#include "diaporama/LecteurProjetPTE.h"

#include "builder/ModelePTE.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cmath>
#include <optional>

namespace LecteurProjetPTE {
namespace {

// Which kind of bracketed section the current line belongs to; Autre covers any unknown section
// and every slide after the first, and lines in such sections are skipped.
enum class Section { Aucune, Principale, Diapositive, Autre };

// Un objet en cours de lecture : ses propriétés arrivent avant et après ses enfants.
struct Entree {
    ObjetDiaporama objet;
    // Filled instead of objet when pointCle is set; fermer then appends it to the enclosing
    // object's points.
    PointCle point;
    bool pointCle = false;
    bool ignore = false; // au-delà des limites : lu pour garder l'équilibre des « end », puis jeté
    bool pointsTronques = false;
};

// Décompte des anomalies, pour les dire en une fois plutôt qu'à chaque ligne.
struct Anomalies {
    // Values that did not parse as finite numbers or lacked their comma; the target then keeps its
    // previous value.
    int illisibles = 0;
    // Values outside their allowed range, each clamped to the nearest bound, plus a rejected scene
    // size.
    int bornees = 0;
    bool tropProfond = false;
    bool tropDObjets = false;
    bool tropDePoints = false;
    // Counts end lines met while no object was open.
    int endEnTrop = 0;
    // Names of objects still open when their slide section ended, in closing order; only the first
    // is reported.
    QStringList nonFermes;
};

// Parsed with the C locale, so the decimal separator is '.' whatever the user's locale; text that
// parses to NaN or an infinity is treated as unreadable.
std::optional<double> nombre(QStringView texte, Anomalies &a) {
    bool ok = false;
    const double v = QLocale::c().toDouble(texte.trimmed(), &ok);
    if (!ok || !std::isfinite(v)) {
        ++a.illisibles;
        return std::nullopt;
    }
    return v;
}

// Leaves cible untouched when the text is unreadable; otherwise stores the value clamped to [min,
// max] and counts it once if it was out of range. Example: an Opacity of 150 becomes 100 and adds
// one to bornees.
void lireBorne(QStringView texte, double min, double max, double &cible, Anomalies &a) {
    if (const auto v = nombre(texte, a)) {
        if (*v < min || *v > max)
            ++a.bornees;
        cible = std::clamp(*v, min, max);
    }
}

// « x,y » : deux nombres bornés, chacun gardé s'il se lit.
void lirePaire(QStringView texte, double min, double max, double &x, double &y, Anomalies &a) {
    // Each half is read on its own, so "10,abc" still sets x to 10, leaves y as it was and counts
    // one unreadable value.
    const qsizetype virgule = texte.indexOf(QLatin1Char(','));
    if (virgule < 0) {
        ++a.illisibles;
        return;
    }
    lireBorne(texte.first(virgule), min, max, x, a);
    lireBorne(texte.sliced(virgule + 1), min, max, y, a);
}

// « r,g,b » ou « r,g,b,a » ; une couleur mal écrite garde la valeur par défaut.
void lireCouleur(QStringView texte, QColor &couleur, Anomalies &a) {
    // Three parts give an opaque colour and a fourth part is alpha; a single unreadable component
    // abandons the whole colour, leaving the previous one in place.
    const QList<QStringView> parts = texte.split(QLatin1Char(','));
    if (parts.size() < 3 || parts.size() > 4) {
        ++a.illisibles;
        return;
    }
    double c[4] = {0, 0, 0, 255};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const auto v = nombre(parts.at(i), a);
        if (!v)
            return;
        if (*v < 0 || *v > 255)
            ++a.bornees;
        c[i] = std::clamp(*v, 0.0, 255.0);
    }
    // Components are truncated, not rounded: 127.9 becomes 127.
    couleur = QColor(int(c[0]), int(c[1]), int(c[2]), int(c[3]));
}

// Case-insensitive comparison against an ASCII literal, used for every key, class and keyword of
// the format.
bool egal(QStringView a, const char *b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Maps the class written after the object name to the kind that drives rendering; Box and Frame
// both become frames, and any other class, KeyPoint included, becomes Autre.
ObjetDiaporama::Genre genreDe(QStringView classe) {
    if (egal(classe, "Image"))
        return ObjetDiaporama::Genre::Image;
    if (egal(classe, "Text"))
        return ObjetDiaporama::Genre::Texte;
    if (egal(classe, "Box") || egal(classe, "Frame"))
        return ObjetDiaporama::Genre::Cadre;
    return ObjetDiaporama::Genre::Autre;
}

// Keys not listed leave the point unchanged. Any Origin other than SlideEnd counts from the slide
// start, and time is clamped to ±TempsMax ms, so it may be negative.
void proprietePoint(PointCle &p, QStringView cle, QStringView valeur, Anomalies &a) {
    if (egal(cle, "Time"))
        lireBorne(valeur, -TempsMax, TempsMax, p.temps, a);
    else if (egal(cle, "Origin"))
        p.origine = egal(valeur.trimmed(), "SlideEnd") ? PointCle::Origine::FinDiapositive
                                                       : PointCle::Origine::DebutDiapositive;
    else if (egal(cle, "Opacity"))
        lireBorne(valeur, 0, 100, p.opacite, a);
    else if (egal(cle, "ScaleX"))
        lireBorne(valeur, 0, EchelleMax, p.echelleX, a);
    else if (egal(cle, "ScaleY"))
        lireBorne(valeur, 0, EchelleMax, p.echelleY, a);
    else if (egal(cle, "Position"))
        lirePaire(valeur, -PositionMax, PositionMax, p.positionX, p.positionY, a);
}

// Applies one key=value line to an object whatever its class; unknown keys are ignored.
void proprieteObjet(ObjetDiaporama &o, QStringView cle, QStringView valeur, Anomalies &a) {
    if (egal(cle, "FitMode")) {
        // Any FitMode other than Cover fits the object inside its parent.
        o.ajustement = egal(valeur.trimmed(), "Cover") ? ObjetDiaporama::Ajustement::Couvrir
                                                       : ObjetDiaporama::Ajustement::DansLeParent;
    } else if (egal(cle, "ImageName")) {
        o.cheminImage = valeur.trimmed().toString();
    } else if (egal(cle, "Text")) {
        // The value is not trimmed: one pair of quotes is removed only when they are its very
        // first and last characters, so spaces inside the quotes survive.
        QStringView t = valeur;
        if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
            t = t.sliced(1, t.size() - 2);
        o.texte = t.toString();
    } else if (egal(cle, "TextColor")) {
        lireCouleur(valeur, o.couleurTexte, a);
    } else if (egal(cle, "FontName")) {
        // An empty font name keeps the default family.
        if (!valeur.trimmed().isEmpty())
            o.police = valeur.trimmed().toString();
    } else if (egal(cle, "ShadowEnable")) {
        // Any value except 0, even an empty one, turns the shadow on.
        o.ombre = valeur.trimmed() != QLatin1String("0");
    } else if (egal(cle, "ShadowColor")) {
        lireCouleur(valeur, o.couleurOmbre, a);
    } else if (egal(cle, "ShadowOpacity")) {
        lireBorne(valeur, 0, 100, o.opaciteOmbre, a);
    } else if (egal(cle, "ShadowSize")) {
        lireBorne(valeur, 0, 200, o.tailleOmbre, a);
    } else if (egal(cle, "ShadowDistance")) {
        lireBorne(valeur, 0, 200, o.distanceOmbre, a);
    } else if (egal(cle, "ShadowAngle")) {
        lireBorne(valeur, -360, 360, o.angleOmbre, a);
    } else if (egal(cle, "Size")) {
        // Both sides start at 0, so an unreadable side leaves an empty size, which rendering
        // treats as having no size of its own.
        double l = 0, h = 0;
        lirePaire(valeur, 0, SceneMax, l, h, a);
        o.taille = QSizeF(l, h);
    } else if (egal(cle, "Color1")) {
        lireCouleur(valeur, o.couleur1, a);
    } else if (egal(cle, "Color2")) {
        lireCouleur(valeur, o.couleur2, a);
    } else if (egal(cle, "FillMode")) {
        // Any other fill mode gives a flat fill with couleur1.
        o.degradeVertical = egal(valeur.trimmed(), "VGradient");
    } else if (egal(cle, "FillOpacity")) {
        lireBorne(valeur, 0, 100, o.opaciteRemplissage, a);
    }
}

// Ferme l'objet du sommet de la pile et le range chez son parent.
void fermer(QList<Entree> &pile, ProjetDiaporama &projet, int &nombreObjets, Anomalies &a) {
    // Entries are popped whether kept or not, so the stack depth always follows the object and end
    // lines.
    Entree e = pile.takeLast();
    if (e.ignore)
        return;
    // A key point is added to the object just below it, unless that object is being skipped or
    // already holds PointsMax points.
    if (e.pointCle) {
        if (pile.isEmpty() || pile.last().ignore)
            return;
        Entree &parent = pile.last();
        if (parent.objet.points.size() >= PointsMax) {
            a.tropDePoints = true;
            return;
        }
        parent.objet.points.append(e.point);
        return;
    }
    // The limit applies to kept objects only; an object dropped here takes its already attached
    // children with it.
    if (nombreObjets >= ObjetsMax) {
        a.tropDObjets = true;
        return;
    }
    ++nombreObjets;
    // An empty stack after the pop means a top-level object of the slide; otherwise the enclosing
    // object adopts it by move.
    if (pile.isEmpty())
        projet.objets.append(std::move(e.objet));
    else if (!pile.last().ignore && !pile.last().pointCle)
        pile.last().objet.enfants.append(std::move(e.objet));
}

// Uses the singular for 0 and 1: pluriel(1, …) gives "1 photo" and pluriel(3, …) gives "3 photos".
QString pluriel(int n, const QString &singulier, const QString &plurielTexte) {
    return QString::number(n) + QLatin1Char(' ') + (n > 1 ? plurielTexte : singulier);
}

// Produces one sentence per anomaly that occurred, in a fixed order, quoting the limits from the
// header constants.
void noterAnomalies(const Anomalies &a, QStringList &manques) {
    if (!a.nonFermes.isEmpty())
        manques << QStringLiteral("projet tronqué (objet « %1 » non fermé)").arg(a.nonFermes.constFirst());
    if (a.endEnTrop > 0)
        manques << QStringLiteral("%1 en trop")
                       .arg(pluriel(a.endEnTrop, QStringLiteral("fin d'objet"),
                                    QStringLiteral("fins d'objet")));
    if (a.tropProfond)
        manques << QStringLiteral("objets imbriqués au-delà de %1 niveaux écartés").arg(ProfondeurMax);
    if (a.tropDObjets)
        manques << QStringLiteral("objets au-delà des %1 premiers écartés").arg(ObjetsMax);
    if (a.tropDePoints)
        manques << QStringLiteral("points clés au-delà des %1 premiers d'un objet écartés").arg(PointsMax);
    if (a.illisibles > 0)
        manques << pluriel(a.illisibles, QStringLiteral("valeur illisible ignorée"),
                           QStringLiteral("valeurs illisibles ignorées"));
    if (a.bornees > 0)
        manques << pluriel(a.bornees, QStringLiteral("valeur absurde ramenée dans ses limites"),
                           QStringLiteral("valeurs absurdes ramenées dans leurs limites"));
}

// Taille de la scène : les deux côtés se lisent ensemble, sinon la scène 1920 × 1080 reste.
void lireScene(const std::optional<QString> &l, const std::optional<QString> &h, ProjetDiaporama &projet,
               Anomalies &a) {
    // With neither key present, the default scene is kept without complaint. Any other failure
    // keeps it too and counts one clamped value: one side only, a non-integer, or a side outside
    // [SceneMin, SceneMax].
    if (!l && !h)
        return;
    bool okL = false, okH = false;
    // An absent side stays not ok, and toInt rejects text such as "1920.5".
    const int largeur = l ? l->trimmed().toInt(&okL) : 0;
    const int hauteur = h ? h->trimmed().toInt(&okH) : 0;
    if (okL && okH && largeur >= SceneMin && largeur <= SceneMax && hauteur >= SceneMin &&
        hauteur <= SceneMax) {
        projet.scene = QSize(largeur, hauteur);
        return;
    }
    ++a.bornees;
}

} // namespace

// Every failure returns a project with lisible false and one sentence in manques naming the file
// with native separators.
ProjetDiaporama lireFichier(const QString &chemin) {
    ProjetDiaporama projet;
    projet.chemin = chemin;
    const QString nom = QDir::toNativeSeparators(chemin);
    QFile f(chemin);
    // isFile rejects folders and other non-regular paths before open is tried.
    if (!QFileInfo(chemin).isFile() || !f.open(QIODevice::ReadOnly)) {
        projet.manques << QStringLiteral("projet « %1 » introuvable ou illisible").arg(nom);
        return projet;
    }
    // The size is checked before reading, so an oversized file is never loaded; the message gives
    // MiB by shifting 20 bits, e.g. 20971520 bytes shows 20.
    if (f.size() > TailleMax) {
        projet.manques << QStringLiteral("projet « %1 » trop gros pour un diaporama (%2 Mio)")
                              .arg(nom)
                              .arg(f.size() >> 20);
        return projet;
    }
    // Reading at most one byte past the limit bounds memory even if the file grew after the size
    // check; lireOctets then cuts to TailleMax.
    const QByteArray octets = f.read(TailleMax + 1);
    if (f.error() != QFileDevice::NoError) {
        projet.manques << QStringLiteral("projet « %1 » illisible (%2)").arg(nom, f.errorString());
        return projet;
    }
    return lireOctets(octets, chemin);
}

ProjetDiaporama lireOctets(const QByteArray &octets, const QString &chemin) {
    ProjetDiaporama projet;
    projet.chemin = chemin;
    ModelePTE texte;
    texte.chargerOctets(octets.left(TailleMax));

    Anomalies a;
    Section section = Section::Aucune;
    // principaleVue only chooses the message when no slide is found; diapositiveLue makes every
    // later slide section be skipped.
    bool principaleVue = false, diapositiveLue = false;
    int diapositives = 0, nombreObjets = 0;
    QList<Entree> pile;
    // Raw texts are kept until the end of the pass because the duration depends on several keys
    // that may come in any order.
    std::optional<QString> largeurScene, hauteurScene, dureeDefaut, dureeDiapositive, dureePersonnelle;

    // Closes every object left open when a slide section ends, keeping them anyway and recording
    // their names; skipped entries are not reported.
    const auto finirDiapositive = [&] {
        while (!pile.isEmpty()) {
            if (!pile.last().ignore)
                a.nonFermes << (pile.last().pointCle ? QStringLiteral("KeyPoint") : pile.last().objet.nom);
            fermer(pile, projet, nombreObjets, a);
        }
    };

    for (const QString &ligneBrute : texte.lignes()) {
        const QStringView ligne = QStringView(ligneBrute).trimmed();
        if (ligne.isEmpty())
            continue;
        // A bracketed line always starts a new section, so a slide's open objects are closed
        // before the section changes.
        if (ligne.startsWith(QLatin1Char('[')) && ligne.endsWith(QLatin1Char(']'))) {
            if (section == Section::Diapositive)
                finirDiapositive();
            const QStringView nom = ligne.sliced(1, ligne.size() - 2);
            if (egal(nom, "main")) {
                section = Section::Principale;
                principaleVue = true;
            } else if (nom.startsWith(QLatin1String("slide"), Qt::CaseInsensitive)) {
                ++diapositives;
                // Une Tetravue tient en une diapositive : seule la première se joue.
                section = diapositiveLue ? Section::Autre : Section::Diapositive;
                diapositiveLue = true;
            } else {
                section = Section::Autre;
            }
            continue;
        }
        if (section == Section::Principale) {
            const qsizetype egalite = ligne.indexOf(QLatin1Char('='));
            // Skips lines with no '=' or an empty key.
            if (egalite <= 0)
                continue;
            const QStringView cle = ligne.first(egalite), valeur = ligne.sliced(egalite + 1);
            if (egal(cle, "opt_scr_width"))
                largeurScene = valeur.toString();
            else if (egal(cle, "opt_scr_height"))
                hauteurScene = valeur.toString();
            else if (egal(cle, "opt_def_slidetime"))
                dureeDefaut = valeur.toString();
            continue;
        }
        if (section != Section::Diapositive)
            continue;

        // Header of a nested object, "object Name:Class". The class is taken after the last colon,
        // so a name may contain colons; with no colon the class is empty and the kind is Autre.
        if (ligne.startsWith(QLatin1String("object "), Qt::CaseInsensitive)) {
            const QStringView entete = ligne.sliced(7);
            const qsizetype deuxPoints = entete.lastIndexOf(QLatin1Char(':'));
            Entree e;
            e.objet.nom = (deuxPoints < 0 ? entete : entete.first(deuxPoints)).trimmed().toString();
            e.objet.classe = deuxPoints < 0 ? QString() : entete.sliced(deuxPoints + 1).trimmed().toString();
            e.objet.genre = genreDe(e.objet.classe);
            e.pointCle = egal(e.objet.classe, "KeyPoint");
            // Past ProfondeurMax levels, inside a skipped entry or inside a key point, the entry
            // is still pushed but flagged, so its own end line pops it instead of closing its
            // parent.
            if (pile.size() >= ProfondeurMax) {
                a.tropProfond = true;
                e.ignore = true;
            } else if (!pile.isEmpty() && (pile.last().ignore || pile.last().pointCle)) {
                e.ignore = true;
            }
            pile.append(std::move(e));
            continue;
        }
        if (egal(ligne, "end")) {
            if (pile.isEmpty())
                ++a.endEnTrop;
            else
                fermer(pile, projet, nombreObjets, a);
            continue;
        }
        const qsizetype egalite = ligne.indexOf(QLatin1Char('='));
        if (egalite <= 0)
            continue;
        const QStringView cle = ligne.first(egalite).trimmed();
        const QStringView valeur = ligne.sliced(egalite + 1);
        // With no object open, the line belongs to the slide itself.
        if (pile.isEmpty()) {
            if (egal(cle, "SlideTime"))
                dureeDiapositive = valeur.toString();
            else if (egal(cle, "Pers_Time"))
                dureePersonnelle = valeur.trimmed().toString();
            else if (egal(cle, "Pers_EndAction"))
                projet.pauseALaFin = valeur.trimmed().isEmpty() || egal(valeur.trimmed(), "pause");
            continue;
        }
        Entree &e = pile.last();
        // Properties of skipped entries are read past and dropped.
        if (e.ignore)
            continue;
        if (e.pointCle)
            proprietePoint(e.point, cle, valeur, a);
        else
            proprieteObjet(e.objet, cle, valeur, a);
    }
    // Objects still open at end of file are closed here and named in the truncation message.
    if (section == Section::Diapositive)
        finirDiapositive();

    // With no slide section, the project stays unreadable, and the message separates a project
    // without slides from a file that is not a project.
    if (!diapositiveLue) {
        projet.manques << (principaleVue ? QStringLiteral("aucune diapositive dans le projet")
                                         : QStringLiteral("ce fichier n'est pas un projet de diaporama"));
        return projet;
    }
    projet.lisible = true;
    lireScene(largeurScene, hauteurScene, projet, a);

    // Durée : celle de la diapositive quand elle lui est propre, sinon celle du projet.
    const std::optional<QString> &duree =
        (dureePersonnelle && *dureePersonnelle == QLatin1String("0")) || !dureeDiapositive ? dureeDefaut
                                                                                           : dureeDiapositive;
    // Example: Pers_Time=0 with SlideTime=5000 and opt_def_slidetime=7000 picks 7000; without
    // Pers_Time it picks 5000. The value stays -1 only when the chosen text is absent or
    // unreadable, since lireBorne clamps a negative value to 0.
    double dureeLue = -1;
    if (duree)
        lireBorne(*duree, 0, TempsMax, dureeLue, a);
    if (dureeLue >= 0) {
        projet.dureeDiapositive = dureeLue;
    } else {
        projet.manques << QStringLiteral("durée de la diapositive absente");
        // Zeroing first makes duree() return the latest key point time, or 0, which then becomes
        // the slide duration.
        projet.dureeDiapositive = 0;
        projet.dureeDiapositive = projet.duree();
    }

    // Counts image objects anywhere in the tree, whether or not their files exist.
    const int images = projet.compter(ObjetDiaporama::Genre::Image);
    if (images < 4)
        projet.manques << QStringLiteral("%1 sur 4")
                              .arg(pluriel(images, QStringLiteral("photo"), QStringLiteral("photos")));
    if (projet.compter(ObjetDiaporama::Genre::Texte) == 0)
        projet.manques << QStringLiteral("titre absent");
    if (diapositives > 1)
        projet.manques
            << QStringLiteral("seule la première des %1 diapositives est montrée").arg(diapositives);
    // Anomaly sentences come last, after the content checks.
    noterAnomalies(a, projet.manques);
    return projet;
}

} // namespace LecteurProjetPTE
