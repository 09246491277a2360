/*
 * Writes a ZIP archive whose entries are stored without compression and that uses no ZIP64 fields.
 * It writes through an EcritureAtomique object. ouvrir prepares the output and a reusable read
 * buffer. Each ajouterFichier writes a local header with a placeholder CRC, streams the file
 * through the buffer while computing its CRC-32, then seeks back to patch the CRC and sizes.
 * terminer appends the central directory, built from the accumulated entries, plus the end record,
 * then validates the output. m_position and m_tailleCentral track offsets and sizes for both the
 * header fields and the size limit checks; any failure while writing goes through echouer and
 * makes the writer unusable.
 */
#include "delivery/EcrivainZip.h"

#include "files/ErreurSysteme.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <zlib.h>

namespace {

// Record signatures of the ZIP format; ajouter32 writes them little-endian at the start of each
// record.
constexpr quint32 SignatureEnTeteLocal = 0x04034b50;
constexpr quint32 SignatureEnTeteCentral = 0x02014b50;
constexpr quint32 SignatureFin = 0x06054b50;
// Fixed parts of each record without name, extra field or comment, matching the appends below:
// local 4+2+2+2+2+2+4+4+4+2+2 = 30, central 46, end record 22.
constexpr int TailleEnTeteLocal = 30;
constexpr int TailleEnTeteCentral = 46;
constexpr int TailleFin = 22;
// Position du CRC dans l'en-tête local ; les deux tailles suivent.
constexpr int PositionCrcEnTeteLocal = 14;
// 1.0 suffit pour lire une entrée stockée. « Créé par » Unix, version 6.3 (noms UTF-8) : avec
// l'origine MS-DOS, unzip recode les noms depuis la page OEM malgré le bit 11 et les abîme.
constexpr quint16 VersionNecessaire = 10;
// High byte is the host system, low byte the version times ten: (3 << 8) | 63 gives 831.
constexpr quint16 VersionCreateur = (3 << 8) | 63;
// Origine Unix : les attributs externes portent le mode, ici un fichier ordinaire rw-r--r--.
constexpr quint32 AttributsExternes = 0100644u << 16;
// Bit 11 : noms en UTF-8.
constexpr quint16 DrapeauUtf8 = 0x0800;
// With method 0 the compressed and uncompressed sizes are equal, which is why the same size is
// written twice in each header.
constexpr quint16 MethodeStockee = 0;
// Assez grand pour que la lecture coûte peu d'appels système, assez petit pour rester en cache.
constexpr qint64 TailleTampon = 256 * 1024;

// ZIP fields are little-endian whatever the host byte order, hence qToLittleEndian before
// appending.
void ajouter16(QByteArray &octets, quint16 valeur) {
    char brut[2];
    qToLittleEndian(valeur, brut);
    octets.append(brut, 2);
}

void ajouter32(QByteArray &octets, quint32 valeur) {
    char brut[4];
    qToLittleEndian(valeur, brut);
    octets.append(brut, 4);
}

// Date et heure DOS en heure locale ; le format ne va que de 1980 à 2107 et compte les secondes
// par deux : hors de cet intervalle on prend la borne la plus proche.
void heureDos(const QDateTime &instant, quint16 *heure, quint16 *date) {
    // Packs the fields as date = (year-1980)<<9 | month<<5 | day and time = hour<<11 | minute<<5 |
    // seconds/2. For example, 14:30:45 gives (14<<11)|(30<<5)|22 = 29654.
    const QDateTime local = instant.toLocalTime();
    const QDate jour = local.date();
    const QTime temps = local.time();
    // An invalid instant or a year before 1980 gets the smallest encodable value: year offset 0,
    // month 1, day 1, so date 33 and time 0.
    if (!local.isValid() || jour.year() < 1980) {
        *date = quint16((1 << 5) | 1);
        *heure = 0;
        return;
    }
    // Year offset 127 is the largest the 7-bit field holds; the time is clamped to 23:59:58,
    // stored as 29 two-second units.
    if (jour.year() > 2107) {
        *date = quint16((127 << 9) | (12 << 5) | 31);
        *heure = quint16((23 << 11) | (59 << 5) | 29);
        return;
    }
    *date = quint16(((jour.year() - 1980) << 9) | (jour.month() << 5) | jour.day());
    *heure = quint16((temps.hour() << 11) | (temps.minute() << 5) | (temps.second() / 2));
}

QString entreGuillemets(const QString &chemin) {
    return QStringLiteral("« ") + ErreurSysteme::cheminAffiche(chemin) + QStringLiteral(" »");
}

} // namespace

