/*
 * Builds the zip package for one member key. It checks the folder and the key, removes any earlier
 * package at the target path, lists the working folder through DirUtils::RepertoireVide, then
 * writes each matching file with an EcrivainZip. Every failure goes through the erreur lambda,
 * which sets issue to Erreur and keeps any fields already filled in. Once the writer is open, the
 * progress callback gets the status text, and a scope guard clears it on every later return.
 */
#include "delivery/PaquetZip.h"

#include "delivery/EcrivainZip.h"
#include "files/DirUtils.h"
#include "files/ErreurSysteme.h"
#include "inscription/Inscription.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

QString entreGuillemets(const QString &texte) {
    return QStringLiteral("« ") + texte + QStringLiteral(" »");
}

} // namespace

QString PaquetZip::CheminPaquet(const QString &repertoireDestination, const QString &numeroAdherent) {
    return DirUtils::IncludeTrailingPathDelimiter(repertoireDestination) +
           Inscription::CleAdherent(numeroAdherent) + QStringLiteral(".zip");
}

PaquetZip::Resultat PaquetZip::Construire(const QString &repertoireDestination,
                                          const Inscription &inscription, const Progression &progression) {
    return Construire(repertoireDestination, inscription.numeroAdherent, progression);
}

PaquetZip::Resultat PaquetZip::Construire(const QString &repertoireDestination, const QString &numeroAdherent,
                                          const Progression &progression) {
    Resultat resultat;
    // Returns a copy of resultat, so cheminPaquet, once set, travels with the error.
    auto erreur = [&resultat](const QString &texte) {
        resultat.issue = Issue::Erreur;
        resultat.erreur = texte;
        return resultat;
    };

    // Un chemin vide ferait travailler dans le dossier courant.
    if (repertoireDestination.isEmpty())
        return erreur(
            QStringLiteral("Le dossier de travail n'est pas défini : le paquet à transférer ne peut "
                           "pas être créé."));
    // Une clé vide prendrait tout le dossier ; un séparateur ferait sortir le paquet du dossier.
    const QString cle = Inscription::CleAdherent(numeroAdherent);
    // "." is refused because the substring test below would then match nearly every path that
    // contains a dot.
    if (cle.isEmpty() || cle.contains(QLatin1Char('/')) || cle.contains(QLatin1Char('\\')) ||
        cle == QStringLiteral("."))
        return erreur(QStringLiteral("Le numéro d'adhérent ") + entreGuillemets(numeroAdherent) +
                      QStringLiteral(" ne permet pas de nommer le paquet à transférer."));

    resultat.cheminPaquet = CheminPaquet(repertoireDestination, numeroAdherent);
    const QString paquetAffiche = entreGuillemets(ErreurSysteme::cheminAffiche(resultat.cheminPaquet));

    // Un ancien paquet resté en place serait listé, et même emballé dans le nouveau.
    const QFileInfo ancien(resultat.cheminPaquet);
    // isSymLink is checked as well because exists() follows the link and is false for a dangling
    // one, which would still occupy the name.
    if (ancien.exists() || ancien.isSymLink()) {
        QFile fichier(resultat.cheminPaquet);
        if (!fichier.remove())
            return erreur(QStringLiteral("L'ancien paquet ") + paquetAffiche +
                          QStringLiteral(" ne peut pas être supprimé : ") + ErreurSysteme::raison(fichier) +
                          QLatin1Char('.'));
    }

    QStringList liste;
    if (DirUtils::RepertoireVide(repertoireDestination, &liste)) {
        resultat.issue = Issue::AucunPaquet;
        return resultat;
    }

    // The writer is opened only after the listing, so the new zip never appears among the listed
    // entries.
    EcrivainZip ecrivain(resultat.cheminPaquet);
    QString texteErreur;
    if (!ecrivain.ouvrir(&texteErreur))
        return erreur(texteErreur);

    if (progression)
        progression(TexteEtatCreation);
    const auto finDeProgression = qScopeGuard([&progression] {
        if (progression)
            progression(QString());
    });

    for (const QString &entree : std::as_const(liste)) {
        // This is a case-sensitive substring test on the full path: with key ABC, both
        // /w/ABC_1.jpg and /w/xABC.txt are packed.
        if (!entree.contains(cle, Qt::CaseSensitive))
            continue;
        // Un sous-dossier n'a rien à stocker : on le laisse de côté et on le signale.
        if (QFileInfo(entree).isDir()) {
            resultat.entreesIgnorees.append(entree);
            continue;
        }
        if (!ecrivain.ajouterFichier(entree, &texteErreur)) {
            // On a write error the partial archive is abandoned and the list is emptied, so the
            // caller sees no half-built contents.
            ecrivain.abandonner();
            resultat.fichiersAjoutes.clear();
            return erreur(texteErreur);
        }
        resultat.fichiersAjoutes.append(entree);
    }
    if (!ecrivain.terminer(&texteErreur)) {
        // Finishing can fail after every file was added; the list is cleared the same way.
        resultat.fichiersAjoutes.clear();
        return erreur(texteErreur);
    }
    // Construit is also returned when no entry matched, which gives an archive with nothing in it.
    resultat.issue = Issue::Construit;
    return resultat;
}
