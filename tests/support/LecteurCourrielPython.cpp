/*
 * Starts an isolated python3 on a helper script, pipes the message bytes to its stdin and maps the
 * JSON it prints into a Courriel. commeRecu turns the text sent after DATA into the bytes a server
 * keeps, ready to pass to lire.
 */
#include "support/LecteurCourrielPython.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// A JSON array of {nom, adresse} objects becomes Adresse entries; a value that is not an array
// gives an empty list, and a missing key gives an empty string.
QList<LecteurCourrielPython::Adresse> adresses(const QJsonValue &valeur) {
    QList<LecteurCourrielPython::Adresse> liste;
    for (const QJsonValue &v : valeur.toArray())
        liste.append({v[QLatin1String("nom")].toString(), v[QLatin1String("adresse")].toString()});
    return liste;
}

} // namespace

std::optional<LecteurCourrielPython::Courriel> LecteurCourrielPython::lire(const QByteArray &octets,
                                                                           QString *erreur) {
    QProcess python;
    // -I runs Python in isolated mode, ignoring environment variables and the user's site
    // packages.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-I"), QStringLiteral(TETRAVUE_DOSSIER_TESTS "/support/lire_courriel.py")});
    // erreur is written without a null check on every failure path, so callers must pass a valid
    // pointer.
    if (!python.waitForStarted(10000)) {
        *erreur = QStringLiteral("/usr/bin/python3 ne démarre pas : ") + python.errorString();
        return std::nullopt;
    }
    python.write(octets);
    // Closing stdin gives the script end of input; without it the script could block until the
    // 30-second timeout.
    python.closeWriteChannel();
    // A timeout, a crash or a nonzero exit status all report the script's stderr.
    if (!python.waitForFinished(30000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        *erreur = QStringLiteral("lecture du courriel par Python impossible : ") +
                  QString::fromUtf8(python.readAllStandardError());
        return std::nullopt;
    }
    QJsonParseError analyse;
    const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput(), &analyse).object();
    if (analyse.error != QJsonParseError::NoError) {
        *erreur = QStringLiteral("réponse de Python illisible : ") + analyse.errorString();
        return std::nullopt;
    }
    // Missing keys leave the matching fields empty instead of failing.
    Courriel c;
    c.sujet = o.value(QLatin1String("sujet")).toString();
    c.de = adresses(o.value(QLatin1String("de")));
    c.a = adresses(o.value(QLatin1String("a")));
    c.expediteur = adresses(o.value(QLatin1String("expediteur")));
    c.nomDeRfc2047 = o.value(QLatin1String("nom_rfc")).toString();
    c.corps = o.value(QLatin1String("corps")).toString();
    for (const QJsonValue &d : o.value(QLatin1String("defauts")).toArray())
        c.defauts.append(d.toString());
    return c;
}

// Trace: "A\r\n..b\r\n.\r\n" loses its final ".\r\n" to become "A\r\n..b\r\n", splits into "A\r",
// "..b\r" and "", and rejoins as "A\r\n.b\r\n". One leading dot is dropped on every line,
// including the first.
QByteArray LecteurCourrielPython::commeRecu(const QByteArray &donnees) {
    QByteArray message = donnees;
    if (message.endsWith("\r\n.\r\n"))
        message.chop(3);
    else if (message == ".\r\n")
        message.clear();
    QByteArray sortie;
    for (const QByteArray &ligne : message.split('\n')) {
        if (!sortie.isEmpty())
            sortie.append('\n');
        sortie.append(ligne.startsWith('.') ? ligne.mid(1) : ligne);
    }
    return sortie;
}
