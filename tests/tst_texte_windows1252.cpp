/*
 * Checks the Windows-1252 converter in both directions. The rows from encoder_data feed encoder
 * one at a time and fix the exact bytes for three kinds of input: characters the page has,
 * look-alike fallbacks, and characters with no look-alike. Three exhaustive loops then check the
 * whole table. All 256 bytes must decode to distinct characters and re-encode unchanged. Decoding
 * must match Qt's own windows-1252 decoder wherever the page defines the byte. Every non-surrogate
 * character of the Basic Multilingual Plane must encode to exactly one byte.
 */
#include "files/TexteWindows1252.h"

#include <QStringDecoder>
#include <QTest>

class TstTexteWindows1252 : public QObject {
    Q_OBJECT

private slots:
    void encoder_data();
    void encoder();
    void aller_retour_des_256_octets();
    void table_conforme_a_une_reference_independante();
    void tout_caractere_du_plan_de_base_donne_un_octet();
};

// Each row pairs a string with the exact bytes expected. The first group holds characters the page
// has directly, the group after "Sosies" checks look-alike fallbacks, and the last group checks
// that a character with no look-alike becomes a single '?'.
void TstTexteWindows1252::encoder_data() {
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QByteArray>("attendu");

    QTest::newRow("ascii") << QStringLiteral("Mon titre 1-2") << QByteArray("Mon titre 1-2");
    QTest::newRow("é") << QStringLiteral("é") << QByteArray("\xE9");
    QTest::newRow("Été") << QStringLiteral("Été") << QByteArray("\xC9t\xE9");
    QTest::newRow("œ") << QStringLiteral("œ") << QByteArray("\x9C");
    QTest::newRow("Œ Ÿ ÿ") << QStringLiteral("ŒŸÿ") << QByteArray("\x8C\x9F\xFF");
    QTest::newRow("€") << QStringLiteral("€") << QByteArray("\x80");
    QTest::newRow("N°") << QStringLiteral("N°") << QByteArray("\x4E\xB0");
    QTest::newRow("guillemets de 1252 gardés")
        << QStringLiteral("«“‘’”»") << QByteArray("\xAB\x93\x91\x92\x94\xBB");
    QTest::newRow("tirets de 1252 gardés") << QStringLiteral("–—") << QByteArray("\x96\x97");
    // The five code points the page leaves undefined pass through as the byte of the same value,
    // so those bytes survive a decode and encode round trip.
    QTest::newRow("octet indéfini 0x81")
        << QStringLiteral("\u0081\u008D\u008F\u0090\u009D") << QByteArray("\x81\x8D\x8F\x90\x9D");
    // Sosies
    QTest::newRow("ā sans accent") << QStringLiteral("ā") << QByteArray("a");
    QTest::newRow("Łódź") << QStringLiteral("Łódź")
                          << QByteArray("L\xF3"
                                        "dz");
    QTest::newRow("ő ű Ș ț") << QStringLiteral("őűȘț") << QByteArray("ouSt");
    // A letter with one accent too many falls back to the closest form the page has, here 0xDC,
    // rather than to a bare letter.
    QTest::newRow("accent de trop gardé dans 1252") << QStringLiteral("Ǖ") << QByteArray("\xDC");
    QTest::newRow("Đ ħ ı") << QStringLiteral("Đħı") << QByteArray("Dhi");
    QTest::newRow("guillemets absents de 1252") << QStringLiteral("‛‟″′") << QByteArray("'\"\"'");
    QTest::newRow("tirets exotiques") << QStringLiteral("‐‑‒―−") << QByteArray("-----");
    QTest::newRow("espaces exotiques") << QStringLiteral("a\u2003b\u2009c") << QByteArray("a b c");
    // Narrow and figure no-break spaces become the page's no-break space 0xA0, while the wide
    // spaces in the row above become a plain space.
    QTest::newRow("espaces insécables") << QStringLiteral("a\u202F!\u2007") << QByteArray("a\xA0!\xA0");
    QTest::newRow("pleine chasse") << QStringLiteral("ＡＢ１") << QByteArray("AB1");
    // Sans sosie
    QTest::newRow("ligature sans sosie") << QStringLiteral("ﬁ") << QByteArray("?");
    QTest::newRow("grec et cyrillique") << QStringLiteral("ΩЖ") << QByteArray("??");
    QTest::newRow("idéogrammes") << QStringLiteral("漢字") << QByteArray("??");
    // U+0080 and U+0085 get no byte of their own, because bytes 0x80 and 0x85 belong to other
    // characters in this page. Only the five undefined bytes pass through.
    QTest::newRow("contrôle C1 sans octet") << QStringLiteral("\u0080\u0085") << QByteArray("??");
    // A surrogate pair counts as one character and gives one '?', not two.
    QTest::newRow("paire de substitution") << QStringLiteral("a😀b") << QByteArray("a?b");
    QTest::newRow("deux paires") << QStringLiteral("😀😀") << QByteArray("??");
    // An unpaired surrogate becomes one '?' and does not swallow the character that follows it.
    QTest::newRow("demi-paire haute seule") << QString(QChar(0xD83D)) + u'x' << QByteArray("?x");
    QTest::newRow("demi-paire basse seule") << QString(QChar(0xDE00)) << QByteArray("?");
    // Empty input gives an empty array.
    QTest::newRow("vide") << QString() << QByteArray();
}

