/*
 * Draws the project's scene at a chosen instant into any output size. preparer must run before
 * drawing, and dessiner calls it: it loads every photo once, then for each new output size
 * rebuilds resized copies of each photo and pre-draws titles at the heights their key points need.
 * dessiner letterboxes the scene, clips to it and walks the object tree, placing each object
 * inside its parent's rectangle from ChronologieDiaporama's state. Photos and prepared titles are
 * keyed by object address in m_projet, which is only traversed through const access.
 */
#include "diaporama/RenduDiaporama.h"

#include "builder/ReechantillonneurMitchell.h"
#include "diaporama/ChronologieDiaporama.h"

#include <QColorSpace>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Au-delà, une photo est décodée réduite : la scène n'en montre jamais plus.
constexpr qint64 PixelsSourceMax = 100'000'000;
// Tailles de repos préparées par photo, et titres gardés prêts.
constexpr int TaillesExactesMax = 8;
// At most this many prepared titles are kept; textePrepare evicts the least recently used.
constexpr size_t TextesMax = 4;
// Un titre plus haut que cela est préparé à cette hauteur puis agrandi.
constexpr int HauteurTexteMax = 512;
constexpr double LargeurTexteMax = 8192;
// Au-delà de ces coordonnées (cadres imbriqués démesurés), un objet n'est pas dessiné : la scène
// n'en montrerait rien et les calculs en pixels entiers ne tiendraient plus.
constexpr double CoordonneeMax = 1e6;

// Rejects rectangles with a non-finite or over-large corner or side, e.g. a width of 2e6.
bool dessinable(const QRectF &r) {
    for (double v : {r.left(), r.top(), r.width(), r.height()})
        if (!std::isfinite(v) || std::abs(v) > CoordonneeMax)
            return false;
    return true;
}

// Scales the natural size uniformly, by the smaller ratio to fit or the larger to cover; an empty
// natural size takes the parent's. Example: 4000×3000 in 1920×1080 gives 1440×1080 fitted or
// 1920×1440 covered.
QSizeF ajuster(QSizeF naturelle, QSizeF parent, ObjetDiaporama::Ajustement ajustement) {
    if (naturelle.width() <= 0 || naturelle.height() <= 0)
        return parent;
    const double sx = parent.width() / naturelle.width(), sy = parent.height() / naturelle.height();
    const double s = ajustement == ObjetDiaporama::Ajustement::Couvrir ? std::max(sx, sy) : std::min(sx, sy);
    return naturelle * s;
}

// Rectangle d'un objet : sa taille ajustée mise à l'échelle, son centre déplacé en pour cent de
// la demi-taille du parent.
QRectF placer(QSizeF base, const EtatObjet &e, const QRectF &parent) {
    // Example: base 1440×1080 at scale 50 gives 720×540, and positionX 50 in a 1920-wide parent
    // moves the centre 480 pixels right.
    const double l = base.width() * e.echelleX / 100, h = base.height() * e.echelleY / 100;
    const QPointF centre = parent.center() + QPointF(e.positionX / 100 * parent.width() / 2,
                                                     e.positionY / 100 * parent.height() / 2);
    return QRectF(centre.x() - l / 2, centre.y() - h / 2, l, h);
}

// Takes what follows the last slash or backslash, so a path written on another system still yields
// its file name; with no separator, the whole string is returned.
QString nomAffiche(const QString &chemin) {
    const qsizetype separateur =
        std::max(chemin.lastIndexOf(QLatin1Char('/')), chemin.lastIndexOf(QLatin1Char('\\')));
    return chemin.mid(separateur + 1);
}

