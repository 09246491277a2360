/*
 * Plays a slideshow project read from disk in a full-screen window, drawing each frame through
 * RenduDiaporama at a time taken from a wall clock. The shown instant is m_origine plus the time
 * elapsed on m_horloge. Pause, restart and the end of the show all work by moving m_origine,
 * restarting or invalidating the clock, and starting or stopping the frame timer.
 */
#include "ui/F_Diaporama.h"

#include "diaporama/LecteurProjetPTE.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

TFen_Diaporama::TFen_Diaporama(const QString &cheminProjet, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_cheminProjet(cheminProjet)
    , m_rendu(LecteurProjetPTE::lireFichier(cheminProjet)) {
    setObjectName(QStringLiteral("Fen_Diaporama"));
    setWindowTitle(QStringLiteral("Aperçu du diaporama - ") + QFileInfo(cheminProjet).fileName());
    // Chaque image couvre toute la fenêtre : rien à effacer avant de peindre.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::BlankCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_cadence.setTimerType(Qt::PreciseTimer);
    m_cadence.setInterval(16);
    connect(&m_cadence, &QTimer::timeout, this, &TFen_Diaporama::avancer);
}

void TFen_Diaporama::demarrer(QScreen *ecran) {
    if (!ecran)
        ecran = screen();
    if (ecran) {
        setGeometry(ecran->geometry());
        // Une image par rafraîchissement de l'écran ; une fréquence inconnue vaut 60 Hz.
        const double frequence =
            ecran->refreshRate() >= 24 && ecran->refreshRate() <= 360 ? ecran->refreshRate() : 60;
        m_cadence.setInterval(std::max(1, int(std::floor(1000 / frequence))));
    }
    showFullScreen();
    activateWindow();
    setFocus();
    recommencer();
}

double TFen_Diaporama::instant() const {
    // Example: with a 5000 ms show, an origin of 4000 and 1500 ms elapsed, the clamp returns 5000.
    const double t = m_pause || !m_horloge.isValid() ? m_origine : m_origine + double(m_horloge.elapsed());
    return std::clamp(t, 0.0, m_rendu.duree());
}

bool TFen_Diaporama::termine() const {
    return instant() >= m_rendu.duree();
}

void TFen_Diaporama::basculerPause() {
    if (m_pause) {
        m_pause = false;
        // Elapsed time now counts from the resume, so the paused span is not added.
        m_horloge.restart();
        m_cadence.start();
    } else {
        // The instant is read before m_pause is set, while the clock still runs; in the other
        // order the elapsed time would be lost.
        m_origine = instant();
        m_pause = true;
        m_cadence.stop();
    }
    update();
}

void TFen_Diaporama::recommencer() {
    m_origine = 0;
    m_pause = false;
    m_horloge.restart();
    m_cadence.start();
    update();
}

void TFen_Diaporama::avancer() {
    // Le temps vient de l'horloge, pas du nombre d'images : une image manquée ne ralentit pas le spectacle.
    if (termine()) {
        // Freezing the origin at the end and invalidating the clock keeps instant() on the last
        // frame from now on.
        m_origine = m_rendu.duree();
        m_horloge.invalidate();
        m_cadence.stop();
        // Sans pause finale, le spectacle d'une seule diapositive se termine : le lecteur aussi.
        if (!m_rendu.projet().pauseALaFin) {
            close();
            return;
        }
    }
    update();
}

void TFen_Diaporama::paintEvent(QPaintEvent *) {
    QPainter p(this);
    m_rendu.dessiner(p, size(), instant());
    const QString ligne = m_rendu.avertissement();
    if (ligne.isEmpty())
        return;
    QFont police = font();
    // Example: a 1080-pixel-high window gives an 18-pixel font; below 720 pixels the 12-pixel
    // minimum applies.
    police.setPixelSize(std::max(12, height() / 60));
    p.setFont(police);
    const QFontMetrics mesure(police);
    const int hauteur = mesure.height() + mesure.height() / 2;
    const QRect bande(0, height() - hauteur, width(), hauteur);
    p.fillRect(bande, QColor(0, 0, 0, 170));
    p.setPen(QColor(255, 200, 110));
    // The text is inset by half the band height on each side, and the elision width subtracts the
    // same total.
    p.drawText(bande.adjusted(hauteur / 2, 0, -hauteur / 2, 0), Qt::AlignLeft | Qt::AlignVCenter,
               mesure.elidedText(ligne, Qt::ElideRight, width() - hauteur));
}

void TFen_Diaporama::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        break;
    case Qt::Key_Space:
        basculerPause();
        break;
    case Qt::Key_Left:
        recommencer();
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void TFen_Diaporama::mousePressEvent(QMouseEvent *) {
    close();
}