void TstTexteWindows1252::encoder() {
    QFETCH(QString, texte);
    QFETCH(QByteArray, attendu);
    QCOMPARE(TexteWindows1252::encoder(texte), attendu);
}

// Decodes all 256 byte values and encodes them back. The round trip is lossless only if the
// mapping is one-to-one, which the nested loop below checks pair by pair (256 × 255 / 2 = 32,640
// comparisons).
void TstTexteWindows1252::aller_retour_des_256_octets() {
    QByteArray tous(256, '\0');
    for (int i = 0; i < 256; ++i)
        tous[i] = char(i);
    const QString texte = TexteWindows1252::decoder(tous);
    QCOMPARE(texte.size(), 256);
    QCOMPARE(TexteWindows1252::encoder(texte), tous);

    // Spot checks: the euro sign at 0x80, undefined bytes mapped to the C1 code point of the same
    // value, Œ and œ at 0x8C and 0x9C, and a Latin-1 letter unchanged.
    QCOMPARE(texte[0x80], QChar(0x20AC));
    QCOMPARE(texte[0x81], QChar(0x0081));
    QCOMPARE(texte[0x8C], QChar(0x0152));
    QCOMPARE(texte[0x9C], QChar(0x0153));
    QCOMPARE(texte[0x9D], QChar(0x009D));
    QCOMPARE(texte[0xE9], QChar(0x00E9));
    // Deux octets ne donnent jamais le même caractère.
    for (int i = 0; i < 256; ++i)
        for (int j = i + 1; j < 256; ++j)
            QVERIFY2(texte[i] != texte[j], qPrintable(QString::number(i) + u'/' + QString::number(j)));
}

// Compares single-byte decoding with Qt's windows-1252 decoder, and skips the test when this Qt
// build has none.
void TstTexteWindows1252::table_conforme_a_une_reference_independante() {
    QStringDecoder reference("windows-1252");
    if (!reference.isValid())
        QSKIP("Pas de convertisseur windows-1252 de référence dans ce Qt.");
    for (int octet = 0; octet < 256; ++octet) {
        // The five undefined bytes are excluded, since this converter maps them through to C1 code
        // points and the reference decoder is not relied on to do the same.
        if (octet == 0x81 || octet == 0x8D || octet == 0x8F || octet == 0x90 || octet == 0x9D)
            continue;
        const char c = char(octet);
        const QString attendu = reference.decode(QByteArrayView(&c, 1));
        QCOMPARE(TexteWindows1252::decoder(QByteArrayView(&c, 1)), attendu);
    }
}

void TstTexteWindows1252::tout_caractere_du_plan_de_base_donne_un_octet() {
    // Walks all 65,536 code points of the plane except the 2,048 surrogates, which mean nothing
    // alone and are covered by the table rows.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        if (QChar::isSurrogate(u))
            continue;
        const QChar tab[1] = {QChar(char16_t(u))};
        const QByteArray o = TexteWindows1252::encoder(QStringView(tab, 1));
        QCOMPARE(o.size(), 1);
        // Un caractère que la page a tel quel revient à l'identique ; un sosie n'est jamais un
        // caractère de contrôle qui casserait une ligne ou une chaîne.
        const QString retour = TexteWindows1252::decoder(o);
        // Only a fallback, meaning a character that does not decode back to itself, is
        // constrained: its byte must be printable, so not below 0x20 and not DEL.
        if (retour != QStringView(tab, 1)) {
            const auto octet = static_cast<unsigned char>(o[0]);
            QVERIFY2(octet >= 0x20 && octet != 0x7F, qPrintable(QString::number(u, 16)));
        }
    }
}

QTEST_GUILESS_MAIN(TstTexteWindows1252)
#include "tst_texte_windows1252.moc"
