/*
 * Connects to a TSmtpCli's signals and logs each one as a text event in arrival order; nombreFins
 * and dernierCode then scan that log by its "fin:" prefix. The journal is the connection context,
 * so its slots stop firing once it is destroyed.
 */
#include "support/JournalSmtp.h"

#include "delivery/smtp/TSmtpCli.h"

#include <algorithm>

JournalSmtp::JournalSmtp(TSmtpCli &client) {
    // A nonzero code counts as a failure here, so erreurs gets one ErrorMessage per failed
    // request, in the same order as the matching "fin:" entries.
    connect(&client, &TSmtpCli::OnRequestDone, this, [this](TSmtpCli *s, TSmtpRequest rq, quint16 code) {
        evenements << QStringLiteral("fin:%1:%2").arg(rq).arg(code);
        if (code != 0)
            erreurs << s->ErrorMessage();
    });
    connect(&client, &TSmtpCli::OnSessionConnected, this,
            [this](TSmtpCli *, quint16 code) { evenements << QStringLiteral("connexion:%1").arg(code); });
    connect(&client, &TSmtpCli::OnSessionClosed, this,
            [this](TSmtpCli *, quint16 code) { evenements << QStringLiteral("deconnexion:%1").arg(code); });
}

qsizetype JournalSmtp::nombreFins() const {
    return std::count_if(evenements.cbegin(), evenements.cend(),
                         [](const QString &e) { return e.startsWith(QLatin1String("fin:")); });
}

quint16 JournalSmtp::dernierCode() const {
    // Scans backward for the latest "fin:" entry: section 2 of "fin:3:250" is "250".
    for (qsizetype i = evenements.size() - 1; i >= 0; --i)
        if (evenements.at(i).startsWith(QLatin1String("fin:")))
            return static_cast<quint16>(evenements.at(i).section(QLatin1Char(':'), 2).toUInt());
    return 0xFFFF;
}
