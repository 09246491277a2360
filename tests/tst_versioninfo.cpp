// Bloc de version : celui de l'outil (exécutable et test, qui lient le même bloc), puis des
// tampons fabriqués pour les tables multiples, l'ordre des blocs et les longueurs qui mentent.
#include "about/FileVersionInfo.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The text every correct reading must give: one "key=value" line per entry of EntreesOutil, in
// table order, each ended by CRLF, with the two spaces inside the compile time kept as they are.
const QString SixLignes = u"FileDescription=Tetravue\r\n"
                          u"FileVersion=2.0.0.0\r\n"
                          u"LegalCopyright=LNA\r\n"
                          u"ProductName=Tetravue\r\n"
                          u"ProductVersion=2.0.0.0\r\n"
                          u"LastCompiledTime=06/01/2018  14:12:11\r\n"_s;

// --- Fabrication de blocs au format des ressources de version -------------------------------

void ajouterMot(QByteArray &o, quint16 v) {
    // Little-endian: the low byte goes first, so 0x1234 appends 0x34 and then 0x12.
    o.append(char(v & 0xFF));
    o.append(char(v >> 8));
}

// Overwrites two bytes in place, so pos + 1 must already lie inside the array; this is why lengths
// are patched only once a block is fully built.
void ecrireMot(QByteArray &o, qsizetype pos, quint16 v) {
    o[pos] = char(v & 0xFF);
    o[pos + 1] = char(v >> 8);
}

quint16 lireMot(const QByteArray &o, qsizetype pos) {
    // The quint8 casts stop a byte such as 0xFC from being sign-extended through char before the
    // shift, so bytes FC 00 read back as 252.
    return quint16(quint8(o[pos]) | (quint8(o[pos + 1]) << 8));
}

QByteArray utf16z(const QString &s) {
    // Writes one little-endian word per UTF-16 code unit and then a zero word, so "A" becomes 41
    // 00 00 00 and "LNA" takes 8 bytes.
    QByteArray o;
    for (const QChar c : s)
        ajouterMot(o, c.unicode());
    ajouterMot(o, 0);
    return o;
}

void aligner(QByteArray &o) {
    // Pads relative to the start of this array, which is the start of the block being built. A
    // nested block stays aligned inside its parent because each child is appended at an offset
    // already padded to 4.
    while (o.size() % 4 != 0)
        o.append('\0');
}

// En-tête, clé, alignement, valeur, puis chaque enfant aligné ; wLength couvre le tout.
QByteArray bloc(const QString &cle, const QByteArray &valeur, quint16 longueurValeur, quint16 type,
                const QList<QByteArray> &enfants = {}) {
    QByteArray o;
    // The first word is a placeholder for wLength, patched at the end once the size is known.
    ajouterMot(o, 0);
    ajouterMot(o, longueurValeur);
    ajouterMot(o, type);
    o += utf16z(cle);
    aligner(o);
    o += valeur;
    for (const QByteArray &enfant : enfants) {
        aligner(o);
        o += enfant;
    }
    // Padding is only inserted before a child and never after the last one, so wLength leaves out
    // trailing padding. The cast truncates a block longer than 65535 bytes. Example: key "A" with
    // nothing else gives a 6-byte header and 4 key bytes, padded to 12, so wLength is 12.
    ecrireMot(o, 0, quint16(o.size()));
    return o;
}

QByteArray entree(const QString &nom, const QString &valeur) {
    // The value length counts UTF-16 units including the terminator, not bytes: "LNA" gives 4
    // while its value takes 8 bytes. Type 1 marks text.
    return bloc(nom, utf16z(valeur), quint16(valeur.size() + 1), 1);
}

QByteArray table(const QString &code, const QList<QPair<QString, QString>> &entrees) {
    QList<QByteArray> enfants;
    for (const auto &[nom, valeur] : entrees)
        enfants << entree(nom, valeur);
    // A string table is a text-typed block with no value, whose children are its entries in the
    // given order.
    return bloc(code, {}, 0, 1, enfants);
}

