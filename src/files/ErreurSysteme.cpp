#include "files/ErreurSysteme.h"

#include <cerrno>
#include <cstring>

namespace ErreurSysteme {

QString texte(int codeErreur) {
    switch (codeErreur) {
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable.");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé.");
    case EISDIR:
        return QStringLiteral("c'est un dossier.");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier.");
    case ENOSPC:
        return QStringLiteral("plus de place sur le disque.");
    case EDQUOT:
        return QStringLiteral("quota disque dépassé.");
    case EFBIG:
        return QStringLiteral("fichier trop gros.");
    case EROFS:
        return QStringLiteral("support en lecture seule.");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long.");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé.");
    case 0:
        return QStringLiteral("erreur inconnue.");
    default:
        return QString::fromLocal8Bit(std::strerror(codeErreur)) + u'.';
    }
}

} // namespace ErreurSysteme
