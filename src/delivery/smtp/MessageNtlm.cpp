/*
 * Builds and reads the three NTLM messages used by SMTP AUTH NTLM, and computes the NTLMv2
 * responses that the third message carries. negociation produces message 1 with fixed flags.
 * lireDefi parses the server's message 2 into a Defi. authentification derives the NTLMv2 key from
 * the password, wraps the server's target info in the client blob, and lays out message 3 from the
 * challenge. Every multi-byte integer is written and read one byte at a time, low byte first, so
 * results do not depend on host byte order. No state is kept between calls; the caller supplies
 * the client challenge and the timestamp.
 */
#include "delivery/smtp/MessageNtlm.h"

#include "delivery/smtp/ConversionCharset.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>

namespace MessageNtlm {

namespace {

// Every message begins with these 8 bytes. The explicit length keeps the trailing zero byte in the
// array.
const QByteArray Signature("NTLMSSP\0", 8);
// Identifiers of AV pairs in the target info: the end-of-list marker and the server timestamp.
constexpr quint16 AvFin = 0;
constexpr quint16 AvHorodatage = 7;

// Low byte first, so 0x1234 is appended as 0x34 and then 0x12.
void ecrire16(QByteArray &b, quint16 v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void ecrire32(QByteArray &b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void ecrire64(QByteArray &b, quint64 v) {
    for (int i = 0; i < 8; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Bytes p and p+1 must exist. Every caller in this file checks the buffer size before reading.
quint16 lire16(const QByteArray &b, qsizetype p) {
    return static_cast<quint16>(static_cast<quint8>(b.at(p)) | (static_cast<quint8>(b.at(p + 1)) << 8));
}

quint32 lire32(const QByteArray &b, qsizetype p) {
    return static_cast<quint32>(lire16(b, p)) | (static_cast<quint32>(lire16(b, p + 2)) << 16);
}

quint64 lire64(const QByteArray &b, qsizetype p) {
    return static_cast<quint64>(lire32(b, p)) | (static_cast<quint64>(lire32(b, p + 4)) << 32);
}

// UTF-16 petit-boutiste, quel que soit l'ordre des octets de la machine.
QByteArray utf16le(const QString &texte) {
    QByteArray b;
    // Each QChar is one UTF-16 code unit and becomes two bytes. A surrogate pair passes through as
    // two units.
    b.reserve(texte.size() * 2);
    for (const QChar c : texte)
        ecrire16(b, c.unicode());
    return b;
}

QByteArray hmacMd5(const QByteArray &cle, const QByteArray &message) {
    // Qt takes the message first and the key second, the reverse of this helper's argument order.
    return QMessageAuthenticationCode::hash(message, cle, QCryptographicHash::Md5);
}

// Champ « longueur, longueur maximale, position » d'un message NTLM.
void ecrireChamp(QByteArray &entete, qsizetype longueur, qsizetype position) {
    ecrire16(entete, static_cast<quint16>(longueur));
    ecrire16(entete, static_cast<quint16>(longueur));
    ecrire32(entete, static_cast<quint32>(position));
}

// Walks the AV pairs (2-byte id, 2-byte length, value) and stops at the end marker or at a value
// that would run past the buffer. Example: an id 2 pair of length 6 moves p from 0 to 10, then an
// id 7 pair of length 8 returns the 8 bytes at offset 14.
std::optional<quint64> chercherHorodatage(const QByteArray &infos) {
    qsizetype p = 0;
    while (p + 4 <= infos.size()) {
        const quint16 id = lire16(infos, p);
        const quint16 longueur = lire16(infos, p + 2);
        if (id == AvFin || p + 4 + longueur > infos.size())
            break;
        if (id == AvHorodatage && longueur == 8)
            return lire64(infos, p + 4);
        p += 4 + longueur;
    }
    return std::nullopt;
}

} // namespace

// Both empty fields point to offset 32, the size of this message, so no payload follows.
QByteArray negociation() {
    QByteArray m = Signature;
    ecrire32(m, 1);
    ecrire32(m, DrapeauUnicode | DrapeauOem | DrapeauDemandeCible | DrapeauNtlm | DrapeauToujoursSigner |
                    DrapeauSecuriteEtendue | Drapeau128 | Drapeau56);
    ecrireChamp(m, 0, 32); // domaine
    ecrireChamp(m, 0, 32); // poste
    return m;
}

std::optional<Defi> lireDefi(const QByteArray &message) {
    // Fixed header of message 2: signature, type 2 at offset 8, flags at 20, and the 8-byte server
    // challenge at 24..31.
    if (message.size() < 32 || !message.startsWith(Signature) || lire32(message, 8) != 2)
        return std::nullopt;
    Defi defi;
    defi.drapeaux = lire32(message, 20);
    defi.defiServeur = message.mid(24, 8);
    // The target-info descriptor is at 40 (length) and 44 (offset). A shorter message has none,
    // which leaves infosCible empty and no server timestamp.
    if (message.size() >= 48) {
        const quint16 longueur = lire16(message, 40);
        const quint32 position = lire32(message, 44);
        if (longueur > 0) {
            // Offset and length are checked against the received size before mid, so a field
            // pointing outside the message rejects the whole challenge.
            if (position > static_cast<quint32>(message.size()) ||
                longueur > message.size() - static_cast<qsizetype>(position))
                return std::nullopt;
            defi.infosCible = message.mid(position, longueur);
            defi.horodatageServeur = chercherHorodatage(defi.infosCible);
        }
    }
    return defi;
}

QByteArray hachageNt(const QString &motDePasse) {
    return QCryptographicHash::hash(utf16le(motDePasse), QCryptographicHash::Md4);
}

QByteArray cleNtlmV2(const QString &utilisateur, const QString &domaine, const QString &motDePasse) {
    // Only the user name is upper-cased; the domain keeps its case.
    return hmacMd5(hachageNt(motDePasse), utf16le(utilisateur.toUpper() + domaine));
}

// With an 8-byte client challenge and no AV pairs, the blob is 2+6+8+8+4+0+4 = 32 bytes.
QByteArray blocClient(quint64 horodatage, const QByteArray &defiClient, const QByteArray &infosCible) {
    QByteArray b;
    b.append('\x01');
    b.append('\x01');
    b.append(QByteArray(6, '\0'));
    ecrire64(b, horodatage);
    b.append(defiClient);
    b.append(QByteArray(4, '\0'));
    b.append(infosCible);
    b.append(QByteArray(4, '\0'));
    return b;
}

Reponses calculerReponses(const QByteArray &cleV2, const QByteArray &defiServeur, quint64 horodatage,
                          const QByteArray &defiClient, const QByteArray &infosCible,
                          bool horodatageServeur) {
    Reponses r;
    const QByteArray bloc = blocClient(horodatage, defiClient, infosCible);
    // The server recomputes this proof from its own copy of the key, so the blob must be sent
    // unchanged after the proof.
    r.preuveNt = hmacMd5(cleV2, defiServeur + bloc);
    r.reponseNt = r.preuveNt + bloc;
    // Quand le serveur donne son horodatage, la réponse LM est remplacée par des zéros.
    r.reponseLm =
        horodatageServeur ? QByteArray(24, '\0') : hmacMd5(cleV2, defiServeur + defiClient) + defiClient;
    // Derived from the proof. authentification does not use it.
    r.cleSessionBase = hmacMd5(cleV2, r.preuveNt);
    return r;
}

// Example: 0 ms gives (11644473600×1000 + 0)×10000 = 116444736000000000 hundreds of nanoseconds.
quint64 horodatageWindows(qint64 millisecondesUnix) {
    constexpr quint64 Ecart1601 = 11644473600ULL; // secondes de 1601 à 1970
    return (Ecart1601 * 1000ULL + static_cast<quint64>(millisecondesUnix)) * 10000ULL;
}

QByteArray authentification(const Defi &defi, const QString &compte, const QString &motDePasse,
                            const QString &poste, const QByteArray &defiClient, quint64 horodatage) {
    QString domaine;
    QString utilisateur = compte;
    // Only the first backslash splits the name: "CORP\jean" gives domain CORP and user jean.
    // Without a backslash the whole name is the user.
    const qsizetype barre = compte.indexOf(QLatin1Char('\\'));
    if (barre >= 0) {
        domaine = compte.left(barre);
        utilisateur = compte.mid(barre + 1);
    }

    // When the server sent a timestamp, it replaces the caller's, and the same condition switches
    // the LM response to zeros.
    const quint64 instant = defi.horodatageServeur.value_or(horodatage);
    const Reponses r =
        calculerReponses(cleNtlmV2(utilisateur, domaine, motDePasse), defi.defiServeur, instant, defiClient,
                         defi.infosCible, defi.horodatageServeur.has_value());

    // The server's Unicode flag selects UTF-16LE for the names; otherwise they are encoded as
    // windows-1252.
    const bool unicode = (defi.drapeaux & DrapeauUnicode) != 0;
    auto texte = [unicode](const QString &s) {
        return unicode ? utf16le(s) : ConversionCharset::encoder(s, QStringLiteral("windows-1252"));
    };
    const QByteArray octetsDomaine = texte(domaine);
    const QByteArray octetsUtilisateur = texte(utilisateur);
    const QByteArray octetsPoste = texte(poste);

    quint32 drapeaux = DrapeauNtlm | DrapeauToujoursSigner | DrapeauDemandeCible;
    drapeaux |= unicode ? DrapeauUnicode : DrapeauOem;
    // Of the server's flags, only extended security, target info, 128 and 56 are echoed back; the
    // character-set bit is the one actually used.
    drapeaux |= defi.drapeaux & (DrapeauSecuriteEtendue | DrapeauInfosCible | Drapeau128 | Drapeau56);

    // 8 signature bytes, 4 type bytes, six 8-byte field descriptors (48) and 4 flag bytes total
    // 64, so the payload starts at offset 64.
    constexpr qsizetype TailleEntete = 64;
    QByteArray m = Signature;
    ecrire32(m, 3);
    qsizetype position = TailleEntete;
    // Each offset is the running sum of earlier payload sizes, so the appends below must follow
    // the descriptor order exactly.
    auto champ = [&m, &position](const QByteArray &valeur) {
        ecrireChamp(m, valeur.size(), position);
        position += valeur.size();
    };
    champ(r.reponseLm);
    champ(r.reponseNt);
    champ(octetsDomaine);
    champ(octetsUtilisateur);
    champ(octetsPoste);
    ecrireChamp(m, 0, position); // clé de session chiffrée : aucune
    ecrire32(m, drapeaux);
    m.append(r.reponseLm);
    m.append(r.reponseNt);
    m.append(octetsDomaine);
    m.append(octetsUtilisateur);
    m.append(octetsPoste);
    return m;
}

} // namespace MessageNtlm
