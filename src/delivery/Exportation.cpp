#include "delivery/Exportation.h"

#include "delivery/RaisonsFichier.h"
#include "files/DirUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 TailleTampon = 256 * 1024;

QString nomDeFichier(const QString &chemin) {
    const QString normalise = QDir::fromNativeSeparators(chemin);
    return normalise.mid(normalise.lastIndexOf(QLatin1Char('/')) + 1);
}

// Copie en remplaçant la cible ; la copie est écrite à côté puis renommée, si bien qu'un échec
// laisse en place l'éventuelle copie précédente. L'heure de dernière écriture suit la source.
bool copierEnRemplacant(const QString &source, const QString &cible, QString *raison) {
    const QFileInfo infoSource(source);
    if (!infoSource.exists()) {
        *raison = QStringLiteral("le fichier source est introuvable (") +
                  RaisonsFichier::cheminAffiche(source) + QLatin1Char(')');
        return false;
    }
    if (!infoSource.isFile()) {
        *raison = QStringLiteral("la source n'est pas un fichier ordinaire (") +
                  RaisonsFichier::cheminAffiche(source) + QLatin1Char(')');
        return false;
    }
    const QFileInfo infoCible(cible);
    if (infoCible.isDir()) {
        *raison = QStringLiteral("un dossier du même nom occupe la place de la copie");
        return false;
    }
    if (infoCible.exists() && !infoCible.isWritable()) {
        *raison = QStringLiteral("la copie déjà présente est protégée en écriture");
        return false;
    }

    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly)) {
        *raison = QStringLiteral("le fichier source ne peut pas être lu : ") + RaisonsFichier::raison(entree);
        return false;
    }
    QSaveFile sortie(cible);
    if (!sortie.open(QIODevice::WriteOnly)) {
        *raison = QStringLiteral(
                      "écriture refusée dans le dossier d'exportation (support protégé en écriture ?) : ") +
                  RaisonsFichier::raison(sortie);
        return false;
    }
    QByteArray tampon(TailleTampon, Qt::Uninitialized);
    for (;;) {
        const qint64 n = entree.read(tampon.data(), TailleTampon);
        if (n == 0)
            break;
        if (n < 0) {
            *raison =
                QStringLiteral("lecture du fichier source interrompue : ") + RaisonsFichier::raison(entree);
            sortie.cancelWriting();
            return false;
        }
        if (sortie.write(tampon.constData(), n) != n) {
            *raison = sortie.error() == QFileDevice::ResourceError
                          ? QStringLiteral("le support est plein")
                          : QStringLiteral("écriture interrompue : ") + RaisonsFichier::raison(sortie);
            sortie.cancelWriting();
            return false;
        }
    }
    // Comme une copie de l'explorateur : la copie garde l'heure de la source.
    if (sortie.flush())
        sortie.setFileTime(infoSource.lastModified(), QFileDevice::FileModificationTime);
    if (!sortie.commit()) {
        *raison = sortie.error() == QFileDevice::ResourceError
                      ? QStringLiteral("le support est plein")
                      : QStringLiteral("la copie n'a pas pu être mise en place : ") +
                            RaisonsFichier::raison(sortie);
        return false;
    }
    return true;
}

QString messageEchecs(const QString &dossierExportation, const QStringList &echecs, qsizetype total) {
    const qsizetype nombre = echecs.size();
    QString message = QStringLiteral("L'exportation est incomplète : ") + QString::number(nombre) +
                      QStringLiteral(" fichier") + (nombre > 1 ? QStringLiteral("s") : QString()) +
                      QStringLiteral(" sur ") + QString::number(total) +
                      (nombre > 1 ? QStringLiteral(" n'ont pas été copiés dans :\n")
                                  : QStringLiteral(" n'a pas été copié dans :\n")) +
                      RaisonsFichier::cheminAffiche(dossierExportation);
    for (const QString &ligne : echecs)
        message += QStringLiteral("\n- ") + ligne;
    return message;
}

} // namespace

QString Exportation::DossierChoisi(const QString &dossierDuSelecteur) {
    return DirUtils::IncludeTrailingPathDelimiter(dossierDuSelecteur);
}

QString Exportation::DossierExportation(const QString &dossierChoisi, const QString &numeroAdherent) {
    return DossierChoisi(dossierChoisi) + numeroAdherent + QLatin1Char('/');
}

Exportation::Resultat Exportation::Exporter(const QString &dossierDuSelecteur, const QString &numeroAdherent,
                                            const QStringList &fichiersAExporter) {
    Resultat resultat;
    // Un dossier vide deviendrait la racine ; le sélecteur ne doit rendre qu'un vrai dossier.
    if (dossierDuSelecteur.isEmpty()) {
        resultat.message =
            QStringLiteral("Le choix ne désigne pas un dossier du disque.\nExportation abandonnée.");
        return resultat;
    }
    // Le numéro nomme un sous-dossier : il ne doit ni être vide ni sortir du dossier choisi.
    if (numeroAdherent.isEmpty() || numeroAdherent.contains(QLatin1Char('/')) ||
        numeroAdherent.contains(QLatin1Char('\\')) || numeroAdherent == QStringLiteral(".") ||
        numeroAdherent == QStringLiteral("..")) {
        resultat.message =
            QStringLiteral("Le numéro d'adhérent « ") + numeroAdherent +
            QStringLiteral(" » ne peut pas nommer un dossier d'exportation.\nExportation abandonnée.");
        return resultat;
    }

    const QString choisi = DossierChoisi(dossierDuSelecteur);
    const QString dossierSansSeparateur = choisi + numeroAdherent;
    if (!DirUtils::DirectoryExists(dossierSansSeparateur) && !QDir().mkdir(dossierSansSeparateur)) {
        resultat.message = QStringLiteral("Impossible de créer les répertoires dans :") +
                           RaisonsFichier::cheminAffiche(choisi) +
                           QStringLiteral("\rExportation abandonnée.");
        return resultat;
    }
    resultat.dossierExportation = dossierSansSeparateur + QLatin1Char('/');

    QStringList echecs;
    for (const QString &source : fichiersAExporter) {
        const QString nom = nomDeFichier(source);
        QString raison;
        if (!nom.isEmpty() && copierEnRemplacant(source, resultat.dossierExportation + nom, &raison)) {
            resultat.fichiersCopies.append(resultat.dossierExportation + nom);
            continue;
        }
        if (nom.isEmpty())
            raison = QStringLiteral("le chemin « ") + RaisonsFichier::cheminAffiche(source) +
                     QStringLiteral(" » ne désigne pas un fichier");
        resultat.fichiersNonCopies.append(source);
        echecs.append((nom.isEmpty() ? RaisonsFichier::cheminAffiche(source) : nom) + QStringLiteral(" : ") +
                      raison + QLatin1Char('.'));
    }

    resultat.reussi = echecs.isEmpty();
    resultat.message = resultat.reussi
                           ? MessageSucces
                           : messageEchecs(resultat.dossierExportation, echecs, fichiersAExporter.size());
    return resultat;
}
