/*
 * Holds a slideshow project as a list of text lines. Bytes are decoded, as UTF-8 after a byte
 * order mark, as UTF-8 when valid, otherwise as Windows-1252 or Latin-1, and split on any line
 * ending. Lines can be found by whole-line, case-insensitive locale comparison and replaced one
 * for one. The whole is written back as UTF-8 with a byte order mark and CR LF through an atomic
 * write. Each load replaces all lines, and only a load changes their count.
 */
#include "builder/ModelePTE.h"

#include "files/EcritureAtomique.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace {

const QByteArray MarqueUtf8("\xEF\xBB\xBF");

void signaler(QString *erreur, const QString &message) {
    if (erreur)
        *erreur = message;
}

QString decoder(const QByteArray &octets) {
    if (octets.startsWith(MarqueUtf8)) {
        // After a byte order mark the rest is decoded as UTF-8 with no fallback, even if it holds
        // invalid sequences.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return utf8(QByteArrayView(octets).sliced(MarqueUtf8.size()));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texte = utf8(octets);
    // A single invalid sequence sends the whole text to Windows-1252; Latin-1 is used when Qt has
    // no such codec.
    if (!utf8.hasError())
        return texte;
    QStringDecoder ansi("windows-1252");
    if (ansi.isValid())
        return ansi(octets);
    return QString::fromLatin1(octets);
}

// Example: "a\r\nb\rc\n" gives ["a", "b", "c"], "a\n\nb" gives ["a", "", "b"], and an empty text
// gives no line.
QStringList decouper(const QString &texte) {
    QStringList lignes;
    qsizetype debut = 0;
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texte.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lignes.append(texte.sliced(debut, i - debut));
        // CR followed by LF counts as one line ending.
        if (c == QLatin1Char('\r') && i + 1 < n && texte.at(i + 1) == QLatin1Char('\n'))
            ++i;
        debut = i + 1;
    }
    // Text after the last line ending is kept as a final line.
    if (debut < n)
        lignes.append(texte.sliced(debut));
    return lignes;
}

} // namespace

QString ModelePTE::cheminRessource() {
    return QStringLiteral(":/ModelePTE.pte");
}

bool ModelePTE::chargerRessource(QString *erreur) {
    QFile ressource(cheminRessource());
    if (!ressource.open(QIODevice::ReadOnly)) {
        signaler(erreur, QStringLiteral("Le modèle de diaporama est introuvable dans l'application (%1).")
                             .arg(cheminRessource()));
        return false;
    }
    chargerOctets(ressource.readAll());
    return true;
}

bool ModelePTE::chargerFichier(const QString &chemin, QString *erreur) {
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly)) {
        signaler(erreur, QStringLiteral("Impossible de lire le fichier « %1 » : %2")
                             .arg(QDir::toNativeSeparators(chemin), fichier.errorString()));
        return false;
    }
    chargerOctets(fichier.readAll());
    return true;
}

void ModelePTE::chargerOctets(const QByteArray &octets) {
    // Replaces every previous line.
    m_lignes = decouper(decoder(octets));
}

int ModelePTE::trouverAncre(const QString &ancre) const {
    // Comparaison de la locale courante, casse ignorée : les blancs de tête restent significatifs.
    QCollator collation;
    collation.setCaseSensitivity(Qt::CaseInsensitive);
    for (int i = 0; i < nombreLignes(); ++i) {
        // The first matching line wins; leading blanks still count.
        if (collation.compare(m_lignes.at(i), ancre) == 0)
            return i;
    }
    return -1;
}

bool ModelePTE::remplacerLigne(int index, const QString &ligne, QString *erreur) {
    // The message gives the valid range, for example "0 à 9" for a ten-line model.
    if (index < 0 || index >= nombreLignes()) {
        signaler(erreur,
                 nombreLignes() == 0
                     ? QStringLiteral("Impossible de remplacer la ligne %1 : le modèle est vide.").arg(index)
                     : QStringLiteral("Impossible de remplacer la ligne %1 : le modèle compte les lignes "
                                      "0 à %2.")
                           .arg(index)
                           .arg(nombreLignes() - 1));
        return false;
    }
    // Refusing embedded line breaks keeps the line count, and every later line's index, unchanged.
    if (ligne.contains(QLatin1Char('\r')) || ligne.contains(QLatin1Char('\n'))) {
        signaler(erreur, QStringLiteral("Impossible de remplacer la ligne %1 : le nouveau texte contient un "
                                        "saut de ligne.")
                             .arg(index));
        return false;
    }
    m_lignes[index] = ligne;
    return true;
}

QByteArray ModelePTE::versOctets() const {
    // Starts with the byte order mark, so an empty model still writes those three bytes.
    QByteArray octets = MarqueUtf8;
    for (const QString &ligne : m_lignes) {
        octets += ligne.toUtf8();
        octets += "\r\n";
    }
    return octets;
}

bool ModelePTE::enregistrer(const QString &chemin, QString *erreur) const {
    return EcritureAtomique::ecrireFichier(chemin, versOctets(), erreur);
}