QByteArray varFileInfo() {
    // The translation is binary (type 0), so its declared length of 4 counts bytes, unlike the
    // text entries, which count UTF-16 units.
    return bloc(u"VarFileInfo"_s, {}, 0, 1,
                {bloc(u"Translation"_s, QByteArray("\x09\x04\xE4\x04", 4), 4, 0)});
}

QByteArray racine(const QList<QByteArray> &enfants) {
    // The fixed part is 52 bytes, all zero except the little-endian signature in the first four
    // bytes and byte 10. The root up to its children is a 6-byte header plus 32 bytes for
    // "VS_VERSION_INFO" and its terminator, which makes 38, padded to 40, plus 52, which gives 92
    // (PosSfi).
    QByteArray fixe(52, '\0');
    const quint32 signature = 0xFEEF04BD;
    for (int i = 0; i < 4; ++i)
        fixe[i] = char((signature >> (8 * i)) & 0xFF);
    fixe[10] = 2; // dwFileVersionMS = 2.0
    return bloc(u"VS_VERSION_INFO"_s, fixe, 52, 0, enfants);
}

const QList<QPair<QString, QString>> EntreesOutil = {
    {u"FileDescription"_s, u"Tetravue"_s}, {u"FileVersion"_s, u"2.0.0.0"_s},
    {u"LegalCopyright"_s, u"LNA"_s},       {u"ProductName"_s, u"Tetravue"_s},
    {u"ProductVersion"_s, u"2.0.0.0"_s},   {u"LastCompiledTime"_s, u"06/01/2018  14:12:11"_s},
};

QByteArray blocOutil() {
    return racine({bloc(u"StringFileInfo"_s, {}, 0, 1, {table(u"040904E4"_s, EntreesOutil)}), varFileInfo()});
}

// Lecture sur une copie exacte, allouée à part : un octet lu au-delà est vu par l'assainisseur.
QString lireSansMarge(const QByteArray &octets) {
    const qsizetype n = octets.size();
    // An empty input still allocates one byte so that the pointer is valid. fromRawData wraps the
    // copy without copying it, so the buffer ends exactly where the allocation ends, and copie
    // lives until the reader has returned.
    std::unique_ptr<char[]> copie(new char[n > 0 ? n : 1]);
    std::copy(octets.cbegin(), octets.cend(), copie.get());
    return FileVersionInfo::LireInfosVersionTampon(QByteArray::fromRawData(copie.get(), n));
}

// Positions des champs de longueur du bloc de l'outil : StringFileInfo, table, entrées.
constexpr qsizetype PosSfi = 92;
// StringFileInfo's header plus its key is 6 + 30 = 36 bytes, already a multiple of 4, so the table
// starts at 92 + 36 = 128.
constexpr qsizetype PosTable = PosSfi + 36;
// The table's 6-byte header plus "040904E4" and its terminator (18 bytes) makes 24, so the first
// entry sits at 152.
constexpr qsizetype PosPremiereEntree = PosTable + 24;

QList<qsizetype> positionsDesEntrees(const QByteArray &o) {
    QList<qsizetype> positions;
    qsizetype pos = PosPremiereEntree;
    // The walk stops at the table's declared end. It must run on an unmodified block, because a
    // corrupted length would move both the end and the steps.
    const qsizetype fin = PosTable + lireMot(o, PosTable);
    while (pos < fin) {
        positions << pos;
        const quint16 l = lireMot(o, pos);
        // Entry lengths here are always even, since everything is UTF-16, so l % 4 is 0 or 2 and
        // each step rounds up to a multiple of 4. The first entry is 6 + 32 key bytes = 38, padded
        // to 40, plus 18 value bytes = 58, so the next entry starts 60 bytes later.
        pos += l + (l % 4);
    }
    return positions;
}

// --- Petit ELF 64 bits avec une section ".tetravue_version" ----------------------------------

