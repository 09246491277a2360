// Lecture d'un fichier .tvx quelconque : jamais de plantage, et chaque texte lu puis réaffecté
// (ce que font l'ouverture puis l'enregistrement) redonne ses octets.
#include "files/DonneesTetravue.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

void verifierChaine(const TDonneesTetravue::ChaineCourte &lue) {
    TDonneesTetravue::ChaineCourte refaite;
    refaite.affecter(lue.texte());
    verifier(refaite.longueur() == lue.longueur());
    verifier(std::memcmp(refaite.octets.data() + 1, lue.octets.data() + 1, lue.longueur()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArrayView octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    TDonneesTetravue enMemoire{};
    const qsizetype n = enMemoire.remplacerDebut(octets);
    verifier(n == qMin<qsizetype>(qsizetype(taille), TDonneesTetravue::Taille));

    // Le même contenu passé par un vrai fichier.
    static QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("entree.tvx"));
    {
        QFile f(chemin);
        verifier(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        verifier(f.write(octets.data(), octets.size()) == octets.size());
    }
    TDonneesTetravue lu{};
    qint64 lus = -1;
    verifier(LireFichierTetravue(chemin, lu, &lus, nullptr));
    verifier(lus == n);
    verifier(lu.versOctets() == enMemoire.versOctets());

    for (const TDonneesTetravue::ChaineCourte *c :
         {&lu.NumAdherent, &lu.Prenom, &lu.Nom, &lu.Mail, &lu.Titre})
        verifierChaine(*c);
    for (int i = 1; i <= 4; ++i)
        verifierChaine(lu.Photo(i));
    TDonneesTetravue::Booleen b;
    b.affecter(lu.National.valeur());
    verifier(b.octet == (lu.National.octet != 0 ? 1 : 0));
    return 0;
}
