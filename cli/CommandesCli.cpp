#include "CommandesCli.h"

#include "about/FileVersionInfo.h"
#include "app/DirUtils.h"
#include "app/FiltresSaisie.h"
#include "app/SessionTetravue.h"
#include "builder/ApercuJpeg.h"
#include "builder/ConstructionTetravue.h"
#include "builder/DerniereConstruction.h"
#include "builder/PreparationsAnticipees.h"
#include "delivery/Exportation.h"
#include "delivery/PaquetZip.h"
#include "files/DonneesTetravue.h"
#include "platform/OperationsShell.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTextStream>
#include <optional>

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

// Une ligne de commande découpée : options à valeur, options seules et arguments restants.
struct LigneCommande {
    QMap<QString, QString> valeurs;
    QStringList drapeaux;
    QStringList positionnels;
};

struct Sorties {
    QTextStream &sortie;
    QTextStream &erreur;

    int echec(const QString &message, int code = Echec) {
        // Un retour chariot seul réécrirait la ligne dans un terminal.
        QString texte = message;
        texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        erreur << texte << Qt::endl;
        return code;
    }
    int usage(const QString &message, const QString &aide) {
        erreur << message << Qt::endl << Qt::endl << aide;
        erreur.flush();
        return Usage;
    }
};

// Rend un message quand la ligne ne se découpe pas ; « --option=valeur » vaut « --option valeur ».
QString decouper(const QStringList &arguments, const QStringList &optionsAValeur, const QStringList &drapeaux,
                 LigneCommande &ligne) {
    bool finDesOptions = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        if (finDesOptions || !a.startsWith(QStringLiteral("--"))) {
            ligne.positionnels << a;
            continue;
        }
        if (a == QStringLiteral("--")) {
            finDesOptions = true;
            continue;
        }
        const qsizetype egal = a.indexOf(QLatin1Char('='));
        const QString nom = a.mid(2, egal < 0 ? -1 : egal - 2);
        if (optionsAValeur.contains(nom)) {
            if (ligne.valeurs.contains(nom))
                return QStringLiteral("L'option --%1 est donnée deux fois.").arg(nom);
            if (egal >= 0) {
                ligne.valeurs.insert(nom, a.mid(egal + 1));
            } else {
                if (i + 1 >= arguments.size())
                    return QStringLiteral("L'option --%1 attend une valeur.").arg(nom);
                ligne.valeurs.insert(nom, arguments.at(++i));
            }
        } else if (drapeaux.contains(nom) && egal < 0) {
            ligne.drapeaux << nom;
        } else {
            return QStringLiteral("Option inconnue : %1").arg(a);
        }
    }
    return QString();
}

// Découpe la ligne d'une commande ; rend le code de sortie quand la commande s'arrête là (ligne
// mal formée, ou --aide qui affiche son usage).
std::optional<int> lireLigne(const QStringList &arguments, const QStringList &optionsAValeur,
                             QStringList drapeaux, const QString &aide, Sorties &s, LigneCommande &ligne) {
    drapeaux << QStringLiteral("aide");
    const QString erreurLigne = decouper(arguments, optionsAValeur, drapeaux, ligne);
    if (!erreurLigne.isEmpty())
        return s.usage(erreurLigne, aide);
    if (ligne.drapeaux.contains(QStringLiteral("aide"))) {
        s.sortie << aide;
        return Succes;
    }
    return std::nullopt;
}

