// L'enregistrement de la dernière inscription créée, quelconque. Relu dans un dossier de travail qui
// contient les six fichiers d'une inscription, un sous-dossier « 0123456789- » et, juste à côté, un
// fichier que « /../ » atteindrait : accepté, il ne désigne que des fichiers ordinaires du dossier
// de travail, aux noms sûrs, et une inscription dont les noms passent les vérifications de Créer.
#include "inscription/DerniereInscription.h"
#include "inscription/Inscription.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

struct Dossier {
    QTemporaryDir racine;
    QString travail;

    Dossier() {
        verifier(racine.isValid());
        travail = racine.filePath(QStringLiteral("Temp")) + QLatin1Char('/');
        verifier(QDir().mkpath(travail + QStringLiteral("0123456789-")));
        const QStringList noms{
            QStringLiteral("0123456789_A.jpg"),        QStringLiteral("0123456789_B.jpg"),
            QStringLiteral("0123456789_C.jpg"),        QStringLiteral("0123456789_D.jpg"),
            QStringLiteral("0123456789-Saisons.pte"),  QStringLiteral("0123456789-∕..∕secret.pte"),
            QStringLiteral("0123456789_Bordereau.txt")};
        for (const QString &nom : noms)
            ecrire(travail + nom);
        ecrire(racine.filePath(QStringLiteral("secret.pte")));
    }

    static void ecrire(const QString &chemin) {
        QFile f(chemin);
        verifier(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    static Dossier dossier;
    const QByteArray octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    QString erreur;
    const std::optional<DerniereInscription> d =
        DerniereInscription::depuisOctets(octets, dossier.travail, &erreur);
    if (!d) {
        verifier(!erreur.isEmpty());
        return 0;
    }
    verifier(d->inscription.motifNomsDangereux().isEmpty());
    verifier(d->fichiers.size() == 6);
    const QString travail = QDir::cleanPath(dossier.travail);
    for (const QString &fichier : d->fichiers) {
        const QFileInfo info(fichier);
        verifier(info.absolutePath() == travail);
        verifier(info.isFile() && !info.isSymLink());
        verifier(Inscription::MotifNomDangereux(info.fileName(), QStringLiteral("x")).isEmpty());
        verifier(info.fileName().startsWith(d->inscription.cleAdherent()));
    }
    return 0;
}
