// Texte du courriel : conversion en windows-1252, codage de transfert, en-têtes dans l'ordre,
// date avec le décalage de zone de l'instant, adresses, corps (points doublés, fins de ligne).
#include "delivery/smtp/AdresseSmtp.h"
#include "delivery/smtp/ConversionCharset.h"
#include "delivery/smtp/MessageMail.h"
#include "support/LecteurCourrielPython.h"

#include <QtTest>

#include <ctime>

namespace {

// Aléa scripté : les valeurs données, dans l'ordre, puis 0.
MessageMail::Aleatoire aleaScripte(QList<quint16> valeurs) {
    // Shared pointer, so every copy of the returned function consumes the same queue, and the
    // lambda keeps the list alive after this function returns.
    auto reste = std::make_shared<QList<quint16>>(std::move(valeurs));
    return [reste]() -> quint16 {
        // Values come out in order, then 0 forever. For example, {0x1234, 0xABCD, 0x0000, 0xFFFE}
        // yields the "1234ABCD0000FFFE" part of the Message-ID checked in messageDeLaFenetre.
        return reste->isEmpty() ? 0 : reste->takeFirst();
    };
}

QDateTime utc(const char *iso) {
    // The trailing Z gives a UTC instant. Milliseconds are kept because the Message-ID shows them
    // ("123").
    return QDateTime::fromString(QLatin1String(iso), Qt::ISODateWithMs);
}

// Réglages de la fenêtre de transfert pour le courriel d'avis.
MessageMail::Parametres parametresFenetre() {
    // The baseline for most tests. The windows-1252 conversion, a 7bit default and allow8bitChars
    // make the accented body go out as 8bit.
    MessageMail::Parametres p;
    p.hdrFrom = QStringLiteral("dupont@exemple.test");
    p.hdrTo = QStringLiteral("tetravue@lna.test");
    p.hdrSubject = QStringLiteral("Inscription d'un tetravue pour le National");
    // The expected headers show %VER% replaced by 8.8, and ordreDeTousLesEntetes shows the same
    // for lowercase %ver%.
    p.xMailer = QStringLiteral("Composant SMTP Tetravue V%VER%");
    p.charSet = QStringLiteral("windows-1252");
    p.convertToCharset = true;
    p.defaultEncoding = smtpEnc7bit;
    p.allow8bitChars = true;
    p.mailMessage = {
        QStringLiteral("DUPONT Jean N° 01-2345-6789 vient de transférer le tetravue : Les saisons.")};
    // Appears after the '@' of the Message-ID.
    p.nomHoteLocal = QStringLiteral("poste");
    return p;
}

QStringList nomsEntetes(const QStringList &lignes) {
    QStringList noms;
    // Keeps the text before the first colon, which is the header name for each header line.
    for (const QString &l : lignes)
        noms << l.section(QLatin1Char(':'), 0, 0);
    return noms;
}

// Change la zone horaire du processus pour la durée d'un test.
class ZoneHoraire {
public:
    // Records both the old value and whether TZ was set at all, because an unset TZ and an empty
    // one are not the same. tzset makes the C library reread TZ so local time follows the new
    // zone.
    explicit ZoneHoraire(const QByteArray &zone)
        : m_avant(qgetenv("TZ"))
        , m_avaitZone(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    // Restores TZ or removes it, then rereads it, so later tests run in the zone the process had
    // before.
    ~ZoneHoraire() {
        if (m_avaitZone)
            qputenv("TZ", m_avant);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_avant;
    bool m_avaitZone;
};

} // namespace

class TestMessageMail : public QObject {
    Q_OBJECT

private slots:
    void messageDeLaFenetre();
    void ordreDeTousLesEntetes();
    void enteteNonAsciiEnMotsCodes();
    void relectureParPython_data();
    void relectureParPython();
    void date_data();
    void date();
    void codageTransfert_data();
    void codageTransfert();
    void corps_data();
    void corps();
    void lignesTropLongues();
    void conversion_data();
    void conversion();
    void analyseAdresse_data();
    void analyseAdresse();
    void decoupageListe_data();
    void decoupageListe();
    void formatageAdresses_data();
    void formatageAdresses();
    void enteteAvecFinDeLigneRefuse();
};

void TestMessageMail::messageDeLaFenetre() {
    // In December Paris is at +0100, so 13:03:05Z becomes "14:03:05 +0100" in the Date header.
    ZoneHoraire paris("Europe/Paris");
    // The expected Message-ID is the UTC instant as yyyyMMddhhmmsszzz (20181208130305123), a dot,
    // the four scripted values as four upper-case hex digits each, then '@' and the local host
    // name.
    const QByteArray message = MessageMail::construire(parametresFenetre(), utc("2018-12-08T13:03:05.123Z"),
                                                       aleaScripte({0x1234, 0xABCD, 0x0000, 0xFFFE}));
    // Sender repeats From because hdrSender is empty. ° and é become the single bytes B0 and E9.
    // The body ends with the ".\r\n" terminator after its own CR LF.
    QCOMPARE(message,
             QByteArray("From: dupont@exemple.test\r\n"
                        "To: tetravue@lna.test\r\n"
                        "Subject: Inscription d'un tetravue pour le National\r\n"
                        "Sender: dupont@exemple.test\r\n"
                        "Mime-Version: 1.0\r\n"
                        "Content-Type: text/plain; charset=\"windows-1252\"\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "Date: Sat, 8 Dec 2018 14:03:05 +0100\r\n"
                        "Message-ID: <20181208130305123.1234ABCD0000FFFE@poste>\r\n"
                        "X-Mailer: Composant SMTP Tetravue V8.8\r\n"
                        "\r\n"
                        "DUPONT Jean N\xB0 01-2345-6789 vient de transf\xE9rer le tetravue : Les saisons.\r\n"
                        ".\r\n"));
}

void TestMessageMail::ordreDeTousLesEntetes() {
    MessageMail::Parametres p = parametresFenetre();
    p.hdrReplyTo = QStringLiteral("reponse@exemple.test");
    p.hdrReturnPath = QStringLiteral("retour@exemple.test");
    p.hdrCc = QStringLiteral("copie@exemple.test");
    p.hdrSender = QStringLiteral("Secretariat <secretariat@exemple.test>");
    // Shows the subject is trimmed: "Subject: Sujet rogne" below.
    p.hdrSubject = QStringLiteral("   Sujet rogne  ");
    p.hdrPriority = smtpPriorityHigh;
    p.confirmReceipt = true;
    p.xMailer = QStringLiteral("Outil %ver%");
    // lignesEntete returns header lines without CR LF, in the order compared below. Reply-To and
    // Return-Path come before From, and the priority gives both X-Priority and Importance.
    const QStringList lignes =
        MessageMail::lignesEntete(p, smtpEnc7bit, utc("2018-12-08T13:03:05Z"), aleaScripte({}));
    QCOMPARE(
        nomsEntetes(lignes),
        (QStringList{QStringLiteral("Reply-To"), QStringLiteral("Return-Path"), QStringLiteral("From"),
                     QStringLiteral("To"), QStringLiteral("Cc"), QStringLiteral("Subject"),
                     QStringLiteral("Sender"), QStringLiteral("Mime-Version"), QStringLiteral("Content-Type"),
                     QStringLiteral("Date"), QStringLiteral("X-Priority"), QStringLiteral("Importance"),
                     QStringLiteral("Message-ID"), QStringLiteral("Disposition-Notification-To"),
                     QStringLiteral("X-Mailer")}));
    QVERIFY(lignes.contains(QStringLiteral("Subject: Sujet rogne")));
    // A display name is always written in double quotes.
    QVERIFY(lignes.contains(QStringLiteral("Sender: \"Secretariat\" <secretariat@exemple.test>")));
    // confirmReceipt produces this header, which carries the From address.
    QVERIFY(lignes.contains(QStringLiteral("Disposition-Notification-To: dupont@exemple.test")));
    QVERIFY(lignes.contains(QStringLiteral("X-Mailer: Outil 8.8")));
    QVERIFY(lignes.contains(QStringLiteral("Content-Type: text/plain; charset=\"windows-1252\"")));

    // Valeurs vides : pas d'en-tête d'adresse ni de X-Mailer, mais toujours un Subject.
    MessageMail::Parametres vide;
    // With default Parametres, Subject comes first and is kept even with an empty value, as
    // "Subject: ".
    const QStringList minimales =
        MessageMail::lignesEntete(vide, smtpEnc7bit, utc("2018-12-08T13:03:05Z"), aleaScripte({}));
    QCOMPARE(nomsEntetes(minimales), (QStringList{QStringLiteral("Subject"), QStringLiteral("Mime-Version"),
                                                  QStringLiteral("Content-Type"), QStringLiteral("Date"),
                                                  QStringLiteral("Message-ID")}));
    QCOMPARE(minimales.first(), QStringLiteral("Subject: "));
}

void TestMessageMail::enteteNonAsciiEnMotsCodes() {
    MessageMail::Parametres p = parametresFenetre();
    // Non-ASCII values become Q-encoded words in the target charset, e.g. É → =C9 and é → =E9.
    // Only the accented word is encoded: "Dupont" stays plain, and the ASCII quoted name "Dupont,
    // Jean" keeps its quotes.
    p.hdrSubject = QStringLiteral("Été");
    p.hdrFrom = QStringLiteral("Jérôme Dupont <jerome@exemple.test>");
    p.hdrTo = QStringLiteral("Hélène <h@lna.test>, \"Dupont, Jean\" <j@lna.test>");
    const QDateTime instant = utc("2018-12-08T13:03:05Z");
    // Done with 8-bit bytes allowed and forbidden: headers are encoded the same either way, and
    // only the body transfer encoding changes.
    for (const bool huitBits : {true, false}) {
        p.allow8bitChars = huitBits;
        const QByteArray message = MessageMail::construire(p, instant, aleaScripte({}));
        // Cuts just after the CR LF of the last header line, before the blank line.
        const QByteArray entetes = message.left(message.indexOf("\r\n\r\n") + 2);
        QVERIFY2(entetes.startsWith("From: =?windows-1252?Q?J=E9r=F4me?= Dupont <jerome@exemple.test>\r\n"
                                    "To: =?windows-1252?Q?H=E9l=E8ne?= <h@lna.test>, \"Dupont, Jean\" "
                                    "<j@lna.test>\r\n"
                                    "Subject: =?windows-1252?Q?=C9t=E9?=\r\n"
                                    "Sender: =?windows-1252?Q?J=E9r=F4me?= Dupont <jerome@exemple.test>\r\n"),
                 entetes.constData());
        // Every header byte must be below 0x80 in both cases.
        for (const char c : entetes)
            QVERIFY2(static_cast<quint8>(c) < 0x80, entetes.constData());
        // Le corps, lui, reste en octets windows-1252 quand ils sont permis.
        QCOMPARE(message.contains("\r\nContent-Transfer-Encoding: 8bit\r\n"), huitBits);
        QCOMPARE(message.contains("\r\nContent-Transfer-Encoding: quoted-printable\r\n"), !huitBits);
    }

    // Un nom ASCII garde ses guillemets et la ligne n'est jamais pliée, même longue.
    p.allow8bitChars = true;
    p.hdrFrom = QStringLiteral("Jean Dupont <jean@exemple.test>");
    p.hdrSubject = QString(100, QLatin1Char('s'));
    const QByteArray message = MessageMail::construire(p, instant, aleaScripte({}));
    // An ASCII name is quoted, as for Sender in ordreDeTousLesEntetes.
    QVERIFY(message.startsWith("From: \"Jean Dupont\" <jean@exemple.test>\r\n"));
    // A 100-character subject stays on one line, with no folding inserted.
    QVERIFY(message.contains(QByteArray("\r\nSubject: " + QByteArray(100, 's') + "\r\n")));
}

// Each row is built into a message, passed through LecteurCourrielPython, and the names,
// addresses, subject and body read back are compared with what was put in.
void TestMessageMail::relectureParPython_data() {
    QTest::addColumn<QString>("from");
    // Ce que le lecteur doit retrouver de l'expéditeur.
    QTest::addColumn<QString>("nomDe");
    QTest::addColumn<QString>("adresseDe");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("sujet");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QStringList>("nomsTo");
    // Faux quand le nom est trop long pour un seul mot codé : l'analyseur moderne de Python met
    // alors un blanc de plus entre deux mots codés (le décodage strict, lui, rend le nom exact).
    QTest::addColumn<bool>("nomExactPourPython");

    const QString national = QStringLiteral("Inscription d'un tetravue pour le National");
    const QString jerome = QStringLiteral("Jérôme Dupont <jerome.dupont@exemple.test>");
    const QString nomJerome = QStringLiteral("Jérôme Dupont");
    const QString adresseJerome = QStringLiteral("jerome.dupont@exemple.test");
    const QString lna = QStringLiteral("tetravue@lna.test");
    const QString w1252 = QStringLiteral("windows-1252");
    QTest::newRow("avis du concours national")
        << jerome << nomJerome << adresseJerome << lna << national << w1252 << QStringList{QString()} << true;
    QTest::newRow("sujet accentué") << jerome << nomJerome << adresseJerome << lna
                                    << QStringLiteral("Été 2024 : résultats à l'UR12") << w1252
                                    << QStringList{QString()} << true;
    QTest::newRow("nom très long : plusieurs mots codés et lignes pliées")
        << QStringLiteral("Marie-Éléonore Françoise Hélène de la Tour-Saint-Étienne du Château-Gérôme "
                          "<marie@exemple.test>")
        << QStringLiteral("Marie-Éléonore Françoise Hélène de la Tour-Saint-Étienne du Château-Gérôme")
        << QStringLiteral("marie@exemple.test") << lna << national << w1252 << QStringList{QString()} << true;
    // Covers the characters Q-encoding must escape (_, =, ?) and the quotes, parentheses,
    // backslashes and semicolon of a quoted name. The expected name has its backslash escapes
    // removed.
    QTest::newRow("caractères réservés du codage")
        << QStringLiteral("\"Jé_rô=me ?Du (pont), \\\"JD\\\"; x\" <j@exemple.test>")
        << QStringLiteral("Jé_rô=me ?Du (pont), \"JD\"; x") << QStringLiteral("j@exemple.test") << lna
        << QStringLiteral("é=?_?= (a) \"b\" ; c") << w1252 << QStringList{QString()} << true;
    // Both separators in one list; a bare address reads back with an empty name.
    QTest::newRow("liste de destinataires mêlée")
        << jerome << nomJerome << adresseJerome
        << QStringLiteral("Hélène Müller <h@lna.test>; Bob <b@lna.test>, seul@lna.test") << national << w1252
        << QStringList{QStringLiteral("Hélène Müller"), QStringLiteral("Bob"), QString()} << true;
    QTest::newRow("sujet très long") << jerome << nomJerome << adresseJerome << lna
                                     << QStringLiteral("Très long sujet accentué ").repeated(8).trimmed()
                                     << w1252 << QStringList{QString()} << true;
    // €, Œ and œ exist in windows-1252 but not in Latin-1, so the round trip shows the real
    // windows-1252 table is used.
    QTest::newRow("euro et œ de windows-1252")
        << QStringLiteral("Œdipe Lœwy <oe@exemple.test>") << QStringLiteral("Œdipe Lœwy")
        << QStringLiteral("oe@exemple.test") << lna << QStringLiteral("Œuvre à 5 €") << w1252
        << QStringList{QString()} << true;
    // Deux octets par caractère : un caractère n'est jamais partagé entre deux mots.
    QTest::newRow("utf-8, conversion coupée")
        << QStringLiteral("Élise Müller <e@exemple.test>") << QStringLiteral("Élise Müller")
        << QStringLiteral("e@exemple.test") << lna << QString(60, QChar(0xE0)) << QString()
        << QStringList{QString()} << true;
    QTest::newRow("suite de mots accentués trop longue pour un mot codé")
        << QStringLiteral("Éléonore Françoise Hélène Gérôme Bénédicte Clémence Aurélie <e@exemple.test>")
        << QStringLiteral("Éléonore Françoise Hélène Gérôme Bénédicte Clémence Aurélie")
        << QStringLiteral("e@exemple.test") << lna << national << w1252 << QStringList{QString()} << false;
}

void TestMessageMail::relectureParPython() {
    QFETCH(QString, from);
    QFETCH(QString, nomDe);
    QFETCH(QString, adresseDe);
    QFETCH(QString, to);
    QFETCH(QString, sujet);
    QFETCH(QString, charset);
    QFETCH(QStringList, nomsTo);
    QFETCH(bool, nomExactPourPython);

    MessageMail::Parametres p = parametresFenetre();
    p.hdrFrom = from;
    p.hdrTo = to;
    p.hdrSubject = sujet;
    // An empty charset column turns conversion off; otherwise the given charset replaces
    // windows-1252.
    if (charset.isEmpty())
        p.convertToCharset = false;
    else
        p.charSet = charset;
    const QByteArray message = LecteurCourrielPython::commeRecu(
        MessageMail::construire(p, utc("2018-12-08T13:03:05Z"), aleaScripte({})));

    // En-têtes : ASCII seulement, lignes de 76 caractères au plus, mots codés de 75 au plus.
    const QByteArray entetes = message.left(message.indexOf("\r\n\r\n"));
    for (const QByteArray &ligne : entetes.split('\n')) {
        // Splitting on '\n' and dropping '\r' measures each folded continuation line separately.
        const QByteArray sansFin = ligne.endsWith('\r') ? ligne.chopped(1) : ligne;
        QVERIFY2(sansFin.size() <= 76, sansFin.constData());
        for (const char c : sansFin)
            QVERIFY2(static_cast<quint8>(c) < 0x80, sansFin.constData());
        // Encoded words are found as blank-separated tokens that start with "=?".
        for (const QByteArray &mot : sansFin.split(' '))
            if (mot.startsWith("=?"))
                QVERIFY2(mot.size() <= 75, mot.constData());
    }

    QString erreur;
    const std::optional<LecteurCourrielPython::Courriel> lu = LecteurCourrielPython::lire(message, &erreur);
    QVERIFY2(lu, qPrintable(erreur));
    // The reader reported no defects in the message.
    QCOMPARE(lu->defauts, QStringList());
    QCOMPARE(lu->sujet, sujet);
    // The strictly decoded name must match exactly in every row; only the address-parser name is
    // relaxed below.
    QCOMPARE(lu->nomDeRfc2047, nomDe);
    QCOMPARE(lu->de.size(), 1);
    QCOMPARE(lu->de.first().adresse, adresseDe);
    QCOMPARE(lu->expediteur.size(), 1);
    if (nomExactPourPython) {
        QCOMPARE(lu->de.first().nom, nomDe);
        QCOMPARE(lu->expediteur.first().nom, nomDe);
    } else {
        // simplified() folds the extra blank that appears between two adjacent encoded words.
        QCOMPARE(lu->de.first().nom.simplified(), nomDe);
    }
    QStringList noms;
    for (const LecteurCourrielPython::Adresse &a : lu->a)
        noms << a.nom;
    // Names in list order; the bare address gives an empty string.
    QCOMPARE(noms, nomsTo);
    // The body comes back decoded to Unicode with a single '\n' ending.
    QCOMPARE(lu->corps,
             QStringLiteral("DUPONT Jean N° 01-2345-6789 vient de transférer le tetravue : Les saisons.\n"));
}

void TestMessageMail::date_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<QString>("attendu");
    // The offset is the one in force at that instant in the process zone, not a fixed one: +0100
    // in winter, +0200 in summer.
    QTest::newRow("Paris en hiver") << QByteArray("Europe/Paris") << QStringLiteral("2018-12-08T13:03:05Z")
                                    << QStringLiteral("Sat, 8 Dec 2018 14:03:05 +0100");
    QTest::newRow("Paris en été") << QByteArray("Europe/Paris") << QStringLiteral("2019-07-14T08:00:09Z")
                                  << QStringLiteral("Sun, 14 Jul 2019 10:00:09 +0200");
    // The 2019 switch happens at 01:00:00Z. One second before, it is 01:59:59 +0100; at the
    // switch, local time jumps to 03:00:00 +0200, skipping 02:xx.
    QTest::newRow("Paris, veille du passage à l'heure d'été")
        << QByteArray("Europe/Paris") << QStringLiteral("2019-03-31T00:59:59Z")
        << QStringLiteral("Sun, 31 Mar 2019 01:59:59 +0100");
    QTest::newRow("Paris, juste après le passage")
        << QByteArray("Europe/Paris") << QStringLiteral("2019-03-31T01:00:00Z")
        << QStringLiteral("Sun, 31 Mar 2019 03:00:00 +0200");
    // 23:30Z on 31 December is already 00:30 on 1 January in Paris, so day, month, year and
    // weekday all change.
    QTest::newRow("Paris, nouvel an") << QByteArray("Europe/Paris") << QStringLiteral("2018-12-31T23:30:00Z")
                                      << QStringLiteral("Tue, 1 Jan 2019 00:30:00 +0100");
    QTest::newRow("UTC") << QByteArray("UTC") << QStringLiteral("2018-12-08T13:03:05Z")
                         << QStringLiteral("Sat, 8 Dec 2018 13:03:05 +0000");
    // A negative offset is written with a minus sign and four digits.
    QTest::newRow("New York (signe moins)")
        << QByteArray("America/New_York") << QStringLiteral("2018-12-08T13:03:05Z")
        << QStringLiteral("Sat, 8 Dec 2018 08:03:05 -0500");
    // A half-hour zone puts the minutes in the offset: 13:03:05Z + 5:30 = 18:33:05 +0530.
    QTest::newRow("Calcutta (demi-heure)")
        << QByteArray("Asia/Kolkata") << QStringLiteral("2018-12-08T13:03:05Z")
        << QStringLiteral("Sat, 8 Dec 2018 18:33:05 +0530");
}

void TestMessageMail::date() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, instant);
    QFETCH(QString, attendu);
    ZoneHoraire changement(zone);
    QCOMPARE(MessageMail::dateRfc(QDateTime::fromString(instant, Qt::ISODate)), attendu);
}