EcrivainZip::EcrivainZip(const QString &cheminArchive)
    : EcrivainZip(cheminArchive, Limites{}) {}

EcrivainZip::EcrivainZip(const QString &cheminArchive, const Limites &limites)
    : m_limites(limites)
    , m_ecriture(cheminArchive) {}

// Only an open archive needs abandoning: echouer has already abandoned a failed one, and a
// finished one must stay in place.
EcrivainZip::~EcrivainZip() {
    if (m_etat == Etat::Ouverte)
        abandonner();
}

QString EcrivainZip::nomAffiche() const {
    return entreGuillemets(m_ecriture.chemin());
}

// abandonner sets the state to Fermee, so EnEchec must be assigned afterwards to keep ouvrir from
// accepting this writer again. It returns false so callers can return its result directly.
bool EcrivainZip::echouer(const QString &message, QString *erreur) {
    abandonner();
    m_etat = Etat::EnEchec;
    if (erreur)
        *erreur = message;
    return false;
}

// Also reachable in Fermee, Terminee or EnEchec; only an open archive goes back to Fermee, which
// lets ouvrir be called again.
void EcrivainZip::abandonner() {
    m_ecriture.abandonner();
    m_tampon = QByteArray();
    if (m_etat == Etat::Ouverte)
        m_etat = Etat::Fermee;
}

bool EcrivainZip::ouvrir(QString *erreur) {
    // Only a Fermee writer may open, so a finished or failed writer cannot be reused.
    if (m_etat != Etat::Fermee) {
        if (erreur)
            *erreur = QStringLiteral("L'archive ") + nomAffiche() + QStringLiteral(" a déjà été ouverte.");
        return false;
    }
    QString raison;
    if (!m_ecriture.ouvrir(&raison)) {
        // Nothing was created, so there is nothing to abandon; the state is only marked as failed.
        m_etat = Etat::EnEchec;
        if (erreur)
            *erreur = QStringLiteral("L'archive ") + nomAffiche() +
                      QStringLiteral(" ne peut pas être créée : ") + raison;
        return false;
    }
    // One buffer is allocated per archive and reused for every file; terminer and abandonner
    // release it.
    m_tampon.resize(TailleTampon);
    m_entrees.clear();
    m_position = 0;
    m_tailleCentral = 0;
    m_etat = Etat::Ouverte;
    return true;
}

// Any write failure is fatal, because the archive may hold partial bytes. The caller updates
// m_position itself.
bool EcrivainZip::ecrire(const char *donnees, qint64 taille, QString *erreur) {
    QString raison;
    if (m_ecriture.ecrire(QByteArrayView(donnees, taille), &raison))
        return true;
    return echouer(QStringLiteral("Écriture impossible dans l'archive ") + nomAffiche() +
                       QStringLiteral(" : ") + raison + QStringLiteral(" L'archive est abandonnée."),
                   erreur);
}

