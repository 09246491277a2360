/*
 * Supports the SMTP AUTH exchange. Mechanism names announced in EHLO lines are collected, one is
 * picked from them, and the next one is given after a refusal. The PLAIN and CRAM payloads are
 * built as raw bytes that the caller Base64-encodes, and the CRAM challenge is decoded from a 334
 * reply. No state is kept between calls.
 */
#include "delivery/smtp/AuthentificationSmtp.h"

#include <QMessageAuthenticationCode>

namespace AuthentificationSmtp {

namespace {
// Un serveur qui annonce des noms sans fin ne fait pas grossir la liste au-delà.
constexpr qsizetype NombreMaxMecanismes = 64;
} // namespace

void collecterMecanismes(const QString &ligne, QStringList &noms) {
    QString texte = ligne.trimmed().toUpper();
    // Ten characters is the minimum that holds a code, a separator, "AUTH", a blank or '=' and one
    // name character.
    if (texte.size() <= 9)
        return;
    texte.remove(0, 4);
    if (!texte.startsWith(QLatin1String("AUTH ")) && !texte.startsWith(QLatin1String("AUTH=")))
        return;
    QString reste = texte.mid(5);
    // Any further '=' also separates names. For example, "250-AUTH=LOGIN CRAM-MD5" yields LOGIN
    // and CRAM-MD5.
    reste.replace(QLatin1Char('='), QLatin1Char(' '));
    const QStringList morceaux = reste.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &n : morceaux)
        if (!noms.contains(n) && noms.size() < NombreMaxMecanismes)
            noms.append(n);
}

TSmtpAuthType choisir(const QStringList &noms) {
    auto annonce = [&noms](const char *n) {
        return noms.contains(QLatin1String(n), Qt::CaseInsensitive);
    };
    // Each later test overrides the earlier ones, so the last match in this order wins: a server
    // announcing PLAIN and CRAM-MD5 gets CRAM-MD5.
    TSmtpAuthType choix = smtpAuthNone;
    if (annonce("PLAIN"))
        choix = smtpAuthPlain;
    if (annonce("LOGIN"))
        choix = smtpAuthLogin;
    if (annonce("CRAM-SHA1"))
        choix = smtpAuthCramSha1;
    if (annonce("CRAM-MD5"))
        choix = smtpAuthCramMD5;
    if (annonce("NTLM") || annonce("GSSAPI NTLM"))
        choix = smtpAuthNtlm;
    return choix == smtpAuthNone ? smtpAuthCramMD5 : choix;
}

TSmtpAuthType suivant(TSmtpAuthType refuse) {
    switch (refuse) {
    case smtpAuthNtlm:
        return smtpAuthCramMD5;
    case smtpAuthCramMD5:
        return smtpAuthCramSha1;
    case smtpAuthCramSha1:
        return smtpAuthLogin;
    case smtpAuthLogin:
        return smtpAuthPlain;
    default:
        // PLAIN, smtpAuthNone and any other value end the chain.
        return smtpAuthNone;
    }
}

QByteArray nom(TSmtpAuthType type) {
    switch (type) {
    case smtpAuthPlain:
        return QByteArrayLiteral("PLAIN");
    case smtpAuthLogin:
        return QByteArrayLiteral("LOGIN");
    case smtpAuthCramMD5:
        return QByteArrayLiteral("CRAM-MD5");
    case smtpAuthCramSha1:
        return QByteArrayLiteral("CRAM-SHA1");
    case smtpAuthNtlm:
        return QByteArrayLiteral("NTLM");
    default:
        return {};
    }
}

QByteArray chargePlain(const QByteArray &compte, const QByteArray &motDePasse) {
    QByteArray charge(1, '\0');
    charge.append(compte).append('\0').append(motDePasse);
    return charge;
}

QByteArray reponseCram(const QByteArray &compte, const QByteArray &motDePasse, const QByteArray &defi,
                       bool sha1) {
    // The password is the HMAC key and the challenge is the message.
    const QByteArray condense = QMessageAuthenticationCode::hash(
        defi, motDePasse, sha1 ? QCryptographicHash::Sha1 : QCryptographicHash::Md5);
    QByteArray reponse = compte;
    reponse.append(' ').append(condense.toHex());
    return reponse;
}

std::optional<QByteArray> defiDepuisReponse(const QString &reponse) {
    // A reply of four characters or fewer, such as "334 ", carries no challenge.
    if (reponse.size() <= 4)
        return std::nullopt;
    const auto decode = QByteArray::fromBase64Encoding(reponse.mid(4).trimmed().toLatin1(),
                                                       QByteArray::AbortOnBase64DecodingErrors);
    // AbortOnBase64DecodingErrors makes invalid characters fail the decoding instead of being
    // skipped, so a garbled challenge gives nullopt rather than partial bytes.
    if (!decode)
        return std::nullopt;
    return *decode;
}

} // namespace AuthentificationSmtp
