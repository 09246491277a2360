/*
 * Copies one file into a temporary written through EcritureAtomique, which only replaces the
 * target when valider succeeds. Each failure returns early with its own Issue and the system text,
 * plus the writer's errno when writing failed.
 */
#include "files/CopieFichier.h"

#include "files/EcritureAtomique.h"
#include "files/ErreurSysteme.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace CopieFichier {

namespace {

// Assez grand pour que la copie coûte peu d'appels système, assez petit pour rester en cache.
constexpr qint64 TailleTampon = 1024 * 1024;

Resultat echec(Issue issue, const QString &raison, int code = 0) {
    return Resultat{issue, raison, code};
}

} // namespace

Resultat copier(const QString &source, const QString &cible, bool garderHeure) {
    const QFileInfo infoSource(source);
    if (!infoSource.exists())
        return echec(Issue::SourceIntrouvable, ErreurSysteme::texte(ENOENT));
    if (!infoSource.isFile())
        return echec(Issue::SourceNonOrdinaire, QString());
    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return echec(Issue::SourceIllisible, ErreurSysteme::raison(entree));

    EcritureAtomique sortie(cible);
    QString raison;
    if (!sortie.ouvrir(&raison))
        return echec(Issue::CibleImpossible, raison, sortie.codeErreur());
    // Left uninitialised because only the first lus bytes of each read are ever passed to the
    // writer.
    QByteArray tampon(TailleTampon, Qt::Uninitialized);
    for (;;) {
        const qint64 lus = entree.read(tampon.data(), TailleTampon);
        if (lus == 0)
            break;
        if (lus < 0)
            return echec(Issue::LectureInterrompue, ErreurSysteme::raison(entree));
        if (!sortie.ecrire(QByteArrayView(tampon.constData(), lus), &raison))
            return echec(Issue::EcritureEchouee, raison, sortie.codeErreur());
    }
    // The modification time is set before valider, which is the step that puts the copy in place.
    if (garderHeure)
        sortie.setDateModification(infoSource.lastModified());
    if (!sortie.valider(&raison))
        return echec(Issue::EcritureEchouee, raison, sortie.codeErreur());
    return Resultat{};
}

} // namespace CopieFichier
