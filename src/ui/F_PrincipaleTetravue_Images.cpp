// Emplacements d'image A à D : choix d'une photographie, aperçu, disposition sur la largeur.
#include "ui/F_PrincipaleTetravue.h"

#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "builder/PreparationsAnticipees.h"
#include "platform/Dialogues.h"
#include "ui/widgets/ImageApercu.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {

// Dialog titles indexed by slot minus one, so the four entries follow slots 1 to 4 in order.
const char *const TitresDialogue[4] = {
    "Choisissez la première image de votre tetravue",
    "Choisissez la seconde image de votre tetravue",
    "Choisissez la troisième image de votre tetravue",
    "Choisissez la quatrième image de votre tetravue",
};

const QString FiltreImages = QStringLiteral("Images JPEG|*.jpg;*.jpeg;*.jpe|Tous les fichiers|*.*");

// Slots are numbered 1 to 4 here while the model and m_emplacements are indexed 0 to 3; every
// accessor below returns an empty path or nullptr outside that range, so callers must handle null.
bool emplacementValide(int emplacement) {
    return emplacement >= 1 && emplacement <= 4;
}

} // namespace

// Returns the stored path even when its preview could not be loaded, since poserCheminSansApercu
// keeps the path with a null preview.
QString TFen_PrincipaleZidideror::cheminEmplacement(int emplacement) const {
    return emplacementValide(emplacement) ? m_session.inscription.emplacements[emplacement - 1].source
                                          : QString();
}

ImageApercu *TFen_PrincipaleZidideror::apercu(int emplacement) const {
    return emplacementValide(emplacement) ? m_emplacements[emplacement - 1].Image : nullptr;
}

QLabel *TFen_PrincipaleZidideror::libelle(int emplacement) const {
    return emplacementValide(emplacement) ? m_emplacements[emplacement - 1].Lb : nullptr;
}

QPushButton *TFen_PrincipaleZidideror::bouton(int emplacement) const {
    return emplacementValide(emplacement) ? m_emplacements[emplacement - 1].Button : nullptr;
}

// The last file is remembered before loading, so the next dialog starts there even after a failed
// load. InfosChangent runs either way: it bumps the input generation and disables test, export and
// transfer until the next creation.
void TFen_PrincipaleZidideror::Bt_ChoisirClick(int emplacement) {
    if (!emplacementValide(emplacement))
        return;
    Dialogues::ParametresFichier parametres;
    parametres.titre = QString::fromUtf8(TitresDialogue[emplacement - 1]);
    // Toutes les extensions d'un JPEG ; la boîte ne tient pas compte de la casse (« .JPG »).
    parametres.filtre = FiltreImages;
    parametres.extensionDefaut = QStringLiteral("jpg");
    parametres.nomFichier = m_dernierFichierImage;
    const std::optional<QString> fichier = m_dialogues.choisirFichierAOuvrir(parametres);
    if (!fichier)
        return;
    m_dernierFichierImage = *fichier;
    QString erreur;
    const bool ok = AffecterImage(*fichier, emplacement, &erreur);
    InfosChangent();
    if (!ok)
        signalerErreurImage(erreur);
}

// An out-of-range slot counts as success with nothing done. Preparation is launched before the
// preview is decoded so both run at once. On failure the model is untouched and the preparation is
// pointed back at the kept photo: if slot 2 shows a.jpg and the chosen b.jpg is unreadable,
// lancer(1, b) is followed by lancer(1, a). With no loaded photo it is forgotten.
bool TFen_PrincipaleZidideror::AffecterImage(const QString &chemin, int emplacement, QString *erreur) {
    if (!emplacementValide(emplacement))
        return true;
    Emplacement &e = m_emplacements[emplacement - 1];
    // L'autre cœur prépare déjà l'image pendant que celui-ci décode l'aperçu.
    m_anticipees->lancer(emplacement - 1, chemin);
    QImage image;
    QString raison;
    if (!ChargerApercu(chemin, image, &raison)) {
        // L'emplacement garde son image, son chemin et sa légende : le travail anticipé revient à elle.
        const Inscription::Emplacement &garde = m_session.inscription.emplacements[emplacement - 1];
        if (!garde.source.isEmpty() && !garde.apercu.isNull())
            m_anticipees->lancer(emplacement - 1, garde.source);
        else
            m_anticipees->oublier(emplacement - 1);
        if (erreur)
            *erreur = raison;
        return false;
    }
    Inscription::Emplacement &modele = m_session.inscription.emplacements[emplacement - 1];
    modele.source = chemin;
    modele.apercu = image;
    // Any report from an earlier creation describes the replaced photo, so it is dropped.
    modele.traitement.clear();
    // Le chemin se montre en indication de la légende et de l'aperçu.
    e.Image->setApercu(image);
    e.Lb->setText(QFileInfo(chemin).fileName());
    e.Lb->setToolTip(chemin);
    e.Image->setToolTip(chemin);
    // While m_avertissementsDifferes is set, warnings are recomputed once by the caller after all
    // slots are filled rather than once per slot.
    if (!m_avertissementsDifferes)
        rafraichirAvertissements();
    return true;
}