// Dossier de travail : celui de --dossier, sinon celui de l'outil sous les Documents.
std::optional<QString> dossierTravail(const LigneCommande &ligne, const OperationsShell &shell, bool creer,
                                      QString *erreur) {
    if (ligne.valeurs.contains(QStringLiteral("dossier"))) {
        const QString donne = ligne.valeurs.value(QStringLiteral("dossier"));
        if (donne.isEmpty()) {
            *erreur = QStringLiteral("Le dossier de travail donné par --dossier est vide.");
            return std::nullopt;
        }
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
QString entreeDepuisOptions(const LigneCommande &ligne, EntreeTetravue &entree) {
    entree.numeroAdherent = ligne.valeurs.value(QStringLiteral("adherent"));
    entree.titre = ligne.valeurs.value(QStringLiteral("titre"));
    entree.prenom = ligne.valeurs.value(QStringLiteral("prenom"));
    entree.nom = majuscules(ligne.valeurs.value(QStringLiteral("nom")));
    entree.mail = ligne.valeurs.value(QStringLiteral("mail"));
    entree.adapterLargeur = ligne.drapeaux.contains(QStringLiteral("adapter-largeur"));
    entree.supprimerSeparateurs = ligne.drapeaux.contains(QStringLiteral("sans-separateurs"));

    QString refuse = caractereRefuse(entree.numeroAdherent, FiltresSaisie::FiltreNumeroAdherent);
    if (!refuse.isEmpty())
        return QStringLiteral("Le numéro d'adhérent ne peut contenir que des chiffres et des tirets (« %1 » "
                              "refusé).")
            .arg(refuse);
    refuse = caractereRefuse(entree.titre, FiltresSaisie::FiltreTitre);
    if (!refuse.isEmpty())
        return QStringLiteral("Le titre du Tetravue ne peut pas contenir le caractère « %1 ».").arg(refuse);
    for (int i = 0; i < 4; ++i)
        entree.sources[i] = QFileInfo(ligne.positionnels.at(i)).absoluteFilePath();
    return QString();
}

// Remplit l'inscription depuis un fichier de réglages, comme l'ouverture dans la fenêtre.
QString entreeDepuisFichier(const QString &chemin, EntreeTetravue &entree) {
    TDonneesTetravue donnees{};
    qint64 lus = 0;
    QString erreur;
    if (!LireFichierTetravue(chemin, donnees, &lus, &erreur))
        return erreur;
    if (lus == 0)
        return QStringLiteral("Le fichier « %1 » est vide : il ne contient aucune inscription.")
            .arg(QDir::toNativeSeparators(chemin));
    // Comme dans la fenêtre, le numéro est repris tel qu'il est enregistré ; la vérification de
    // Créer refuse un numéro qui n'a pas 12 caractères.
    entree.numeroAdherent = donnees.NumAdherent.texte();
    entree.prenom = donnees.Prenom.texte();
    entree.nom = majuscules(donnees.Nom.texte());
    entree.mail = donnees.Mail.texte();
    entree.titre = donnees.Titre.texte();
    entree.adapterLargeur = donnees.ModeAdapte.valeur();
    entree.supprimerSeparateurs = donnees.ModePanoramique.valeur();
    for (int i = 0; i < 4; ++i)
        entree.sources[i] = donnees.Photo(i + 1).texte();
    return QString();
}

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

    EntreeTetravue entree;
    const bool depuisFichier =
        ligne.positionnels.size() == 1 &&
        ligne.positionnels.constFirst().endsWith(QStringLiteral(".tvx"), Qt::CaseInsensitive);
    if (depuisFichier) {
        const bool autreOption =
            !ligne.drapeaux.isEmpty() ||
            ligne.valeurs.size() > (ligne.valeurs.contains(QStringLiteral("dossier")) ? 1 : 0);
        if (autreOption)
            return s.usage(
                QStringLiteral("Avec un fichier de réglages, seule l'option --dossier est permise."),
                UsageCreer);
        const QString motif = entreeDepuisFichier(ligne.positionnels.constFirst(), entree);
        if (!motif.isEmpty())
            return s.echec(motif);
    } else {
        const QString incompletes = optionsIncompletes(ligne);
        if (!incompletes.isEmpty())
            return s.usage(incompletes, UsageCreer);
        const QString motif = entreeDepuisOptions(ligne, entree);
        if (!motif.isEmpty())
            return s.echec(motif);
    }

    const QString motif =
        ConstructionTetravue::MotifCreationImpossible(entree.numeroAdherent, entree.titre, entree.sources);
    if (!motif.isEmpty())
        return s.echec(motif);
    // Chaque photographie se prépare sur l'autre cœur pendant que se décode l'aperçu de la suivante.
    PreparationsAnticipees anticipees;
    for (int i = 0; i < 4; ++i) {
        QString erreur;
        if (!ChargerApercu(entree.sources[i], entree.apercus[i], &erreur))
            return s.echec(erreur);
        anticipees.lancer(i, entree.sources[i], entree.apercus[i]);
    }
    // Comme la fenêtre : signalé, sans empêcher la création.
    for (const AvertissementPhoto &a : ConstructionTetravue::AvertissementsAvantCreation(entree.sources))
        s.erreur << QStringLiteral("Attention : ") << a.texte << Qt::endl;
    QString erreur;
    const std::optional<QString> dossier = dossierTravail(ligne, shell, true, &erreur);
    if (!dossier)
        return s.echec(erreur);
    entree.dossierTravail = *dossier;

    const ResultatConstruction resultat = ConstructionTetravue::construire(
        entree, shell,
        [&](const EtapeConstruction &etape) {
            if (etape.type == EtapeConstruction::Type::ImageCommence ||
                etape.type == EtapeConstruction::Type::Projet) {
                s.sortie << etape.statut.trimmed() << Qt::endl;
            }
        },
        nullptr, &anticipees);
    if (resultat.issue != ResultatConstruction::Issue::Complete)
        return s.echec(resultat.message);
    s.sortie << ConstructionTetravue::MessageCreationComplete << Qt::endl;
    for (const CompteRenduImage &c : resultat.comptesRendus)
        s.sortie << QStringLiteral("  ") << c.texte() << Qt::endl;
    for (const QString &f : resultat.fichiers)
        s.sortie << QStringLiteral("  ") << QDir::toNativeSeparators(f) << Qt::endl;
    return Succes;
}

// Les deux commandes qui agissent sur la dernière inscription créée dans le dossier de travail.
std::optional<DerniereConstruction> derniere(const LigneCommande &ligne, Sorties &s,
                                             const OperationsShell &shell, QString *dossier, int *code) {
    QString erreur;
    const std::optional<QString> travail = dossierTravail(ligne, shell, false, &erreur);
    std::optional<DerniereConstruction> d;
    if (travail)
        d = DerniereConstruction::lire(*travail, &erreur);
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
    if (ligne.positionnels.size() != 1)
        return s.usage(QStringLiteral("Il faut un seul dossier d'exportation."), UsageExporter);

    QString travail;
    int code = Echec;
    const std::optional<DerniereConstruction> d = derniere(ligne, s, shell, &travail, &code);
    if (!d)
        return code;
    const QFileInfo cible(ligne.positionnels.constFirst());
    if (!cible.isDir())
        return s.echec((cible.exists()
                            ? QStringLiteral("« %1 » n'est pas un dossier.\nExportation abandonnée.")
                            : QStringLiteral("Le dossier d'exportation « %1 » n'existe pas.\n"
                                             "Exportation abandonnée."))
                           .arg(QDir::toNativeSeparators(cible.filePath())));

    s.sortie << Exportation::TexteEtatExportation.trimmed() << Qt::endl;
    const Exportation::Resultat r =
        Exportation::Exporter(cible.absoluteFilePath(), d->numeroAdherent, d->fichiers);
    if (!r.reussi)
        return s.echec(r.message);
    s.sortie << r.message << Qt::endl;
    for (const QString &f : r.fichiersCopies)
        s.sortie << QStringLiteral("  ") << QDir::toNativeSeparators(f) << Qt::endl;
    return Succes;
}

int paquet(const QStringList &arguments, Sorties &s, const OperationsShell &shell) {
    LigneCommande ligne;
    if (const std::optional<int> fin =
            lireLigne(arguments, {QStringLiteral("dossier")}, {}, UsagePaquet, s, ligne))
        return *fin;
    if (!ligne.positionnels.isEmpty())
        return s.usage(QStringLiteral("Argument inattendu : %1").arg(ligne.positionnels.constFirst()),
                       UsagePaquet);

    QString travail;
    int code = Echec;
    const std::optional<DerniereConstruction> d = derniere(ligne, s, shell, &travail, &code);
    if (!d)
        return code;
    const PaquetZip::Resultat r =
        PaquetZip::Construire(travail, d->numeroAdherent, [&](const QString &texte) {
            if (!texte.isEmpty())
                s.sortie << texte.trimmed() << Qt::endl;
        });
    switch (r.issue) {
    case PaquetZip::Issue::Erreur:
        return s.echec(r.erreur);
    case PaquetZip::Issue::AucunPaquet:
        return s.echec(QStringLiteral("Le dossier de travail est vide : aucun paquet n'a été créé."));
    case PaquetZip::Issue::Construit:
        break;
    }
    s.sortie << QStringLiteral("Paquet créé : ") << QDir::toNativeSeparators(r.cheminPaquet) << Qt::endl;
    for (const QString &f : r.fichiersAjoutes)
        s.sortie << QStringLiteral("  ") << QFileInfo(f).fileName() << Qt::endl;
    for (const QString &f : r.entreesIgnorees)
        s.erreur << QStringLiteral("Sous-dossier laissé hors du paquet : ") << QDir::toNativeSeparators(f)
                 << Qt::endl;
    return Succes;
}

} // namespace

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
    return s.usage(QStringLiteral("Commande inconnue : %1").arg(commande), UsageGeneral);
}

} // namespace CommandesCli
