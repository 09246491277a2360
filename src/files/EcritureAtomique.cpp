/*
 * Writes a file by filling a hidden, randomly named temporary file in the target's folder, then
 * flushing, syncing and renaming it onto the final name, so the old content stays in place until
 * the rename succeeds. A caller either uses the static ecrire, which chains ouvrir, ecrire and
 * valider, or calls these itself, with positionner between writes if needed. abandonner closes and
 * deletes any unvalidated temporary, and the destructor also calls it. Each failure return goes
 * through echouer, which records an errno-style code in m_codeErreur, fills the French reason from
 * ErreurSysteme and abandons the temporary, so no temporary is left after a false return.
 */
#include "files/EcritureAtomique.h"

#include "files/ErreurSysteme.h"

#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Goes through UTF-16 so non-ASCII characters reach std::filesystem::path without depending on the
// narrow locale encoding.
std::filesystem::path cheminSysteme(const QString &chemin) {
    return std::filesystem::path(chemin.toStdU16String());
}

// Le renommage lui-même doit survivre à une coupure : on synchronise aussi le dossier.
void synchroniserDossier(const QString &dossier) {
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail on anything that is not a folder; a failed open or fsync is
    // ignored, because by then the file itself is already synced and renamed.
    const int descripteur =
        ::open(QFile::encodeName(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descripteur >= 0) {
        ::fsync(descripteur);
        ::close(descripteur);
    }
#else
    // On other platforms the folder is not synced.
    Q_UNUSED(dossier);
#endif
}

} // namespace

EcritureAtomique::Resultat EcritureAtomique::ecrire(const QString &chemin, QByteArrayView contenu,
                                                    QString *raison) {
    // If a step fails, echouer has already removed the temporary, and the local object's
    // destructor runs abandonner again.
    EcritureAtomique ecriture(chemin);
    if (!ecriture.ouvrir(raison))
        return Resultat::CreationImpossible;
    // A write failure and a validation failure (flush, sync or rename) both map to
    // EcritureEchouee; only a failed ouvrir means nothing was created.
    if (!ecriture.ecrire(contenu, raison) || !ecriture.valider(raison))
        return Resultat::EcritureEchouee;
    return Resultat::Ecrit;
}

// Wraps ecrire into one sentence that names the file with platform separators and picks the
// "create" or "write" wording from the result; message is left untouched on success.
bool EcritureAtomique::ecrireFichier(const QString &chemin, QByteArrayView contenu, QString *message) {
    QString raison;
    const Resultat resultat = ecrire(chemin, contenu, &raison);
    if (resultat == Resultat::Ecrit)
        return true;
    if (message)
        *message = (resultat == Resultat::CreationImpossible
                        ? QStringLiteral("Impossible de créer le fichier « %1 » : %2")
                        : QStringLiteral("Impossible d'écrire le fichier « %1 » : %2"))
                       .arg(ErreurSysteme::cheminAffiche(chemin), raison);
    return false;
}

EcritureAtomique::EcritureAtomique(const QString &chemin)
    : m_chemin(chemin) {}

EcritureAtomique::~EcritureAtomique() {
    abandonner();
}

int EcritureAtomique::codeDeLEchec() const {
    // Qt peut avoir remis errno à zéro après l'échec ; son texte d'erreur dit encore la cause.
    return errno != 0 ? errno : ErreurSysteme::code(m_fichier);
}

bool EcritureAtomique::echouer(int code, QString *raison) {
    // A zero code would read as success in codeErreur and as "erreur inconnue" in the text, so it
    // becomes EIO.
    m_codeErreur = code != 0 ? code : EIO;
    if (raison)
        *raison = ErreurSysteme::texte(m_codeErreur);
    // After this, m_fichier is closed, so a later ecrire, positionner or valider fails with EBADF
    // until ouvrir is called again.
    abandonner();
    return false;
}

