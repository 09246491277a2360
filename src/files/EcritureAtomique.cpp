#include "files/EcritureAtomique.h"

#include "files/ErreurSysteme.h"

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace EcritureAtomique {

Resultat ecrire(const QString &chemin, QByteArrayView contenu, QString *raison) {
    QSaveFile fichier(chemin);
    errno = 0;
    if (!fichier.open(QIODevice::WriteOnly)) {
        const int systeme = errno;
        const int code = QFileInfo(chemin).isDir() ? EISDIR : systeme;
        if (raison)
            *raison = ErreurSysteme::texte(code);
        return Resultat::CreationImpossible;
    }
    auto abandonner = [&](int code) {
        if (raison)
            *raison = ErreurSysteme::texte(code);
        fichier.cancelWriting();
        return Resultat::EcritureEchouee;
    };
    // commit() ne voit pas une écriture qui échoue au vidage du tampon (fichier tronqué sur un
    // disque plein, puis renommé quand même) : on vide et on synchronise nous-mêmes avant.
    errno = 0;
    if (fichier.write(contenu.data(), contenu.size()) != contenu.size() || !fichier.flush())
        return abandonner(errno);
#ifdef Q_OS_UNIX
    // EINVAL : système de fichiers sans synchronisation, rien à attendre de plus.
    if (::fsync(fichier.handle()) != 0 && errno != EINVAL)
        return abandonner(errno);
#endif
    errno = 0;
    if (!fichier.commit()) {
        if (raison)
            *raison = ErreurSysteme::texte(errno);
        return Resultat::EcritureEchouee;
    }
    return Resultat::Ecrit;
}

} // namespace EcritureAtomique
