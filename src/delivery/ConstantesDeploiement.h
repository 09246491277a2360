#pragma once

#include <QString>

// Serveur FTP de la fédération et relais SMTP des avis. Les valeurs viennent de la
// configuration de la construction ; les tests les remplacent par leurs propres serveurs.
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

    // Les valeurs données à la construction.
    static ConstantesDeploiement compilees();
};