void ajouter32(QByteArray &o, quint32 v) {
    ajouterMot(o, quint16(v & 0xFFFF));
    ajouterMot(o, quint16(v >> 16));
}

void ajouter64(QByteArray &o, quint64 v) {
    ajouter32(o, quint32(v & 0xFFFFFFFF));
    ajouter32(o, quint32(v >> 32));
}

QByteArray elf(const QByteArray &section, const QByteArray &nomSection, quint64 decalageForce = 0,
               quint64 tailleForcee = 0) {
    // The names table holds an empty name at offset 0 and the section's name at 1. ".shstrtab"
    // follows right after that name's terminator, which is the offset the third header uses.
    const QByteArray noms = QByteArray(1, '\0') + nomSection + '\0' + ".shstrtab" + '\0';
    // The 64-byte file header is reserved first and filled at the end, once the offset of the
    // section header table is known. The section bytes start at 64.
    QByteArray o(64, '\0');
    const qsizetype debutSection = o.size();
    o += section;
    const qsizetype debutNoms = o.size();
    o += noms;
    aligner(o);
    const qsizetype debutTable = o.size();
    // Each call appends one 64-byte section header: name offset, type, flags, address, file
    // offset, size, link, info, an alignment of 1 and the entry size.
    auto entete = [&](quint32 nom, quint32 type, quint64 decalage, quint64 taille) {
        ajouter32(o, nom);
        ajouter32(o, type);
        ajouter64(o, 0);
        ajouter64(o, 0);
        ajouter64(o, decalage);
        ajouter64(o, taille);
        ajouter32(o, 0);
        ajouter32(o, 0);
        ajouter64(o, 1);
        ajouter64(o, 0);
    };
    entete(0, 0, 0, 0);
    // Type 1 is SHT_PROGBITS. A nonzero decalageForce or tailleForcee replaces the real offset or
    // size, so the header can point outside the file. Zero means "use the real value", so zero
    // itself cannot be forced.
    entete(1, 1, decalageForce ? decalageForce : quint64(debutSection),
           tailleForcee ? tailleForcee : quint64(section.size()));
    // Type 3 is SHT_STRTAB, the table holding the section names.
    entete(quint32(1 + nomSection.size() + 1), 3, quint64(debutNoms), quint64(noms.size()));
    // These are the identification bytes: magic, 64-bit class, little-endian data and version 1.
    // Nine zero bytes complete the 16-byte e_ident.
    QByteArray e("\x7f"
                 "ELF\x02\x01\x01",
                 7);
    e.append(QByteArray(9, '\0'));
    ajouterMot(e, 2);    // ET_EXEC
    ajouterMot(e, 0x3E); // x86-64
    ajouter32(e, 1);
    ajouter64(e, 0);
    ajouter64(e, 0);
    ajouter64(e, quint64(debutTable));
    ajouter32(e, 0);
    ajouterMot(e, 64);
    ajouterMot(e, 0);
    ajouterMot(e, 0);
    // e_shentsize is 64, there are three section headers, and e_shstrndx is 2 (the names table).
    // There are no program headers.
    ajouterMot(e, 64);
    ajouterMot(e, 3);
    ajouterMot(e, 2);
    o.replace(0, 64, e);
    return o;
}

QByteArray ressourceDe(const QByteArray &fichier) {
    // Reading through a QBuffer exercises the device overload on bytes that never touch the disk.
    // A failed open gives an empty array, which the reader must turn into empty text.
    QBuffer tampon;
    tampon.setData(fichier);
    if (!tampon.open(QIODevice::ReadOnly))
        return {};
    return FileVersionInfo::RessourceVersion(tampon);
}

} // namespace

class TestVersionInfo : public QObject {
    Q_OBJECT

private slots:
    // Le test lie le même bloc que l'outil : sa version fixe et ses six entrées dans l'ordre.
    void versionDuProgrammeEnCours() {
        QCOMPARE(VersionApplication(), u"2.0.0.0"_s);
        QCOMPARE(LireInfosVersion(QCoreApplication::applicationFilePath()), SixLignes);
    }