bool EcrivainZip::ajouterFichier(const QString &cheminFichier, QString *erreur) {
    const QString fichier = entreGuillemets(cheminFichier);
    const QString nonAjoute =
        QStringLiteral(" : il n'a pas été ajouté à l'archive ") + nomAffiche() + QLatin1Char('.');
    // Unlike echouer, a refusal leaves the state and the output untouched, so later files can
    // still be added.
    auto refuser = [erreur](const QString &message) {
        if (erreur)
            *erreur = message;
        return false;
    };

    if (m_etat != Etat::Ouverte)
        return refuser(QStringLiteral("L'archive ") + nomAffiche() +
                       (m_etat == Etat::EnEchec ? QStringLiteral(" a été abandonnée après une erreur")
                                                : QStringLiteral(" n'est pas ouverte")) +
                       QStringLiteral(" : ") + fichier + QStringLiteral(" n'a pas été ajouté."));

    // Tout ce qui peut être vérifié avant d'écrire l'est ici : un refus laisse l'archive intacte.
    const QFileInfo info(cheminFichier);
    if (!info.exists())
        return refuser(QStringLiteral("Le fichier ") + fichier + QStringLiteral(" est introuvable") +
                       nonAjoute);
    // Un tube ou un périphérique bloquerait la lecture ; un dossier n'a pas de contenu à stocker.
    if (!info.isFile())
        return refuser(fichier +
                       QStringLiteral(" n'est pas un fichier ordinaire (dossier, tube ou périphérique)") +
                       nonAjoute);

    // Only the bare file name is stored; its UTF-8 length must fit the 16-bit name length field.
    const QByteArray nom = info.fileName().toUtf8();
    if (nom.isEmpty() || nom.size() > 0xFFFF)
        return refuser(QStringLiteral("Le nom du fichier ") + fichier +
                       QStringLiteral(" ne convient pas à une archive ZIP") + nonAjoute);
    // The end record counts entries in 16-bit fields.
    if (m_entrees.size() >= m_limites.nombreEntreesMax)
        return refuser(QStringLiteral("L'archive ") + nomAffiche() + QStringLiteral(" contient déjà ") +
                       QString::number(m_entrees.size()) +
                       QStringLiteral(" fichiers, le maximum d'une archive ZIP classique : ") + fichier +
                       QStringLiteral(" n'a pas été ajouté."));
    // The size comes from the file's metadata at check time; the read loop rechecks the bytes
    // actually read.
    const quint64 taille = quint64(info.size());
    if (taille > m_limites.tailleFichierMax)
        return refuser(QStringLiteral("Le fichier ") + fichier +
                       QStringLiteral(" est trop gros pour une archive ZIP classique (4 Gio ou plus, ") +
                       QString::number(taille) + QStringLiteral(" octets)") + nonAjoute);
    // Sizes of this entry's local header and central record, both including the name.
    const quint64 tailleLocale = quint64(TailleEnTeteLocal) + quint64(nom.size());
    const quint64 tailleCentrale = quint64(TailleEnTeteCentral) + quint64(nom.size());
    // Projects the final archive size if this entry holds the given number of data bytes. Example,
    // empty archive, 5-byte name and 1000 bytes: 0 + 35 + 1000 + 0 + 51 + 22 = 1108. The check
    // keeps every offset and size within 32 bits.
    auto depasseArchive = [&](quint64 donnees) {
        return m_position + tailleLocale + donnees + m_tailleCentral + tailleCentrale + TailleFin >
               m_limites.tailleArchiveMax;
    };
    if (depasseArchive(taille))
        return refuser(QStringLiteral("Avec le fichier ") + fichier + QStringLiteral(", l'archive ") +
                       nomAffiche() +
                       QStringLiteral(" atteindrait 4 Gio, la taille maximale d'une archive ZIP classique : "
                                      "le fichier n'a pas été ajouté."));

    QFile source(cheminFichier);
    // Unbuffered because reads already go into the large buffer.
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return refuser(QStringLiteral("Le fichier ") + fichier + QStringLiteral(" ne peut pas être lu : ") +
                       ErreurSysteme::raison(source) +
                       QStringLiteral(" ; il n'a pas été ajouté à l'archive ") + nomAffiche() +
                       QLatin1Char('.'));

    EntreeCentrale entree;
    entree.nom = nom;
    // The cast keeps the value: m_position is bounded by the depasseArchive checks on earlier
    // entries.
    entree.decalageEnTete = quint32(m_position);
    heureDos(info.lastModified(), &entree.heureDos, &entree.dateDos);

    // CRC et tailles provisoires, corrigés après la lecture.
    QByteArray enTete;
    enTete.reserve(int(tailleLocale));
    ajouter32(enTete, SignatureEnTeteLocal);
    ajouter16(enTete, VersionNecessaire);
    ajouter16(enTete, DrapeauUtf8);
    ajouter16(enTete, MethodeStockee);
    ajouter16(enTete, entree.heureDos);
    ajouter16(enTete, entree.dateDos);
    ajouter32(enTete, 0);
    ajouter32(enTete, quint32(taille));
    ajouter32(enTete, quint32(taille));
    ajouter16(enTete, quint16(nom.size()));
    // Extra field length: no extra field is written.
    ajouter16(enTete, 0);
    enTete.append(nom);
    // On failure ecrire has already called echouer, which sets the state and the message.
    if (!ecrire(enTete.constData(), enTete.size(), erreur))
        return false;

    // zlib's initial CRC value; each block updates it in read order.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    quint64 lus = 0;
    char *tampon = m_tampon.data();
    for (;;) {
        // 0 means end of file, a negative value a read error.
        const qint64 n = source.read(tampon, TailleTampon);
        if (n == 0)
            break;
        if (n < 0)
            return echouer(QStringLiteral("Lecture du fichier ") + fichier +
                               QStringLiteral(" interrompue : ") + ErreurSysteme::raison(source) +
                               QStringLiteral(". L'archive ") + nomAffiche() +
                               QStringLiteral(" est abandonnée."),
                           erreur);
        // The check runs before the block is hashed or written, so no byte beyond the limits
        // reaches the archive.
        lus += quint64(n);
        // Un fichier qui grossit pendant la lecture ne doit pas déborder les champs de 32 bits.
        if (lus > m_limites.tailleFichierMax || depasseArchive(lus))
            return echouer(QStringLiteral("Le fichier ") + fichier +
                               QStringLiteral(" a grossi pendant sa lecture au-delà de ce qu'une archive ZIP "
                                              "classique peut contenir (4 Gio). L'archive ") +
                               nomAffiche() + QStringLiteral(" est abandonnée."),
                           erreur);
        crc = crc32_z(crc, reinterpret_cast<const Bytef *>(tampon), z_size_t(n));
        if (!ecrire(tampon, n, erreur))
            return false;
    }
    source.close();

    entree.crc = quint32(crc);
    // The real byte count is recorded, not the size seen before reading.
    entree.taille = quint32(lus);
    QByteArray correction;
    ajouter32(correction, entree.crc);
    ajouter32(correction, entree.taille);
    ajouter32(correction, entree.taille);
    // Offset just past the data, where the next local header or the central directory must start.
    const quint64 fin = m_position + tailleLocale + lus;
    QString raison;
    // Seeks to the CRC field of this entry's local header and overwrites CRC, compressed size and
    // size (12 bytes), then seeks back to fin.
    if (!m_ecriture.positionner(qint64(entree.decalageEnTete) + PositionCrcEnTeteLocal, &raison) ||
        !ecrire(correction.constData(), correction.size(), erreur) ||
        !m_ecriture.positionner(qint64(fin), &raison)) {
        // If ecrire failed, echouer already ran and set its message; only a failed positioning
        // still leaves the archive open and needs echouer here.
        if (m_etat == Etat::Ouverte)
            return echouer(QStringLiteral("Écriture impossible dans l'archive ") + nomAffiche() +
                               QStringLiteral(" : ") + raison + QStringLiteral(" L'archive est abandonnée."),
                           erreur);
        return false;
    }

    // The counters and the entry list change only after the entry is fully written and patched.
    m_position = fin;
    m_tailleCentral += tailleCentrale;
    m_entrees.append(entree);
    return true;
}

