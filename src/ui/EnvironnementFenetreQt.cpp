/*
 * Adapts a Qt top-level widget to the TStockageFenetre::Environnement interface, so window
 * placement, window state and checkbox options can be read and restored through it. placement()
 * reports the normal rectangle, with an exclusive right and bottom, plus a show code.
 * appliquerPlacement() sets only the rectangle and fixerEtat() sets the maximized state, so a
 * restore calls them in that order. Every method first checks the QPointer, which becomes null
 * once the widget is destroyed, and then does nothing or returns an empty value.
 */
#include "ui/EnvironnementFenetreQt.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

namespace {

// Show codes stored in Placement::ShowCmd, and the Flags value that marks a minimized window which
// reopens maximized.
constexpr int ShowNormal = 1;
constexpr int ShowMinimized = 2;
constexpr int ShowMaximized = 3;
constexpr int RestaurerAgrandie = 2;

// Finds a child button by object name, searching all descendants; a button that is not checkable
// is treated as absent.
QAbstractButton *caseACocher(QWidget *fenetre, const QString &nom) {
    if (!fenetre)
        return nullptr;
    auto *bouton = fenetre->findChild<QAbstractButton *>(nom);
    return bouton && bouton->isCheckable() ? bouton : nullptr;
}

} // namespace

EnvironnementFenetreQt::EnvironnementFenetreQt(QWidget *fenetre)
    : m_fenetre(fenetre) {}

QString EnvironnementFenetreQt::nomFenetre() const {
    return m_fenetre ? m_fenetre->objectName() : QString();
}

TStockageFenetre::Placement EnvironnementFenetreQt::placement() const {
    TStockageFenetre::Placement p;
    if (!m_fenetre)
        return p;
    const Qt::WindowStates etat = m_fenetre->windowState();
    if (etat & Qt::WindowMinimized) {
        p.ShowCmd = ShowMinimized;
        if (etat & Qt::WindowMaximized)
            p.Flags = RestaurerAgrandie;
    } else if (etat & Qt::WindowMaximized) {
        p.ShowCmd = ShowMaximized;
    } else {
        p.ShowCmd = ShowNormal;
    }
    // Qt ne connaît pas de positions réduite et agrandie : celles par défaut de Windows.
    QRect normal = m_fenetre->normalGeometry();
    // Child widgets report an empty normalGeometry(), so their current geometry is used instead.
    if (!normal.isValid())
        normal = m_fenetre->geometry();
    p.Gauche = normal.left();
    p.Haut = normal.top();
    // Right and bottom are exclusive: left 10 and width 100 give Droite 110, not the 109 that Qt's
    // right() returns.
    p.Droite = normal.left() + normal.width();
    p.Bas = normal.top() + normal.height();
    return p;
}

void EnvironnementFenetreQt::appliquerPlacement(const TStockageFenetre::Placement &placement) {
    if (!m_fenetre)
        return;
    // Position voulue : le gestionnaire de fenêtres ne doit plus la choisir.
    m_fenetre->setAttribute(Qt::WA_Moved);
    // Width and height come back as differences, so Gauche 10 and Droite 110 round-trip to a width
    // of 100.
    const QRect normal(placement.Gauche, placement.Haut, placement.Droite - placement.Gauche,
                       placement.Bas - placement.Haut);
    // La restauration pose le rectangle avant l'état : la fenêtre est encore à l'état normal.
    m_fenetre->setGeometry(normal);
}

void EnvironnementFenetreQt::fixerEtat(TStockageFenetre::EtatFenetre etat) {
    if (!m_fenetre)
        return;
    // Other state bits, such as full screen, are kept; any state other than Agrandie leaves the
    // window normal.
    Qt::WindowStates etats = m_fenetre->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (etat == TStockageFenetre::EtatFenetre::Agrandie)
        etats |= Qt::WindowMaximized;
    m_fenetre->setWindowState(etats);
}

void EnvironnementFenetreQt::mettreApplicationEnIcone() {
    // Une seule fenêtre de premier plan : la réduire, c'est mettre l'application en icône.
    // Avant l'affichage, l'état est retenu et show() l'applique.
    if (m_fenetre)
        m_fenetre->setWindowState(m_fenetre->windowState() | Qt::WindowMinimized);
}

int EnvironnementFenetreQt::pixelsParPouce() const {
    // Falls back to the primary screen once the widget is gone, and to 96 when no screen exists.
    const QScreen *ecran = m_fenetre ? m_fenetre->screen() : QGuiApplication::primaryScreen();
    return ecran ? qRound(ecran->logicalDotsPerInch()) : 96;
}

QSize EnvironnementFenetreQt::tailleBureau() const {
    const QScreen *ecran = m_fenetre ? m_fenetre->screen() : QGuiApplication::primaryScreen();
    return ecran ? ecran->virtualSize() : QSize();
}

bool EnvironnementFenetreQt::pointSurMoniteur(QPoint point) const {
    return QGuiApplication::screenAt(point) != nullptr;
}

std::optional<bool> EnvironnementFenetreQt::etatCoche(const QString &composant) const {
    if (const QAbstractButton *bouton = caseACocher(m_fenetre, composant))
        return bouton->isChecked();
    return std::nullopt;
}

void EnvironnementFenetreQt::cocher(const QString &composant, bool coche) {
    if (QAbstractButton *bouton = caseACocher(m_fenetre, composant))
        bouton->setChecked(coche);
}