bool EcritureAtomique::ouvrir(QString *raison) {
    // Reopening first discards any earlier, unvalidated temporary.
    abandonner();
    m_codeErreur = 0;
    const QFileInfo final(m_chemin);
    if (m_chemin.isEmpty())
        return echouer(ENOENT, raison);
    if (final.isDir())
        return echouer(EISDIR, raison);
    const QString dossier = final.absolutePath();
    // Up to 16 random 64-bit hexadecimal names are tried; NewOnly makes open fail instead of
    // reusing an existing file, so a collision never overwrites anything.
    for (int essai = 0; essai < 16; ++essai) {
        const QString candidat = dossier + QStringLiteral("/.ecriture-en-cours-") +
                                 QString::number(QRandomGenerator::global()->generate64(), 16) +
                                 QStringLiteral(".tmp");
        m_fichier.setFileName(candidat);
        // errno is cleared so that codeDeLEchec sees only what this open set.
        errno = 0;
        if (m_fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_temporaire = candidat;
            break;
        }
        const int code = codeDeLEchec();
        // Seul un nom déjà pris fait essayer un autre nom.
        if (!QFileInfo::exists(candidat))
            return echouer(code, raison);
    }
    // Reached only when all 16 names were already taken, which is reported as EEXIST.
    if (m_temporaire.isEmpty())
        return echouer(EEXIST, raison);
    // Le fichier remplacé garde ses droits.
    if (final.exists())
        m_fichier.setPermissions(final.permissions());
    return true;
}

bool EcritureAtomique::ecrire(QByteArrayView octets, QString *raison) {
    if (!m_fichier.isOpen())
        return echouer(EBADF, raison);
    errno = 0;
    // A short write also counts as a failure; if neither errno nor Qt's text gives a code, echouer
    // turns the 0 into EIO.
    if (m_fichier.write(octets.data(), octets.size()) != octets.size())
        return echouer(codeDeLEchec(), raison);
    return true;
}

bool EcritureAtomique::positionner(qint64 position, QString *raison) {
    if (!m_fichier.isOpen())
        return echouer(EBADF, raison);
    errno = 0;
    // Used, for example, to go back to offset 0 and overwrite a header once the body is written; a
    // failed seek abandons the temporary like any other failure.
    if (!m_fichier.seek(position))
        return echouer(codeDeLEchec(), raison);
    return true;
}

bool EcritureAtomique::valider(QString *raison) {
    if (!m_fichier.isOpen())
        return echouer(EBADF, raison);
    // Une écriture que le système n'a acceptée qu'en mémoire peut encore échouer au vidage
    // (disque plein) : rien ne prend le nom final avant que tout soit sur le disque.
    errno = 0;
    if (!m_fichier.flush())
        return echouer(codeDeLEchec(), raison);
#ifdef Q_OS_UNIX
    // EINVAL : système de fichiers sans synchronisation, rien à attendre de plus.
    if (::fsync(m_fichier.handle()) != 0 && errno != EINVAL)
        return echouer(errno, raison);
#endif
    // Set after the last write and the sync; a default, invalid m_date leaves the time the system
    // gave.
    if (m_date.isValid())
        m_fichier.setFileTime(m_date, QFileDevice::FileModificationTime);
    // Closed before renaming; the rename replaces the final file in one step and leaves the old
    // content if it fails.
    m_fichier.close();
    std::error_code code;
    std::filesystem::rename(cheminSysteme(m_temporaire), cheminSysteme(m_chemin), code);
    if (code)
        return echouer(code.value(), raison);
    // Cleared once renamed, so abandonner no longer has a temporary to delete.
    m_temporaire.clear();
    synchroniserDossier(QFileInfo(m_chemin).absolutePath());
    return true;
}

// Can be called repeatedly: each step first checks whether there is anything left to do.
void EcritureAtomique::abandonner() {
    if (m_fichier.isOpen())
        m_fichier.close();
    if (!m_temporaire.isEmpty()) {
        QFile::remove(m_temporaire);
        m_temporaire.clear();
    }
}
