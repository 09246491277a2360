#include "delivery/ConstantesDeploiement.h"

#include "ConstantesCompilation.h"

ConstantesDeploiement ConstantesDeploiement::compilees() {
    ConstantesDeploiement c;
    c.ftpHote = QStringLiteral(TETRAVUE_FTP_HOTE);
    c.ftpCompte = QStringLiteral(TETRAVUE_FTP_COMPTE);
    c.ftpMotDePasse = QStringLiteral(TETRAVUE_FTP_MOT_DE_PASSE);
    c.smtpHote = QStringLiteral(TETRAVUE_SMTP_HOTE);
    c.smtpPort = QStringLiteral(TETRAVUE_SMTP_PORT);
    c.smtpCompte = QStringLiteral(TETRAVUE_SMTP_COMPTE);
    c.smtpMotDePasse = QStringLiteral(TETRAVUE_SMTP_MOT_DE_PASSE);
    c.expediteurDefaut = QStringLiteral(TETRAVUE_SMTP_EXPEDITEUR);
    c.destinataire = QStringLiteral(TETRAVUE_SMTP_DESTINATAIRE);
    c.copieCachee = QStringLiteral(TETRAVUE_SMTP_COPIE_CACHEE);
    return c;
}
