#include "platform/TraductionsFrancaises.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace TraductionsFrancaises {

namespace {

// Textes de Qt que ses traductions françaises ne couvrent pas encore : le type des dossiers dans
// la boîte de choix de fichier (« Folder ») vient d'un contexte qu'elles ignorent.
class TraductionsComplementaires : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char *contexte, const char *source, const char *, int) const override {
        if (qstrcmp(contexte, "QAbstractFileIconProvider") != 0)
            return QString();
        static const struct {
            const char *anglais;
            const char *francais;
        } Textes[] = {
            {"Folder", "Dossier"}, {"File Folder", "Dossier de fichiers"},
            {"Drive", "Lecteur"},  {"Shortcut", "Raccourci"},
            {"Alias", "Alias"},
        };
        for (const auto &t : Textes)
            if (qstrcmp(source, t.anglais) == 0)
                return QString::fromUtf8(t.francais);
        return QString();
    }

    bool isEmpty() const override { return false; }
};

} // namespace

void installer(QCoreApplication &application) {
    // Installées d'abord : celles de Qt, installées ensuite, passent avant quand elles existent.
    application.installTranslator(new TraductionsComplementaires(&application));
    auto *traduction = new QTranslator(&application);
    if (traduction->load(QLocale(QLocale::French, QLocale::France), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        application.installTranslator(traduction);
    else
        delete traduction;
}

} // namespace TraductionsFrancaises