// Une photo écrite sous un autre système ou déplacée avec son projet se cherche à côté de lui.
QString trouverPhoto(const QString &ecrit, const QString &cheminProjet) {
    const QDir dossierProjet = QFileInfo(cheminProjet).dir();
    // Un chemin relatif part du dossier du projet, pas du dossier courant.
    const QString chemin =
        QFileInfo(ecrit).isRelative() && !cheminProjet.isEmpty() ? dossierProjet.filePath(ecrit) : ecrit;
    if (QFileInfo(chemin).isFile())
        return chemin;
    // Fallback: the bare file name in the project's folder; an empty result means neither path
    // exists.
    const QString nom = nomAffiche(ecrit);
    if (!nom.isEmpty() && !cheminProjet.isEmpty()) {
        const QString voisin = dossierProjet.filePath(nom);
        if (QFileInfo(voisin).isFile())
            return voisin;
    }
    return QString();
}

// Flou par trois passes de boîte, qui approchent une gaussienne : l'ombre du titre reste douce.
void flouter(QImage &masque, int rayon) {
    // A radius below 1 leaves the mask unchanged.
    if (rayon < 1)
        return;
    const int l = masque.width(), h = masque.height();
    // Each row or column is copied out first, so writes during a pass never feed later reads.
    std::vector<int> ligne(size_t(std::max(l, h)));
    // Sliding-window mean over 2r+1 pixels, with pixels outside counted as 0 so edges fade, and
    // truncating division. Example: r=1 on 0,90,0 gives 30,30,30.
    const auto passe = [&](auto lire, auto ecrire, int n) {
        for (int i = 0; i < n; ++i)
            ligne[size_t(i)] = lire(i);
        int somme = 0;
        const int fenetre = 2 * rayon + 1;
        for (int i = -rayon; i <= rayon; ++i)
            somme += (i >= 0 && i < n) ? ligne[size_t(i)] : 0;
        for (int i = 0; i < n; ++i) {
            ecrire(i, somme / fenetre);
            const int sortant = i - rayon, entrant = i + rayon + 1;
            somme += (entrant < n ? ligne[size_t(entrant)] : 0) - (sortant >= 0 ? ligne[size_t(sortant)] : 0);
        }
    };
    // Three rounds of horizontal then vertical passes; the blur spreads up to 3r pixels, which the
    // margin in textePrepare reserves.
    for (int tour = 0; tour < 3; ++tour) {
        for (int y = 0; y < h; ++y) {
            uchar *p = masque.scanLine(y);
            passe([&](int x) { return int(p[x]); }, [&](int x, int v) { p[x] = uchar(v); }, l);
        }
        for (int x = 0; x < l; ++x)
            passe([&](int y) { return int(masque.scanLine(y)[x]); },
                  [&](int y, int v) { masque.scanLine(y)[x] = uchar(v); }, h);
    }
}

} // namespace

// One per image object, kept even when the file is missing so rendering can still place its
// children.
struct RenduDiaporama::Photo {
    QString nom;           // nom du fichier, pour les messages
    QImage source;         // décodée, redressée, en sRGB ; nulle quand la photo manque
    QList<QSizeF> repos;   // tailles de repos (points clés) pour la sortie préparée
    QList<QImage> niveaux; // taille ajustée, puis moitiés successives
    QList<QImage> exactes; // tailles de repos
};

// A title pre-drawn for one object at one line height in output pixels.
struct RenduDiaporama::TextePrepare {
    const ObjetDiaporama *objet = nullptr;
    int hauteur = 0;
    QImage image; // texte et ombre, centrés
};

// The show's end is computed once here and bounds every instant drawn.
RenduDiaporama::RenduDiaporama(ProjetDiaporama projet)
    : m_projet(std::move(projet))
    , m_duree(m_projet.duree()) {}

RenduDiaporama::~RenduDiaporama() = default;

// Merges the reader's sentences with photo problems found at loading, so it is complete only after
// preparer has run; newlines and carriage returns become spaces to keep a single line.
QString RenduDiaporama::avertissement() const {
    const QStringList manques = m_projet.manques + m_manquesPhotos;
    if (manques.isEmpty())
        return QString();
    QString ligne = (m_projet.lisible ? QStringLiteral("Diaporama incomplet : ")
                                      : QStringLiteral("Diaporama impossible à montrer : ")) +
                    manques.join(QStringLiteral(" ; ")) + QLatin1Char('.');
    ligne.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return ligne;
}

