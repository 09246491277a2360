// Lecture d'un projet de diaporama quelconque : jamais de plantage, des valeurs bornées, des
// états d'objets finis et bornés à tout instant, et une image rendue de la taille demandée.
#include "diaporama/ChronologieDiaporama.h"
#include "diaporama/LecteurProjetPTE.h"
#include "diaporama/RenduDiaporama.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Aborting turns a broken rule into a crash that the fuzzer records along with the input that
// caused it.
void verifier(bool condition) {
    if (!condition)
        std::abort();
}

void verifierBorne(double v, double min, double max) {
    verifier(std::isfinite(v) && v >= min && v <= max);
}

// Walks the object tree recursively, with top-level objects at depth 1; a non-empty list deeper
// than ProfondeurMax aborts, but empty child lists pass at any depth.
void verifierObjets(const QList<ObjetDiaporama> &objets, const ProjetDiaporama &projet, int profondeur) {
    using namespace LecteurProjetPTE;
    verifier(objets.isEmpty() || profondeur <= ProfondeurMax);
    const double duree = projet.duree();
    for (const ObjetDiaporama &o : objets) {
        verifier(o.points.size() <= PointsMax);
        // Samples before the start, at the start, a third of the way, at the end and past the end.
        // For example, duree 9 gives -1, 0, 3, 9 and 10, so states outside the timeline must stay
        // bounded too.
        for (double t : {-1.0, 0.0, duree / 3, duree, duree + 1}) {
            const EtatObjet e = ChronologieDiaporama::etat(o, t, projet.dureeDiapositive);
            verifierBorne(e.opacite, 0, 100);
            verifierBorne(e.echelleX, 0, EchelleMax);
            verifierBorne(e.echelleY, 0, EchelleMax);
            verifierBorne(e.positionX, -PositionMax, PositionMax);
            verifierBorne(e.positionY, -PositionMax, PositionMax);
        }
        verifierObjets(o.enfants, projet, profondeur + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    // Le titre se dessine avec une police : il faut l'application graphique, sans écran.
    static int argc = 1;
    // These are static because QGuiApplication keeps referring to argc and argv for its whole
    // lifetime.
    static char nom[] = "fuzz_projetpte";
    static char *argv[] = {nom, nullptr};
    // The static lambda runs once per process, and the application is never deleted. The offscreen
    // platform is set only when QT_QPA_PLATFORM is unset, so a value already in the environment
    // wins.
    static QGuiApplication *application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    Q_UNUSED(application);

    const QByteArray octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    const ProjetDiaporama projet = LecteurProjetPTE::lireOctets(octets);
    using namespace LecteurProjetPTE;
    verifier(projet.scene.width() >= SceneMin && projet.scene.width() <= SceneMax);
    verifier(projet.scene.height() >= SceneMin && projet.scene.height() <= SceneMax);
    verifierBorne(projet.dureeDiapositive, 0, 2 * TempsMax);
    verifierBorne(projet.duree(), projet.dureeDiapositive, 3 * TempsMax);
    // A project that cannot be read must list at least one missing item.
    verifier(projet.lisible || !projet.manques.isEmpty());
    verifierObjets(projet.objets, projet, 1);

    RenduDiaporama rendu(projet);
    const QString ligne = rendu.avertissement();
    // The warning is a single line, and it is empty exactly when nothing is missing.
    verifier(!ligne.contains(QLatin1Char('\n')) && ligne.isEmpty() == projet.manques.isEmpty());
    // Renders the first and last instants; each image must come out at exactly the requested
    // 96×54.
    for (double t : {0.0, rendu.duree()}) {
        const QImage image = rendu.image(t, QSize(96, 54));
        verifier(image.size() == QSize(96, 54));
    }
    return 0;
}
