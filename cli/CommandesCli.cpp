/*
 * Takes the first argument as the command and sends the rest to creer, exporter, paquet, envoyer
 * or the diaporama module. Each command splits its line with lireLigne, which adds --aide to every
 * command, and reports through Sorties. Sorties sends results to the output stream and reasons to
 * the error stream, and returns the exit code. Except creer, the commands resolve the working
 * folder and load the last inscription through derniere. paquet and envoyer then build the ZIP
 * package through emballer. envoyer runs an EnvoiInscription inside a local event loop until its
 * termine signal, driving the progress line and Ctrl+C cancellation from its signals.
 */
#include "CommandesCli.h"
#include "CommandeDiaporama.h"
#include "InterruptionConsole.h"
#include "LigneCommande.h"

#include "about/FileVersionInfo.h"
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "builder/EchelleVignette.h"
#include "builder/PreparationsAnticipees.h"
#include "delivery/ConstantesDeploiement.h"
#include "delivery/EnvoiInscription.h"
#include "delivery/Exportation.h"
#include "delivery/PaquetZip.h"
#include "files/DirUtils.h"
#include "files/DonneesTetravue.h"
#include "inscription/DerniereInscription.h"
#include "inscription/FiltresSaisie.h"
#include "inscription/Inscription.h"
#include "inscription/SessionTetravue.h"
#include "platform/OperationsShell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <optional>
#include <unistd.h>

namespace CommandesCli {
namespace {

const QString UsageGeneral = QStringLiteral(
    "Usage : tetravue-cli COMMANDE [OPTIONS]\n"
    "\n"
    "Prépare un Tetravue sans ouvrir la fenêtre de l'Outil Tetravue.\n"
    "\n"
    "Commandes :\n"
    "  creer       crée les fichiers du Tetravue dans le dossier de travail\n"
    "  exporter    copie le dernier Tetravue créé dans un dossier\n"
    "  paquet      emballe le dernier Tetravue créé dans un paquet ZIP\n"
    "  diaporama   rend en PNG une image du diaporama d'un projet, ou sa planche\n"
    "  envoyer     envoie le dernier Tetravue créé à la LNA (paquet, FTP, avis par courriel)\n"
    "\n"
    "Options générales :\n"
    "  --aide      affiche cette aide ; « tetravue-cli COMMANDE --aide » détaille une commande\n"
    "  --version   affiche la version de l'outil\n");

const QString UsageCreer = QStringLiteral(
    "Usage : tetravue-cli creer --adherent NUMÉRO --titre TITRE [OPTIONS] A.jpg B.jpg C.jpg D.jpg\n"
    "        tetravue-cli creer FICHIER.tvx [--dossier DOSSIER]\n"
    "\n"
    "Crée les six fichiers du Tetravue : les quatre images préparées, le projet de diaporama et le\n"
    "bordereau d'inscription. Les fichiers de l'inscription précédente partent d'abord à la corbeille.\n"
    "La seconde forme reprend une inscription enregistrée par l'Outil Tetravue.\n"
    "\n"
    "  --adherent NUMÉRO    numéro d'adhérent, sous la forme 01-2345-6789\n"
    "  --titre TITRE        titre du Tetravue\n"
    "  --prenom PRÉNOM      prénom (facultatif)\n"
    "  --nom NOM            nom, écrit en capitales (facultatif)\n"
    "  --mail ADRESSE       adresse mail (facultative)\n"
    "  --regionaux          concours régionaux plutôt que national (ne change pas les fichiers créés)\n"
    "  --adapter-largeur    adapte, au mieux, la largeur des vignettes\n"
    "  --sans-separateurs   supprime les séparateurs des vignettes (mode panoramique)\n"
    "  --dossier DOSSIER    dossier de travail (par défaut : Documents/Tetravue/Temp)\n"
    "  --aide               affiche cette aide\n"
    "\n"
    "Nom, prénom et adresse mail ne sont pas obligatoires, mais fortement recommandés pour pouvoir\n"
    "vous contacter si besoin. Le code de sortie vaut 0 seulement quand les six fichiers sont créés.\n");

const QString UsageExporter = QStringLiteral(
    "Usage : tetravue-cli exporter DOSSIER [--dossier TRAVAIL]\n"
    "\n"
    "Copie les fichiers du dernier Tetravue créé dans DOSSIER/NUMÉRO-D'ADHÉRENT, en remplaçant les\n"
    "fichiers de même nom.\n"
    "\n"
    "  --dossier TRAVAIL    dossier de travail (par défaut : Documents/Tetravue/Temp)\n"
    "  --aide               affiche cette aide\n");

const QString UsagePaquet = QStringLiteral(
    "Usage : tetravue-cli paquet [--dossier TRAVAIL]\n"
    "\n"
    "Emballe les fichiers du dernier Tetravue créé dans le paquet ZIP « CLÉ.zip » du dossier de\n"
    "travail, CLÉ étant le numéro d'adhérent sans ses tirets. Un paquet précédent est remplacé.\n"
    "\n"
    "  --dossier TRAVAIL    dossier de travail (par défaut : Documents/Tetravue/Temp)\n"
    "  --aide               affiche cette aide\n");

const QString UsageEnvoyer = QStringLiteral(
    "Usage : tetravue-cli envoyer [--regionaux] [--dossier TRAVAIL] [--deploiement FICHIER]\n"
    "        tetravue-cli envoyer --avis-seul [--dossier TRAVAIL] [--deploiement FICHIER]\n"
    "\n"
    "Emballe le dernier Tetravue créé dans son paquet ZIP et l'envoie sur le serveur de la LNA, dans\n"
    "le dossier de la région : /UR00 pour le national, /UR suivi des deux premiers chiffres du numéro\n"
    "d'adhérent pour les concours régionaux. Le paquet part sous un nom temporaire et ne remplace un\n"
    "envoi précédent du même adhérent qu'une fois arrivé entier. Après un envoi national, un avis par\n"
    "courriel prévient la fédération. Chaque tentative est notée dans Documents/Tetravue/envois.txt.\n"
    "\n"
    "  --regionaux            envoi pour les concours régionaux (sinon : le type choisi à la création)\n"
    "  --avis-seul            renvoie seulement l'avis par courriel d'un envoi national déjà fait\n"
    "  --dossier TRAVAIL      dossier de travail (par défaut : Documents/Tetravue/Temp)\n"
    "  --deploiement FICHIER  serveur FTP, relais SMTP et délais lus dans un fichier JSON, à la place\n"
    "                         de ceux de la construction\n"
    "  --aide                 affiche cette aide\n"
    "\n"
    "Sur un terminal, une ligne montre l'avancement et le débit ; Ctrl+C annule l'envoi sans rien\n"
    "remplacer sur le serveur. Le code de sortie vaut 0 seulement quand le serveur a confirmé tout le\n"
    "paquet et, pour le national, que le relais a accepté l'avis ; 1 pour un échec (l'avis manqué\n"
    "compris), 2 pour une commande mal formée, 130 pour un envoi annulé par Ctrl+C.\n");

// Couples both streams so each command reports through one object. echec and usage write the
// reason and hand back the exit code, so callers can `return s.echec(...)` directly.
struct Sorties {
    QTextStream &sortie;
    QTextStream &erreur;