void TestMessageMail::codageTransfert_data() {
    QTest::addColumn<QByteArray>("corps");
    QTest::addColumn<int>("parDefaut");
    QTest::addColumn<bool>("huitBits");
    QTest::addColumn<int>("attendu");
    const QByteArray ascii("Bonjour\r\n\tfin");
    const QByteArray accent("transf\xE9r\xE9");
    // Pure ASCII stays 7bit. Bytes at 0x80 or above turn 7bit into 8bit when allowed, and into
    // quoted-printable otherwise. A requested 8bit with only ASCII falls back to 7bit. Base64 and
    // quoted-printable are kept as asked.
    QTest::newRow("ASCII reste 7bit") << ascii << int(smtpEnc7bit) << true << int(smtpEnc7bit);
    QTest::newRow("8 bits permis : 7bit devient 8bit")
        << accent << int(smtpEnc7bit) << true << int(smtpEnc8bit);
    QTest::newRow("8 bits interdits : quoted-printable")
        << accent << int(smtpEnc7bit) << false << int(smtpEncQuotedPrintable);
    QTest::newRow("8bit interdit devient quoted-printable")
        << accent << int(smtpEnc8bit) << false << int(smtpEncQuotedPrintable);
    QTest::newRow("8bit sans octet spécial redevient 7bit")
        << ascii << int(smtpEnc8bit) << true << int(smtpEnc7bit);
    QTest::newRow("base64 gardé") << accent << int(smtpEncBase64) << false << int(smtpEncBase64);
    QTest::newRow("quoted-printable gardé")
        << ascii << int(smtpEncQuotedPrintable) << true << int(smtpEncQuotedPrintable);
    // The control byte 0x01 and the byte 127 are not plain 7bit text either, so they also move to
    // 8bit.
    QTest::newRow("caractère de contrôle")
        << QByteArray("a\x01") << int(smtpEnc7bit) << true << int(smtpEnc8bit);
    QTest::newRow("octet 127") << QByteArray("a\x7F") << int(smtpEnc7bit) << true << int(smtpEnc8bit);
}

