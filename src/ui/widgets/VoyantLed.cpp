#include "ui/widgets/VoyantLed.h"

#include <QPainter>
#include <QRadialGradient>

namespace {

QColor depuisNumero(unsigned numero) {
    return QColor(numero & 0xFF, (numero >> 8) & 0xFF, (numero >> 16) & 0xFF);
}

} // namespace

VoyantLed::VoyantLed(QWidget *parent)
    : QWidget(parent)
    , m_allumee(depuisNumero(Vert))
    , m_eteinte(depuisNumero(Rouge)) {}

void VoyantLed::setCouleurAllumee(unsigned numero) {
    m_allumee = depuisNumero(numero);
    update();
}

void VoyantLed::setCouleurEteinte(unsigned numero) {
    m_eteinte = depuisNumero(numero);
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
