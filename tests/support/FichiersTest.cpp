#include "support/FichiersTest.h"

#include <QFile>

namespace FichiersTest {

QByteArray lireTout(const QString &chemin) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<illisible>");
    return f.readAll();
}

bool ecrireTout(const QString &chemin, const QByteArray &octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

} // namespace FichiersTest