void TestMessageMail::codageTransfert() {
    QFETCH(QByteArray, corps);
    QFETCH(int, parDefaut);
    QFETCH(bool, huitBits);
    QFETCH(int, attendu);
    QCOMPARE(int(MessageMail::codageTransfert(corps, static_cast<TSmtpDefaultEncoding>(parDefaut), huitBits)),
             attendu);
}

void TestMessageMail::corps_data() {
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<int>("parDefaut");
    QTest::addColumn<bool>("huitBits");
    QTest::addColumn<int>("envelopper"); // 0 : pas d'enveloppe
    QTest::addColumn<QByteArray>("attendu");
    // A leading dot is doubled so a line of the body can never read as the end-of-data line.
    QTest::newRow("point en tête doublé") << QStringList{QStringLiteral(".NET")} << int(smtpEnc7bit) << true
                                          << 0 << QByteArray("..NET\r\n.\r\n");
    QTest::newRow("ligne faite d'un point")
        << QStringList{QStringLiteral(".")} << int(smtpEnc7bit) << true << 0 << QByteArray("..\r\n.\r\n");
    // Bare LF, bare CR and CR LF all become CR LF, and dots are doubled after this split:
    // "a\n.\nb" gives a line "..".
    QTest::newRow("LF isolé devient CR LF") << QStringList{QStringLiteral("a\nb")} << int(smtpEnc7bit) << true
                                            << 0 << QByteArray("a\r\nb\r\n.\r\n");
    QTest::newRow("point caché derrière un LF") << QStringList{QStringLiteral("a\n.\nb")} << int(smtpEnc7bit)
                                                << true << 0 << QByteArray("a\r\n..\r\nb\r\n.\r\n");
    QTest::newRow("CR isolé") << QStringList{QStringLiteral("a\rb")} << int(smtpEnc7bit) << true << 0
                              << QByteArray("a\r\nb\r\n.\r\n");
    QTest::newRow("CR LF dans une ligne")
        << QStringList{QStringLiteral("a\r\nb"), QStringLiteral("c")} << int(smtpEnc7bit) << true << 0
        << QByteArray("a\r\nb\r\nc\r\n.\r\n");
    // No lines gives only the terminator; one empty line gives a CR LF before it.
    QTest::newRow("aucune ligne") << QStringList() << int(smtpEnc7bit) << true << 0 << QByteArray(".\r\n");
    QTest::newRow("une ligne vide") << QStringList{QString()} << int(smtpEnc7bit) << true << 0
                                    << QByteArray("\r\n.\r\n");
    // é → =E9, '=' → =3D, and the trailing blank → =20, so it is not lost as an end-of-line blank.
    QTest::newRow("quoted-printable") << QStringList{QStringLiteral("Café = bon ")} << int(smtpEnc7bit)
                                      << false << 0 << QByteArray("Caf=E9 =3D bon=20\r\n.\r\n");
    // The windows-1252 byte E9 in base64 is "6Q==".
    QTest::newRow("base64") << QStringList{QStringLiteral("é")} << int(smtpEncBase64) << true << 0
                            << QByteArray("6Q==\r\n.\r\n");
    // With a 10-character limit, "un deux" is 7 characters and adding " trois" would make 13, so
    // the break goes at the blank. A word with no blank is cut every 3 characters.
    QTest::newRow("enveloppe aux blancs")
        << QStringList{QStringLiteral("un deux trois quatre")} << int(smtpEnc7bit) << true << 10
        << QByteArray("un deux\r\ntrois\r\nquatre\r\n.\r\n");
    QTest::newRow("enveloppe sans blanc") << QStringList{QStringLiteral("abcdefgh")} << int(smtpEnc7bit)
                                          << true << 3 << QByteArray("abc\r\ndef\r\ngh\r\n.\r\n");
}

