// Analyse et découpage des adresses, puis construction du message avec ces valeurs : quoi qu'on
// donne, le message accepté ne contient ni fin de ligne isolée ni « . » seul avant la fin, et
// ses en-têtes n'ont ni ligne de suite vide ni mot codé de plus de 75 caractères.
#include "delivery/smtp/AdresseSmtp.h"
#include "delivery/smtp/MessageMail.h"

#include <QDateTime>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QString valeur =
        QString::fromUtf8(reinterpret_cast<const char *>(donnees), static_cast<qsizetype>(taille));

    const AdresseSmtp a = AdresseSmtp::analyser(valeur);
    // When parsing finds no address, the name part must not still hold an '@'.
    if (a.adresse.isEmpty() && a.nom.contains(QLatin1Char('@')))
        std::abort();
    for (const QString &morceau : AdresseSmtp::decouperListe(valeur)) {
        // Each piece of the split list must be non-empty and already trimmed.
        if (morceau.isEmpty() || morceau != morceau.trimmed())
            std::abort();
        AdresseSmtp::analyser(morceau);
    }
    AdresseSmtp::formaterListe(valeur);

    MessageMail::Parametres p;
    p.hdrFrom = valeur;
    p.hdrTo = valeur;
    p.hdrSubject = valeur;
    p.charSet = QStringLiteral("windows-1252");
    p.mailMessage = {valeur, valeur};
    // The options are taken from the input size so one corpus covers several settings. A size of 6
    // allows 8-bit, wraps, and sets the line limit to 6.
    p.allow8bitChars = taille % 2 == 0;
    p.wrapMessageText = taille % 3 == 0;
    p.wrapMsgMaxLineLen = static_cast<int>(taille % 80);
    // A refusal is allowed only when the value holds a line ending. The headers are then cleared
    // so construire still runs on the body.
    if (!MessageMail::verifier(p, nullptr)) {
        if (!AdresseSmtp::contientFinDeLigne(valeur))
            std::abort();
        p.hdrFrom.clear();
        p.hdrTo.clear();
        p.hdrSubject.clear();
    }
    const QByteArray message =
        MessageMail::construire(p, QDateTime::fromSecsSinceEpoch(1544274185), [] { return quint16(0); });
    if (!message.endsWith("\r\n.\r\n") && message != ".\r\n")
        std::abort();
    // chopped(3) removes only the final ".\r\n" and keeps the CRLF before it. An earlier lone-dot
    // line is therefore still caught.
    const QByteArray avantFin = message.chopped(3);
    if (avantFin.indexOf("\r\n.\r\n") >= 0 || avantFin.startsWith(".\r\n"))
        std::abort();
    const qsizetype finEntetes = message.indexOf("\r\n\r\n");
    if (finEntetes >= 0) {
        // Only the header block is checked here: no blank continuation line, and no encoded word
        // longer than 75 bytes.
        for (const QByteArray &ligne : message.left(finEntetes).split('\n')) {
            const QByteArray texte = ligne.endsWith('\r') ? ligne.chopped(1) : ligne;
            if (texte.startsWith(' ') && texte.trimmed().isEmpty())
                std::abort();
            for (const QByteArray &mot : texte.split(' '))
                if (mot.startsWith("=?") && mot.endsWith("?=") && mot.size() > 75)
                    std::abort();
        }
    }
    // Every LF must follow a CR, and every CR must be followed by an LF.
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message.at(i);
        if (c == '\n' && (i == 0 || message.at(i - 1) != '\r'))
            std::abort();
        if (c == '\r' && (i + 1 == message.size() || message.at(i + 1) != '\n'))
            std::abort();
    }
    return 0;
}