    void versionDeLOutil() {
        // The path comes from a build-time macro. The check fails, rather than skipping, when the
        // tool has not been built.
        const QString outil = QStringLiteral(TETRAVUE_DOSSIER_BIN "/outil-tetravue");
        QVERIFY2(QFile::exists(outil), "l'outil doit être construit avant ce test");
        QCOMPARE(LireInfosVersion(outil), SixLignes);
        // Extracting the raw block and decoding it separately must give the same text as the
        // one-call reader.
        const QByteArray bloc = FileVersionInfo::RessourceVersion(outil);
        QCOMPARE(FileVersionInfo::LireInfosVersionTampon(bloc), SixLignes);
        // Le bloc fabriqué ici a la même forme que celui de la construction.
        QCOMPARE(FileVersionInfo::LireInfosVersionTampon(blocOutil()), SixLignes);
    }

    void fichiersSansBloc_data() {
        QTest::addColumn<QByteArray>("contenu");
        QTest::newRow("vide") << QByteArray();
        QTest::newRow("texte") << QByteArray("Ceci n'est pas un programme.\n");
        QTest::newRow("en-tête ELF tronqué") << QByteArray("\x7f"
                                                           "ELF\x02\x01\x01");
        // The block is present but stored under ".data", so searching for the named section must
        // not find it.
        QTest::newRow("ELF sans la section") << elf(blocOutil(), ".data");
    }

    void fichiersSansBloc() {
        QFETCH(QByteArray, contenu);
        QTemporaryDir dossier;
        QVERIFY(dossier.isValid());
        const QString chemin = dossier.filePath(u"programme"_s);
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        f.close();
        // A file that exists but holds no block and a path that does not exist must both give
        // empty text.
        QCOMPARE(LireInfosVersion(chemin), QString());
        QCOMPARE(LireInfosVersion(dossier.filePath(u"absent"_s)), QString());
    }

    // Lecture de la section dans un ELF fabriqué, y compris avec des en-têtes qui mentent.
    void sectionElf_data() {
        QTest::addColumn<QByteArray>("fichier");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("section présente") << elf(blocOutil(), ".tetravue_version") << SixLignes;
        // The forced offset points far past the end of this small file.
        QTest::newRow("section hors du fichier")
            << elf(blocOutil(), ".tetravue_version", 0xFFFFFFFFFFFFull) << QString();
        // The forced size cannot fit the file. The 0 passed as the offset keeps the real offset.
        QTest::newRow("taille démesurée")
            << elf(blocOutil(), ".tetravue_version", 0, 0xFFFFFFFFFFFFFFFFull) << QString();
        // The name differs only by a trailing "s", so the section name must match exactly and not
        // as a prefix.
        QTest::newRow("nom voisin") << elf(blocOutil(), ".tetravue_versions") << QString();
        // A bare block, with no ELF around it, must still yield the six lines.
        QTest::newRow("bloc isolé") << blocOutil() << SixLignes;
    }

    void sectionElf() {
        QFETCH(QByteArray, fichier);
        QFETCH(QString, attendu);
        QCOMPARE(FileVersionInfo::LireInfosVersionTampon(ressourceDe(fichier)), attendu);
    }

