/*
 * Builds the one-line French report of what preparing a photograph did, from a CompteRenduImage.
 * Small helpers format a size, choose the elided or full "de" before a colour profile name, and
 * word the straightening. texte() gathers these facts in a fixed order, then places the size
 * wording that matches the treatment.
 */
#include "builder/CompteRenduImage.h"

#include <QStringList>

namespace {

QString Taille(const TDimPhoto &t) {
    return QStringLiteral("%1 × %2").arg(t.Largeur).arg(t.Hauteur);
}

// « d'Adobe RGB » mais « de ProPhoto RGB ».
QString De(const QString &nom) {
    // Only the first character is tested, so "Adobe RGB" gives "d'Adobe RGB" and "ProPhoto RGB"
    // gives "de ProPhoto RGB".
    static const QString Voyelles = QStringLiteral("AEIOUYÀÂÉÈÊÎÔÛaeiouyàâéèêîôû");
    return (!nom.isEmpty() && Voyelles.contains(nom.front()) ? QStringLiteral("d'") : QStringLiteral("de ")) +
           nom;
}

// Orientations 2 to 4 get their own wording. Any other value falls through to the shape of the
// written file: a file of 1280 × 1920 reads as portrait, and a square one as a quarter turn.
QString Redressement(int orientation, const TDimPhoto &ecrite) {
    switch (orientation) {
    case 2:
        return QStringLiteral("redressée (miroir)");
    case 3:
        return QStringLiteral("redressée (demi-tour)");
    case 4:
        return QStringLiteral("redressée (miroir vertical)");
    default:
        break;
    }
    if (ecrite.Hauteur > ecrite.Largeur)
        return QStringLiteral("redressée (portrait)");
    if (ecrite.Largeur > ecrite.Hauteur)
        return QStringLiteral("redressée (paysage)");
    return QStringLiteral("redressée (quart de tour)");
}

} // namespace

QString CompteRenduImage::texte() const {
    if (traitement == Traitement::Aucun)
        return QString();
    QStringList faits;
    if (redressee())
        faits << Redressement(orientation, ecrite);
    if (!profilConverti.isEmpty())
        faits << QStringLiteral("couleurs converties %1 en sRGB").arg(De(profilConverti));
    if (!remarque.isEmpty())
        faits << remarque;

    QString ligne = QString(lettre) + QStringLiteral(" : ");
    // Copiee and Reechantillonnee put their size before the other facts, and Reencodee puts it
    // after them, as in « B : redressée (portrait), 1280 × 1920 ».
    switch (traitement) {
    case Traitement::Copiee:
        faits.prepend(QStringLiteral("copiée telle quelle (%1)").arg(Taille(ecrite)));
        break;
    case Traitement::Reechantillonnee:
        faits.prepend(Taille(source) + QStringLiteral(" → ") + Taille(ecrite));
        break;
    case Traitement::Reencodee:
        faits << Taille(ecrite);
        break;
    case Traitement::Aucun:
        break;
    }
    return ligne + faits.join(QStringLiteral(", "));
}
