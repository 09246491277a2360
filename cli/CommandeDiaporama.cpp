/*
 * Runs the "diaporama" command. It splits the arguments, checks the project and image paths, the
 * choice between one instant and the contact sheet, and the optional size. It then reads the .pte
 * project into a RenduDiaporama and renders either one frame or the sheet. The PNG is encoded in
 * memory before EcritureAtomique writes it. The exit code separates a malformed line (2) from a
 * failure or an incomplete project (1); in the incomplete case the image is still written before
 * the warning is printed.
 */
#include "CommandeDiaporama.h"
#include "LigneCommande.h"

#include "diaporama/LecteurProjetPTE.h"
#include "diaporama/PlancheDiaporama.h"
#include "diaporama/RenduDiaporama.h"
#include "files/EcritureAtomique.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <optional>

namespace CommandeDiaporama {

const QString Usage = QStringLiteral(
    "Usage : tetravue-cli diaporama PROJET.pte --instant MS [--taille LxH] IMAGE.png\n"
    "        tetravue-cli diaporama PROJET.pte --planche [--taille LxH] PLANCHE.png\n"
    "\n"
    "Rend en PNG une image du diaporama d'un projet créé, telle que le lecteur de l'outil la\n"
    "montre, ou la planche de huit instants (0, 2500, 3000, 5000, 7000, 11000, 15000 ms et la fin).\n"
    "\n"
    "  --instant MS     instant du spectacle en millisecondes, ou « fin »\n"
    "  --planche        planche contact de huit instants\n"
    "  --taille LxH     taille de l'image (par défaut 1920x1080), ou de chaque case de la\n"
    "                   planche (par défaut 480x270)\n"
    "  --aide           affiche cette aide\n"
    "\n"
    "Le code de sortie vaut 0 quand l'image est écrite et que le projet est complet ; 1 quand elle\n"
    "n'a pas pu l'être, ou quand il manque quelque chose au projet (l'image montre alors ce qui a pu\n"
    "l'être, et la ligne d'avertissement dit ce qui manque) ; 2 pour une commande mal formée.\n");

namespace {

constexpr int Succes = 0, Echec = 1, MalFormee = 2;
// A sheet size applies to each cell, so these bounds apply to the whole image in single-frame mode
// and to each cell in sheet mode.
constexpr int CoteMin = 16, LargeurMax = 7680, HauteurMax = 4320;

// Prints the reason, a blank line and the full help to the error stream, then flushes. Every
// malformed case returns MalFormee through here.
int usage(QTextStream &erreur, const QString &message) {
    erreur << message << Qt::endl << Qt::endl << Usage;
    erreur.flush();
    return MalFormee;
}

// Accepts 1 to 5 digits on each side of x, X or ×, with surrounding spaces trimmed. "640x360"
// passes. "15x100" is refused because a side is below 16, and "8000x100" because the width is over
// 7680.
std::optional<QSize> lireTaille(const QString &texte) {
    static const QRegularExpression forme(QStringLiteral("^(\\d{1,5})[xX×](\\d{1,5})$"));
    const QRegularExpressionMatch m = forme.match(texte.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QSize taille(m.captured(1).toInt(), m.captured(2).toInt());
    if (taille.width() < CoteMin || taille.height() < CoteMin || taille.width() > LargeurMax ||
        taille.height() > HauteurMax)
        return std::nullopt;
    return taille;
}

} // namespace

// Checks go in order: line syntax, help, argument count, the choice of mode, then instant and
// size. Only after that is the project read, so a malformed line never touches the files.
int executer(const QStringList &arguments, QTextStream &sortie, QTextStream &erreur) {
    LigneCommande ligne;
    const QString erreurLigne =
        DecouperLigne(arguments, {QStringLiteral("instant"), QStringLiteral("taille")},
                      {QStringLiteral("aide"), QStringLiteral("planche")}, ligne);
    if (!erreurLigne.isEmpty())
        return usage(erreur, erreurLigne);
    if (ligne.drapeaux.contains(QStringLiteral("aide"))) {
        sortie << Usage;
        return Succes;
    }
    const QStringList &positionnels = ligne.positionnels;
    const bool planche = ligne.drapeaux.contains(QStringLiteral("planche"));
    std::optional<QString> instantTexte, tailleTexte;
    if (ligne.valeurs.contains(QStringLiteral("instant")))
        instantTexte = ligne.valeurs.value(QStringLiteral("instant"));
    if (ligne.valeurs.contains(QStringLiteral("taille")))
        tailleTexte = ligne.valeurs.value(QStringLiteral("taille"));
    if (positionnels.size() != 2)
        return usage(erreur, QStringLiteral("Donnez le projet puis l'image à écrire."));
    // Exactly one of the two is required: both together or neither gives the same refusal.
    if (planche == instantTexte.has_value())
        return usage(erreur, QStringLiteral("Donnez soit --instant MS, soit --planche."));

    std::optional<double> instant;
    if (instantTexte) {
        bool ok = false;
        const qint64 ms = instantTexte->toLongLong(&ok);
        // "fin" is tested on the text itself because toLongLong fails on it. It becomes the
        // sentinel -1, which is later replaced by the show's duration. A negative number, or one
        // above TempsMax, is refused.
        if (*instantTexte == QStringLiteral("fin"))
            instant = -1;
        else if (ok && ms >= 0 && ms <= qint64(LecteurProjetPTE::TempsMax))
            instant = double(ms);
        else
            return usage(erreur, QStringLiteral("Instant invalide : %1 (millisecondes de 0 à %2, ou « fin »)")
                                     .arg(*instantTexte)
                                     .arg(qint64(LecteurProjetPTE::TempsMax)));
    }
    // The default depends on the mode, and --taille replaces it in either mode.
    QSize taille = planche ? QSize(480, 270) : QSize(1920, 1080);
    if (tailleTexte) {
        const auto lue = lireTaille(*tailleTexte);
        if (!lue)
            return usage(erreur, QStringLiteral("Taille invalide : %1 (par exemple 1920x1080, de %2 à %3x%4)")
                                     .arg(*tailleTexte)
                                     .arg(CoteMin)
                                     .arg(LargeurMax)
                                     .arg(HauteurMax));
        taille = *lue;
    }
    // Rendering needs a QGuiApplication. Under a plain QCoreApplication this counts as a failure
    // (1), not a malformed line.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        erreur << QStringLiteral("Le rendu du diaporama demande une application graphique.") << Qt::endl;
        return Echec;
    }

