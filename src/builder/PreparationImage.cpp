#include "builder/PreparationImage.h"

#include "builder/ApercuJpeg.h"
#include "builder/ReechantillonneurMitchell.h"

#include "files/CopieFichier.h"
#include "files/EcritureAtomique.h"

#include <QDir>

#include <algorithm>

namespace {

QString Affiche(const QString &chemin) {
    return QDir::toNativeSeparators(chemin);
}

void Noter(QString *erreur, const QString &texte) {
    if (erreur)
        *erreur = texte;
}

// Une raison du système, terminée par un point une seule fois.
QString Phrase(const QString &raison) {
    return raison.endsWith(QLatin1Char('.')) ? raison : raison + QLatin1Char('.');
}

// Écrit tout le contenu d'un coup : en cas d'échec l'ancien fichier reste intact.
bool EcrireFichier(const QString &cible, const QByteArray &contenu, QString *erreur) {
    QString raison;
    switch (EcritureAtomique::ecrire(cible, contenu, &raison)) {
    case EcritureAtomique::Resultat::Ecrit:
        return true;
    case EcritureAtomique::Resultat::CreationImpossible:
        Noter(
            erreur,
            QStringLiteral("Impossible de créer le fichier « %1 » : %2").arg(Affiche(cible), Phrase(raison)));
        return false;
    case EcritureAtomique::Resultat::EcritureEchouee:
        break;
    }
    Noter(erreur,
          QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(Affiche(cible), Phrase(raison)));
    return false;
}

} // namespace

TDimPhoto EstimerTailleSource(const QImage &apercu) {
    return TDimPhoto{apercu.width() * 4, apercu.height() * 4};
}

bool DoitEtreRedimensionnee(const TDimPhoto &dimSource) {
    return dimSource.Largeur > CoteMaxImagePreparee || dimSource.Hauteur > CoteMaxImagePreparee;
}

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

TDimPhoto RedimensionnerImage(const QImage &apercu, const QString &cible, QString *erreur, bool *ok) {
    if (ok)
        *ok = false;
    if (apercu.isNull()) {
        Noter(erreur, QStringLiteral("Impossible de créer le fichier « %1 » : l'image n'a pas d'aperçu.")
                          .arg(Affiche(cible)));
        return TDimPhoto{};
    }
    const TDimPhoto taille = TailleRedimensionnee(apercu.width(), apercu.height());
    const QImage image =
        ReechantillonneurMitchell::Reechantillonner(apercu, QSize(taille.Largeur, taille.Hauteur));
    if (image.isNull()) {
        Noter(erreur, QStringLiteral("Impossible de créer le fichier « %1 » : mémoire insuffisante.")
                          .arg(Affiche(cible)));
        return TDimPhoto{};
    }
    QByteArray jpeg;
    QString raison;
    if (!EncoderJpegQualite90(image, jpeg, &raison)) {
        Noter(erreur,
              QStringLiteral("Impossible de créer le fichier « %1 ». %2").arg(Affiche(cible), raison));
        return TDimPhoto{};
    }
    if (!EcrireFichier(cible, jpeg, erreur))
        return TDimPhoto{};
    if (ok)
        *ok = true;
    return taille;
}

bool CopierImage(const QString &source, const QString &cible, QString *erreur) {
    const CopieFichier::Resultat copie = CopieFichier::copier(source, cible, false);
    switch (copie.issue) {
    case CopieFichier::Issue::Copie:
        return true;
    case CopieFichier::Issue::SourceIntrouvable:
    case CopieFichier::Issue::SourceNonOrdinaire:
        Noter(erreur, QStringLiteral("Impossible de copier l'image « %1 » : le fichier n'existe plus.")
                          .arg(Affiche(source)));
        return false;
    case CopieFichier::Issue::SourceIllisible:
    case CopieFichier::Issue::LectureInterrompue:
        Noter(erreur, QStringLiteral("Impossible de copier l'image « %1 » : %2")
                          .arg(Affiche(source), Phrase(copie.raison)));
        return false;
    case CopieFichier::Issue::CibleImpossible:
    case CopieFichier::Issue::EcritureEchouee:
        break;
    }
    Noter(erreur, QStringLiteral("Impossible de copier l'image « %1 » vers « %2 » : %3")
                      .arg(Affiche(source), Affiche(cible), Phrase(copie.raison)));
    return false;
}

QString NomImagePreparee(const QString &cleAdherent, QChar lettre) {
    return cleAdherent + QLatin1Char('_') + lettre + QStringLiteral(".jpg");
}

ResultatPreparation PreparerEmplacement(const QImage &apercu, const QString &cheminSource,
                                        const QString &cleAdherent, const QString &dossierTravail,
                                        QChar lettre) {
    ResultatPreparation r;
    if (lettre < QLatin1Char('A') || lettre > QLatin1Char('D')) {
        r.erreur = QStringLiteral("Emplacement d'image inconnu : « %1 ».").arg(lettre);
        return r;
    }
    r.DimSource = EstimerTailleSource(apercu);
    QString dossier = dossierTravail;
    if (!dossier.isEmpty() && !dossier.endsWith(QLatin1Char('/')) && !dossier.endsWith(QDir::separator()))
        dossier += QLatin1Char('/');
    r.cible = dossier + NomImagePreparee(cleAdherent, lettre);

    if (apercu.isNull()) {
        r.erreur = QStringLiteral("L'image %1 (« %2 ») n'a pas d'aperçu.")
                       .arg(QString(lettre), Affiche(cheminSource));
        return r;
    }
    if (DoitEtreRedimensionnee(r.DimSource)) {
        r.DimPhoto = RedimensionnerImage(apercu, r.cible, &r.erreur, &r.ok);
        return r;
    }
    // Une copie manquée laisserait le projet nommer un fichier absent : c'est une erreur.
    r.ok = CopierImage(cheminSource, r.cible, &r.erreur);
    if (r.ok)
        r.DimPhoto = r.DimSource;
    return r;
}