void TestMessageMail::corps() {
    QFETCH(QStringList, lignes);
    QFETCH(int, parDefaut);
    QFETCH(bool, huitBits);
    QFETCH(int, envelopper);
    QFETCH(QByteArray, attendu);
    MessageMail::Parametres p = parametresFenetre();
    // With ownHeaders, construire returns only the body and its terminator.
    p.ownHeaders = true; // le corps seul
    p.mailMessage = lignes;
    p.defaultEncoding = static_cast<TSmtpDefaultEncoding>(parDefaut);
    p.allow8bitChars = huitBits;
    // Wrapping is on only for a positive column.
    p.wrapMessageText = envelopper > 0;
    p.wrapMsgMaxLineLen = envelopper;
    QCOMPARE(MessageMail::construire(p, utc("2018-12-08T13:03:05Z"), aleaScripte({})), attendu);
}

void TestMessageMail::lignesTropLongues() {
    MessageMail::Parametres p = parametresFenetre();
    p.ownHeaders = true;
    // A 2501-character line with a leading dot must be cut into lines of at most 998 characters.
    const QString longue = QLatin1Char('.') + QString(2500, QLatin1Char('a'));
    p.mailMessage = {longue};
    QByteArray message = MessageMail::construire(p, utc("2018-12-08T13:03:05Z"), aleaScripte({}));
    QVERIFY(message.endsWith("\r\n.\r\n"));
    // chopped(5) removes the final CR LF and the ".\r\n" terminator.
    QList<QByteArray> lignes = message.chopped(5).split('\n');
    QByteArray recompose;
    for (QByteArray ligne : lignes) {
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        QVERIFY2(ligne.size() <= 998, QByteArray::number(ligne.size()).constData());
        // Each piece that starts with a dot carries a doubled dot; removing one dot per piece and
        // joining the pieces must give back the original line.
        recompose += ligne.startsWith('.') ? ligne.mid(1) : ligne;
    }
    QCOMPARE(recompose, longue.toLatin1());

    // Quoted-printable : lignes de 76 caractères au plus, coupures douces finies par « = ».
    p.allow8bitChars = false;
    // 200 × "=E9" is 600 characters, so quoted-printable needs several lines; every line but the
    // last ends with a soft break '='.
    p.mailMessage = {QString(200, QChar(0xE9))};
    message = MessageMail::construire(p, utc("2018-12-08T13:03:05Z"), aleaScripte({}));
    lignes = message.chopped(5).split('\n');
    QVERIFY(lignes.size() > 1);
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const QByteArray ligne = lignes.at(i).endsWith('\r') ? lignes.at(i).chopped(1) : lignes.at(i);
        QVERIFY(ligne.size() <= 76);
        QCOMPARE(ligne.endsWith('='), i + 1 < lignes.size());
    }
}

