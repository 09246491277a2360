// Lecture du bloc de version sur des octets quelconques : comme bloc de version, puis comme
// fichier (ELF ou bloc isolé) dont on extrait le bloc avant de le lire.
#include "about/FileVersionInfo.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArray octets =
        QByteArray::fromRawData(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    (void)FileVersionInfo::LireInfosVersionTampon(octets);

    QBuffer fichier;
    fichier.setData(octets);
    if (fichier.open(QIODevice::ReadOnly)) {
        const QByteArray bloc = FileVersionInfo::RessourceVersion(fichier);
        (void)FileVersionInfo::LireInfosVersionTampon(bloc);
    }
    return 0;
}
