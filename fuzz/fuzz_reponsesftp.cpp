// Lecteur des réponses de la connexion de commande : flux arbitraire venu du serveur, découpé
// en lectures de tailles variées. Les réponses ne dépendent pas du découpage et restent bornées.
#include "delivery/ftp/LecteurReponsesFTP.h"

#include <cstdint>
#include <cstdlib>

namespace {

struct Lecture {
    QList<ReponseFTP> reponses;
    bool erreur = false;
};

// Lit le flux par morceaux de `pas` octets en vidant la file après chaque morceau, comme la
// session le fait à chaque lecture réseau.
Lecture lire(const char *flux, std::size_t longueur, std::size_t pas) {
    Lecture lecture;
    LecteurReponsesFTP lecteur;
    for (std::size_t i = 0; i < longueur; i += pas) {
        const std::size_t n = longueur - i < pas ? longueur - i : pas;
        lecteur.ajouter(QByteArrayView(flux + i, qsizetype(n)));
        while (lecteur.reponseDisponible()) {
            const ReponseFTP r = lecteur.prendre();
            if (r.code < 100 || r.code > 599 || r.lignes.isEmpty() ||
                r.lignes.size() > LecteurReponsesFTP::LignesMaxReponse)
                std::abort();
            for (const QString &ligne : r.lignes)
                if (ligne.size() > LecteurReponsesFTP::LongueurMaxLigne)
                    std::abort();
            lecture.reponses.append(r);
        }
    }
    lecture.erreur = lecteur.enErreur();
    return lecture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    if (taille == 0)
        return 0;
    // Le premier octet règle la taille des lectures, comme un réseau qui coupe n'importe où.
    const std::size_t pas = std::size_t(donnees[0] % 64) + 1;
    const char *flux = reinterpret_cast<const char *>(donnees + 1);
    const Lecture parMorceaux = lire(flux, taille - 1, pas);
    const Lecture parOctet = lire(flux, taille - 1, 1);
    if (parMorceaux.erreur != parOctet.erreur || parMorceaux.reponses.size() != parOctet.reponses.size())
        std::abort();
    for (qsizetype i = 0; i < parOctet.reponses.size(); ++i)
        if (parMorceaux.reponses[i].code != parOctet.reponses[i].code ||
            parMorceaux.reponses[i].lignes != parOctet.reponses[i].lignes)
            std::abort();
    return 0;
}
