/*
 * Turns one chosen JPEG photograph into the file for slot A to D, in two steps. Preparer reads the
 * file once, parses its header and checks the quarter-size preview against it. It then either
 * keeps the original bytes or decodes at a size covering the target, resamples with the Mitchell
 * filter, applies the EXIF orientation and re-encodes at quality 90. PreparerEnMemoire and
 * PreparerSansApercu only fill a PreparationEnMemoire; EcrirePreparation later writes that content
 * atomically to the target and frees it, and PreparerEmplacement chains both. DimSource and
 * DimPhoto are derived from the preview size, not from the decoded pixels.
 */
#include "builder/PreparationImage.h"

#include "builder/ApercuJpeg.h"
#include "builder/OrientationExif.h"
#include "builder/ReechantillonneurMitchell.h"
#include "files/EcritureAtomique.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace {

QString Affiche(const QString &chemin) {
    return QDir::toNativeSeparators(chemin);
}

// Callers pass a null pointer when they do not want the message.
void Noter(QString *erreur, const QString &texte) {
    if (erreur)
        *erreur = texte;
}

// Encode l'image préparée ; le message nomme le fichier qui aurait dû la recevoir.
bool Encoder(const QImage &image, const QString &cible, QByteArray &jpeg, QString *erreur) {
    // A null image here comes from a failed allocation in the resampling or orientation step, so
    // it is reported as lack of memory rather than an encoder error.
    if (image.isNull()) {
        Noter(erreur, QStringLiteral("Impossible de créer le fichier « %1 » : mémoire insuffisante.")
                          .arg(Affiche(cible)));
        return false;
    }
    QString raison;
    if (EncoderJpegQualite90(image, jpeg, &raison))
        return true;
    Noter(erreur, QStringLiteral("Impossible de créer le fichier « %1 ». %2").arg(Affiche(cible), raison));
    return false;
}

TDimPhoto Dim(QSize taille) {
    return TDimPhoto{taille.width(), taille.height()};
}

} // namespace

TDimPhoto EstimerTailleSource(const QImage &apercu) {
    return EstimerTailleSource(apercu.size());
}

TDimPhoto EstimerTailleSource(QSize apercu) {
    // The preview is ⌈L/4⌉ × ⌈H/4⌉, so multiplying by 4 gives the next multiple of 4 at or above
    // the true size. For example, a 1001 × 750 preview gives 4004 × 3000 for a 4001 × 3000
    // photograph.
    return TDimPhoto{apercu.width() * 4, apercu.height() * 4};
}

bool DoitEtreRedimensionnee(const TDimPhoto &dimSource) {
    // Exactly 1920 is kept as is. A preview 481 pixels wide estimates 1924 and is resized.
    return dimSource.Largeur > CoteMaxImagePreparee || dimSource.Hauteur > CoteMaxImagePreparee;
}

// Example: a 1000 × 750 preview has a ratio of 1.333…, giving 1920 × trunc(1920 / 1.333…) = 1920 ×
// 1440. A 750 × 1000 preview has a ratio of 0.75 and gives 1440 × 1920. A non-positive side
// returns a default-constructed TDimPhoto.
TDimPhoto TailleRedimensionnee(int largeurApercu, int hauteurApercu) {
    if (largeurApercu <= 0 || hauteurApercu <= 0)
        return TDimPhoto{};
    const long double cote = CoteMaxImagePreparee;
    const long double rapport =
        static_cast<long double>(largeurApercu) / static_cast<long double>(hauteurApercu);
    TDimPhoto taille;
    if (rapport >= 1.0L) {
        taille.Largeur = CoteMaxImagePreparee;
        taille.Hauteur = static_cast<std::int32_t>(cote / rapport);
    } else {
        taille.Largeur = static_cast<std::int32_t>(rapport * cote);
        taille.Hauteur = CoteMaxImagePreparee;
    }
    // Une image en bande très fine donnerait zéro pixel, que l'encodeur refuse.
    taille.Largeur = std::max(taille.Largeur, 1);
    taille.Hauteur = std::max(taille.Hauteur, 1);
    return taille;
}

