#pragma once

#include "delivery/ConstantesDeploiement.h"

#include <QString>

class ServeurFTPTest;

// Les constantes de déploiement des tests de l'envoi : le serveur FTP de test (ou aucun) et le
// relais SMTP de 127.0.0.1 sur le port donné, avec ce compte et ces adresses.
namespace DeploiementDeTest {

inline const QString CompteSmtp = QStringLiteral("relais-tvx");
inline const QString MotDePasseSmtp = QStringLiteral("Mdp12345");
inline const QString Destinataire = QStringLiteral("inscriptions@tetravue.test");
inline const QString CopieCachee = QStringLiteral("suivi@tetravue.test");
inline const QString ExpediteurDefaut = QStringLiteral("envoi@relais.test");

ConstantesDeploiement constantes(const ServeurFTPTest *ftp, quint16 portSmtp);

} // namespace DeploiementDeTest