    // Structures fabriquées, avec le texte exact attendu.
    void tampons_data() {
        QTest::addColumn<QByteArray>("tampon");
        QTest::addColumn<QString>("attendu");

        const QList<QPair<QString, QString>> francais = {{u"FileDescription"_s, u"Tétravue"_s},
                                                         {u"LegalCopyright"_s, u"LNA"_s}};
        // The second table's entries replace the first table's entirely, including keys the second
        // table lacks.
        QTest::newRow("deux tables : seule la seconde")
            << racine({bloc(u"StringFileInfo"_s, {}, 0, 1,
                            {table(u"040904E4"_s, EntreesOutil), table(u"040C04E4"_s, francais)}),
                       varFileInfo()})
            << u"FileDescription=Tétravue\r\nLegalCopyright=LNA\r\n"_s;
        // A second table with no entries leaves the first table's text in place.
        QTest::newRow("seconde table sans entrée")
            << racine({bloc(u"StringFileInfo"_s, {}, 0, 1,
                            {table(u"040904E4"_s, EntreesOutil), table(u"040C04E4"_s, {})})})
            << SixLignes;
        // With VarFileInfo placed first, the expected result is empty text even though
        // StringFileInfo follows it.
        QTest::newRow("VarFileInfo en premier")
            << racine(
                   {varFileInfo(), bloc(u"StringFileInfo"_s, {}, 0, 1, {table(u"040904E4"_s, EntreesOutil)})})
            << QString();
        // The key is matched without regard to case but with exact length, as the next row shows.
        QTest::newRow("clé en minuscules")
            << racine({bloc(u"stringfileinfo"_s, {}, 0, 1, {table(u"040904E4"_s, EntreesOutil)})})
            << SixLignes;
        QTest::newRow("clé plus longue")
            << racine({bloc(u"StringFileInfoX"_s, {}, 0, 1, {table(u"040904E4"_s, EntreesOutil)})})
            << QString();
        // "Comments" has no value (length 0), so its line is "Comments=" and reading goes on to
        // the next entry.
        QTest::newRow("valeur vide") << racine({bloc(
                                            u"StringFileInfo"_s, {}, 0, 1,
                                            {bloc(u"040904E4"_s, {}, 0, 1,
                                                  {bloc(u"Comments"_s, {}, 0, 1), entree(u"A"_s, u"b"_s)})})})
                                     << u"Comments=\r\nA=b\r\n"_s;
        QTest::newRow("sans enfant") << racine({}) << QString();
        QTest::newRow("tampon vide") << QByteArray() << QString();
        // Cut at 98 bytes: StringFileInfo's 6-byte header is present but its key is not.
        QTest::newRow("coupé avant la clé") << blocOutil().left(PosSfi + 6) << QString();
    }

    void tampons() {
        QFETCH(QByteArray, tampon);
        QFETCH(QString, attendu);
        QCOMPARE(lireSansMarge(tampon), attendu);
    }

    // Une entrée dont la longueur ment : les entrées d'avant restent lues telles quelles, la
    // lecture s'arrête ou se poursuit dans le tampon, jamais au-delà (vu par l'assainisseur).
    void longueurDEntreeMensongere_data() {
        QTest::addColumn<int>("entree");
        QTest::addColumn<int>("longueur");
        // 6 entries times 10 lengths make 60 rows. 6 is the size of an entry header and 0xFFFF the
        // largest word.
        const int longueurs[] = {0, 1, 5, 6, 7, 9, 0x21, 0x7FFF, 0xFFFE, 0xFFFF};
        for (int e = 0; e < EntreesOutil.size(); ++e)
            for (const int l : longueurs)
                QTest::addRow("entrée %d longueur %d", e, l) << e << l;
    }

