# Constantes de déploiement : serveur FTP de la fédération et relais SMTP.
# Les valeurs réelles sont fournies à la configuration (-D...) ; les valeurs par défaut
# pointent vers le domaine réservé .invalid pour qu'aucune construction de développement
# ne joigne un vrai serveur. Elles ont la longueur des valeurs réelles (hôte FTP mis à part).
set(TETRAVUE_FTP_HOTE "ftp.tetravue.invalid" CACHE STRING "Nom d'hôte du serveur FTP de la fédération")
set(TETRAVUE_FTP_COMPTE "compte-tetravue.lna-fr.invalid" CACHE STRING "Compte FTP")
set(TETRAVUE_FTP_MOT_DE_PASSE "MotPasse" CACHE STRING "Mot de passe FTP")
set(TETRAVUE_SMTP_HOTE "smtp.invalid" CACHE STRING "Nom d'hôte du relais SMTP")
set(TETRAVUE_SMTP_PORT "587" CACHE STRING "Port du relais SMTP")
set(TETRAVUE_SMTP_COMPTE "relais-tvx" CACHE STRING "Compte du relais SMTP")
set(TETRAVUE_SMTP_MOT_DE_PASSE "MotPasse" CACHE STRING "Mot de passe du relais SMTP")
set(TETRAVUE_SMTP_EXPEDITEUR "tvx@relais.invalid" CACHE STRING "Expéditeur par défaut")
set(TETRAVUE_SMTP_DESTINATAIRE "tetravues@concours-lna.invalid" CACHE STRING "Destinataire des avis")
set(TETRAVUE_SMTP_COPIE_CACHEE "suivi-tv@tetravue.invalid" CACHE STRING "Destinataire en copie cachée")
