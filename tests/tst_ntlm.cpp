// Authentification NTLM : calculs et messages comparés aux valeurs de test publiées du protocole
// (utilisateur « User », domaine « Domain », mot de passe « Password », défi serveur 0123456789abcdef,
// défi client aa × 8, horodatage 0), puis l'échange complet face au pair scripté.
#include "delivery/smtp/MessageNtlm.h"
#include "delivery/smtp/TSmtpCli.h"
#include "support/PairSmtpScripte.h"

#include <QHostInfo>
#include <QtTest>

namespace {

// Raw bytes from a hex literal, so the published test vectors stay readable.
QByteArray hex(const char *texte) {
    return QByteArray::fromHex(texte);
}

// Each UTF-16 code unit is written low byte first, the Unicode form NTLM strings take; "Domain"
// gives 12 bytes, hence the lengths of 12 in the AV pairs.
QByteArray utf16le(const QString &texte) {
    QByteArray b;
    for (const QChar c : texte) {
        b.append(static_cast<char>(c.unicode() & 0xFF));
        b.append(static_cast<char>(c.unicode() >> 8));
    }
    return b;
}

// Little-endian: 0x0102 is appended as bytes 02 then 01.
void ajouter16(QByteArray &b, quint16 v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

// Low 16-bit half first, so the whole value is little-endian.
void ajouter32(QByteArray &b, quint32 v) {
    ajouter16(b, static_cast<quint16>(v & 0xFFFF));
    ajouter16(b, static_cast<quint16>(v >> 16));
}

// The quint8 casts keep bytes of 0x80 and above from sign-extending before the shift; p + 1 must
// lie inside b.
quint16 lire16(const QByteArray &b, qsizetype p) {
    return static_cast<quint16>(static_cast<quint8>(b.at(p)) | (static_cast<quint8>(b.at(p + 1)) << 8));
}

quint32 lire32(const QByteArray &b, qsizetype p) {
    return lire16(b, p) | (quint32(lire16(b, p + 2)) << 16);
}

// Champ (longueur, position) d'un message NTLM, extrait du message.
QByteArray champ(const QByteArray &message, qsizetype positionChamp) {
    // A security buffer holds length (2 bytes), maximum length (2) and offset (4); this takes the
    // length at positionChamp and the offset at positionChamp + 4 and slices the message, giving a
    // shorter or empty result if the offset runs past the end.
    return message.mid(lire32(message, positionChamp + 4), lire16(message, positionChamp));
}

// Both challenges are fixed so that every computed response is deterministic and matches the
// published values.
const QByteArray DefiServeur = hex("0123456789abcdef");
const QByteArray DefiClient = hex("aaaaaaaaaaaaaaaa");

// Paires AV des valeurs publiées : nom NetBIOS du domaine « Domain », du serveur « Server », fin.
QByteArray infosCible() {
    QByteArray av;
    // Each pair is id, length, then value; the list ends with id 0 and length 0, written here as
    // one zero 32-bit word, for 36 bytes in all.
    ajouter16(av, 2);
    ajouter16(av, 12);
    av += utf16le(QStringLiteral("Domain"));
    ajouter16(av, 1);
    ajouter16(av, 12);
    av += utf16le(QStringLiteral("Server"));
    ajouter32(av, 0);
    return av;
}

// Message de défi (type 2) portant ces valeurs, drapeaux Unicode, NTLM et infos de cible.
QByteArray messageDefi(const QByteArray &infos) {
    const QByteArray cible = utf16le(QStringLiteral("Server"));
    // Header layout: signature 8 bytes, type at 8, target name buffer at 12, flags at 20, server
    // challenge at 24, 8 reserved bytes at 32, target info buffer at 40; the payload therefore
    // starts at offset 48.
    QByteArray m("NTLMSSP\0", 8);
    ajouter32(m, 2);
    ajouter16(m, static_cast<quint16>(cible.size()));
    ajouter16(m, static_cast<quint16>(cible.size()));
    ajouter32(m, 48);
    ajouter32(m, 0xe28a8233);
    m += DefiServeur;
    m += QByteArray(8, '\0');
    ajouter16(m, static_cast<quint16>(infos.size()));
    ajouter16(m, static_cast<quint16>(infos.size()));
    // The target name takes 12 bytes from 48, so the AV pairs start at 60 and the message is 96
    // bytes long.
    ajouter32(m, static_cast<quint32>(48 + cible.size()));
    m += cible;
    m += infos;
    return m;
}

// Réponse NTLMv2 publiée : NTProofStr puis le bloc client (horodatage 0, défi client, paires AV).
QByteArray reponseNtPubliee() {
    // NTProofStr, then the blob: two version bytes, six reserved zeros, the 8-byte timestamp 0,
    // the client challenge, four zeros, the AV pairs and four trailing zeros.
    return hex("68cd0ab851e51c96aabc927bebef6a1c") +
           hex("0101"
               "000000000000"
               "0000000000000000"
               "aaaaaaaaaaaaaaaa"
               "00000000") +
           infosCible() + QByteArray(4, '\0');
}

} // namespace

class TestNtlm : public QObject {
    Q_OBJECT

private slots:
    void valeursPubliees();
    void lectureDuDefi_data();
    void lectureDuDefi();
    void messageAuthentification();
    void echangeAvecLeClient();
};

void TestNtlm::valeursPubliees() {
    QCOMPARE(MessageNtlm::hachageNt(QStringLiteral("Password")), hex("a46ecfd7d3e5be03630ec990b6f5164d"));
    const QByteArray cle =
        MessageNtlm::cleNtlmV2(QStringLiteral("User"), QStringLiteral("Domain"), QStringLiteral("Password"));
    QCOMPARE(cle, hex("0c868a403bfd7a93a3001ef22ef02e3f"));

    // The last argument says whether the server sent a timestamp; false here, true below.
    const MessageNtlm::Reponses r =
        MessageNtlm::calculerReponses(cle, DefiServeur, 0, DefiClient, infosCible(), false);
    QCOMPARE(r.preuveNt, hex("68cd0ab851e51c96aabc927bebef6a1c"));
    // LMv2 is a 16-byte proof followed by the 8-byte client challenge, 24 bytes in all.
    QCOMPARE(r.reponseLm, hex("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"));
    QCOMPARE(r.cleSessionBase, hex("8de40ccadbc14a82f15cb0ad0de95ca3"));
    QCOMPARE(r.reponseNt, reponseNtPubliee());

    // Avec l'horodatage du serveur, la réponse LM n'est faite que de zéros.
    QCOMPARE(MessageNtlm::calculerReponses(cle, DefiServeur, 0, DefiClient, infosCible(), true).reponseLm,
             QByteArray(24, '\0'));
    // Unix time 0 falls 11644473600 seconds after 1601, counted here in 100-nanosecond units.
    QCOMPARE(MessageNtlm::horodatageWindows(0), Q_UINT64_C(116444736000000000));
}

void TestNtlm::lectureDuDefi_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("valide");
    const QByteArray bon = messageDefi(infosCible());
    QTest::newRow("défi complet") << bon << true;
    // 32 bytes reach the end of the server challenge: reserved bytes and the target info buffer
    // are absent, which is still accepted.
    QTest::newRow("sans infos de cible (32 octets)") << bon.left(32) << true;
    QTest::newRow("trop court") << bon.left(31) << false;
    QTest::newRow("mauvaise signature") << QByteArray("NTLMSSQ\0", 8) + bon.mid(8) << false;
    QByteArray type3 = bon;
    // Byte 8 is the low byte of the message type.
    type3[8] = 3;
    QTest::newRow("mauvais type") << type3 << false;
    QByteArray horsLimites = bon;
    // Byte 44 is the low byte of the target info offset (buffer at 40, offset 4 further); 240 lies
    // beyond the 96-byte message.
    horsLimites[44] = static_cast<char>(0xF0); // position des infos de cible au-delà du message
    QTest::newRow("infos de cible hors du message") << horsLimites << false;
    // The AV pairs end at 60 + 36 = 96, so cutting 2 bytes leaves them incomplete.
    QTest::newRow("infos de cible coupées") << bon.left(bon.size() - 2) << false;
}

