/*
 * Widget that shows the preview image centred on a dark gray background, scaled to fit while
 * keeping its proportions; a left click emits clique.
 */
#include "app/widgets/ImageApercu.h"

#include <QMouseEvent>
#include <QPainter>

ImageApercu::ImageApercu(QWidget *parent)
    : QWidget(parent) {}

void ImageApercu::setApercu(const QImage &apercu) {
    m_apercu = apercu;
    update();
}

void ImageApercu::remplirEnNoir() {
    // A null preview stays null; an existing image is blackened and keeps its size.
    if (!m_apercu.isNull())
        m_apercu.fill(QColor(0, 0, 0, 255));
    update();
}

void ImageApercu::setMiseAJourSuspendue(bool suspendue) {
    setUpdatesEnabled(!suspendue);
}

void ImageApercu::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(75, 75, 75));
    if (!m_apercu.isNull()) {
        const QSize s = m_apercu.size().scaled(size(), Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s), m_apercu);
    }
}

void ImageApercu::mousePressEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton)
        emit clique();
}
