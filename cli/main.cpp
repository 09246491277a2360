#include "about/FileVersionInfo.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

const char *const TexteUsage = "Usage : tetravue-cli COMMANDE [OPTIONS]\n"
                               "\n"
                               "Prépare un Tetravue sans ouvrir la fenêtre de l'Outil Tetravue.\n"
                               "\n"
                               "Options générales :\n"
                               "  --aide       affiche cette aide\n"
                               "  --version    affiche la version de l'outil\n";

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tetravue-cli"));
    QTextStream sortie(stdout);
    QTextStream erreur(stderr);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        erreur << QString::fromUtf8(TexteUsage);
        return 2;
    }
    const QString commande = arguments.constFirst();
    if (commande == QStringLiteral("--version")) {
        sortie << QStringLiteral("Outil Tetravue, version ") << VersionApplication() << Qt::endl;
        return 0;
    }
    if (commande == QStringLiteral("--aide") || commande == QStringLiteral("-h") ||
        commande == QStringLiteral("--help")) {
        sortie << QString::fromUtf8(TexteUsage);
        return 0;
    }
    erreur << QStringLiteral("Commande inconnue : ") << commande << Qt::endl
           << Qt::endl
           << QString::fromUtf8(TexteUsage);
    return 2;
}
