/*
 * Raw file helpers for tests, each a plain QFile, QFileInfo or QRandomGenerator call that signals
 * failure by a distinct return value instead of an exception.
 */
#include "support/FichiersTest.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace FichiersTest {

// An open failure returns the literal "<illisible>", so an unreadable file never compares equal to
// an empty one.
QByteArray lireTout(const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<illisible>");
    return f.readAll();
}

bool ecrireTout(const QString &chemin, const QByteArray &octets) {
    QFile f(chemin);
    // The write runs only if the open succeeds, and a short write also gives false.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

qint64 taille(const QString &chemin) {
    const QFileInfo info(chemin);
    return info.exists() ? info.size() : -1;
}

// The generator is seeded with graine, so one seed always yields one byte sequence; bounded(256)
// gives 0 to 255.
QByteArray aleatoire(qsizetype taille, quint32 graine) {
    QByteArray octets(taille, Qt::Uninitialized);
    QRandomGenerator generateur(graine);
    for (char &c : octets)
        c = static_cast<char>(generateur.bounded(256));
    return octets;
}

} // namespace FichiersTest