// Largest scene-proportioned rectangle centred in the output. Example: 1920×1080 into 800×600
// gives k = 800/1920 and an 800×450 rectangle at y = 75.
QRectF RenduDiaporama::rectangleScene(QSize scene, QSize sortie) {
    if (scene.isEmpty() || sortie.isEmpty())
        return QRectF();
    const double k =
        std::min(double(sortie.width()) / scene.width(), double(sortie.height()) / scene.height());
    const QSizeF taille = QSizeF(scene) * k;
    return QRectF((sortie.width() - taille.width()) / 2, (sortie.height() - taille.height()) / 2,
                  taille.width(), taille.height());
}

void RenduDiaporama::chargerPhotos() {
    // Set first, so a failing load is not retried on the next preparer call.
    m_photosChargees = true;
    int sansFichier = 0;
    // A recursive lambda passing itself, visiting each object before its children.
    const auto parcourir = [&](const auto &soi, const QList<ObjetDiaporama> &objets) -> void {
        for (const ObjetDiaporama &o : objets) {
            if (o.genre == ObjetDiaporama::Genre::Image) {
                auto photo = std::make_unique<Photo>();
                photo->nom = nomAffiche(o.cheminImage);
                // An image object with no file name gets an empty Photo and adds to one shared
                // count instead of one message each.
                if (o.cheminImage.isEmpty()) {
                    ++sansFichier;
                } else if (const QString chemin = trouverPhoto(o.cheminImage, m_projet.chemin);
                           chemin.isEmpty()) {
                    m_manquesPhotos << QStringLiteral("photo introuvable : %1").arg(photo->nom);
                } else {
                    QImageReader lecteur(chemin);
                    lecteur.setAutoTransform(true);
                    // Une photo démesurée est décodée à la taille de la scène (libjpeg réduit en décodant).
                    const QSize taille = lecteur.size();
                    // Example: a 12000×10000 photo (120 million pixels) in a 1920×1080 scene is
                    // decoded at 2592×2160.
                    if (taille.isValid() && qint64(taille.width()) * taille.height() > PixelsSourceMax) {
                        const QSize visee = taille.scaled(m_projet.scene * 2, Qt::KeepAspectRatio);
                        lecteur.setScaledSize(visee);
                    }
                    QImage image = lecteur.read();
                    if (image.isNull()) {
                        m_manquesPhotos << QStringLiteral("photo illisible : %1 (%2)")
                                               .arg(photo->nom, lecteur.errorString());
                    } else {
                        // Photos are brought to sRGB, then to RGB32, the format every prepared
                        // copy is also converted to.
                        if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace::SRgb)
                            image.convertToColorSpace(QColorSpace::SRgb);
                        photo->source = image.convertToFormat(QImage::Format_RGB32);
                    }
                }
                // Keyed by the object's address within m_projet, while the list owns the Photo.
                m_photos.insert(&o, photo.get());
                m_listePhotos.push_back(std::move(photo));
            }
            soi(soi, o.enfants);
        }
    };
    // as_const keeps the QList from detaching, so the addresses stored in m_photos match the
    // objects drawn later.
    parcourir(parcourir, std::as_const(m_projet).objets);
    if (sansFichier > 0)
        m_manquesPhotos << (sansFichier > 1 ? QStringLiteral("%1 photos sans fichier").arg(sansFichier)
                                            : QStringLiteral("1 photo sans fichier"));
}

