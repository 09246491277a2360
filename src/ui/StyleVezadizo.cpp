#include "ui/StyleVezadizo.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace StyleVezadizo {

void chargerPolices() {
    // Les fenêtres sont dessinées en Tahoma ; là où le système ne l'a pas, la version libre
    // aux mêmes métriques (paquet fonts-wine) est chargée pour l'application.
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma")))
        return;
    for (const char *fichier : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(fichier));
}

void appliquer(QApplication &application) {
    chargerPolices();
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Anthracite et bleu acier : lisible en texte blanc, comme les fenêtres de l'outil.
    const QColor fond(45, 48, 54);
    const QColor base(32, 34, 38);
    const QColor bouton(60, 64, 72);
    const QColor texte(235, 235, 235);
    const QColor accent(70, 130, 180);
    const QColor inactif(130, 130, 130);

    QPalette p;
    p.setColor(QPalette::Window, fond);
    p.setColor(QPalette::WindowText, texte);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, fond);
    p.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, inactif);
    p.setColor(QPalette::Text, texte);
    p.setColor(QPalette::Button, bouton);
    p.setColor(QPalette::ButtonText, texte);
    p.setColor(QPalette::BrightText, QColor(255, 90, 90));
    p.setColor(QPalette::Link, accent.lighter(130));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, inactif);
    p.setColor(QPalette::Disabled, QPalette::Button, fond);
    application.setPalette(p);
}

} // namespace StyleVezadizo