    void longueurDEntreeMensongere() {
        QFETCH(int, entree);
        QFETCH(int, longueur);
        QByteArray tampon = blocOutil();
        const QList<qsizetype> positions = positionsDesEntrees(tampon);
        // Guards the hard-coded positions: the walk must find exactly six entries.
        QCOMPARE(positions.size(), 6);
        ecrireMot(tampon, positions.at(entree), quint16(longueur));
        const QString texte = lireSansMarge(tampon);
        QString avant;
        for (int i = 0; i < entree; ++i)
            avant += SixLignes.section(u"\r\n"_s, i, i) + u"\r\n"_s;
        QVERIFY2(texte.startsWith(avant), qPrintable(texte));
        // For lengths of 6 and above only the prefix is checked, since the corrupted entry may be
        // read as something else.
        if (longueur < 6)
            QCOMPARE(texte, avant); // entrée corrompue : la lecture s'arrête là

        // Longueur de valeur fausse : les autres entrées ne bougent pas, seule la valeur change.
        QByteArray valeur = blocOutil();
        // The word after wLength is the value length. Only that word changes here, on a fresh copy
        // of the block.
        ecrireMot(valeur, positions.at(entree) + 2, quint16(longueur));
        const QStringList lignes = lireSansMarge(valeur).split(u"\r\n"_s);
        const QStringList attendues = SixLignes.split(u"\r\n"_s);
        // Both sides split into seven parts, the six lines plus the empty text after the last
        // CRLF, which shows that no line was added or lost.
        QCOMPARE(lignes.size(), attendues.size());
        for (int i = 0; i < lignes.size(); ++i) {
            if (i == entree)
                QVERIFY2(lignes.at(i).startsWith(EntreesOutil.at(i).first + u'='), qPrintable(lignes.at(i)));
            else
                QCOMPARE(lignes.at(i), attendues.at(i));
        }
    }

    // Longueur fausse d'un bloc parent. Quand elle fait lire des octets quelconques comme des
    // tables ou des entrées, seul compte qu'aucune lecture ne sorte du tampon (assainisseur) et
    // que la lecture se termine ; les autres cas ont un texte connu.
    void longueurDeBlocMensongere_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("longueur");
        QTest::addColumn<bool>("connu");
        QTest::addColumn<QString>("attendu");
        // 36 is StringFileInfo's header plus key and 24 is the table's. Lengths one below, equal
        // to and one above the first are tried. 13 lengths times three blocks make 39 rows.
        const int longueurs[] = {0, 1, 5, 6, 7, 23, 24, 25, 36, 37, 0x7FFF, 0xFFFE, 0xFFFF};
        for (const int l : longueurs) {
            // La racine n'est jamais lue ; les tables commencent à 36 octets de StringFileInfo.
            QTest::addRow("racine longueur %d", l) << 0 << l << true << SixLignes;
            // Up to 36 bytes leave no room for any table, so the expected text is empty. At 37 the
            // full text is expected, and above that the text is not pinned.
            QTest::addRow("StringFileInfo longueur %d", l)
                << int(PosSfi) << l << (l <= 37) << (l <= 36 ? QString() : SixLignes);
            // Une table plus courte que son en-tête arrête tout avant la moindre entrée.
            QTest::addRow("table longueur %d", l) << int(PosTable) << l << (l < 6) << QString();
        }
    }

    void longueurDeBlocMensongere() {
        QFETCH(int, position);
        QFETCH(int, longueur);
        QFETCH(bool, connu);
        QFETCH(QString, attendu);
        QByteArray tampon = blocOutil();
        ecrireMot(tampon, position, quint16(longueur));
        const QString texte = lireSansMarge(tampon);
        // When the text is not pinned, the run only has to end without a sanitizer report.
        if (connu)
            QCOMPARE(texte, attendu);
    }

    // Le bloc coupé à chaque taille : texte vide ou partiel, les lignes complètes exactes.
    void tamponTronque() {
        const QByteArray complet = blocOutil();
        const QStringList attendues = SixLignes.split(u"\r\n"_s, Qt::SkipEmptyParts);
        for (qsizetype n = 0; n <= complet.size(); ++n) {
            const QString texte = lireSansMarge(complet.left(n));
            const QStringList lignes = texte.split(u"\r\n"_s, Qt::SkipEmptyParts);
            QVERIFY2(lignes.size() <= attendues.size(), qPrintable(texte));
            // The last line may be a value cut short, so only the lines before it are compared
            // exactly.
            for (qsizetype i = 0; i + 1 < lignes.size(); ++i)
                QCOMPARE(lignes.at(i), attendues.at(i));
        }
    }
};

// The macro creates a QCoreApplication, which applicationFilePath needs, without any GUI.
QTEST_GUILESS_MAIN(TestVersionInfo)
#include "tst_versioninfo.moc"