    const QString cheminProjet = positionnels.at(0), cheminImage = positionnels.at(1);
    RenduDiaporama rendu(LecteurProjetPTE::lireFichier(QFileInfo(cheminProjet).absoluteFilePath()));
    // An unreadable project stops here with its warning, and no image is written.
    if (!rendu.projet().lisible) {
        erreur << rendu.avertissement() << Qt::endl;
        return Echec;
    }
    // `instant` is dereferenced only outside sheet mode, where the check above guarantees it was
    // set.
    const QImage image = planche
                             ? PlancheDiaporama::composer(rendu, taille, QFileInfo(cheminProjet).fileName())
                             : rendu.image(*instant < 0 ? rendu.duree() : *instant, taille);
    // Encoding into memory means that a failed render or PNG encoding returns before anything is
    // written at the destination.
    QByteArray png;
    QBuffer tampon(&png);
    tampon.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&tampon, "PNG")) {
        erreur << QStringLiteral("L'image n'a pas pu être rendue.") << Qt::endl;
        return Echec;
    }
    QString raison;
    if (EcritureAtomique::ecrire(cheminImage, png, &raison) != EcritureAtomique::Resultat::Ecrit) {
        erreur << QStringLiteral("L'image « %1 » n'a pas pu être écrite : %2")
                      .arg(QDir::toNativeSeparators(cheminImage), raison)
               << Qt::endl;
        return Echec;
    }
    sortie << (planche ? QStringLiteral("Planche écrite : ") : QStringLiteral("Image écrite : "))
           << QDir::toNativeSeparators(cheminImage) << QStringLiteral(" (") << image.width()
           << QLatin1Char('x') << image.height() << QStringLiteral(")") << Qt::endl;
    // This is checked after the write: for an incomplete project the image is kept, but the
    // warning goes to the error stream and the exit code is 1.
    const QString avertissement = rendu.avertissement();
    if (!avertissement.isEmpty()) {
        erreur << avertissement << Qt::endl;
        return Echec;
    }
    return Succes;
}

} // namespace CommandeDiaporama
