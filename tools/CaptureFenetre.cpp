// Captures de la documentation : la fenêtre principale à sa taille de conception (une inscription
// saisie, quatre photographies choisies), la fenêtre de transfert figée en plein envoi et la boîte
// « A propos ». Données fictives dans un dossier jetable ; lancé sous Xvfb par
// scripts/capture_fenetre.sh.
#include "PaysagesExemple.h"
#include "delivery/ConstantesDeploiement.h"
#include "delivery/EnvoiInscription.h"
#include "platform/OperationsShell.h"
#include "ui/DialoguesQt.h"
#include "ui/F_Apropos.h"
#include "ui/F_FTPZip.h"
#include "ui/F_PrincipaleTetravue.h"
#include "ui/PreparationApplication.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

namespace {

// Bureau jetable : ni les Documents ni les préférences de l'utilisateur ne sont touchés.
class ShellCapture : public OperationsShell {
public:
    explicit ShellCapture(const QString &dossier)
        : m_dossier(dossier) {}
    QString dossierDocuments() const override { return m_dossier + QStringLiteral("/Documents"); }
    QString dossierExecutable() const override { return m_dossier + QLatin1Char('/'); }

private:
    QString m_dossier;
};

bool echec(const QString &message) {
    std::fprintf(stderr, "capture_fenetre : %s\n", qPrintable(message));
    return false;
}

bool ecrire(const QString &chemin, const QByteArray &octets) {
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

bool enregistrer(QWidget &fenetre, const QString &chemin) {
    if (!fenetre.grab().save(chemin))
        return echec(QStringLiteral("écriture de %1 impossible").arg(chemin));
    std::printf("%s\n", qPrintable(chemin));
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Usage : capture_fenetre DOSSIER\n"
                             "Écrit fenetre_principale.png, fenetre_transfert.png et apropos.png.\n");
        return 2;
    }
    const QDir sortie(QString::fromLocal8Bit(argv[1]));
    PreparationApplication::preparer(application);
    // Un dossier personnel court et fictif : c'est lui que montre la ligne du paquet.
    QTemporaryDir bureau(QDir::tempPath() + QStringLiteral("/zoe-XXXXXX"));
    ShellCapture shell(bureau.path());
    DialoguesQt dialogues;
    TFen_PrincipaleZidideror fenetre(dialogues, shell);
    dialogues.setProprietaire(&fenetre);

    QString erreur;
    const QStringList photos = EcrirePaysages(bureau.path(), &erreur);
    if (photos.isEmpty()) {
        echec(erreur);
        return 1;
    }
    for (int i = 0; i < photos.size(); ++i) {
        if (!fenetre.AffecterImage(photos.at(i), i + 1, &erreur)) {
            echec(erreur);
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

    // Le paquet d'un Tetravue (1,5 Mo) dans le dossier de travail, comme après « Créer ».
    const QString paquet = fenetre.session().RepertoireDestination + QStringLiteral("0123456789.zip");
    if (!ecrire(paquet, QByteArray(1500000, '\0'))) {
        echec(QStringLiteral("paquet %1 impossible à écrire").arg(paquet));
        return 1;
    }
    // Aucun serveur n'est contacté : l'envoi reste figé là où la capture le montre.
    TFen_FTPZip transfert(&fenetre, fenetre.session().RepertoireDestination, dialogues,
                          ConstantesDeploiement::compilees(), fenetre.inscription());
    transfert.setNumUR(QStringLiteral("00"));
    transfert.LeFichierZip = paquet;
    TFen_Apropos apropos(&fenetre);

    // Chaque capture attend une demi-seconde que le gestionnaire de fenêtres et les polices se posent.
    const std::function<void()> etapes[] = {
        [&] {
            if (!enregistrer(fenetre, sortie.filePath(QStringLiteral("fenetre_principale.png"))))
                QCoreApplication::exit(1);
            transfert.show();
            transfert.Timer1->stop();
            // Pendant l'envoi, seul « Annuler » est disponible.
            transfert.Bt_Fermer->setEnabled(false);
            transfert.Bt_Annuler->setEnabled(true);
            transfert.ClientFTP1Connecte();
            transfert.Lb_Connexion->setText(EnvoiInscription::TexteConnecte);
            transfert.Lb_Connexion->adjustSize();
            transfert.ClientFTP1FTPUploadProgression(42, 0);
        },
        [&] {
            if (!enregistrer(transfert, sortie.filePath(QStringLiteral("fenetre_transfert.png"))))
                QCoreApplication::exit(1);
            transfert.hide();
            apropos.show();
        },
        [&] {
            // exit() plutôt que quit() : quit() demanderait la fermeture de la fenêtre, donc la
            // question de confirmation, que personne ne peut fermer ici.
            QCoreApplication::exit(enregistrer(apropos, sortie.filePath(QStringLiteral("apropos.png"))) ? 0
                                                                                                        : 1);
        },
    };
    for (int i = 0; i < 3; ++i)
        QTimer::singleShot(500 * (i + 1), &fenetre, etapes[i]);
    return application.exec();
}