// Walks the tree at instant 0, placing each object as dessinerObjets would, to learn the sizes at
// which photos and titles will be shown at rest.
void RenduDiaporama::noterTaillesRepos(const QList<ObjetDiaporama> &objets, const QRectF &parent) {
    for (const ObjetDiaporama &o : objets) {
        const EtatObjet e = ChronologieDiaporama::etat(o, 0, m_projet.dureeDiapositive);
        QSizeF naturelle = parent.size();
        if (o.genre == ObjetDiaporama::Genre::Image) {
            Photo *photo = m_photos.value(&o);
            if (photo && !photo->source.isNull()) {
                naturelle = photo->source.size();
                const QSizeF base = ajuster(naturelle, parent.size(), o.ajustement);
                photo->repos.clear();
                // Each key point's scales give a rest size, up to TaillesExactesMax distinct ones;
                // e.g. scale 50 of a 1440×1080 base gives 720×540.
                for (const PointCle &p : o.points) {
                    const QSizeF t(base.width() * p.echelleX / 100, base.height() * p.echelleY / 100);
                    if (!photo->repos.contains(t) && photo->repos.size() < TaillesExactesMax)
                        photo->repos << t;
                }
                preparerPhoto(*photo, base);
            }
        } else if (o.genre == ObjetDiaporama::Genre::Texte && !o.texte.isEmpty()) {
            // Le titre paraît au milieu du spectacle : sa police se charge et il se dessine dès
            // maintenant, pour que l'image où il paraît ne coûte pas plus que les autres.
            QList<int> hauteurs;
            for (const PointCle &p : o.points) {
                // Line height from each key point, capped at HauteurTexteMax; non-finite or
                // sub-pixel heights are skipped, and up to TextesMax distinct heights are
                // prepared.
                const double voulue = parent.height() * p.echelleY / 100;
                const int hauteur =
                    std::isfinite(voulue) ? qRound(std::min<double>(HauteurTexteMax, voulue)) : 0;
                if (hauteur >= 1 && !hauteurs.contains(hauteur) && size_t(hauteurs.size()) < TextesMax) {
                    hauteurs << hauteur;
                    textePrepare(o, hauteur);
                }
            }
        } else if (o.genre == ObjetDiaporama::Genre::Cadre && !o.taille.isEmpty()) {
            naturelle = o.taille;
        }
        // Children are placed inside the parent's rest rectangle whatever the parent's kind; a
        // missing photo, a text or an empty frame uses the parent size.
        noterTaillesRepos(o.enfants, placer(ajuster(naturelle, parent.size(), o.ajustement), e, parent));
    }
}

void RenduDiaporama::preparerPhoto(Photo &photo, QSizeF base) {
    // A base beyond drawable limits falls back to the photo's own size.
    const bool demesuree = !dessinable(QRectF(QPointF(0, 0), base));
    const QSize taille = demesuree
                             ? photo.source.size()
                             : QSize(std::max(1, qRound(base.width())), std::max(1, qRound(base.height())));
    photo.niveaux.clear();
    photo.exactes.clear();
    // Une taille absurde (cadre géant) n'est pas préparée au-delà de la photo elle-même.
    const QSize plein = taille.width() > photo.source.width() * 2 ? photo.source.size() : taille;
    QImage niveau = plein == photo.source.size()
                        ? photo.source
                        : ReechantillonneurMitchell::Reechantillonner(photo.source, plein)
                              .convertToFormat(QImage::Format_RGB32);
    photo.niveaux << niveau;
    // Halves until a side drops below 64: 1440×1080 gives 720×540, 360×270, 180×135, 90×67, then
    // 45×33.
    while (niveau.width() >= 64 && niveau.height() >= 64) {
        niveau = niveau.scaled(niveau.width() / 2, niveau.height() / 2, Qt::IgnoreAspectRatio,
                               Qt::SmoothTransformation);
        photo.niveaux << niveau;
    }
    // Only rest sizes between half a pixel and level 0 are resampled exactly, and one equal to
    // level 0 after rounding is already there.
    for (const QSizeF &t : std::as_const(photo.repos)) {
        if (!(t.width() >= 0.5 && t.height() >= 0.5 && t.width() <= plein.width() &&
              t.height() <= plein.height()))
            continue;
        const QSize exacte(qRound(t.width()), qRound(t.height()));
        if (exacte == plein)
            continue;
        photo.exactes << ReechantillonneurMitchell::Reechantillonner(photo.source, exacte)
                             .convertToFormat(QImage::Format_RGB32);
    }
}

