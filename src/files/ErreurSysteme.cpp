/*
 * Turns filesystem failures into French messages. texte maps an errno value to a fixed sentence
 * ending in a period, and falls back on the system's strerror for codes it does not list. A
 * QFileDevice keeps only its error kind and text, so code recovers an errno value by comparing
 * that text with Qt's English wording for four codes and with strerror for each known code, and
 * falls back on the error kind. raison builds on both: it drops the final period, or names the
 * error kind followed by the system detail when no code is found.
 */
#include "files/ErreurSysteme.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstring>

namespace ErreurSysteme {

QString texte(int codeErreur) {
    // Some codes share one sentence, for example EACCES and EPERM, or EBUSY and ETXTBSY.
    switch (codeErreur) {
    case ENOENT:
        return QStringLiteral("fichier ou dossier introuvable.");
    case EACCES:
    case EPERM:
        return QStringLiteral("accès refusé (droits insuffisants).");
    case EEXIST:
        return QStringLiteral("un fichier ou un dossier porte déjà ce nom.");
    case EISDIR:
        return QStringLiteral("c'est un dossier.");
    case ENOTDIR:
        return QStringLiteral("un élément du chemin n'est pas un dossier.");
    case ENOSPC:
        return QStringLiteral("le support est plein.");
    case EDQUOT:
        return QStringLiteral("le quota d'espace disque est atteint.");
    case EFBIG:
        return QStringLiteral("fichier trop gros pour ce support.");
    case EROFS:
        return QStringLiteral("le support est protégé en écriture.");
    case ENAMETOOLONG:
        return QStringLiteral("nom de fichier trop long.");
    case EIO:
        return QStringLiteral("erreur d'entrée-sortie : le support a peut-être été retiré, ou il est "
                              "endommagé.");
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return QStringLiteral("le support a été retiré.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("trop de fichiers ouverts.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("fichier occupé.");
    // 0 arrives when code() identified nothing or errno was left at 0; it does not mean success
    // here.
    case 0:
        return QStringLiteral("erreur inconnue.");
    default:
        // The system text, whose language follows the locale, gets a period so it ends like the
        // other sentences.
        return QString::fromLocal8Bit(std::strerror(codeErreur)) + u'.';
    }
}

namespace {

// Les textes que Qt met dans errorString() : les siens, en anglais, pour quatre codes courants,
// sinon celui du système.
bool texteDuCode(const QString &texteSysteme, int codeErreur) {
    const char *anglais = nullptr;
    switch (codeErreur) {
    case EACCES:
        anglais = "Permission denied";
        break;
    case EMFILE:
        anglais = "Too many open files";
        break;
    case ENOENT:
        anglais = "No such file or directory";
        break;
    case ENOSPC:
        anglais = "No space left on device";
        break;
    default:
        break;
    }
    // Either match is enough: Qt's own English wording, or the system's strerror text for the same
    // code.
    if (anglais && texteSysteme == QLatin1String(anglais))
        return true;
    // The caller already trimmed texteSysteme, so only the strerror side is trimmed here.
    return texteSysteme == QString::fromLocal8Bit(std::strerror(codeErreur)).trimmed();
}

} // namespace

int code(const QFileDevice &fichier) {
    // No error gives 0 at once, before any text matching.
    if (fichier.error() == QFileDevice::NoError)
        return 0;
    // The first code whose text matches wins, in this order.
    static const int Connus[] = {ENOSPC,       EDQUOT, EROFS,  EACCES,  EPERM, EIO,    ENODEV,
                                 ENXIO,        ENOENT, EISDIR, ENOTDIR, EFBIG, EMFILE, ENFILE,
#ifdef ENOMEDIUM
                                 ENOMEDIUM,
#endif
                                 ENAMETOOLONG, EBUSY,  EEXIST};
    const QString texteSysteme = fichier.errorString().trimmed();
    // For example, an errorString of "No space left on device" matches ENOSPC, the first entry,
    // through the English table.
    for (int c : Connus)
        if (texteDuCode(texteSysteme, c))
            return c;
    // Qt range sous ce genre l'écriture sur un support plein.
    if (fichier.error() == QFileDevice::ResourceError && fichier.isOpen())
        return ENOSPC;
    // A permissions error whose text matched nothing still reads as EACCES.
    if (fichier.error() == QFileDevice::PermissionsError)
        return EACCES;
    return 0;
}

QString raison(const QFileDevice &fichier) {
    const int c = code(fichier);
    // chopped(1) removes the period that every texte result ends with, so callers add their own
    // punctuation.
    if (c != 0)
        return texte(c).chopped(1);
    QString texte;
    switch (fichier.error()) {
    case QFileDevice::ResourceError:
        texte = QStringLiteral("ressources du système épuisées");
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
    // Un détail qui ne dit rien (« Erreur inconnue ») n'est pas montré.
    const QString detail = fichier.errorString().trimmed();
    // Both the translated and the untranslated form of the message are filtered, whatever
    // translation is loaded.
    const QString inconnue = QCoreApplication::translate("QIODevice", "Unknown error");
    if (!detail.isEmpty() && detail != inconnue && detail != QLatin1String("Unknown error"))
        texte += QStringLiteral(" (") + detail + QLatin1Char(')');
    return texte;
}

QString cheminAffiche(const QString &chemin) {
    // Only the separators change; the path is not made absolute.
    return QDir::toNativeSeparators(chemin);
}

} // namespace ErreurSysteme
