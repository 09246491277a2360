/*
 * Derives two facts from the object tree by recursion: the show's end, which is the later of the
 * slide duration and the latest key point, and the number of objects of one kind.
 */
#include "diaporama/ProjetDiaporama.h"

#include <algorithm>

namespace {

// Key points counted from the slide end are shifted by its duration, and starting at 0 keeps
// negative times from lowering the result. Example: a 10000 ms slide with a SlideEnd point at 2000
// gives 12000.
double dernierPoint(const QList<ObjetDiaporama> &objets, double finDiapositive) {
    double fin = 0;
    for (const ObjetDiaporama &o : objets) {
        for (const PointCle &p : o.points)
            fin = std::max(fin, p.origine == PointCle::Origine::FinDiapositive ? finDiapositive + p.temps
                                                                               : p.temps);
        fin = std::max(fin, dernierPoint(o.enfants, finDiapositive));
    }
    return fin;
}

int compterDans(const QList<ObjetDiaporama> &objets, ObjetDiaporama::Genre genre) {
    int n = 0;
    for (const ObjetDiaporama &o : objets)
        n += (o.genre == genre ? 1 : 0) + compterDans(o.enfants, genre);
    return n;
}

} // namespace

double ProjetDiaporama::duree() const {
    return std::max(dureeDiapositive, dernierPoint(objets, dureeDiapositive));
}

int ProjetDiaporama::compter(ObjetDiaporama::Genre genre) const {
    return compterDans(objets, genre);
}