    // Windows line endings are replaced first, then lone carriage returns. In the other order,
    // "a\r\nb" would become "a\n\nb" with an extra blank line.
    int echec(const QString &message, int code = Echec) {
        // Un retour chariot seul réécrirait la ligne dans un terminal.
        QString texte = message;
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        erreur << texte << Qt::endl;
        return code;
    }
    // Same shape as the diaporama command's usage: the reason, a blank line, then the command's
    // own help, flushed. It returns the Usage exit code.
    int usage(const QString &message, const QString &aide) {
        erreur << message << Qt::endl << Qt::endl << aide;
        erreur.flush();
        return Usage;
    }
};

// Découpe la ligne d'une commande ; rend le code de sortie quand la commande s'arrête là (ligne
// mal formée, ou --aide qui affiche son usage).
std::optional<int> lireLigne(const QStringList &arguments, const QStringList &optionsAValeur,
                             QStringList drapeaux, const QString &aide, Sorties &s, LigneCommande &ligne) {
    // The flag list is taken by value, so adding "aide" here leaves the caller's list unchanged.
    drapeaux << QStringLiteral("aide");
    // A non-empty reason means the line is malformed, and the help goes to the error stream. An
    // explicit --aide prints the help to the normal output and succeeds.
    const QString erreurLigne = DecouperLigne(arguments, optionsAValeur, drapeaux, ligne);
    if (!erreurLigne.isEmpty())
        return s.usage(erreurLigne, aide);
    if (ligne.drapeaux.contains(QStringLiteral("aide"))) {
        s.sortie << aide;
        return Succes;
    }
    return std::nullopt;
}

// Une commande qui ne prend aucun argument positionnel refuse le premier venu.
std::optional<int> aucunArgument(const LigneCommande &ligne, const QString &aide, Sorties &s) {
    // Only the first extra argument is named in the message.
    if (ligne.positionnels.isEmpty())
        return std::nullopt;
    return s.usage(QStringLiteral("Argument inattendu : %1").arg(ligne.positionnels.constFirst()), aide);
}

// Dossier de travail : celui de --dossier, sinon celui de l'outil sous les Documents.
std::optional<QString> dossierTravail(const LigneCommande &ligne, const OperationsShell &shell, bool creer,
                                      QString *erreur) {
    // An explicit --dossier is made absolute. When `creer` is set it is created if missing;
    // otherwise its existence is left for the caller to find out. Without the option, the
    // session's default folder under Documents is used and checked.
    if (ligne.valeurs.contains(QStringLiteral("dossier"))) {
        const QString donne = ligne.valeurs.value(QStringLiteral("dossier"));
        if (donne.isEmpty()) {
            *erreur = QStringLiteral("Le dossier de travail donné par --dossier est vide.");
            return std::nullopt;
        }
        // The trailing separator lets file names be appended to the folder by plain concatenation.
        const QString dossier = DirUtils::IncludeTrailingPathDelimiter(QFileInfo(donne).absoluteFilePath());
        if (creer && !DirUtils::DirectoryExists(dossier) && !DirUtils::ForceDirectories(dossier)) {
            *erreur = QStringLiteral("Le dossier de travail « %1 » n'a pas pu être créé.")
                          .arg(QDir::toNativeSeparators(dossier));
            return std::nullopt;
        }
        return dossier;
    }
    SessionTetravue session;
    session.preparerDossiers(shell.dossierDocuments());
    if (!session.verifierDossierTravail(erreur))
        return std::nullopt;
    return session.RepertoireDestination;
}

// Les caractères que la fenêtre écarte à la frappe sont refusés de même ici.
QString caractereRefuse(const QString &texte, void (*filtre)(char16_t &)) {
    // Each character passes through the input filter, which marks a refusal by setting it to 0.
    // The first refused character is returned. A filter that only changes a character does not
    // count as a refusal, and an empty text returns an empty string.
    for (QChar c : texte) {
        char16_t touche = c.unicode();
        filtre(touche);
        if (touche == 0)
            return QString(c);
    }
    return QString();
}

// Comme le champ de la fenêtre.
QString majuscules(QString texte) {
    FiltresSaisie::EnCapitales(texte);
    return texte;
}

// Ce qui manque à la ligne de commande pour décrire une inscription ; vide quand rien ne manque.
QString optionsIncompletes(const LigneCommande &ligne) {
    // Checks run in this order: photo count, then number, then title. Only the presence of an
    // option is tested, not its content.
    if (ligne.positionnels.size() != 4)
        return QStringLiteral("Il faut quatre photographies JPEG, dans l'ordre des images A, B, C et D (%1 "
                              "donnée(s)).")
            .arg(ligne.positionnels.size());
    if (!ligne.valeurs.contains(QStringLiteral("adherent")))
        return QStringLiteral("Le numéro d'adhérent manque : donnez-le avec --adherent.");
    if (!ligne.valeurs.contains(QStringLiteral("titre")))
        return QStringLiteral("Le titre du Tetravue manque : donnez-le avec --titre.");
    return QString();
}

// Remplit l'inscription depuis les options ; rend le motif du refus, vide quand tout va bien.
QString inscriptionDepuisOptions(const LigneCommande &ligne, Inscription &inscription) {
    // value() gives an empty string for an option that was not given, so the optional fields are
    // simply left blank.
    inscription.numeroAdherent = ligne.valeurs.value(QStringLiteral("adherent"));
    inscription.titre = ligne.valeurs.value(QStringLiteral("titre"));
    inscription.prenom = ligne.valeurs.value(QStringLiteral("prenom"));
    inscription.nom = majuscules(ligne.valeurs.value(QStringLiteral("nom")));
    inscription.mail = ligne.valeurs.value(QStringLiteral("mail"));
    // National is the default, and only --regionaux changes it.
    inscription.national = !ligne.drapeaux.contains(QStringLiteral("regionaux"));
    inscription.adapterLargeur = ligne.drapeaux.contains(QStringLiteral("adapter-largeur"));
    inscription.supprimerSeparateurs = ligne.drapeaux.contains(QStringLiteral("sans-separateurs"));

    // The number is checked before the title, so only the first bad field is reported.
    QString refuse = caractereRefuse(inscription.numeroAdherent, FiltresSaisie::FiltreNumeroAdherent);
    if (!refuse.isEmpty())
        return QStringLiteral("Le numéro d'adhérent ne peut contenir que des chiffres et des tirets (« %1 » "
                              "refusé).")
            .arg(refuse);
    refuse = caractereRefuse(inscription.titre, FiltresSaisie::FiltreTitre);
    if (!refuse.isEmpty())
        return QStringLiteral("Le titre du Tetravue ne peut pas contenir le caractère « %1 ».").arg(refuse);
    // This relies on optionsIncompletes having required four positional arguments. The paths are
    // made absolute, in A, B, C, D order.
    for (int i = 0; i < Inscription::NombreEmplacements; ++i)
        inscription.emplacements[i].source = QFileInfo(ligne.positionnels.at(i)).absoluteFilePath();
    return QString();
}

// Remplit l'inscription depuis un fichier de réglages, comme l'ouverture dans la fenêtre.
QString inscriptionDepuisFichier(const QString &chemin, Inscription &inscription) {
    TDonneesTetravue donnees{};
    qint64 lus = 0;
    QString erreur;
    // A read failure returns the reader's own reason. Zero bytes read is reported separately, as
    // an empty file.
    if (!LireFichierTetravue(chemin, donnees, &lus, &erreur))
        return erreur;
    if (lus == 0)
        return QStringLiteral("Le fichier « %1 » est vide : il ne contient aucune inscription.")
            .arg(QDir::toNativeSeparators(chemin));
    // Comme dans la fenêtre, le numéro est repris tel qu'il est enregistré ; la vérification de
    // Créer refuse un numéro qui n'a pas 12 caractères.
    inscription = Inscription::depuisDonnees(donnees);
    inscription.nom = majuscules(inscription.nom);
    return QString();
}

// Validation goes line, form, inscription content, then previews. The working folder is resolved
// only after that, so a refused photo creates no folder.
int creer(const QStringList &arguments, Sorties &s, const OperationsShell &shell) {
    LigneCommande ligne;
    if (const std::optional<int> fin =
            lireLigne(arguments,
                      {QStringLiteral("adherent"), QStringLiteral("titre"), QStringLiteral("prenom"),
                       QStringLiteral("nom"), QStringLiteral("mail"), QStringLiteral("dossier")},
                      {QStringLiteral("regionaux"), QStringLiteral("adapter-largeur"),
                       QStringLiteral("sans-separateurs")},
                      UsageCreer, s, ligne))
        return *fin;

    Inscription inscription;
    // A single positional argument ending in .tvx, in any letter case, selects the settings-file
    // form. Anything else is taken as the four photos.
    const bool depuisFichier =
        ligne.positionnels.size() == 1 &&
        ligne.positionnels.constFirst().endsWith(QStringLiteral(".tvx"), Qt::CaseInsensitive);
    if (depuisFichier) {
        // Only --dossier may go with a file: "a.tvx --dossier X" passes. "a.tvx --dossier X
        // --titre T" gives two values against an allowance of one and is refused, and any flag is
        // refused as well.
        const bool autreOption =
            !ligne.drapeaux.isEmpty() ||
            ligne.valeurs.size() > (ligne.valeurs.contains(QStringLiteral("dossier")) ? 1 : 0);
        if (autreOption)
            return s.usage(
                QStringLiteral("Avec un fichier de réglages, seule l'option --dossier est permise."),
                UsageCreer);
        const QString motif = inscriptionDepuisFichier(ligne.positionnels.constFirst(), inscription);
        if (!motif.isEmpty())
            return s.echec(motif);
    } else {
        // Missing parts count as a malformed line, while refused content counts as a failure.
        const QString incompletes = optionsIncompletes(ligne);
        if (!incompletes.isEmpty())
            return s.usage(incompletes, UsageCreer);
        const QString motif = inscriptionDepuisOptions(ligne, inscription);
        if (!motif.isEmpty())
            return s.echec(motif);
    }

    const QString motif = inscription.motifCreationImpossible();
    if (!motif.isEmpty())
        return s.echec(motif);
    // Chaque photographie se prépare sur l'autre cœur pendant que se décode son aperçu.
    PreparationsAnticipees anticipees;
    // Each photo's preparation is started before its preview is decoded. A preview that cannot be
    // loaded stops creation at that photo.
    for (int i = 0; i < Inscription::NombreEmplacements; ++i) {
        Inscription::Emplacement &emplacement = inscription.emplacements[i];
        anticipees.lancer(i, emplacement.source);
        QString erreur;
        if (!ChargerApercu(emplacement.source, emplacement.apercu, &erreur))
            return s.echec(erreur);
    }
    // Comme la fenêtre : signalé, sans empêcher la création.
    for (const AvertissementPhoto &a :
         ConstructionTetravue::AvertissementsAvantCreation(inscription.sources()))
        s.erreur << QStringLiteral("Attention : ") << a.texte << Qt::endl;
    QString erreur;
    // Passing true creates the working folder if it is missing.
    const std::optional<QString> dossier = dossierTravail(ligne, shell, true, &erreur);
    if (!dossier)
        return s.echec(erreur);

    const ResultatConstruction resultat = ConstructionTetravue::construire(
        inscription, *dossier, shell,
        [&](const EtapeConstruction &etape) {
            // Only the start of each image and the project step are printed, with their status
            // trimmed.
            if (etape.type == EtapeConstruction::Type::ImageCommence ||
                etape.type == EtapeConstruction::Type::Projet) {
                s.sortie << etape.statut.trimmed() << Qt::endl;
            }
        },
        nullptr, &anticipees);
    // Anything other than a complete construction exits with 1 and the construction's message.
    if (resultat.issue != ResultatConstruction::Issue::Complete)
        return s.echec(resultat.message);
    s.sortie << ConstructionTetravue::MessageCreationComplete << Qt::endl;
    for (const CompteRenduImage &c : resultat.comptesRendus)
        s.sortie << QStringLiteral("  ") << c.texte() << Qt::endl;
    for (const QString &f : resultat.fichiers)
        s.sortie << QStringLiteral("  ") << QDir::toNativeSeparators(f) << Qt::endl;
    return Succes;
}

// Les commandes qui agissent sur la dernière inscription créée dans le dossier de travail.
std::optional<DerniereInscription> derniere(const LigneCommande &ligne, Sorties &s,
                                            const OperationsShell &shell, QString *dossier, int *code) {
    QString erreur;
    const std::optional<QString> travail = dossierTravail(ligne, shell, false, &erreur);
    std::optional<DerniereInscription> d;
    if (travail)
        d = DerniereInscription::lire(*travail, &erreur);
    if (!d) {
        *code = s.echec(erreur);
        return std::nullopt;
    }
    *dossier = *travail;
    return d;
}

int exporter(const QStringList &arguments, Sorties &s, const OperationsShell &shell) {
    LigneCommande ligne;
    if (const std::optional<int> fin =
            lireLigne(arguments, {QStringLiteral("dossier")}, {}, UsageExporter, s, ligne))
        return *fin;
    // Exactly one target folder is accepted.
    if (ligne.positionnels.size() != 1)
        return s.usage(QStringLiteral("Il faut un seul dossier d'exportation."), UsageExporter);

    QString travail;
    int code = Echec;
    const std::optional<DerniereInscription> d = derniere(ligne, s, shell, &travail, &code);
    if (!d)
        return code;
    const QFileInfo cible(ligne.positionnels.constFirst());
    // The message tells apart a path that exists but is not a folder from one that does not exist.
    // Either way nothing is copied.
    if (!cible.isDir())
        return s.echec((cible.exists()
                            ? QStringLiteral("« %1 » n'est pas un dossier.\nExportation abandonnée.")
                            : QStringLiteral("Le dossier d'exportation « %1 » n'existe pas.\n"
                                             "Exportation abandonnée."))
                           .arg(QDir::toNativeSeparators(cible.filePath())));

    // The status line is printed before copying so it shows while the copy runs.
    s.sortie << Exportation::TexteEtatExportation.trimmed() << Qt::endl;
    const Exportation::Resultat r =
        Exportation::Exporter(cible.absoluteFilePath(), d->inscription, d->fichiers);
    if (!r.reussi)
        return s.echec(r.message);
    s.sortie << r.message << Qt::endl;
    for (const QString &f : r.fichiersCopies)
        s.sortie << QStringLiteral("  ") << QDir::toNativeSeparators(f) << Qt::endl;
    return Succes;
}

// Le paquet de l'inscription, l'état de l'emballage imprimé au fur et à mesure ; sans paquet, l'échec
// est déjà écrit (`siVide` quand le dossier de travail est vide).
std::optional<PaquetZip::Resultat> emballer(const QString &travail, const Inscription &inscription,
                                            const QString &siVide, Sorties &s) {
    // Empty progress texts are skipped and the others are printed trimmed. Each issue other than
    // Construit prints its own message, and the caller then only returns 1.
    PaquetZip::Resultat r = PaquetZip::Construire(travail, inscription, [&](const QString &texte) {
        if (!texte.isEmpty())
            s.sortie << texte.trimmed() << Qt::endl;
    });
    switch (r.issue) {
    case PaquetZip::Issue::Erreur:
        s.echec(r.erreur);
        return std::nullopt;
    case PaquetZip::Issue::AucunPaquet:
        s.echec(siVide);
        return std::nullopt;
    case PaquetZip::Issue::Construit:
        break;
    }
    return r;
}

// Subfolders left out of the package are listed on the error stream, but the command still
// succeeds.
int paquet(const QStringList &arguments, Sorties &s, const OperationsShell &shell) {
    LigneCommande ligne;
    if (const std::optional<int> fin =
            lireLigne(arguments, {QStringLiteral("dossier")}, {}, UsagePaquet, s, ligne))
        return *fin;
    if (const std::optional<int> fin = aucunArgument(ligne, UsagePaquet, s))
        return *fin;

    QString travail;
    int code = Echec;
    const std::optional<DerniereInscription> d = derniere(ligne, s, shell, &travail, &code);
    if (!d)
        return code;
    const std::optional<PaquetZip::Resultat> r =
        emballer(travail, d->inscription,
                 QStringLiteral("Le dossier de travail est vide : aucun paquet n'a été créé."), s);
    if (!r)
        return Echec;
    s.sortie << QStringLiteral("Paquet créé : ") << QDir::toNativeSeparators(r->cheminPaquet) << Qt::endl;
    for (const QString &f : r->fichiersAjoutes)
        s.sortie << QStringLiteral("  ") << QFileInfo(f).fileName() << Qt::endl;
    for (const QString &f : r->entreesIgnorees)
        s.erreur << QStringLiteral("Sous-dossier laissé hors du paquet : ") << QDir::toNativeSeparators(f)
                 << Qt::endl;
    return Succes;
}

// Ligne d'avancement d'un envoi : en place sur un terminal (pourcentage et débit moyen mesuré par
// l'envoi), sinon une ligne par quart du paquet.
class LigneAvancement {
public:
    // `terminal` selects between rewriting one line in place and printing separate lines at each
    // quarter of the transfer.
    LigneAvancement(QTextStream &sortie, bool terminal)
        : m_sortie(sortie)
        , m_terminal(terminal) {}

