/*
 * Paints a round indicator lamp in one of two colours, chosen by a boolean state. Both colours are
 * converted from Windows colour numbers through FiltresSaisie::CouleurWindows. Every setter calls
 * update(), so the next paint shows the change.
 */
#include "ui/widgets/VoyantLed.h"

#include "inscription/FiltresSaisie.h"

#include <QPainter>
#include <QRadialGradient>

VoyantLed::VoyantLed(QWidget *parent)
    : QWidget(parent)
    , m_allumee(FiltresSaisie::CouleurWindows(Vert))
    , m_eteinte(FiltresSaisie::CouleurWindows(Rouge)) {}

void VoyantLed::setCouleurAllumee(unsigned numero) {
    m_allumee = FiltresSaisie::CouleurWindows(numero);
    update();
}

void VoyantLed::setCouleurEteinte(unsigned numero) {
    m_eteinte = FiltresSaisie::CouleurWindows(numero);
    update();
}

void VoyantLed::setStatut(bool allume) {
    m_allume = allume;
    update();
}

QColor VoyantLed::couleurAffichee() const {
    return m_allume ? m_allumee : m_eteinte;
}

void VoyantLed::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle uses the smaller side minus 2 pixels and is centred, so its 1-pixel outline is
    // not clipped; e.g. a 20×16 widget gives a 14-pixel circle at (3, 1).
    const int cote = qMin(width(), height()) - 2;
    const QRectF cercle((width() - cote) / 2.0, (height() - cote) / 2.0, cote, cote);
    const QColor c = couleurAffichee();
    // Un reflet en haut à gauche donne du relief au voyant.
    QRadialGradient degrade(cercle.center() - QPointF(cote / 5.0, cote / 5.0), cote / 1.6);
    degrade.setColorAt(0, c.lighter(170));
    degrade.setColorAt(1, c.darker(130));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(degrade);
    p.drawEllipse(cercle);
}
