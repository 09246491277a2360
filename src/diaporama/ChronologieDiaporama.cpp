#include "diaporama/ChronologieDiaporama.h"

#include <algorithm>
#include <vector>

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
    // fichier n'est donc pas toujours celui du temps.
    std::vector<std::pair<double, const PointCle *>> points;
    points.reserve(size_t(objet.points.size()));
    for (const PointCle &p : objet.points)
        points.emplace_back(
            p.origine == PointCle::Origine::FinDiapositive ? finDiapositive + p.temps : p.temps, &p);
    std::stable_sort(points.begin(), points.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    if (instant < points.front().first)
        return depuis(*points.front().second);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const auto &[t0, p0] = points[i];
        const auto &[t1, p1] = points[i + 1];
        if (instant >= t1)
            continue;
        const double f = (instant - t0) / (t1 - t0);
        return {entre(p0->opacite, p1->opacite, f), entre(p0->echelleX, p1->echelleX, f),
                entre(p0->echelleY, p1->echelleY, f), entre(p0->positionX, p1->positionX, f),
                entre(p0->positionY, p1->positionY, f)};
    }
    return depuis(*points.back().second);
}

QList<double> instantsPlanche(double duree) {
    return {0, 2500, 3000, 5000, 7000, 11000, 15000, duree};
}

} // namespace ChronologieDiaporama