void RenduDiaporama::preparer(QSize sortie) {
    // Photos load on the first call, even when the size is empty.
    if (!m_photosChargees)
        chargerPhotos();
    // With the same size as last time, everything prepared is still valid.
    if (sortie == m_sortiePreparee || sortie.isEmpty())
        return;
    m_sortiePreparee = sortie;
    const QRectF scene = rectangleScene(m_projet.scene, sortie);
    // Output pixels per scene pixel, used to scale shadow size and distance.
    m_echelleScene = scene.width() / m_projet.scene.width();
    // Cached titles depend on the output size, so they are dropped and rebuilt.
    m_textes.clear();
    noterTaillesRepos(std::as_const(m_projet).objets, scene);
}

void RenduDiaporama::dessinerPhoto(QPainter &p, const Photo &photo, const QRectF &cible) {
    if (photo.niveaux.isEmpty())
        return;
    // Une taille de repos se copie telle quelle, à un pixel entier : nette et sans calcul.
    const auto tient = [&](const QImage &image) {
        return std::abs(image.width() - cible.width()) < 0.5 &&
               std::abs(image.height() - cible.height()) < 0.5;
    };
    for (const QImage &image : photo.exactes) {
        if (tient(image)) {
            p.drawImage(QPoint(qRound(cible.left()), qRound(cible.top())), image);
            return;
        }
    }
    if (tient(photo.niveaux.constFirst())) {
        p.drawImage(QPoint(qRound(cible.left()), qRound(cible.top())), photo.niveaux.constFirst());
        return;
    }
    // Sinon le plus petit niveau qui ne soit pas plus petit que la cible, filtré en bilinéaire.
    const QImage *niveau = &photo.niveaux.constFirst();
    // Levels shrink, so the last one still at least as large as the target is the smallest such;
    // if none is, level 0 is stretched. Example: a 500×375 target among 1440×1080, 720×540 and
    // 360×270 uses 720×540.
    for (const QImage &n : photo.niveaux)
        if (n.width() >= cible.width() && n.height() >= cible.height())
            niveau = &n;
    p.drawImage(cible, *niveau);
}