void TestNtlm::lectureDuDefi() {
    QFETCH(QByteArray, message);
    QFETCH(bool, valide);
    const std::optional<MessageNtlm::Defi> defi = MessageNtlm::lireDefi(message);
    QCOMPARE(defi.has_value(), valide);
    if (valide) {
        QCOMPARE(defi->defiServeur, DefiServeur);
        // The AV list built here has no timestamp pair.
        QVERIFY(!defi->horodatageServeur);
    }
}

void TestNtlm::messageAuthentification() {
    const std::optional<MessageNtlm::Defi> defi = MessageNtlm::lireDefi(messageDefi(infosCible()));
    QVERIFY(defi);
    QCOMPARE(defi->infosCible, infosCible());
    // The user name is split at the backslash into domain and user; the workstation name is passed
    // explicitly.
    const QByteArray m =
        MessageNtlm::authentification(*defi, QStringLiteral("Domain\\User"), QStringLiteral("Password"),
                                      QStringLiteral("COMPUTER"), DefiClient, 0);
    // Authenticate buffers: LM at 12, NT at 20, domain at 28, user at 36, workstation at 44,
    // encrypted session key at 52, flags at 60.
    QVERIFY(m.startsWith(QByteArray("NTLMSSP\0\3\0\0\0", 12)));
    QCOMPARE(champ(m, 12), hex("86c35097ac9cec102554764a57cccc19aaaaaaaaaaaaaaaa"));
    QCOMPARE(champ(m, 20), reponseNtPubliee());
    QCOMPARE(champ(m, 28), utf16le(QStringLiteral("Domain")));
    QCOMPARE(champ(m, 36), utf16le(QStringLiteral("User")));
    QCOMPARE(champ(m, 44), utf16le(QStringLiteral("COMPUTER")));
    QCOMPARE(lire16(m, 52), quint16(0)); // aucune clé de session chiffrée
    QVERIFY(lire32(m, 60) & MessageNtlm::DrapeauUnicode);
}

