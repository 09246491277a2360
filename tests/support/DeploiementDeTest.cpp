#include "support/DeploiementDeTest.h"

#include "support/ServeurFTPTest.h"

namespace DeploiementDeTest {

ConstantesDeploiement constantes(const ServeurFTPTest *ftp, quint16 portSmtp) {
    ConstantesDeploiement c;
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

} // namespace DeploiementDeTest