QString NomImagePreparee(const QString &cleAdherent, QChar lettre) {
    return cleAdherent + QLatin1Char('_') + lettre + QStringLiteral(".jpg");
}

QString CheminImagePreparee(const QString &dossierTravail, const QString &cleAdherent, QChar lettre) {
    QString dossier = dossierTravail;
    // The separator is added only when missing, so a folder already ending in one is not doubled.
    // An empty folder yields the bare file name, which is what PreparerSansApercu produces.
    if (!dossier.isEmpty() && !dossier.endsWith(QLatin1Char('/')) && !dossier.endsWith(QDir::separator()))
        dossier += QLatin1Char('/');
    return dossier + NomImagePreparee(cleAdherent, lettre);
}

namespace {

// `apercu` : taille de l'aperçu au quart dont viennent les tailles notées ; rien quand elle se
// déduit de l'en-tête (préparation lancée avant même que l'aperçu ne soit décodé).
PreparationEnMemoire Preparer(std::optional<QSize> apercu, const QString &cheminSource,
                              const QString &cleAdherent, const QString &dossierTravail, QChar lettre,
                              const OptionsPreparation &options) {
    PreparationEnMemoire p;
    ResultatPreparation &r = p.resultat;
    // This is rejected before the target path is built, so the result's cible stays empty.
    if (lettre < QLatin1Char('A') || lettre > QLatin1Char('D')) {
        r.erreur = QStringLiteral("Emplacement d'image inconnu : « %1 ».").arg(lettre);
        return p;
    }
    r.compteRendu.lettre = lettre;
    r.cible = CheminImagePreparee(dossierTravail, cleAdherent, lettre);

    // An empty size here means a null preview was passed by PreparerEnMemoire. No value at all
    // means the size is still to be read from the header.
    if (apercu && apercu->isEmpty()) {
        r.erreur = QStringLiteral("L'image %1 (« %2 ») n'a pas d'aperçu.")
                       .arg(QString(lettre), Affiche(cheminSource));
        return p;
    }
    if (apercu)
        r.DimSource = EstimerTailleSource(*apercu);
    // Une source disparue laisserait le projet nommer un fichier absent : c'est une erreur.
    if (!QFileInfo(cheminSource).isFile()) {
        // Without a preview the size is unknown, so the message falls back to the "copier"
        // wording.
        const bool grande = apercu && DoitEtreRedimensionnee(r.DimSource);
        r.erreur =
            QStringLiteral("Impossible de %1 l'image « %2 » : le fichier n'existe plus.")
                .arg(grande ? QStringLiteral("préparer") : QStringLiteral("copier"), Affiche(cheminSource));
        return p;
    }
    // La photographie est lue une fois : ce qui est analysé est aussi ce qui est copié.
    QByteArray donnees;
    EnTeteJpeg entete;
    if (!LireFichierJpeg(cheminSource, donnees, &r.erreur) ||
        !LireEnTeteJpeg(donnees, entete, &r.erreur, cheminSource))
        return p;
    const QSize vraie = entete.tailleRedressee();
    // L'aperçu au quart d'une image de L × H mesure ⌈L/4⌉ × ⌈H/4⌉.
    const QSize quart((vraie.width() + 3) / 4, (vraie.height() + 3) / 4);
    if (!apercu)
        apercu = quart;
    // This is recomputed because the preview size may have only just been filled from the header.
    r.DimSource = EstimerTailleSource(*apercu);
    const bool grande = DoitEtreRedimensionnee(r.DimSource);
    // Les tailles notées viennent de l'aperçu : il doit être celui de ce fichier.
    if (quart != *apercu) {
        r.erreur = QStringLiteral("La photographie de l'image %1, « %2 », a changé depuis qu'elle a été "
                                  "choisie : choisissez-la de nouveau.")
                       .arg(QString(lettre), Affiche(cheminSource));
        return p;
    }

    CompteRenduImage &cr = r.compteRendu;
    cr.source = Dim(vraie);
    cr.orientation = entete.orientation;
    cr.remarque = entete.couleurs.remarque();
    const bool aTransformer = entete.orientation != 1 || entete.couleurs.active();
    // Small upright images without colour conversion are kept byte for byte; nothing is decoded or
    // re-encoded.
    if (!grande && !aTransformer) {
        cr.traitement = CompteRenduImage::Traitement::Copiee;
        cr.ecrite = cr.source;
        r.DimPhoto = r.DimSource;
        p.contenu = std::move(donnees);
        r.ok = true;
        return p;
    }

    // Taille voulue, redressée puis dans le sens rangé du fichier, que le décodage doit couvrir.
    QSize voulue = vraie;
    if (grande) {
        const TDimPhoto t = TailleRedimensionnee(apercu->width(), apercu->height());
        voulue = QSize(t.Largeur, t.Hauteur);
    }
    // voulue is expressed in the upright orientation. The decoder works on the stored pixels, so
    // the target is converted back to the file's orientation before decoding.
    const QSize rangee = OrientationExif::TailleRedressee(voulue, entete.orientation);
    QImage image;
    OptionsDecodage decodage;
    decodage.mode = ModeDecodage::Complet;
    // The minimum size lets the decoder pick a reduced scale that still covers the target, instead
    // of decoding every pixel.
    decodage.tailleMinimale = rangee;
    if (!DecoderJpeg(donnees, decodage, image, nullptr, &r.erreur, cheminSource))
        return p;
    donnees = QByteArray(); // libérée avant les étapes suivantes
    // A small image that is only rotated or colour-converted decodes at its own size and skips
    // resampling.
    if (image.size() != rangee) {
        ReechantillonneurMitchell::Options o;
        o.fils = options.fils;
        image = ReechantillonneurMitchell::Reechantillonner(image, rangee, o);
    }
    // A null image is passed on unchanged, so Encoder reports it as lack of memory.
    if (!image.isNull())
        image = OrientationExif::Redresser(image, entete.orientation);
    if (!Encoder(image, r.cible, p.contenu, &r.erreur))
        return p;

    cr.traitement =
        grande ? CompteRenduImage::Traitement::Reechantillonnee : CompteRenduImage::Traitement::Reencodee;
    cr.ecrite = Dim(image.size());
    if (entete.couleurs.active())
        cr.profilConverti = entete.couleurs.nomProfil();
    // Une petite image gardera l'échelle de vignette qu'elle aurait eue copiée.
    r.DimPhoto = grande ? Dim(voulue) : r.DimSource;
    r.ok = true;
    return p;
}

} // namespace

