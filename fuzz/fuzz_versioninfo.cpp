// Lecture du bloc de version sur des octets quelconques : comme bloc de version, puis comme fichier
// (ELF ou bloc isolé, en mémoire et sur le disque) dont on extrait le bloc avant de le lire. Le bloc
// extrait est toujours une partie des octets donnés, la lecture rend des entrées complètes et
// redonne la même chose à chaque fois.
#include "about/FileVersionInfo.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

// Les entrées lues : rien, ou des lignes « Nom=Valeur » finies par CR LF ; jamais plus de texte
// que le tampon n'en peut porter (deux octets par caractère, plus « = » et CR LF par entrée).
void verifierEntrees(const QByteArray &tampon) {
    const QString entrees = FileVersionInfo::LireInfosVersionTampon(tampon);
    verifier(entrees.isEmpty() || entrees.endsWith(QStringLiteral("\r\n")));
    verifier(entrees.isEmpty() || entrees.contains(QLatin1Char('=')));
    verifier(entrees.size() <= tampon.size() * 2);
    verifier(FileVersionInfo::LireInfosVersionTampon(tampon) == entrees);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArray octets =
        QByteArray::fromRawData(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    verifierEntrees(octets);

    QBuffer fichier;
    fichier.setData(octets);
    verifier(fichier.open(QIODevice::ReadOnly));
    const QByteArray bloc = FileVersionInfo::RessourceVersion(fichier);
    verifier(bloc.isEmpty() || (bloc.size() <= octets.size() && octets.contains(bloc)));
    verifierEntrees(bloc);

    // Le même contenu lu depuis un vrai fichier donne le même bloc.
    static QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("executable"));
    {
        QFile f(chemin);
        verifier(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        verifier(f.write(octets) == octets.size());
    }
    verifier(FileVersionInfo::RessourceVersion(chemin) == bloc);
    return 0;
}
