/*
 * Turns a QFileDevice error into a short French reason followed by Qt's own detail in parentheses,
 * and shows paths with the platform's separators. For example, PermissionsError with the detail
 * "Permission denied" gives "droits insuffisants (Permission denied)".
 */
#include "delivery/RaisonsFichier.h"

#include <QDir>

namespace RaisonsFichier {

QString cheminAffiche(const QString &chemin) {
    // On Windows, slashes become backslashes; on other platforms the path is unchanged.
    return QDir::toNativeSeparators(chemin);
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
    // Other codes, NoError and UnspecifiedError among them, get the generic wording.
    default:
        texte = QStringLiteral("erreur d'entrée-sortie");
        break;
    }
    const QString detail = fichier.errorString();
    // The detail is appended only when it is non-empty, so the text never ends in empty
    // parentheses.
    if (!detail.isEmpty())
        texte += QStringLiteral(" (") + detail + QLatin1Char(')');
    return texte;
}

} // namespace RaisonsFichier
