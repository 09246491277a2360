#include "ui/PreparationApplication.h"

#include "platform/IdentiteApplication.h"
#include "platform/TraductionsFrancaises.h"
#include "ui/StyleVezadizo.h"

#include <QApplication>

namespace PreparationApplication {

void preparer(QApplication &application) {
    // Aucun nom d'affichage propre : Qt l'ajouterait au titre de chaque fenêtre (« … — Outil
    // Tetravue »), ce qui coupe les titres des petites boîtes. Le nom de l'application suffit.
    IdentiteApplication::appliquer();
    TraductionsFrancaises::installer(application);
    StyleVezadizo::appliquer(application);
}

} // namespace PreparationApplication
