// Lecture des listes de dossiers (LIST Unix et DOS, MLSD) reçues sur la connexion de données.
#include "delivery/ftp/AnalyseListeFTP.h"

#include <cstdint>
#include <cstdlib>

namespace {

void verifier(const QList<EntreeFTP> &entrees) {
    for (const EntreeFTP &e : entrees) {
        if (e.nom.isEmpty() || e.nom.contains(QLatin1Char('\n')) || e.taille < 0)
            std::abort();
        // Un dossier ordinaire porte exactement l'attribut de dossier ; le bit caché ne va
        // qu'aux noms qui commencent par un point.
        const bool cache = (e.attributs & AnalyseListeFTP::AttributCache) != 0;
        if (cache != (e.nom.startsWith(QLatin1Char('.')) && e.nom != QLatin1String(".") &&
                      e.nom != QLatin1String("..")))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArrayView flux(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    verifier(AnalyseListeFTP::analyserListe(flux));
    verifier(AnalyseListeFTP::analyserMlsd(flux));
    return 0;
}
