/*
 * Formats one send-log entry as a tab-separated UTF-8 line and appends it to the log file. Ligne
 * builds the fields and passes server or user text through champ. Ajouter creates the parent
 * folder, opens the file for unbuffered append and writes the finished line in a single call. Each
 * failure fills the erreur out-parameter with the displayed path and the system reason.
 */
#include "delivery/JournalEnvois.h"

#include "files/ErreurSysteme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Un texte venu d'un serveur ne doit ni couper la ligne ni décaler les champs.
QString champ(const QString &texte) {
    QString propre;
    propre.reserve(texte.size());
    for (QChar c : texte)
        propre += c.unicode() < 32 || c.unicode() == 127 ? QLatin1Char(' ') : c;
    return propre.trimmed();
}

} // namespace

QByteArray JournalEnvois::Ligne(const Entree &entree) {
    const QStringList champs{
        entree.date.toOffsetFromUtc(entree.date.offsetFromUtc()).toString(Qt::ISODate),
        champ(entree.cle),
        champ(entree.dossier),
        entree.taille < 0 ? QStringLiteral("taille inconnue")
                          : QString::number(entree.taille) + QStringLiteral(" octets"),
        QStringLiteral("SHA-256 ") +
            (entree.sha256.isEmpty() ? QStringLiteral("inconnu") : QString::fromLatin1(entree.sha256)),
        QStringLiteral("envoi : ") + champ(entree.envoi),
        QStringLiteral("avis : ") + champ(entree.avis),
    };
    // The newline is appended to the same byte array, so Ajouter writes it together with the
    // fields.
    return champs.join(QLatin1Char('\t')).toUtf8() + '\n';
}

bool JournalEnvois::Ajouter(const QString &chemin, const Entree &entree, QString *erreur) {
    const QString dossier = QFileInfo(chemin).absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real creation failure stops
    // here.
    if (!QDir().mkpath(dossier)) {
        *erreur = QStringLiteral("Le dossier du journal des envois « %1 » n'a pas pu être créé.")
                      .arg(ErreurSysteme::cheminAffiche(dossier));
        return false;
    }
    // Ajout en fin de fichier, sans tampon : la ligne part d'une seule écriture du système.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        *erreur = QStringLiteral("Le journal des envois « %1 » n'a pas pu être ouvert : %2")
                      .arg(ErreurSysteme::cheminAffiche(chemin), ErreurSysteme::raison(fichier));
        return false;
    }
    const QByteArray ligne = Ligne(entree);
    // A short write counts as a failure, just like an error.
    if (fichier.write(ligne) != ligne.size()) {
        *erreur = QStringLiteral("La ligne du journal des envois « %1 » n'a pas pu être écrite : %2")
                      .arg(ErreurSysteme::cheminAffiche(chemin), ErreurSysteme::raison(fichier));
        return false;
    }
    return true;
}
