/*
 * Hands the two identity constants to Qt, before any window is created.
 */
#include "platform/IdentiteApplication.h"

#include <QGuiApplication>
#include <QString>

namespace IdentiteApplication {

void appliquer() {
    QCoreApplication::setApplicationName(QLatin1String(NomApplication));
    QGuiApplication::setDesktopFileName(QLatin1String(EntreeBureau));
}

} // namespace IdentiteApplication
