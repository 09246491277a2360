#pragma once

#include "delivery/ftp/DelaisFTP.h"

#include <QString>
#include <optional>

// Serveur FTP de la fédération et relais SMTP des avis, avec les délais de l'envoi. Les valeurs
// viennent de la configuration de la construction ; les tests les remplacent par leurs propres
// serveurs (et des délais courts), la ligne de commande peut les lire d'un fichier.
struct ConstantesDeploiement {
    QString ftpHote;
    QString ftpCompte;
    QString ftpMotDePasse;
    quint16 ftpPort = 0; // 0 : le port FTP habituel

    QString smtpHote;
    QString smtpPort; // nom de service ou numéro
    QString smtpCompte;
    QString smtpMotDePasse;
    QString expediteurDefaut;
    QString destinataire;
    QString copieCachee;

    DelaisFTP delaisFTP;
    int attenteAvisMs = 10000; // l'envoi attend l'avis au plus ce temps avant de rendre son verdict

    // Les valeurs données à la construction.
    static ConstantesDeploiement compilees();

    // Les valeurs compilées, remplacées par celles d'un fichier JSON (clés du même nom que les
    // champs, délais en millisecondes) ; rien, avec la raison en français, s'il est illisible.
    static std::optional<ConstantesDeploiement> lire(const QString &chemin, QString *erreur);
};
