/*
 * Runs an SMTP session synchronously for tests. executer starts one TSmtpCli request, then runs
 * the event loop until OnRequestDone reports an end code or the wait runs out. envoyer chains the
 * requests in protocol order and stops at the first one that does not end with code 0.
 */
#include "support/EtapesSmtp.h"

#include <QTest>

std::optional<quint16> EtapesSmtp::executer(TSmtpCli &client, bool (TSmtpCli::*requete)(), int attenteMs) {
    std::optional<quint16> code;
    // The connection lasts for one request only and is removed afterwards, so a late signal from
    // an earlier request cannot write into a later step's code.
    const QMetaObject::Connection connexion = QObject::connect(
        &client, &TSmtpCli::OnRequestDone, [&code](TSmtpCli *, TSmtpRequest, quint16 fin) { code = fin; });
    // If the request method returns false, nothing was sent: there is no wait and the result stays
    // empty.
    if ((client.*requete)())
        static_cast<void>(QTest::qWaitFor([&code] { return code.has_value(); }, attenteMs));
    QObject::disconnect(connexion);
    return code;
}

QList<EtapesSmtp::Etape> EtapesSmtp::envoyer(TSmtpCli &client, int attenteMs) {
    QList<std::pair<TSmtpRequest, bool (TSmtpCli::*)()>> suite{{smtpConnect, &TSmtpCli::Connect}};
    if (client.AuthType() == smtpAuthNone) {
        suite.append({smtpHelo, &TSmtpCli::Helo});
    } else {
        suite.append({smtpEhlo, &TSmtpCli::Ehlo});
        suite.append({smtpAuth, &TSmtpCli::Auth});
    }
    suite.append(
        {{smtpMailFrom, &TSmtpCli::MailFrom}, {smtpRcptTo, &TSmtpCli::RcptTo}, {smtpData, &TSmtpCli::Data}});

    QList<Etape> etapes;
    for (const auto &[type, requete] : std::as_const(suite)) {
        Etape etape;
        etape.requete = type;
        etape.code = executer(client, requete, attenteMs);
        // Only code 0 counts as success. An empty code (a timeout) also differs from 0, so it
        // records the error too.
        if (etape.code != std::optional<quint16>(0))
            etape.erreur = client.ErrorMessage();
        etapes.append(etape);
        // The loop stops after recording the failing step. The QUIT test below reads
        // etapes.last(), which is never empty because Connect always runs first. It tests
        // has_value, not the number, so a nonzero refusal still gets a QUIT.
        if (etape.code != std::optional<quint16>(0))
            break;
    }
    // Un relais resté muet n'a pas libéré la requête en cours : QUIT ne partirait pas.
    if (client.Connected() && etapes.last().code) {
        Etape quit;
        quit.requete = smtpQuit;
        quit.code = executer(client, &TSmtpCli::Quit, attenteMs);
        etapes.append(quit);
    }
    return etapes;
}
