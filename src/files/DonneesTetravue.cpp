/*
 * Maps the .tvx settings record onto its exact byte image: the static asserts pin the field
 * offsets, ChaineCourte converts between length-prefixed Windows-1252 bytes and QString, and
 * versOctets and remplacerDebut copy the raw record out and in. LireFichierTetravue overlays only
 * the bytes actually read. EnregistrerFichierTetravue refuses a read-only target, then hands the
 * whole image to EcritureAtomique and turns each outcome into a French message.
 */
#include "files/DonneesTetravue.h"

#include "files/EcritureAtomique.h"
#include "files/ErreurSysteme.h"
#include "files/TexteWindows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <type_traits>

// Le fichier est l'image mémoire de l'enregistrement : aucune place pour un bourrage.
static_assert(std::is_trivially_copyable_v<TDonneesTetravue> && std::is_standard_layout_v<TDonneesTetravue>);
// Each ChaineCourte is 256 bytes, so Prenom starts at 1×256, Titre at 4×256 = 1024, Photo4 at
// 8×256 = 2048 and National at 9×256 = 2304. ModePanoramique then sits at 2306, which ends the
// record at 2307 bytes.
static_assert(sizeof(TDonneesTetravue) == TDonneesTetravue::Taille);
static_assert(offsetof(TDonneesTetravue, Prenom) == 256 && offsetof(TDonneesTetravue, Titre) == 1024);
static_assert(offsetof(TDonneesTetravue, Photo4) == 2048 && offsetof(TDonneesTetravue, National) == 2304);
static_assert(offsetof(TDonneesTetravue, ModePanoramique) == 2306);

QString TDonneesTetravue::ChaineCourte::texte() const {
    // The text starts after the length byte, so it is read from offset 1 for longueur() bytes.
    return TexteWindows1252::decoder(
        QByteArrayView(reinterpret_cast<const char *>(octets.data()) + 1, longueur()));
}

void TDonneesTetravue::ChaineCourte::affecter(QStringView texte) {
    QByteArray encode = TexteWindows1252::encoder(texte.left(LongueurMax));
    // Une unité UTF-16 donne au plus un octet ; la coupe ne sert que de garde.
    encode.truncate(LongueurMax);
    // Zeroing the whole array before writing the length and the text clears any tail left by a
    // longer earlier value.
    octets.fill(0);
    octets[0] = static_cast<std::uint8_t>(encode.size());
    std::memcpy(octets.data() + 1, encode.constData(), encode.size());
}

TDonneesTetravue::ChaineCourte &TDonneesTetravue::Photo(int numero) {
    switch (numero) {
    case 1:
        return Photo1;
    case 2:
        return Photo2;
    case 3:
        return Photo3;
    default:
        Q_ASSERT(numero == 4);
        return Photo4;
    }
}

const TDonneesTetravue::ChaineCourte &TDonneesTetravue::Photo(int numero) const {
    // Forwards to the non-const overload so that the mapping from number to field lives in a
    // single switch.
    return const_cast<TDonneesTetravue *>(this)->Photo(numero);
}

QByteArray TDonneesTetravue::versOctets() const {
    return QByteArray(reinterpret_cast<const char *>(this), Taille);
}

qsizetype TDonneesTetravue::remplacerDebut(QByteArrayView octets) {
    // A shorter view copies only its own bytes, and a longer one only its first 2307 bytes.
    const qsizetype n = qMin(octets.size(), Taille);
    if (n > 0)
        std::memcpy(static_cast<void *>(this), octets.data(), n);
    return n;
}

namespace {

QString cheminAffiche(const QString &chemin) {
    return QDir::toNativeSeparators(chemin);
}

} // namespace

bool LireFichierTetravue(const QString &chemin, TDonneesTetravue &donnees, qint64 *octetsLus,
                         QString *erreur) {
    if (octetsLus)
        *octetsLus = 0;
    QFile fichier(chemin);
    // Cleared so that the errno read after a failed open belongs to that open.
    errno = 0;
    if (!fichier.open(QIODevice::ReadOnly)) {
        const int systeme = errno;
        // A directory path is reported as EISDIR, whatever errno the open left.
        const int code = QFileInfo(chemin).isDir() ? EISDIR : systeme;
        if (erreur)
            *erreur = QStringLiteral("Impossible d'ouvrir le fichier \"") + cheminAffiche(chemin) +
                      QStringLiteral("\" : ") + ErreurSysteme::texte(code);
        return false;
    }
    QByteArray tampon(TDonneesTetravue::Taille, '\0');
    qint64 lus = 0;
    // read may return fewer bytes than asked, so this loops until the record is full or the file
    // ends. A 1000-byte file overlays only the first 1000 bytes of donnees.
    while (lus < TDonneesTetravue::Taille) {
        errno = 0;
        const qint64 n = fichier.read(tampon.data() + lus, TDonneesTetravue::Taille - lus);
        if (n < 0) {
            const int code = errno;
            if (erreur)
                *erreur = QStringLiteral("Impossible de lire le fichier \"") + cheminAffiche(chemin) +
                          QStringLiteral("\" : ") + ErreurSysteme::texte(code);
            return false;
        }
        if (n == 0)
            break;
        lus += n;
    }
    donnees.remplacerDebut(QByteArrayView(tampon.constData(), lus));
    if (octetsLus)
        *octetsLus = lus;
    return true;
}

bool EnregistrerFichierTetravue(const QString &chemin, const TDonneesTetravue &donnees, qint64 *octetsEcrits,
                                QString *erreur) {
    if (octetsEcrits)
        *octetsEcrits = 0;
    auto echecCreation = [&](const QString &raison) {
        if (erreur)
            *erreur = QStringLiteral("Impossible de créer le fichier \"") + cheminAffiche(chemin) +
                      QStringLiteral("\" : ") + raison;
        return false;
    };
    // Comme sous Windows, un fichier marqué en lecture seule n'est pas remplacé, même pour root.
    const QFileInfo existant(chemin);
    // Only the owner write bit is tested. An existing directory is not refused here and goes on to
    // the atomic writer.
    if (existant.exists() && !existant.isDir() && !(existant.permissions() & QFileDevice::WriteOwner))
        return echecCreation(QStringLiteral("le fichier est en lecture seule."));

    QString raison;
    switch (EcritureAtomique::ecrire(chemin, donnees.versOctets(), &raison)) {
    case EcritureAtomique::Resultat::CreationImpossible:
        return echecCreation(raison);
    case EcritureAtomique::Resultat::EcritureEchouee:
        if (erreur)
            *erreur = QStringLiteral("Impossible d'écrire le fichier \"") + cheminAffiche(chemin) +
                      QStringLiteral("\" : ") + raison;
        // The file could be created, so this path still returns true, with octetsEcrits left at 0
        // and the message in erreur.
        return true;
    case EcritureAtomique::Resultat::Ecrit:
        break;
    }
    if (octetsEcrits)
        *octetsEcrits = TDonneesTetravue::Taille;
    return true;
}

QString MessageFichierTetravueNonEnregistre(const QString &chemin) {
    return QStringLiteral("Le fichier \"") + cheminAffiche(chemin) +
           QStringLiteral("\" n'a pas pu être enregistré.");
}
