#include "ui/widgets/ImageApercu.h"

#include "builder/AffichageApercu.h"
#include "builder/ReechantillonneurMitchell.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace {

// Un seul fichier local : le chemin, sinon vide (adresses distantes et dépôts multiples refusés).
QString FichierLocalDepose(const QMimeData *donnees) {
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
}

void ImageApercu::setApercu(const QImage &apercu) {
    m_apercu = apercu;
    m_cache = QImage();
    update();
}

void ImageApercu::remplirEnNoir() {
    if (m_apercu.isNull())
        return;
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
    if (taille == m_apercu.size())
        return m_apercu;
    // Sur un écran à haute densité, la réduction se fait aux pixels réels de l'écran.
    const qreal densite = devicePixelRatioF();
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
    if (cible.isEmpty())
        return;
    const QImage &image = imageAffichee(cible.size());
    if (!image.isNull())
        peintre.drawImage(cible.topLeft(), image);
}

void ImageApercu::mousePressEvent(QMouseEvent *event) {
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
    event->acceptProposedAction();
    emit fichierDepose(chemin);
}