void TestMessageMail::conversion_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QByteArray>("attendu");
    // A character the charset lacks becomes '?'. A character outside the basic plane gives one
    // '?', not one per UTF-16 unit. Charset names are matched without regard to case, and "cp1252"
    // is accepted.
    QTest::newRow("N degré") << QStringLiteral("N°") << QStringLiteral("windows-1252") << QByteArray("N\xB0");
    QTest::newRow("euro et oe") << QStringLiteral("€Œ") << QStringLiteral("Windows-1252")
                                << QByteArray("\x80\x8C");
    QTest::newRow("absent de 1252") << QStringLiteral("a中b") << QStringLiteral("windows-1252")
                                    << QByteArray("a?b");
    QTest::newRow("hors plan de base : un seul ?")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QStringLiteral("cp1252") << QByteArray("x?y");
    QTest::newRow("utf-8") << QStringLiteral("é") << QStringLiteral("utf-8") << QByteArray("\xC3\xA9");
    QTest::newRow("latin-1 sans euro")
        << QStringLiteral("é€") << QStringLiteral("iso-8859-1") << QByteArray("\xE9?");
}

void TestMessageMail::conversion() {
    QFETCH(QString, texte);
    QFETCH(QString, charset);
    QFETCH(QByteArray, attendu);
    QCOMPARE(ConversionCharset::encoder(texte, charset), attendu);
}

