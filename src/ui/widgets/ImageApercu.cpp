/*
 * Draws a preview image centred on a flat background, shrunk when it does not fit, with an
 * optional translucent note along the bottom edge. It also turns left clicks and drops of a single
 * local file into signals. setApercu replaces the image and discards the scaled copy. paintEvent
 * asks RectangleAffichage for the target rectangle, then imageAffichee returns either the image
 * itself or a Mitchell-resampled copy kept in m_cache until the size or pixel ratio changes.
 * setNote builds the label's text, and placerNote re-sizes the label on every resize.
 */
#include "ui/widgets/ImageApercu.h"

#include "builder/AffichageApercu.h"
#include "builder/ReechantillonneurMitchell.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace {

// Un seul fichier local : le chemin, sinon vide (adresses distantes et dépôts multiples refusés).
QString FichierLocalDepose(const QMimeData *donnees) {
    // The drag-enter, drag-move and drop handlers all use this test, so a drag is only accepted
    // when the drop would also yield a path.
    if (!donnees || !donnees->hasUrls())
        return QString();
    const QList<QUrl> urls = donnees->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    return urls.first().toLocalFile();
}

} // namespace

ImageApercu::ImageApercu(QWidget *parent)
    : QWidget(parent) {
    setAcceptDrops(true);
    // Tout le fond est peint : Qt n'a rien à effacer avant.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("NoteApercu"));
    m_note->setWordWrap(true);
    // Rich text lets each warning carry its own colour span; setNote HTML-escapes every input
    // string, so text from the caller is shown literally rather than read as markup.
    m_note->setTextFormat(Qt::RichText);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setContentsMargins(3, 2, 3, 2);
    // Un clic sur la note choisit l'image, comme un clic sur l'aperçu.
    m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_note->setAutoFillBackground(true);
    QPalette palette = m_note->palette();
    // An alpha of 170 out of 255 leaves the preview faintly visible under the note.
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 170));
    palette.setColor(QPalette::WindowText, QColor(0, 255, 255));
    m_note->setPalette(palette);
    m_note->hide();
}

void ImageApercu::setNote(const QStringList &avertissements, const QString &compteRendu) {
    m_avertissements = avertissements;
    m_compteRendu = compteRendu;
    QStringList lignes;
    for (const QString &a : avertissements)
        lignes << QStringLiteral("<span style=\"color:#ffb347\">%1</span>").arg(a.toHtmlEscaped());
    if (!compteRendu.isEmpty())
        lignes << compteRendu.toHtmlEscaped();
    // The label joins its lines with <br>, while note() rebuilds the same content with plain
    // newlines for the tooltip.
    m_note->setText(lignes.join(QStringLiteral("<br>")));
    m_note->setToolTip(note());
    placerNote();
}

QString ImageApercu::note() const {
    QStringList lignes = m_avertissements;
    if (!m_compteRendu.isEmpty())
        lignes << m_compteRendu;
    return lignes.join(QLatin1Char('\n'));
}

void ImageApercu::placerNote() {
    if (m_note->text().isEmpty()) {
        m_note->hide();
        return;
    }
    // The label height comes from heightForWidth at the full widget width, capped at the widget
    // height, and the label is anchored to the bottom; e.g. a 60-pixel note in a 200-pixel-high
    // widget sits at y = 140.
    const int hauteur = std::min(m_note->heightForWidth(width()), height());
    m_note->setGeometry(0, height() - hauteur, width(), hauteur);
    m_note->show();
}

void ImageApercu::resizeEvent(QResizeEvent *) {
    placerNote();
}

void ImageApercu::setApercu(const QImage &apercu) {
    m_apercu = apercu;
    // Clearing the cache forces the next paint to resample from the new image, even when the
    // display size has not changed.
    m_cache = QImage();
    update();
}

void ImageApercu::remplirEnNoir() {
    if (m_apercu.isNull())
        return;
    // Only the pixels change: the size stays the same, so the display rectangle is unchanged, and
    // a null preview stays null.
    m_apercu = QImage(m_apercu.size(), QImage::Format_ARGB32);
    m_apercu.fill(0xFF000000u);
    m_cache = QImage();
    update();
}

void ImageApercu::setMiseAJourSuspendue(bool suspendue) {
    // Qt repeint de lui-même à la reprise.
    setUpdatesEnabled(!suspendue);
}

const QImage &ImageApercu::imageAffichee(QSize taille) {
    // At exactly the image's size the original is drawn as is, with no resampling.
    if (taille == m_apercu.size())
        return m_apercu;
    // Sur un écran à haute densité, la réduction se fait aux pixels réels de l'écran.
    const qreal densite = devicePixelRatioF();
    // For example, a 300×200 target at ratio 1.5 is resampled to 450×300 physical pixels; setting
    // the ratio on the result makes QPainter draw it back at 300×200 logical pixels.
    const QSize physique = (QSizeF(taille) * densite).toSize();
    if (m_cache.size() != physique || m_cache.devicePixelRatio() != densite) {
        m_cache = ReechantillonneurMitchell::Reechantillonner(m_apercu, physique);
        m_cache.setDevicePixelRatio(densite);
    }
    return m_cache;
}

void ImageApercu::paintEvent(QPaintEvent *) {
    QPainter peintre(this);
    peintre.fillRect(rect(), QColor::fromRgb(CouleurFond));
    const QRect cible = RectangleAffichage(m_apercu.size(), size());
    // An empty target rectangle leaves only the background painted.
    if (cible.isEmpty())
        return;
    const QImage &image = imageAffichee(cible.size());
    if (!image.isNull())
        peintre.drawImage(cible.topLeft(), image);
}

void ImageApercu::mousePressEvent(QMouseEvent *event) {
    // Only a left press is remembered, so a release counts as a click only if the press also began
    // on this widget.
    m_appuye = event->button() == Qt::LeftButton;
    if (!m_appuye) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepté : le relâchement revient à ce contrôle et non à son parent.
    event->accept();
}

void ImageApercu::mouseReleaseEvent(QMouseEvent *event) {
    // Comme un bouton : le clic compte quand on relâche sur le contrôle.
    const bool clic =
        m_appuye && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    // The flag is reset before the base call and before the signal, so a handler of clique() never
    // finds a pending press.
    m_appuye = false;
    QWidget::mouseReleaseEvent(event);
    if (clic)
        emit clique();
}

void ImageApercu::dragEnterEvent(QDragEnterEvent *event) {
    if (!FichierLocalDepose(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageApercu::dragMoveEvent(QDragMoveEvent *event) {
    if (!FichierLocalDepose(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageApercu::dropEvent(QDropEvent *event) {
    const QString chemin = FichierLocalDepose(event->mimeData());
    if (chemin.isEmpty()) {
        event->ignore();
        return;
    }
    // The drop is accepted before the signal is emitted, so the drag source is told it succeeded
    // even if the handler later rejects the file.
    event->acceptProposedAction();
    emit fichierDepose(chemin);
}
