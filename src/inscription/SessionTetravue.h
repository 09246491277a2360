#pragma once

#include "files/DonneesTetravue.h"
#include "inscription/Inscription.h"

#include <QString>
#include <QStringList>

// État de l'inscription en cours, détenu par la fenêtre principale pour toute la durée du
// processus. La fenêtre reste mince : les commandes lisent et écrivent ces champs.
class SessionTetravue {
public:
    // Dossiers ; tous deux se terminent par un séparateur une fois fixés.
    QString RepertoireDestination;      // dossier de travail : Documents/Tetravue/Temp/
    QString RepertoireSauvegardeDefaut; // dossier d'enregistrement proposé : Documents/Tetravue/

    // L'inscription à l'écran : les champs de la fenêtre y sont liés.
    Inscription inscription;
    QString FichierPTESerie1;
    QString NomFichierTetravue;
    TDonneesTetravue DonneesTetravue{}; // tout à zéro à la création de la fenêtre
    bool DonneAEnregistrer = false;
    QStringList FichiersAExporter;

    // Prépare les deux dossiers sous le dossier Documents. Faux quand le dossier de travail
    // n'a pu être ni trouvé ni créé : son chemin reste alors vide.
    bool preparerDossiers(const QString &dossierDocuments);

    // Journal des envois, à côté des inscriptions enregistrées : Documents/Tetravue/envois.txt.
    QString journalEnvois() const { return JournalEnvois(RepertoireSauvegardeDefaut); }
    // Le journal des envois d'un dossier d'enregistrement ; vide sans dossier. La ligne de commande
    // le trouve ainsi sans préparer de session.
    static QString JournalEnvois(const QString &dossierSauvegarde);

    // Garde commune à Créer, Exporter et Transférer : jamais de dossier de travail vide
    // (un motif relatif agirait sur le dossier courant). Faux avec un message en français.
    bool verifierDossierTravail(QString *message) const;
};
