// Capture de la fenêtre principale pour la documentation : taille de conception, une inscription
// saisie et quatre photographies choisies. Lancé sous Xvfb par scripts/capture_fenetre.sh.
#include "builder/ApercuJpeg.h"
#include "platform/OperationsShell.h"
#include "ui/DialoguesQt.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/StyleVezadizo.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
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

// Un paysage par saison : ciel, soleil, collines et quelques arbres.
QImage Paysage(int saison) {
    const QColor cielHaut[4] = {QColor(110, 170, 230), QColor(40, 120, 210), QColor(200, 130, 80),
                                QColor(150, 165, 185)};
    const QColor cielBas[4] = {QColor(220, 235, 250), QColor(170, 215, 245), QColor(250, 210, 150),
                               QColor(225, 230, 238)};
    const QColor sol[4] = {QColor(90, 170, 70), QColor(150, 160, 60), QColor(170, 100, 40),
                           QColor(245, 248, 252)};
    const QColor feuillage[4] = {QColor(250, 190, 210), QColor(40, 110, 40), QColor(210, 90, 30),
                                 QColor(235, 240, 245)};
    const int largeur = saison == 1 ? 2400 : 3000, hauteur = saison == 1 ? 3000 : 2000;

    QImage image(largeur, hauteur, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ciel(0, 0, 0, hauteur * 0.7);
    ciel.setColorAt(0, cielHaut[saison]);
    ciel.setColorAt(1, cielBas[saison]);
    p.fillRect(image.rect(), ciel);

    QRadialGradient soleil(largeur * 0.72, hauteur * 0.28, hauteur * 0.12);
    soleil.setColorAt(0, QColor(255, 250, 220));
    soleil.setColorAt(0.5, QColor(255, 230, 150, 200));
    soleil.setColorAt(1, QColor(255, 230, 150, 0));
    p.fillRect(image.rect(), soleil);

    for (int plan = 0; plan < 3; ++plan) {
        QPainterPath colline;
        const double base = hauteur * (0.55 + 0.1 * plan);
        colline.moveTo(0, hauteur);
        colline.lineTo(0, base);
        for (int i = 0; i <= 8; ++i)
            colline.quadTo(largeur * (i + 0.5) / 8, base - hauteur * (0.06 + 0.03 * ((i + plan) % 3)),
                           largeur * (i + 1) / 8.0, base);
        colline.lineTo(largeur, hauteur);
        p.fillPath(colline, sol[saison].darker(100 + 25 * (2 - plan)));
    }
    for (int i = 0; i < 7; ++i) {
        const double x = largeur * (0.08 + 0.13 * i), y = hauteur * (0.78 + 0.03 * (i % 3));
        const double t = hauteur * (0.10 + 0.02 * (i % 2));
        p.fillRect(QRectF(x - t * 0.05, y - t * 0.2, t * 0.1, t * 0.5), QColor(80, 55, 35));
        p.setBrush(feuillage[saison].darker(100 + 10 * (i % 3)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(x, y - t * 0.45), t * 0.35, t * 0.4);
    }
    return image;
}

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
