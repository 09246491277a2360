// Outil de construction : met en page le guide de l'utilisateur (Markdown) en PDF A4.
// Usage : generateur_aide Guide_Utilisateur.md Aide_Outil_Tetravue.pdf
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextStream>

namespace {

int echec(const QString &message) {
    QTextStream(stderr) << QStringLiteral("generateur_aide : ") << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Aucun affichage : la plateforme hors écran suffit pour les polices et la mise en page.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return echec(QStringLiteral("usage : generateur_aide guide.md sortie.pdf"));

    QFile source(arguments.at(1));
    if (!source.open(QIODevice::ReadOnly))
        return echec(
            QStringLiteral("lecture de %1 impossible : %2").arg(arguments.at(1), source.errorString()));
    const QString texte = QString::fromUtf8(source.readAll());
    if (texte.trimmed().isEmpty())
        return echec(QStringLiteral("le guide %1 est vide").arg(arguments.at(1)));

    QTextDocument document;
    QFont police(QStringLiteral("DejaVu Sans"));
    police.setPointSizeF(10.5);
    document.setDefaultFont(police);
    document.setDefaultStyleSheet(QStringLiteral("h1 { color: #1f3f7a; } h2 { color: #1f3f7a; } "
                                                 "th { background-color: #dde4f0; }"));
    document.setMarkdown(texte, QTextDocument::MarkdownDialectGitHub);

    // Écriture puis renommage : une construction interrompue ne laisse pas de PDF tronqué.
    QSaveFile sortie(arguments.at(2));
    if (!sortie.open(QIODevice::WriteOnly))
        return echec(
            QStringLiteral("création de %1 impossible : %2").arg(arguments.at(2), sortie.errorString()));
    {
        QPdfWriter pdf(&sortie);
        pdf.setTitle(QStringLiteral("Aide de l'Outil Tetravue"));
        pdf.setCreator(QStringLiteral("Outil Tetravue"));
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        document.print(&pdf);
    }
    if (!sortie.commit())
        return echec(
            QStringLiteral("écriture de %1 impossible : %2").arg(arguments.at(2), sortie.errorString()));
    return 0;
}
