#include "files/ErreurSysteme.h"

#include <QDir>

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

QString raison(const QFileDevice &fichier) {
    QString texte;
    switch (fichier.error()) {
    case QFileDevice::ResourceError:
        // Qt range ici le disque plein (ENOSPC) : c'est le cas qui compte pour l'utilisateur.
        texte = QStringLiteral("le disque est plein");
        break;
    case QFileDevice::ReadError:
        texte = QStringLiteral("erreur de lecture");
        break;
    case QFileDevice::WriteError:
        texte = QStringLiteral("erreur d'écriture");
        break;
    case QFileDevice::OpenError:
        texte = QStringLiteral("ouverture impossible");
        break;
    case QFileDevice::PermissionsError:
        texte = QStringLiteral("droits insuffisants");
        break;
    case QFileDevice::RenameError:
        texte = QStringLiteral("renommage impossible");
        break;
    case QFileDevice::RemoveError:
        texte = QStringLiteral("suppression impossible");
        break;
    default:
        texte = QStringLiteral("erreur d'entrée-sortie");
        break;
    }
    const QString detail = fichier.errorString();
    if (!detail.isEmpty())
        texte += QStringLiteral(" (") + detail + QLatin1Char(')');
    return texte;
}

QString cheminAffiche(const QString &chemin) {
    return QDir::toNativeSeparators(chemin);
}

} // namespace ErreurSysteme