const RenduDiaporama::TextePrepare &RenduDiaporama::textePrepare(const ObjetDiaporama &objet, int hauteur) {
    // Most recently used first: a hit moves its entry to the front.
    for (size_t i = 0; i < m_textes.size(); ++i) {
        if (m_textes[i]->objet == &objet && m_textes[i]->hauteur == hauteur) {
            std::rotate(m_textes.begin(), m_textes.begin() + qsizetype(i),
                        m_textes.begin() + qsizetype(i) + 1);
            return *m_textes.front();
        }
    }
    auto t = std::make_unique<TextePrepare>();
    t->objet = &objet;
    t->hauteur = hauteur;

    // Hauteur de ligne demandée : la taille de police qui la donne se déduit d'une mesure.
    QFont police(objet.police);
    police.setPixelSize(100);
    const double hauteur100 = QFontMetricsF(police).height();
    police.setPixelSize(std::max(1, qRound(hauteur * 100.0 / std::max(1.0, hauteur100))));
    const QFontMetricsF mesure(police);
    const double largeur = std::min(mesure.horizontalAdvance(objet.texte), LargeurTexteMax);
    const double k = m_echelleScene;
    // L'ombre reste à l'échelle du titre, même sur une scène minuscule agrandie à l'écran.
    const int rayon =
        objet.ombre ? std::clamp(qRound(std::min<double>(objet.tailleOmbre / 4 * k, hauteur)), 1, hauteur)
                    : 0;
    const double angle = objet.angleOmbre * std::numbers::pi / 180;
    const double distance = std::min<double>(objet.distanceOmbre * k, hauteur);
    // Image y grows downward, so 45 degrees offsets the shadow down and to the right.
    const QPointF decalage(distance * std::cos(angle), distance * std::sin(angle));
    // The margin covers the blur spread of three box passes plus the shadow offset, so neither is
    // cut at the image edge.
    const int marge =
        2 + 3 * rayon + int(std::ceil(std::max(std::abs(decalage.x()), std::abs(decalage.y()))));
    const QSize taille(int(std::ceil(largeur)) + 2 * marge, int(std::ceil(mesure.height())) + 2 * marge);
    t->image = QImage(taille, QImage::Format_ARGB32_Premultiplied);
    t->image.fill(Qt::transparent);
    const QPointF ligne(marge, marge + mesure.ascent());
    if (objet.ombre && objet.opaciteOmbre > 0) {
        // The shadow shape is the text drawn opaque into an alpha mask at the offset and blurred;
        // DestinationIn then cuts a flat shadow-colour fill to that shape.
        QImage masque(taille, QImage::Format_Alpha8);
        masque.fill(0);
        {
            QPainter q(&masque);
            q.setFont(police);
            q.setPen(Qt::black);
            q.drawText(ligne + decalage, objet.texte);
        }
        flouter(masque, rayon);
        QImage ombre(taille, QImage::Format_ARGB32_Premultiplied);
        ombre.fill(objet.couleurOmbre);
        {
            QPainter q(&ombre);
            q.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            q.drawImage(0, 0, masque);
        }
        QPainter q(&t->image);
        q.setOpacity(objet.opaciteOmbre / 100);
        q.drawImage(0, 0, ombre);
    }
    {
        // The text is drawn last so it sits above its shadow.
        QPainter q(&t->image);
        q.setRenderHint(QPainter::TextAntialiasing);
        q.setFont(police);
        q.setPen(objet.couleurTexte);
        q.drawText(ligne, objet.texte);
    }
    // The new entry goes in front and the oldest beyond TextesMax is destroyed, so a returned
    // reference holds only until a later call evicts it.
    m_textes.insert(m_textes.begin(), std::move(t));
    if (m_textes.size() > TextesMax)
        m_textes.pop_back();
    return *m_textes.front();
}

void RenduDiaporama::dessinerTexte(QPainter &p, const ObjetDiaporama &objet, const QRectF &parent,
                                   double echelleX, double echelleY, const QPointF &centre) {
    // La hauteur de ligne est l'échelle en pour cent de la hauteur du parent.
    const double hauteur = parent.height() * echelleY / 100;
    // Nothing is drawn for empty text, a line under one pixel or a zero horizontal scale.
    if (objet.texte.isEmpty() || hauteur < 1 || echelleX <= 0)
        return;
    // Prepared at the rounded height, at most 512, then scaled by zoom, with echelleX relative to
    // echelleY stretching the width. Example: a 1080-pixel parent at scale 10 gives 108-pixel
    // lines and zoom 1.
    const int preparee = qRound(std::min<double>(HauteurTexteMax, hauteur));
    const TextePrepare &t = textePrepare(objet, preparee);
    const double zoom = hauteur / preparee;
    const QSizeF taille(t.image.width() * zoom * echelleX / echelleY, t.image.height() * zoom);
    const QRectF cible(centre.x() - taille.width() / 2, centre.y() - taille.height() / 2, taille.width(),
                       taille.height());
    if (!dessinable(cible))
        return;
    // An unzoomed, unstretched title is copied at a whole pixel to stay sharp.
    if (qFuzzyCompare(zoom, 1.0) && qFuzzyCompare(echelleX, echelleY))
        p.drawImage(QPoint(qRound(cible.left()), qRound(cible.top())), t.image);
    else
        p.drawImage(cible, t.image);
}

