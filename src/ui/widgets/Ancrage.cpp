/*
 * Repositions a panel's child widgets from anchor rules whenever the panel is resized. The
 * constructor parents the Ancrage to the panel and filters its events. ajouter stores each
 * control's design rectangle and anchor bits. Each Resize event then runs appliquer, which
 * rebuilds every geometry from its design rectangle plus the panel's change in size. Controls are
 * held through QPointer, so deleted ones are skipped.
 */
#include "ui/widgets/Ancrage.h"

#include <QEvent>
#include <QWidget>

Ancrage::Ancrage(QWidget *panneau, QSize tailleConception)
    : QObject(panneau)
    , m_panneau(panneau)
    , m_conception(tailleConception) {
    panneau->installEventFilter(this);
}

void Ancrage::ajouter(QWidget *controle, const QRect &geometrieConception, int bords) {
    controle->setGeometry(geometrieConception);
    m_regles.append({controle, geometrieConception, bords});
}

void Ancrage::appliquer() {
    // dx and dy are measured from the design size, not from the previous size, so repeated resizes
    // never drift; e.g. a design width of 400 with the panel at 520 gives dx = 120.
    const int dx = m_panneau->width() - m_conception.width();
    const int dy = m_panneau->height() - m_conception.height();
    for (const Regle &r : std::as_const(m_regles)) {
        if (!r.controle)
            continue;
        QRect g = r.controle->geometry();
        const bool gauche = r.bords & Gauche, droite = r.bords & Droite;
        if (gauche && droite) {
            g.setLeft(r.conception.left());
            // A stretched control keeps its design left edge and grows by dx. The width is clamped
            // at zero, so a panel narrower than its design cannot produce a negative width.
            g.setWidth(qMax(0, r.conception.width() + dx));
        } else if (droite) {
            g.moveLeft(r.conception.left() + dx);
        } else if (gauche) {
            g.moveLeft(r.conception.left());
        }
        const bool haut = r.bords & Haut, bas = r.bords & Bas;
        if (haut && bas) {
            g.setTop(r.conception.top());
            g.setHeight(qMax(0, r.conception.height() + dy));
        } else if (bas) {
            g.moveTop(r.conception.top() + dy);
        } else if (haut) {
            g.moveTop(r.conception.top());
        }
        r.controle->setGeometry(g);
    }
}

bool Ancrage::eventFilter(QObject *objet, QEvent *evenement) {
    if (objet == m_panneau && evenement->type() == QEvent::Resize)
        appliquer();
    return QObject::eventFilter(objet, evenement);
}
