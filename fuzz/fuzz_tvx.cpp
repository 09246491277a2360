// Un fichier .tvx quelconque, de la lecture jusqu'à Créer. La lecture ne plante jamais et chaque
// texte lu puis réaffecté (ouvrir puis enregistrer) redonne ses octets. L'inscription décodée passe
// ensuite par la vraie création (quatre petites photographies à la place des chemins enregistrés) :
// refusée, elle ne touche à rien ; créée, ses fichiers, les lignes du projet et le bordereau restent
// dans le dossier de travail, et la dernière inscription notée se relit telle quelle.
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "files/DonneesTetravue.h"
#include "inscription/DerniereInscription.h"
#include "inscription/Inscription.h"
#include "platform/OperationsShell.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

void verifierChaine(const TDonneesTetravue::ChaineCourte &lue) {
    TDonneesTetravue::ChaineCourte refaite;
    refaite.affecter(lue.texte());
    verifier(refaite.longueur() == lue.longueur());
    verifier(std::memcmp(refaite.octets.data() + 1, lue.octets.data() + 1, lue.longueur()) == 0);
}

// Pas de corbeille ici : les fichiers de l'inscription précédente sont supprimés.
class ShellSansCorbeille : public OperationsShell {
public:
    bool envoyerALaCorbeille(const QString &chemin) const override { return QFile::remove(chemin); }
    bool ouvrirDocument(const QString &) const override { return false; }
};

// Un dossier à part : « sources » (les photographies) et « travail » (le dossier de travail).
struct Banc {
    QTemporaryDir racine;
    std::array<QString, 4> sources;
    std::array<QImage, 4> apercus;

    Banc() {
        verifier(racine.isValid() && QDir(racine.path()).mkpath(QStringLiteral("sources")));
        for (int i = 0; i < 4; ++i) {
            QImage image(QSize(16 + 8 * i, 12), QImage::Format_RGB32);
            image.fill(QColor(40 * i, 90, 200 - 40 * i));
            sources[i] = racine.filePath(QStringLiteral("sources/photo%1.jpg").arg(i));
            verifier(image.save(sources[i], "JPG"));
            verifier(ChargerApercu(sources[i], apercus[i], nullptr));
        }
    }
    QString travail() const { return racine.filePath(QStringLiteral("travail")) + QLatin1Char('/'); }

    // Tout ce qui existe hors du dossier de travail.
    QStringList ailleurs() const {
        QStringList vus;
        QDirIterator it(racine.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString chemin = it.next();
            const QString avecSeparateur = chemin + QLatin1Char('/');
            if (!avecSeparateur.startsWith(travail()))
                vus << chemin;
        }
        vus.sort();
        return vus;
    }
};

void creer(const Inscription &lue) {
    static Banc banc;
    QDir(banc.travail()).removeRecursively();
    verifier(QDir().mkpath(banc.travail()));
    const QStringList avant = banc.ailleurs();

    Inscription inscription = lue;
    for (int i = 0; i < 4; ++i) {
        inscription.emplacements[i].source = banc.sources[i];
        inscription.emplacements[i].apercu = banc.apercus[i];
    }
    static const ShellSansCorbeille shell;
    const ResultatConstruction r = ConstructionTetravue::construire(inscription, banc.travail(), shell);
    verifier(banc.ailleurs() == avant);
    const QString dossier = QDir::cleanPath(banc.travail());
    if (r.issue == ResultatConstruction::Issue::Refusee) {
        verifier(QDir(banc.travail()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        return;
    }
    for (const QString &fichier : r.fichiers)
        verifier(QFileInfo(fichier).absolutePath() == dossier);
    if (r.issue != ResultatConstruction::Issue::Complete)
        return;
    // Une valeur lue ne fait jamais de lignes en plus : huit lignes au bordereau, le titre sur la
    // sienne dans le projet.
    QFile bordereau(r.fichiers.constLast());
    verifier(bordereau.open(QIODevice::ReadOnly));
    verifier(bordereau.readAll().count("\r\n") == 8);
    QFile projet(r.nomFichierPTE);
    verifier(projet.open(QIODevice::ReadOnly));
    const QByteArray octets = projet.readAll();
    const QByteArray ligneTitre = QByteArray("\r\n    Text=\"") + inscription.titre.toUtf8() + "\"\r\n";
    verifier(octets.contains(ligneTitre));
    const std::optional<DerniereInscription> d = DerniereInscription::lire(banc.travail(), nullptr);
    verifier(d && d->inscription.titre == inscription.titre && d->fichiers == r.fichiers);
    verifier(d->inscription.numeroAdherent == inscription.numeroAdherent);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArrayView octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    TDonneesTetravue enMemoire{};
    const qsizetype n = enMemoire.remplacerDebut(octets);
    verifier(n == qMin<qsizetype>(qsizetype(taille), TDonneesTetravue::Taille));

    // Le même contenu passé par un vrai fichier.
    static QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("entree.tvx"));
    {
        QFile f(chemin);
        verifier(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        verifier(f.write(octets.data(), octets.size()) == octets.size());
    }
    TDonneesTetravue lu{};
    qint64 lus = -1;
    verifier(LireFichierTetravue(chemin, lu, &lus, nullptr));
    verifier(lus == n);
    verifier(lu.versOctets() == enMemoire.versOctets());

    for (const TDonneesTetravue::ChaineCourte *c :
         {&lu.NumAdherent, &lu.Prenom, &lu.Nom, &lu.Mail, &lu.Titre})
        verifierChaine(*c);
    for (int i = 1; i <= 4; ++i)
        verifierChaine(lu.Photo(i));
    TDonneesTetravue::Booleen b;
    b.affecter(lu.National.valeur());
    verifier(b.octet == (lu.National.octet != 0 ? 1 : 0));

    // L'inscription décodée repasse par l'enregistrement sans rien perdre de ce qu'il sait dire.
    const Inscription inscription = Inscription::depuisDonnees(lu);
    TDonneesTetravue refait = lu;
    inscription.versDonnees(refait);
    verifier(Inscription::depuisDonnees(refait).titre == inscription.titre);
    verifier(Inscription::depuisDonnees(refait).sources() == inscription.sources());
    creer(inscription);
    return 0;
}