void TestNtlm::echangeAvecLeClient() {
    PairSmtpScripte pair;
    QVERIFY(pair.ecouter());
    // The scripted replies are sent in order: EHLO capabilities listing NTLM among other methods,
    // the base64 challenge after a 334, then the 235 acceptance.
    pair.ajouterReponse("250-pair.test\r\n250-AUTH LOGIN CRAM-MD5\r\n250 AUTH NTLM\r\n");
    pair.ajouterReponse("334 " + messageDefi(infosCible()).toBase64() + "\r\n");
    pair.ajouterReponse("235 2.7.0 OK\r\n");

    TSmtpCli client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(QString::number(pair.port()));
    client.setSignOn(QStringLiteral("Outil Tetravue"));
    client.setAuthType(smtpAuthAutoSelect);
    client.setUsername(QStringLiteral("Domain\\User"));
    client.setPassword(QStringLiteral("Password"));
    // Horodatage 0 (1er janvier 1601) et défi client publiés.
    client.setHorloge(
        [] { return QDateTime::fromMSecsSinceEpoch(Q_INT64_C(-11644473600000), QTimeZone::utc()); });
    client.setDefiClientNtlm([] { return DefiClient; });

    QList<quint16> codes;
    // The handler chains Connect, then Ehlo, then Auth on each success; three zero codes mean all
    // three requests succeeded.
    connect(&client, &TSmtpCli::OnRequestDone, &client, [&](TSmtpCli *c, TSmtpRequest rq, quint16 code) {
        codes << code;
        if (code == 0 && rq == smtpConnect)
            c->Ehlo();
        else if (code == 0 && rq == smtpEhlo)
            c->Auth();
    });
    QVERIFY(client.Connect());
    QTRY_COMPARE_WITH_TIMEOUT(codes.size(), 3, 10000);
    QCOMPARE(codes, (QList<quint16>{0, 0, 0}));

    const QList<QByteArray> lignes = pair.lignesRecues();
    QCOMPARE(lignes.size(), 3);
    // Auto-select is expected to pick NTLM and send the negotiate message on the AUTH line itself.
    QCOMPARE(lignes.at(1), "AUTH NTLM " + MessageNtlm::negociation().toBase64());
    const QByteArray type3 = QByteArray::fromBase64(lignes.at(2));
    QCOMPARE(champ(type3, 20), reponseNtPubliee());
    QCOMPARE(champ(type3, 36), utf16le(QStringLiteral("User")));
    // Through the client, the workstation is the local host name in upper case, not the name
    // passed in the direct test.
    QCOMPARE(champ(type3, 44), utf16le(QHostInfo::localHostName().toUpper()));
}

QTEST_GUILESS_MAIN(TestNtlm)
#include "tst_ntlm.moc"