void RenduDiaporama::dessinerObjets(QPainter &p, const QList<ObjetDiaporama> &objets, const QRectF &parent,
                                    double instant) {
    for (const ObjetDiaporama &o : objets) {
        const EtatObjet e = ChronologieDiaporama::etat(o, instant, m_projet.dureeDiapositive);
        QRectF rect;
        const double opacite = e.opacite / 100;
        switch (o.genre) {
        case ObjetDiaporama::Genre::Image: {
            const Photo *photo = m_photos.value(&o);
            if (!photo || photo->source.isNull()) {
                // A missing photo is not drawn, but its rectangle still places its children as if
                // it filled the parent.
                rect = placer(parent.size(), e, parent);
                break;
            }
            rect = placer(ajuster(photo->source.size(), parent.size(), o.ajustement), e, parent);
            if (opacite > 0 && !rect.isEmpty() && dessinable(rect)) {
                p.setOpacity(opacite);
                dessinerPhoto(p, *photo, rect);
            }
            break;
        }
        case ObjetDiaporama::Genre::Texte:
            // A text object's rectangle only gives the centre of the line; the line height comes
            // from the scale.
            rect = placer(parent.size(), e, parent);
            if (opacite > 0) {
                p.setOpacity(opacite);
                dessinerTexte(p, o, parent, e.echelleX, e.echelleY, rect.center());
            }
            break;
        case ObjetDiaporama::Genre::Cadre: {
            rect = placer(ajuster(o.taille.isEmpty() ? parent.size() : o.taille, parent.size(), o.ajustement),
                          e, parent);
            // L'opacité d'un cadre ne vaut que pour son fond : le modèle garde un cadre invisible
            // autour de photos bien visibles.
            const double fond = opacite * o.opaciteRemplissage / 100;
            if (fond > 0 && !rect.isEmpty() && dessinable(rect)) {
                p.setOpacity(fond);
                if (o.degradeVertical) {
                    QLinearGradient degrade(rect.topLeft(), rect.bottomLeft());
                    degrade.setColorAt(0, o.couleur1);
                    degrade.setColorAt(1, o.couleur2);
                    p.fillRect(rect, degrade);
                } else {
                    p.fillRect(rect, o.couleur1);
                }
            }
            break;
        }
        case ObjetDiaporama::Genre::Autre:
            rect = placer(parent.size(), e, parent);
            break;
        }
        // Reset before the children, so each object's opacity applies to itself only and is not
        // multiplied into its children.
        p.setOpacity(1);
        // Children of a parent whose rectangle is not drawable are skipped.
        if (!o.enfants.isEmpty() && dessinable(rect))
            dessinerObjets(p, o.enfants, rect, instant);
    }
}

void RenduDiaporama::dessiner(QPainter &peintre, QSize sortie, double instant) {
    preparer(sortie);
    // State is saved and restored, so the caller's painter, such as one translated to a sheet
    // cell, is left as it was.
    peintre.save();
    peintre.fillRect(QRect(QPoint(0, 0), sortie), Qt::black);
    const QRectF scene = rectangleScene(m_projet.scene, sortie);
    // Clipping to the scene hides objects moved or scaled past its edges, while the bands around
    // it stay black.
    peintre.setClipRect(scene);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    // Instants before 0 or after the end show the first or last picture.
    dessinerObjets(peintre, std::as_const(m_projet).objets, scene, std::clamp(instant, 0.0, m_duree));
    peintre.restore();
}

QImage RenduDiaporama::image(double instant, QSize sortie) {
    QImage resultat(sortie, QImage::Format_RGB32);
    // An invalid size gives a null image, returned unchanged.
    if (resultat.isNull())
        return resultat;
    QPainter p(&resultat);
    dessiner(p, sortie, instant);
    return resultat;
}
