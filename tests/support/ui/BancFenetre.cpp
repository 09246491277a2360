/*
 * Gives a test a new user with a temporary home folder in front of the main window. The
 * constructor points HOME at that folder before any window exists. The window is built only when
 * ouvrir is called, using the scripted dialogues and test shell. fichierDeTravail and choisir
 * dereference the window, so ouvrir must come first. The helpers write photos and files into the
 * home folder or into the window's working folder.
 */
#include "support/ui/BancFenetre.h"

#include "ui/F_PrincipaleTetravue.h"

#include <QFile>
#include <QImage>

BancFenetre::BancFenetre() {
    // This runs before any window is created, so everything the window later reads or prepares
    // under HOME lands in the temporary folder.
    qputenv("HOME", maison.path().toLocal8Bit());
}

BancFenetre::~BancFenetre() = default;

TFen_PrincipaleZidideror &BancFenetre::ouvrir() {
    // A second call builds the new window before the unique_ptr destroys the previous one.
    fenetre = std::make_unique<TFen_PrincipaleZidideror>(dialogues, shell);
    return *fenetre;
}

TFen_PrincipaleZidideror &BancFenetre::ouvrir(const ConstantesDeploiement &constantes) {
    ouvrir().setConstantesDeploiement(constantes);
    return *fenetre;
}

QString BancFenetre::documents() const {
    return maison.path() + QStringLiteral("/Documents");
}

QString BancFenetre::preferences() const {
    // The file name is appended with no separator, so dossierExecutable must already end with one.
    return shell.dossierExecutable() + QStringLiteral("Zidideror.ini");
}

QString BancFenetre::photo(const QString &nom, QSize taille, QColor couleur) const {
    QImage image(taille, QImage::Format_RGB32);
    image.fill(couleur);
    const QString chemin = maison.filePath(nom);
    image.save(chemin, "JPG");
    return chemin;
}

QString BancFenetre::fichier(const QString &nom, const QByteArray &octets) const {
    const QString chemin = maison.filePath(nom);
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly))
        f.write(octets);
    return chemin;
}

QString BancFenetre::fichierDeTravail(const QString &nom, const QByteArray &octets) const {
    const QString chemin = fenetre->session().RepertoireDestination + nom;
    QFile f(chemin);
    if (f.open(QIODevice::WriteOnly))
        f.write(octets);
    return chemin;
}

void BancFenetre::choisir(int emplacement, const QString &chemin) {
    // The path is queued before the click, so it is already waiting when the click's open dialogue
    // asks for a file.
    dialogues.fichiersAOuvrir.enqueue(chemin);
    fenetre->Bt_ChoisirClick(emplacement);
}
