#include "builder/ApercuJpeg.h"

#include <QImageReader>

bool ChargerApercu(const QString &chemin, QImage &apercu, QString *erreur)
{
    QImageReader lecteur(chemin, "jpeg");
    const QSize taille = lecteur.size();
    if (!taille.isValid()) {
        if (erreur)
            *erreur = lecteur.errorString();
        return false;
    }
    lecteur.setScaledSize(QSize((taille.width() + 3) / 4, (taille.height() + 3) / 4));
    QImage image = lecteur.read();
    if (image.isNull()) {
        if (erreur)
            *erreur = lecteur.errorString();
        return false;
    }
    apercu = image.convertToFormat(QImage::Format_ARGB32);
    return true;
}
