// Capture de la fenêtre principale pour la documentation : taille de conception, une inscription
// saisie et quatre photographies choisies. Lancé sous Xvfb par scripts/capture_fenetre.sh.
#include "PaysagesExemple.h"
#include "builder/ApercuJpeg.h"
#include "platform/OperationsShell.h"
#include "ui/DialoguesQt.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/StyleVezadizo.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Bureau jetable : ni les Documents ni les préférences de l'utilisateur ne sont touchés.
class ShellCapture : public OperationsShell {
public:
    explicit ShellCapture(const QString &dossier)
        : m_dossier(dossier) {}
    QString dossierDocuments() const override { return m_dossier; }
    QString dossierExecutable() const override { return m_dossier + QLatin1Char('/'); }

private:
    QString m_dossier;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage : capture_fenetre CAPTURE.png\n");
        return 2;
    }
    StyleVezadizo::appliquer(application);
    QTemporaryDir bureau;
    ShellCapture shell(bureau.path());
    DialoguesQt dialogues;
    TFen_PrincipaleZidideror fenetre(dialogues, shell);

    const QString saisons[4] = {QStringLiteral("Printemps"), QStringLiteral("Été"), QStringLiteral("Automne"),
                                QStringLiteral("Hiver")};
    for (int i = 0; i < 4; ++i) {
        const QString chemin = bureau.filePath(saisons[i] + QStringLiteral(".jpg"));
        QByteArray jpeg;
        QString erreur;
        QFile f(chemin);
        if (!EncoderJpegQualite90(Paysage(i), jpeg, &erreur) || !f.open(QIODevice::WriteOnly) ||
            f.write(jpeg) != jpeg.size()) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
        f.close();
        if (!fenetre.AffecterImage(chemin, i + 1, &erreur)) {
            std::fprintf(stderr, "%s\n", qPrintable(erreur));
            return 1;
        }
    }
    const QList<std::pair<const char *, QString>> champs = {
        {"Num_Adherent", QStringLiteral("01-2345-6789")},
        {"Ed_Prenom", QStringLiteral("Zoé")},
        {"Ed_Nom", QStringLiteral("MARTIN")},
        {"Ed_Mail", QStringLiteral("zoe.martin@exemple.fr")},
        {"Nom_Tetravue", QStringLiteral("Saisons")}};
    for (const auto &[nom, texte] : champs)
        if (QLineEdit *champ = fenetre.findChild<QLineEdit *>(QString::fromLatin1(nom)))
            champ->setText(texte);
    fenetre.InfosChangent();
    fenetre.show();

    // Une demi-seconde pour que le gestionnaire de fenêtres et les polices se posent.
    QTimer::singleShot(500, &fenetre, [&] {
        const QPixmap capture = fenetre.grab();
        // exit() plutôt que quit() : quit() demanderait la fermeture de la fenêtre, donc la question
        // de confirmation, que personne ne peut fermer ici.
        QCoreApplication::exit(capture.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1);
    });
    return application.exec();
}