bool EcrivainZip::terminer(QString *erreur) {
    if (m_etat != Etat::Ouverte) {
        if (erreur)
            *erreur = QStringLiteral("L'archive ") + nomAffiche() +
                      (m_etat == Etat::EnEchec ? QStringLiteral(" a été abandonnée après une erreur.")
                                               : QStringLiteral(" n'est pas ouverte."));
        return false;
    }

    QByteArray central;
    central.reserve(qsizetype(m_tailleCentral) + TailleFin);
    // One record per entry, in the order added, each pointing back to its local header offset.
    for (const EntreeCentrale &entree : std::as_const(m_entrees)) {
        ajouter32(central, SignatureEnTeteCentral);
        ajouter16(central, VersionCreateur);
        ajouter16(central, VersionNecessaire);
        ajouter16(central, DrapeauUtf8);
        ajouter16(central, MethodeStockee);
        ajouter16(central, entree.heureDos);
        ajouter16(central, entree.dateDos);
        ajouter32(central, entree.crc);
        ajouter32(central, entree.taille);
        ajouter32(central, entree.taille);
        ajouter16(central, quint16(entree.nom.size()));
        ajouter16(central, 0); // champ supplémentaire
        ajouter16(central, 0); // commentaire
        ajouter16(central, 0); // disque
        ajouter16(central, 0); // attributs internes
        ajouter32(central, AttributsExternes);
        ajouter32(central, entree.decalageEnTete);
        central.append(entree.nom);
    }
    // End record: disk numbers 0 and 0, entry counts for this disk and in total (identical), then
    // the directory size and offset.
    ajouter32(central, SignatureFin);
    ajouter16(central, 0);
    ajouter16(central, 0);
    ajouter16(central, quint16(m_entrees.size()));
    ajouter16(central, quint16(m_entrees.size()));
    ajouter32(central, quint32(m_tailleCentral));
    // The central directory starts right after the last entry's data, so its offset is m_position.
    ajouter32(central, quint32(m_position));
    ajouter16(central, 0); // pas de commentaire d'archive
    if (!ecrire(central.constData(), central.size(), erreur))
        return false;

    // Vidage, synchronisation et renommage : l'archive remplace d'un coup une ancienne du même nom.
    QString raison;
    // The archive only takes its final name after this validation.
    if (!m_ecriture.valider(&raison))
        return echouer(QStringLiteral("L'archive ") + nomAffiche() +
                           QStringLiteral(" n'a pas pu être mise en place : ") + raison,
                       erreur);
    // Terminee makes later calls to ajouterFichier and terminer refuse, and makes the destructor
    // leave the archive alone.
    m_tampon = QByteArray();
    m_etat = Etat::Terminee;
    return true;
}