void TestMessageMail::analyseAdresse_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("adresse");
    // Surrounding blanks are trimmed; a lone address has an empty name.
    QTest::newRow("adresse seule") << QStringLiteral("  jean@x.test ") << QString()
                                   << QStringLiteral("jean@x.test");
    QTest::newRow("nom et chevrons") << QStringLiteral("Jean Dupont <jean@x.test>")
                                     << QStringLiteral("Jean Dupont") << QStringLiteral("jean@x.test");
    QTest::newRow("chevrons seuls") << QStringLiteral("<jean@x.test>") << QString()
                                    << QStringLiteral("jean@x.test");
    QTest::newRow("nom entre guillemets avec virgule")
        << QStringLiteral("\"Dupont, Jean\" <jean@x.test>") << QStringLiteral("Dupont, Jean")
        << QStringLiteral("jean@x.test");
    // Single quotes also mark a name, even without angle brackets.
    QTest::newRow("nom entre apostrophes sans chevrons")
        << QStringLiteral("'Jean' jean@x.test") << QStringLiteral("Jean") << QStringLiteral("jean@x.test");
    QTest::newRow("guillemet protégé") << QStringLiteral("\"Le \\\"Chef\\\"\" <c@x.test>")
                                       << QStringLiteral("Le \"Chef\"") << QStringLiteral("c@x.test");
    // A single word without '@' is taken as a name, with an empty address.
    QTest::newRow("mot sans arobase : adresse vide")
        << QStringLiteral("Jean") << QStringLiteral("Jean") << QString();
    // Without angle brackets, the first word is the name and the rest is the address.
    QTest::newRow("premier mot puis le reste")
        << QStringLiteral("Jean jean@x.test") << QStringLiteral("Jean") << QStringLiteral("jean@x.test");
    // An unclosed '<' or '"' is tolerated rather than rejected.
    QTest::newRow("chevron non fermé")
        << QStringLiteral("Jean <jean@x.test") << QStringLiteral("Jean") << QStringLiteral("jean@x.test");
    QTest::newRow("guillemet non fermé") << QStringLiteral("\"Jean") << QStringLiteral("Jean") << QString();
    QTest::newRow("vide") << QString() << QString() << QString();
}

