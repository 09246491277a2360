#pragma once

#include <QImage>
#include <QString>

bool ChargerApercu(const QString &chemin, QImage &apercu, QString *erreur);
