#include "platform/TraductionsFrancaises.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace TraductionsFrancaises {

void installer(QCoreApplication &application) {
    auto *traduction = new QTranslator(&application);
    if (traduction->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(traduction);
    else
        delete traduction;
}

} // namespace TraductionsFrancaises