void TestMessageMail::analyseAdresse() {
    QFETCH(QString, valeur);
    QFETCH(QString, nom);
    QFETCH(QString, adresse);
    const AdresseSmtp a = AdresseSmtp::analyser(valeur);
    QCOMPARE(a.nom, nom);
    QCOMPARE(a.adresse, adresse);
}

void TestMessageMail::decoupageListe_data() {
    QTest::addColumn<QString>("liste");
    QTest::addColumn<QStringList>("morceaux");
    // Commas and semicolons split the list except inside double quotes, where a backslash-escaped
    // quote does not close the quote. Blanks are trimmed and empty pieces dropped.
    QTest::newRow("virgules et points-virgules")
        << QStringLiteral("a@x.test, b@y.test; c@z.test")
        << QStringList{QStringLiteral("a@x.test"), QStringLiteral("b@y.test"), QStringLiteral("c@z.test")};
    QTest::newRow("séparateur entre guillemets")
        << QStringLiteral("\"Dupont, Jean\" <j@x.test>; b@y.test")
        << QStringList{QStringLiteral("\"Dupont, Jean\" <j@x.test>"), QStringLiteral("b@y.test")};
    QTest::newRow("guillemet protégé ne ferme pas") << QStringLiteral("\"a\\\", b\" <j@x.test>")
                                                    << QStringList{QStringLiteral("\"a\\\", b\" <j@x.test>")};
    QTest::newRow("morceaux vides ôtés")
        << QStringLiteral(" ; , ,a@x.test,, ") << QStringList{QStringLiteral("a@x.test")};
    QTest::newRow("vide") << QString() << QStringList();
}

