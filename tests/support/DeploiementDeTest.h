#pragma once

#include "delivery/ConstantesDeploiement.h"

#include <QString>

class Inscription;
class PairFTPScripte;
class ServeurFTPTest;
class ServeurVsftpd;
class TSmtpCli;

// Les constantes de déploiement des tests de l'envoi : le serveur FTP de test (ou aucun) et le
// relais SMTP de 127.0.0.1 sur le port donné, avec ce compte et ces adresses.
namespace DeploiementDeTest {

inline const QString CompteSmtp = QStringLiteral("relais-tvx");
inline const QString MotDePasseSmtp = QStringLiteral("Mdp12345");
inline const QString Destinataire = QStringLiteral("inscriptions@tetravue.test");
inline const QString CopieCachee = QStringLiteral("suivi@tetravue.test");
inline const QString ExpediteurDefaut = QStringLiteral("envoi@relais.test");

ConstantesDeploiement constantes(const ServeurFTPTest *ftp, quint16 portSmtp);
// Un pair FTP scripté, ou vsftpd, à la place du serveur de la fédération ; délais de l'outil.
ConstantesDeploiement constantes(const PairFTPScripte &pair, quint16 portSmtp = 0);
ConstantesDeploiement constantes(const ServeurVsftpd &ftp, quint16 portSmtp = 0);

// Un port de 127.0.0.1 où personne n'écoute (pris puis relâché).
quint16 portFerme();

// Le client réglé comme le service d'envoi règle celui de l'avis d'une inscription (réglages
// fixes puis préparation de l'avis), avec le relais et les adresses de `constantes`.
void reglerPourLAvis(TSmtpCli &client, const ConstantesDeploiement &constantes,
                     const Inscription &inscription);

} // namespace DeploiementDeTest
