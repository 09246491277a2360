#include "support/DeploiementDeTest.h"

#include "delivery/EnvoiInscription.h"
#include "delivery/smtp/TSmtpCli.h"
#include "inscription/Inscription.h"
#include "support/PairFTPScripte.h"
#include "support/ServeurFTPTest.h"
#include "support/ServeurVsftpd.h"

#include <QTcpServer>

namespace DeploiementDeTest {

namespace {

ConstantesDeploiement avecFtp(const QString &hote, quint16 port, const QString &compte,
                              const QString &motDePasse, quint16 portSmtp) {
    // Starts from the no-FTP constants so the SMTP fields match the other overloads, then
    // overwrites only the FTP fields.
    ConstantesDeploiement c = constantes(nullptr, portSmtp);
    c.ftpHote = hote;
    c.ftpPort = port;
    c.ftpCompte = compte;
    c.ftpMotDePasse = motDePasse;
    return c;
}

} // namespace

ConstantesDeploiement constantes(const ServeurFTPTest *ftp, quint16 portSmtp) {
    ConstantesDeploiement c;
    // With a null server, the FTP fields keep their default values.
    if (ftp) {
        c.ftpHote = ftp->hote();
        c.ftpCompte = ftp->utilisateur();
        c.ftpMotDePasse = ftp->motDePasse();
        c.ftpPort = ftp->port();
    }
    c.smtpHote = QStringLiteral("127.0.0.1");
    c.smtpPort = QString::number(portSmtp);
    c.smtpCompte = CompteSmtp;
    c.smtpMotDePasse = MotDePasseSmtp;
    c.expediteurDefaut = ExpediteurDefaut;
    c.destinataire = Destinataire;
    c.copieCachee = CopieCachee;
    return c;
}

ConstantesDeploiement constantes(const PairFTPScripte &pair, quint16 portSmtp) {
    return avecFtp(QStringLiteral("127.0.0.1"), pair.port(), pair.utilisateur, pair.motDePasse, portSmtp);
}

ConstantesDeploiement constantes(const ServeurVsftpd &ftp, quint16 portSmtp) {
    return avecFtp(ftp.hote(), ftp.port(), ftp.utilisateur(), ftp.motDePasse(), portSmtp);
}

quint16 portFerme() {
    // Port 0 lets the system pick a free port. Closing the server at once leaves a port with no
    // listener, though another process may take it later. Returns 0 if listening fails.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

void reglerPourLAvis(TSmtpCli &client, const ConstantesDeploiement &constantes,
                     const Inscription &inscription) {
    // The fixed client settings are applied first, then the notice is prepared, in the same order
    // the delivery service uses.
    EnvoiInscription::ReglerClientAvis(client);
    EnvoiInscription::PreparerAvis(client, constantes, inscription);
}

} // namespace DeploiementDeTest