void TestMessageMail::decoupageListe() {
    QFETCH(QString, liste);
    QFETCH(QStringList, morceaux);
    QCOMPARE(AdresseSmtp::decouperListe(liste), morceaux);
}

void TestMessageMail::formatageAdresses_data() {
    QTest::addColumn<QString>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("adresse seule") << QStringLiteral("jean@x.test") << QStringLiteral("jean@x.test");
    // Names are always quoted. Inside them a quote and a backslash are escaped: Le "C\D" gives "Le
    // \"C\\D\"". List entries are joined with a bare comma, and a trailing separator is dropped.
    QTest::newRow("nom et adresse") << QStringLiteral("Jean Dupont <jean@x.test>")
                                    << QStringLiteral("\"Jean Dupont\" <jean@x.test>");
    QTest::newRow("liste, virgule finale ôtée") << QStringLiteral("\"Dupont, Jean\" <j@x.test>; b@y.test,")
                                                << QStringLiteral("\"Dupont, Jean\" <j@x.test>,b@y.test");
    QTest::newRow("guillemet et barre oblique protégés")
        << QStringLiteral("Le \"C\\D\" <c@x.test>") << QStringLiteral("\"Le \\\"C\\\\D\\\"\" <c@x.test>");
    // A value of blanks only gives an empty result.
    QTest::newRow("blancs seuls") << QStringLiteral("  ") << QString();
}

void TestMessageMail::formatageAdresses() {
    QFETCH(QString, valeur);
    QFETCH(QString, attendu);
    QCOMPARE(AdresseSmtp::formaterListe(valeur), attendu);
}

void TestMessageMail::enteteAvecFinDeLigneRefuse() {
    MessageMail::Parametres p = parametresFenetre();
    QString erreur;
    // The default parameters pass. A From holding CR LF would start a new header such as Bcc, so
    // verifier rejects it with a message that starts with the code 500.
    QVERIFY(MessageMail::verifier(p, &erreur));
    p.hdrFrom = QStringLiteral("a@x.test\r\nBcc: espion@x.test");
    QVERIFY(!MessageMail::verifier(p, &erreur));
    QCOMPARE(erreur,
             QStringLiteral("500 En-tête From refusé : sa valeur contient un retour chariot ou un saut de "
                            "ligne, rien n'a été envoyé."));
}

QTEST_GUILESS_MAIN(TestMessageMail)
#include "tst_messagemail.moc"