    // `vitesse` en octets par seconde.
    void montrer(quint32 pourcentage, quint32 vitesse) {
        // Bytes per second divided by 10^6 gives decimal megabytes per second: 2 500 000 B/s shows
        // 2.5.
        const long double debit = static_cast<long double>(vitesse) / 1000000.0L;
        const QString texte =
            QStringLiteral("  %1 %  %2 Mo/s").arg(pourcentage, 3).arg(FormaterDecimal(debit, 1));
        if (m_terminal) {
            // Une ligne en place ne se réécrit pas plus de quatre fois par seconde.
            if (pourcentage != 100 && m_dernierAffichage.isValid() && m_dernierAffichage.elapsed() < 250)
                return;
            m_dernierAffichage.start();
            // The carriage return brings the cursor back to the start of the line. The flush is
            // needed because no newline follows.
            m_sortie << '\r' << texte << Qt::flush;
            m_enPlace = true;
        } else if (pourcentage / 25 > m_quartsMontres) {
            m_quartsMontres = pourcentage / 25;
            m_sortie << texte.trimmed() << Qt::endl;
        }
    }
    // Termine la ligne en place avant tout autre texte.
    void finir() {
        // The newline is written only if an in-place line is open, so calling this again does
        // nothing.
        if (m_enPlace)
            m_sortie << Qt::endl;
        m_enPlace = false;
    }

private:
    QTextStream &m_sortie;
    bool m_terminal;
    bool m_enPlace = false;
    quint32 m_quartsMontres = 0;
    QElapsedTimer m_dernierAffichage;
};

// Journal des envois : Documents/Tetravue/envois.txt, quel que soit le dossier de travail.
QString journalEnvois(const OperationsShell &shell) {
    const QString documents = shell.dossierDocuments();
    // When the Documents folder is unknown, an empty folder is passed instead of "/Tetravue".
    return SessionTetravue::JournalEnvois(documents.isEmpty() ? QString()
                                                              : documents + QStringLiteral("/Tetravue"));
}

// L'avis seul, pour le dernier Tetravue déjà envoyé au national.
int renvoyerAvis(EnvoiInscription &envoi, const Inscription &inscription, Sorties &s) {
    // The handler is connected before the request is sent. If the verdict arrives during
    // envoyerAvis itself, `avis` is already set and the loop is skipped; otherwise the loop would
    // wait for a quit that has already happened.
    std::optional<EnvoiInscription::VerdictAvis> avis;
    QEventLoop boucle;
    QObject::connect(&envoi, &EnvoiInscription::verdictAvis, &boucle,
                     [&](const EnvoiInscription::VerdictAvis &v) {
                         avis = v;
                         boucle.quit();
                     });
    s.sortie << EnvoiInscription::LegendeAvis << Qt::endl;
    envoi.envoyerAvis(inscription);
    if (!avis)
        boucle.exec();
    // The loop stops only through the handler above, which sets `avis` first.
    if (avis->accepte()) {
        s.sortie << avis->texte() << Qt::endl;
        return Succes;
    }
    return s.echec(avis->texte());
}

// The steps are: line checks, deployment constants, last inscription, an optional notice-only
// path, packaging, then the upload driven by signals until termine.
int envoyer(const QStringList &arguments, Sorties &s, const OperationsShell &shell) {
    LigneCommande ligne;
    if (const std::optional<int> fin =
            lireLigne(arguments, {QStringLiteral("dossier"), QStringLiteral("deploiement")},
                      {QStringLiteral("regionaux"), QStringLiteral("avis-seul")}, UsageEnvoyer, s, ligne))
        return *fin;
    if (const std::optional<int> fin = aucunArgument(ligne, UsageEnvoyer, s))
        return *fin;
    const bool avisSeul = ligne.drapeaux.contains(QStringLiteral("avis-seul"));
    // The notice exists only for the national contest, so asking for both is a malformed line.
    if (avisSeul && ligne.drapeaux.contains(QStringLiteral("regionaux")))
        return s.usage(QStringLiteral("L'avis par courriel ne concerne que le national : --avis-seul et "
                                      "--regionaux ne vont pas ensemble."),
                       UsageEnvoyer);

    // The built-in constants apply unless --deploiement names a JSON file. An unreadable file is a
    // failure, not a malformed line.
    ConstantesDeploiement constantes = ConstantesDeploiement::compilees();
    if (ligne.valeurs.contains(QStringLiteral("deploiement"))) {
        QString erreur;
        const std::optional<ConstantesDeploiement> lues =
            ConstantesDeploiement::lire(ligne.valeurs.value(QStringLiteral("deploiement")), &erreur);
        if (!lues)
            return s.echec(erreur);
        constantes = *lues;
    }
    QString travail;
    int code = Echec;
    const std::optional<DerniereInscription> d = derniere(ligne, s, shell, &travail, &code);
    if (!d)
        return code;
    // The copy lets --regionaux override the type chosen at creation without touching what was
    // read. No option forces the national contest back.
    Inscription inscription = d->inscription;
    if (ligne.drapeaux.contains(QStringLiteral("regionaux")))
        inscription.national = false;
    const QString region = inscription.codeRegion();

    EnvoiInscription envoi(constantes);
    envoi.setJournal(journalEnvois(shell));
    // National or regional is decided from the region code, not directly from the `national`
    // field.
    const bool national = region == EnvoiInscription::CodeNational;
    const QString dossierRegion = EnvoiInscription::CheminRegion(region);
    // The notice-only path neither packages nor uploads anything.
    if (avisSeul) {
        if (!national)
            return s.echec(QStringLiteral("Le dernier Tetravue créé est régional (dossier %1) : il n'y a "
                                          "pas d'avis par courriel à envoyer.")
                               .arg(dossierRegion));
        return renvoyerAvis(envoi, inscription, s);
    }
    s.sortie << (national ? QStringLiteral("Concours national : envoi dans %1.")
                          : QStringLiteral("Concours régional : envoi dans %1."))
                    .arg(dossierRegion)
             << Qt::endl;

    // The package is built again for every upload, from the files currently in the working folder.
    const std::optional<PaquetZip::Resultat> paquet = emballer(
        travail, inscription, QStringLiteral("Le dossier de travail est vide : aucun paquet à envoyer."), s);
    if (!paquet)
        return Echec;
    s.sortie << QStringLiteral("Paquet : ") << QDir::toNativeSeparators(paquet->cheminPaquet)
             << QStringLiteral(" (")
             << FormaterDecimal(static_cast<long double>(QFileInfo(paquet->cheminPaquet).size()) / 1000000.0L,
                                1)
             << QStringLiteral(" Moctets)") << Qt::endl;

    // Only a standard output that is a terminal gets the in-place line; a redirected output gets
    // quarter lines.
    LigneAvancement avancement(s.sortie, ::isatty(STDOUT_FILENO) == 1);
    std::optional<EnvoiInscription::Verdict> verdict;
    QEventLoop boucle;
    // Ctrl+C annule l'envoi comme le bouton « Annuler » de la fenêtre : rien n'est remplacé.
    InterruptionConsole interruption;
    // annuler() returning false means the package is already replacing the old one on the server.
    // The open progress line is ended before this is reported.
    QObject::connect(&interruption, &InterruptionConsole::interrompu, &envoi, [&] {
        if (!envoi.annuler()) {
            avancement.finir();
            s.erreur << QStringLiteral("Le paquet prend déjà sa place sur le serveur : l'envoi ne peut plus "
                                       "être annulé.")
                     << Qt::endl;
        }
    });
    // Every connection state except Fermee is printed on its own line, after any progress line is
    // ended.
    QObject::connect(&envoi, &EnvoiInscription::etatConnexion, &envoi,
                     [&](EnvoiInscription::Connexion etat, const QString &texte) {
                         if (etat != EnvoiInscription::Connexion::Fermee) {
                             avancement.finir();
                             s.sortie << texte << Qt::endl;
                         }
                     });
    QObject::connect(&envoi, &EnvoiInscription::progression, &envoi,
                     [&](quint32 pourcentage, quint32 vitesse) { avancement.montrer(pourcentage, vitesse); });
    // L'envoi ne répète jamais une légende de suite.
    QObject::connect(&envoi, &EnvoiInscription::legende, &envoi, [&](const QString &texte) {
        avancement.finir();
        s.sortie << texte << Qt::endl;
    });
    // The verdict is kept for the exit code and the connection is closed. The loop keeps running
    // until termine.
    QObject::connect(&envoi, &EnvoiInscription::verdict, &envoi, [&](const EnvoiInscription::Verdict &v) {
        verdict = v;
        avancement.finir();
        envoi.fermer();
    });
    QObject::connect(&envoi, &EnvoiInscription::termine, &boucle, &QEventLoop::quit);
    // Un objet neuf démarre toujours ; la suite vient par ses signaux.
    envoi.demarrer(inscription, paquet->cheminPaquet, region);
    boucle.exec();
    // Ends a progress line that could still be open after the loop stops.
    avancement.finir();

    // Stopping without a verdict is treated as a failure.
    if (!verdict)
        return s.echec(QStringLiteral("L'envoi s'est arrêté sans verdict."));
    if (verdict->reussi()) {
        s.sortie << verdict->message << Qt::endl;
        if (verdict->avisDemande)
            s.sortie << verdict->avis.texte() << Qt::endl;
        return Succes;
    }
    s.erreur << verdict->message.trimmed() << Qt::endl;
    if (!verdict->detail.isEmpty())
        s.erreur << QStringLiteral("Détail : ") << verdict->detail << Qt::endl;
    // A transfer whose notice failed counts as a failure. The hint points to the notice-only form,
    // which does not upload again.
    if (verdict->issue == EnvoiInscription::Verdict::Issue::TransfereSansAvis)
        s.erreur << QStringLiteral("Pour renvoyer l'avis seul : tetravue-cli envoyer --avis-seul")
                 << Qt::endl;
    // A cancelled upload returns Interrompu; every other unsuccessful verdict returns Echec.
    return verdict->issue == EnvoiInscription::Verdict::Issue::Annule ? Interrompu : Echec;
}

} // namespace

// Only the first argument is looked at here. --version and --aide are recognised only in that
// position; later ones go to the command. The diaporama command gets the raw streams rather than
// Sorties.
int executer(const QStringList &arguments, QTextStream &sortie, QTextStream &erreur,
             const OperationsShell &shell) {
    Sorties s{sortie, erreur};
    if (arguments.isEmpty())
        return s.usage(QStringLiteral("Aucune commande donnée."), UsageGeneral);
    const QString commande = arguments.constFirst();
    const QStringList reste = arguments.mid(1);
    if (commande == QStringLiteral("--version")) {
        sortie << QStringLiteral("Outil Tetravue, version ") << VersionApplication() << Qt::endl;
        return Succes;
    }
    if (commande == QStringLiteral("--aide") || commande == QStringLiteral("-h") ||
        commande == QStringLiteral("--help")) {
        sortie << UsageGeneral;
        return Succes;
    }
    if (commande == QStringLiteral("creer"))
        return creer(reste, s, shell);
    if (commande == QStringLiteral("exporter"))
        return exporter(reste, s, shell);
    if (commande == QStringLiteral("paquet"))
        return paquet(reste, s, shell);
    if (commande == QStringLiteral("diaporama"))
        return CommandeDiaporama::executer(reste, sortie, erreur);
    if (commande == QStringLiteral("envoyer"))
        return envoyer(reste, s, shell);
    // Any other word, including an option other than --version or --aide, is reported as an
    // unknown command with the general help.
    return s.usage(QStringLiteral("Commande inconnue : %1").arg(commande), UsageGeneral);
}

} // namespace CommandesCli