PreparationEnMemoire PreparerEnMemoire(const QImage &apercu, const QString &cheminSource,
                                       const QString &cleAdherent, const QString &dossierTravail,
                                       QChar lettre, const OptionsPreparation &options) {
    // A null preview becomes an empty size, which the preparation rejects as "no preview".
    return Preparer(apercu.isNull() ? QSize() : apercu.size(), cheminSource, cleAdherent, dossierTravail,
                    lettre, options);
}

PreparationEnMemoire PreparerSansApercu(const QString &cheminSource, QChar lettre,
                                        const OptionsPreparation &options) {
    // The empty key and folder leave cible as the bare file name; the code that reuses this work
    // sets the real path.
    return Preparer(std::nullopt, cheminSource, QString(), QString(), lettre, options);
}

bool EcrirePreparation(PreparationEnMemoire &preparation) {
    ResultatPreparation &r = preparation.resultat;
    if (!r.ok)
        return false;
    // The file is written atomically, so a failed write does not leave a partial file in its
    // place.
    r.ok = EcritureAtomique::ecrireFichier(r.cible, preparation.contenu, &r.erreur);
    // The encoded bytes are released whether the write succeeded or not.
    preparation.contenu = QByteArray();
    if (!r.ok)
        r.DimPhoto = TDimPhoto{};
    return r.ok;
}

ResultatPreparation PreparerEmplacement(const QImage &apercu, const QString &cheminSource,
                                        const QString &cleAdherent, const QString &dossierTravail,
                                        QChar lettre, const OptionsPreparation &options) {
    PreparationEnMemoire p =
        PreparerEnMemoire(apercu, cheminSource, cleAdherent, dossierTravail, lettre, options);
    // The boolean result is not needed here; ok and erreur are already carried in the returned
    // resultat.
    EcrirePreparation(p);
    return p.resultat;
}
