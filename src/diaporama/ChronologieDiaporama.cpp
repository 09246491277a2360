#include "diaporama/ChronologieDiaporama.h"

namespace ChronologieDiaporama {
namespace {

EtatObjet depuis(const PointCle &p) {
    return {p.opacite, p.echelleX, p.echelleY, p.positionX, p.positionY};
}

double entre(double a, double b, double f) {
    return a + (b - a) * f;
}

} // namespace

EtatObjet etat(const ObjetDiaporama &objet, double instant, double finDiapositive) {
    if (objet.points.isEmpty())
        return {};
    // Les points d'origine « fin » se placent après la durée de la diapositive : l'ordre du
    // fichier n'est donc pas toujours celui du temps. Sans tri (appelé à chaque image) : le point
    // qui précède est le plus tardif jusqu'à l'instant, celui qui suit le plus proche après lui ;
    // à temps égal, l'ordre du fichier départage.
    const auto temps = [&](const PointCle &p) {
        return p.origine == PointCle::Origine::FinDiapositive ? finDiapositive + p.temps : p.temps;
    };
    const PointCle *avant = nullptr;
    const PointCle *apres = nullptr;
    const PointCle *premier = nullptr;
    double tAvant = 0, tApres = 0, tPremier = 0;
    for (const PointCle &p : objet.points) {
        const double t = temps(p);
        if (!premier || t < tPremier) {
            premier = &p;
            tPremier = t;
        }
        if (t <= instant) {
            if (!avant || t >= tAvant) {
                avant = &p;
                tAvant = t;
            }
        } else if (!apres || t < tApres) {
            apres = &p;
            tApres = t;
        }
    }
    if (!avant)
        return depuis(*premier);
    if (!apres)
        return depuis(*avant);
    const double f = (instant - tAvant) / (tApres - tAvant);
    return {entre(avant->opacite, apres->opacite, f), entre(avant->echelleX, apres->echelleX, f),
            entre(avant->echelleY, apres->echelleY, f), entre(avant->positionX, apres->positionX, f),
            entre(avant->positionY, apres->positionY, f)};
}

QList<double> instantsPlanche(double duree) {
    return {0, 2500, 3000, 5000, 7000, 11000, 15000, duree};
}

} // namespace ChronologieDiaporama
