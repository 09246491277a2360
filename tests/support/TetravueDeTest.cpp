/*
 * Builds a Tetravue from four solid-colour or caller-supplied JPEG photos through the real
 * construction code, then offers pixel measurements to find those photos again in rendered images.
 * boite classifies pixels with deLaCouleur, which tolerates darkening, while boiteNonNoire and
 * intensiteMoyenne measure brightness within a clipped zone.
 */
#include "support/TetravueDeTest.h"

#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "platform/OperationsShell.h"
#include "support/FabriqueJpeg.h"
#include "support/FichiersTest.h"

#include <QDir>
#include <algorithm>

QColor TetravueDeTest::couleur(int photo) {
    static const QColor couleurs[4] = {QColor(220, 40, 40), QColor(40, 200, 40), QColor(40, 40, 220),
                                       QColor(230, 210, 40)};
    // Index 0 to 3 follows the Photo enumeration A to D.
    return couleurs[photo];
}

QString TetravueDeTest::creer(const QString &dossier, const std::array<QSize, 4> &tailles,
                              bool sansSeparateurs, bool adapterLargeur, QString *erreur,
                              const Image &image) {
    EntreeTetravue entree;
    entree.inscription.numeroAdherent = QStringLiteral("01-2345-6789");
    entree.inscription.titre = QStringLiteral("Saisons");
    entree.inscription.supprimerSeparateurs = sansSeparateurs;
    entree.inscription.adapterLargeur = adapterLargeur;
    entree.dossierTravail = dossier + QStringLiteral("/travail/");
    QDir().mkpath(entree.dossierTravail);
    for (int i = 0; i < 4; ++i) {
        QImage photo;
        // A supplied Image callback replaces the solid fill, and each photo is produced at its own
        // requested size.
        if (image) {
            photo = image(i, tailles[size_t(i)]);
        } else {
            photo = QImage(tailles[size_t(i)], QImage::Format_RGB32);
            photo.fill(couleur(i));
        }
        const QString chemin = dossier + QStringLiteral("/photo_%1.jpg").arg(QChar(u'A' + i));
        if (!FichiersTest::ecrireTout(chemin, FabriqueJpeg::Encoder(photo))) {
            if (erreur)
                *erreur = QStringLiteral("écriture de %1 impossible").arg(chemin);
            return QString();
        }
        // The preview is loaded from the JPEG just written, so it matches what the construction
        // will read from source.
        if (!ChargerApercu(chemin, entree.inscription.emplacements[size_t(i)].apercu, erreur))
            return QString();
        entree.inscription.emplacements[size_t(i)].source = chemin;
    }
    // A plain OperationsShell is used rather than the test double, so the construction relies on
    // the real shell operations.
    const OperationsShell shell;
    const ResultatConstruction r = ConstructionTetravue::construire(entree, shell);
    if (r.issue != ResultatConstruction::Issue::Complete) {
        if (erreur)
            *erreur = r.message;
        return QString();
    }
    return r.nomFichierPTE;
}

namespace {

// Une photo unie reste reconnaissable à sa teinte, même assombrie par un bord lissé ou un fondu.
bool deLaCouleur(QRgb p, int photo) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    const int haut = std::max({r, g, b}), bas = std::min({r, g, b});
    // Pixels whose brightest channel is below 60 belong to no photo, which keeps dark fades and
    // black separators out.
    if (haut < 60)
        return false;
    switch (photo) {
    case TetravueDeTest::A:
        // Red must dominate, with each other channel below 35 % of it. For (220,40,40): 4000 <
        // 7700. A darkened (110,20,20) also passes: 2000 < 3850.
        return r == haut && g * 100 < r * 35 && b * 100 < r * 35;
    case TetravueDeTest::B:
        return g == haut && r * 100 < g * 35 && b * 100 < g * 35;
    case TetravueDeTest::C:
        return b == haut && r * 100 < b * 35 && g * 100 < b * 35;
    default:
        // Yellow: blue is the lowest channel and below 35 % of the weaker of red and green, and
        // red and green differ by less than 30 % of the highest. For (230,210,40): 4000 < 7350 and
        // 2000 < 6900.
        return b == bas && b * 100 < std::min(r, g) * 35 && std::abs(r - g) * 100 < haut * 30;
    }
}

} // namespace

std::optional<QRect> TetravueDeTest::boite(const QImage &image, int photo) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    // Starts as a null rectangle. Each matching pixel is united in as a 1×1 rectangle, so a null
    // result means no match.
    QRect boite;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (deLaCouleur(ligne[x], photo))
                boite |= QRect(x, y, 1, 1);
    }
    if (boite.isNull())
        return std::nullopt;
    return boite;
}

std::optional<QRect> TetravueDeTest::boiteNonNoire(const QImage &image, const QRect &zone) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    QRect boite;
    // The zone is clipped to the image, so parts outside it are ignored instead of being read out
    // of bounds.
    const QRect z = zone & rgb.rect();
    for (int y = z.top(); y <= z.bottom(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = z.left(); x <= z.right(); ++x)
            if (qRed(ligne[x]) + qGreen(ligne[x]) + qBlue(ligne[x]) > 3 * 24)
                boite |= QRect(x, y, 1, 1);
    }
    if (boite.isNull())
        return std::nullopt;
    return boite;
}

double TetravueDeTest::intensiteMoyenne(const QImage &image, const QRect &zone) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRect z = zone & rgb.rect();
    double somme = 0;
    for (int y = z.top(); y <= z.bottom(); ++y) {
        const auto *ligne = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = z.left(); x <= z.right(); ++x)
            somme += (qRed(ligne[x]) + qGreen(ligne[x]) + qBlue(ligne[x])) / 3.0;
    }
    // The average is over the clipped area. A zone entirely outside the image gives 0.
    return z.isEmpty() ? 0 : somme / (double(z.width()) * z.height());
}
