#pragma once

#include "inscription/Inscription.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// L'inscription créée en dernier dans un dossier de travail, notée par Créer dans un petit fichier
// lisible par machine (JSON en UTF-8, noms exacts) : c'est sur elle qu'agissent l'exportation, le
// paquet et l'envoi lancés hors de la fenêtre. Le fichier vit dans un sous-dossier caché du dossier
// de travail : Créer ne le met pas à la corbeille, aucun paquet ni aucune exportation ne l'emporte.
//
// Ce qui le lit n'y fait pas confiance : numéro, titre et noms des fichiers passent les mêmes
// vérifications de noms dangereux que Créer, et aucun fichier désigné ne sort du dossier de travail.
class DerniereInscription {
public:
    Inscription inscription; // sans aperçus
    QStringList fichiers;    // chemins complets des fichiers produits, dans l'ordre de la création

    // Taille au-delà de laquelle l'enregistrement n'est pas lu.
    static constexpr qsizetype TailleMax = 64 * 1024;

    static QString CheminEnregistrement(const QString &dossierTravail);

    // Note l'inscription et ses fichiers produits (chemins complets, tous dans le dossier de travail).
    static bool ecrire(const QString &dossierTravail, const Inscription &inscription,
                       const QStringList &fichiers, QString *erreur);
    // Oublie la dernière inscription (avant une nouvelle création) ; faux si elle reste notée.
    static bool oublier(const QString &dossierTravail, QString *erreur);

    // Rien, avec un message en français, quand aucune inscription complète n'est notée.
    static std::optional<DerniereInscription> lire(const QString &dossierTravail, QString *erreur);
    // Même lecture sur les octets de l'enregistrement.
    static std::optional<DerniereInscription> depuisOctets(const QByteArray &octets,
                                                           const QString &dossierTravail, QString *erreur);
    static QByteArray versOctets(const Inscription &inscription, const QStringList &nomsFichiers);
};