// Keeps a path with a null preview, which rafraichirAvertissements then reports as unreadable or
// missing. An empty path restores the default label, such as "Image A" for slot 1.
void TFen_PrincipaleZidideror::poserCheminSansApercu(int emplacement, const QString &chemin) {
    if (!emplacementValide(emplacement))
        return;
    Emplacement &e = m_emplacements[emplacement - 1];
    Inscription::Emplacement &modele = m_session.inscription.emplacements[emplacement - 1];
    modele.source = chemin;
    modele.apercu = QImage();
    modele.traitement.clear();
    m_anticipees->oublier(emplacement - 1);
    e.Image->setApercu(QImage());
    e.Lb->setText(chemin.isEmpty() ? QStringLiteral("Image ") + Inscription::Lettre(emplacement - 1)
                                   : QFileInfo(chemin).fileName());
    e.Lb->setToolTip(chemin);
    e.Image->setToolTip(chemin);
}

// Warnings are rebuilt from scratch on each call: first a missing or unreadable saved path, then
// the builder's checks on the sources, each added to the list of its image index (0 to 3).
void TFen_PrincipaleZidideror::rafraichirAvertissements() {
    for (QStringList &a : m_avertissements)
        a.clear();
    for (int i = 0; i < 4; ++i) {
        const Inscription::Emplacement &e = m_session.inscription.emplacements[i];
        // Chemin gardé d'une photographie qu'on n'a pas pu charger (ouverture d'un .tvx).
        if (!e.source.isEmpty() && e.apercu.isNull())
            m_avertissements[i]
                << (QFileInfo::exists(e.source)
                        ? QStringLiteral("La photographie de l'image %1 ne peut pas être lue : choisissez-la "
                                         "de nouveau.")
                        : QStringLiteral("La photographie de l'image %1 est introuvable : choisissez-la de "
                                         "nouveau."))
                       .arg(Inscription::Lettre(i));
    }
    for (const AvertissementPhoto &a :
         ConstructionTetravue::AvertissementsAvantCreation(m_session.inscription.sources()))
        m_avertissements[a.image] << a.texte;
    afficherNotes();
}

void TFen_PrincipaleZidideror::afficherNotes() {
    for (int i = 0; i < 4; ++i)
        m_emplacements[i].Image->setNote(m_avertissements[i],
                                         m_session.inscription.emplacements[i].traitement);
}

void TFen_PrincipaleZidideror::signalerErreurImage(const QString &erreur) {
    m_dialogues.afficherErreur(erreur);
}

// W = (P - 50) / 4, floored at 0. For P = 850, W = 200, and slots 2 to 4 start at 220, 430 and
// 640, leaving 10 pixels between previews. Slot 1 keeps its own x.
void TFen_PrincipaleZidideror::FormResize() {
    const int P = Panel1->width();
    const int W = qMax(0, (P - 50) / 4); // division entière : troncature vers zéro

    // Updates stay suspended while all four geometries change and are resumed together afterwards.
    for (Emplacement &e : m_emplacements)
        e.Image->setMiseAJourSuspendue(true);
    const int gauches[4] = {m_emplacements[0].Image->x(), W + 20, 2 * W + 30, 3 * W + 40};
    for (int i = 0; i < 4; ++i) {
        ImageApercu *image = m_emplacements[i].Image;
        image->setGeometry(i == 0 ? image->x() : gauches[i], image->y(), W, image->height());
    }
    for (Emplacement &e : m_emplacements)
        e.Image->setMiseAJourSuspendue(false);

    // Each choose button sits 10 pixels in from its preview's right edge. The labels then take the
    // preview's width and left edge, so this must follow the geometry pass.
    for (Emplacement &e : m_emplacements)
        e.Button->move(e.Image->x() + e.Image->width() - e.Button->width() - 10, e.Button->y());
    for (Emplacement &e : m_emplacements)
        e.Lb->resize(e.Image->width(), e.Lb->height());
    for (Emplacement &e : m_emplacements)
        e.Lb->move(e.Image->x(), e.Lb->y());
}
