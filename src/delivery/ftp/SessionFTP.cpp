#include "delivery/ftp/SessionFTP.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <climits>

Q_LOGGING_CATEGORY(lcFTP, "tetravue.ftp", QtWarningMsg)

namespace {

QString enMs(int ms) {
    return QString::number(ms) + QStringLiteral(" ms");
}

} // namespace

SessionFTP::SessionFTP(const DelaisFTP &delais, QObject *parent)
    : QObject(parent)
    , m_delais(delais) {}

SessionFTP::~SessionFTP() {
    fermerDonnees();
    if (m_controle)
        m_controle->abort();
}

bool SessionFTP::nomAcceptable(const QString &nom) {
    for (QChar c : nom)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    return true;
}

bool SessionFTP::estOuverte() const {
    return !m_rompue && controleConnecte();
}

bool SessionFTP::controleConnecte() const {
    return m_controle && m_controle->state() == QAbstractSocket::ConnectedState;
}

// Seul endroit où l'état change.
void SessionFTP::changerAttente(Attente attente) {
    if (attente != m_attente)
        qCDebug(lcFTP) << "attente" << m_attente << "->" << attente;
    m_attente = attente;
}

void SessionFTP::rompre(const QString &raison) {
    qCDebug(lcFTP) << "rupture :" << raison;
    m_erreur = raison;
    m_rompue = true;
    m_reponseFinale.reset();
    fermerDonnees();
    if (m_controle)
        m_controle->abort();
    liberer();
}

bool SessionFTP::debuterOperation() {
    if (!estOuverte()) {
        m_erreur = QStringLiteral("Pas de connexion au serveur FTP.");
        return false;
    }
    if (!estLibre()) {
        m_erreur = QStringLiteral("Une autre opération est en cours sur la connexion FTP.");
        return false;
    }
    m_erreur.clear();
    return true;
}

// Fait tourner les événements (sans entrées utilisateur) jusqu'à `fini` ou l'échéance, que
// `fini` peut repousser. Faux quand l'échéance est passée.
bool SessionFTP::attendre(QDeadlineTimer &echeance, const std::function<bool()> &fini) {
    if (!QCoreApplication::instance())
        return fini();
    QEventLoop boucle;
    QTimer reveil;
    reveil.setSingleShot(true);
    while (!fini()) {
        if (echeance.hasExpired())
            return false;
        reveil.start(int(std::min<qint64>(echeance.remainingTime(), INT_MAX)));
        boucle.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

void SessionFTP::lireControle() {
    if (!m_controle || m_controle->bytesAvailable() == 0)
        return;
    m_lecteur.ajouter(m_controle->readAll());
}

bool SessionFTP::envoyer(const QString &verbe, const QString &argument, Attente attente) {
    if (!nomAcceptable(argument)) {
        m_erreur = QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
    if (!controleConnecte()) {
        m_erreur = QStringLiteral("Pas de connexion au serveur FTP.");
        return false;
    }
    const QString ligne = argument.isEmpty() ? verbe : verbe + QLatin1Char(' ') + argument;
    if (verbe == QLatin1String("PASS"))
        qCDebug(lcFTP) << "-> PASS ****";
    else
        qCDebug(lcFTP) << "->" << ligne;
    changerAttente(attente);
    m_controle->write(ligne.toUtf8() + "\r\n");
    m_controle->flush();
    return true;
}

std::optional<ReponseFTP> SessionFTP::attendreReponse(int delaiMs) {
    QDeadlineTimer echeance(delaiMs);
    attendre(echeance, [this] {
        lireControle();
        return m_lecteur.reponseDisponible() || m_lecteur.enErreur() || !controleConnecte();
    });
    lireControle();
    if (m_lecteur.reponseDisponible()) {
        ReponseFTP reponse = m_lecteur.prendre();
        m_dernierCode = reponse.code;
        qCDebug(lcFTP) << "<-" << reponse.lignes;
        return reponse;
    }
    if (m_lecteur.enErreur())
        rompre(QStringLiteral("Réponse du serveur FTP illisible : %1.").arg(m_lecteur.erreur()));
    else if (!controleConnecte())
        rompre(QStringLiteral("Le serveur FTP a fermé la connexion."));
    else
        rompre(
            QStringLiteral("Le serveur FTP n'a pas répondu dans le délai imparti (%1).").arg(enMs(delaiMs)));
    return std::nullopt;
}

// Saute les réponses préliminaires (1xx), en nombre borné.
std::optional<ReponseFTP> SessionFTP::attendreReponseFinale(int delaiMs) {
    for (int i = 0; i < 16; ++i) {
        std::optional<ReponseFTP> reponse = attendreReponse(delaiMs);
        if (!reponse || !reponse->estPreliminaire())
            return reponse;
    }
    rompre(QStringLiteral("Le serveur FTP n'envoie que des réponses préliminaires."));
    return std::nullopt;
}

std::optional<ReponseFTP> SessionFTP::commande(const QString &verbe, const QString &argument,
                                               Attente attente) {
    if (!envoyer(verbe, argument, attente))
        return std::nullopt;
    return attendreReponseFinale(m_delais.reponseMs);
}

bool SessionFTP::accepter(const std::optional<ReponseFTP> &reponse, int classe, const QString &quoi) {
    if (!reponse)
        return false;
    liberer();
    if (reponse->code / 100 == classe)
        return true;
    m_erreur = QStringLiteral("%1 : le serveur FTP a répondu « %2 ».").arg(quoi, reponse->texte());
    return false;
}

bool SessionFTP::commandeSimple(const QString &verbe, const QString &argument, Attente attente,
                                const QString &quoi) {
    if (!debuterOperation())
        return false;
    const std::optional<ReponseFTP> reponse = commande(verbe, argument, attente);
    if (!reponse) {
        liberer();
        return false;
    }
    return accepter(reponse, 2, quoi);
}

bool SessionFTP::connecter(const QString &hote, quint16 port, const QString &utilisateur,
                           const QString &motDePasse, const QString &compte) {
    if (m_controle) {
        m_erreur = QStringLiteral("Session FTP déjà utilisée.");
        return false;
    }
    if (!nomAcceptable(utilisateur) || !nomAcceptable(motDePasse) || !nomAcceptable(compte)) {
        m_erreur = QStringLiteral(
            "Identifiants refusés : ils contiennent un retour à la ligne ou un caractère nul.");
        m_rompue = true;
        return false;
    }
    m_controle = new QTcpSocket(this);
    // Le lecteur borne les lignes ; ce tampon borne ce que Qt garde avant lui.
    m_controle->setReadBufferSize(64 * 1024);
    connect(m_controle, &QTcpSocket::readyRead, this, &SessionFTP::lireControle);

    changerAttente(Attente::Connexion);
    m_controle->connectToHost(hote, port);
    QDeadlineTimer echeance(m_delais.connexionMs);
    attendre(echeance, [this] {
        const auto etat = m_controle->state();
        return etat == QAbstractSocket::ConnectedState || etat == QAbstractSocket::UnconnectedState;
    });
    if (m_controle->state() != QAbstractSocket::ConnectedState) {
        const bool delaiDepasse = m_controle->state() != QAbstractSocket::UnconnectedState;
        const QString raison =
            delaiDepasse ? QStringLiteral("Le serveur FTP %1 (port %2) n'a pas répondu dans le délai "
                                          "imparti (%3).")
                               .arg(hote, QString::number(port), enMs(m_delais.connexionMs))
                         : QStringLiteral("Impossible de joindre le serveur FTP %1 (port %2) : %3.")
                               .arg(hote, QString::number(port), m_controle->errorString());
        rompre(raison);
        return false;
    }

    changerAttente(Attente::Accueil);
    std::optional<ReponseFTP> reponse = attendreReponseFinale(m_delais.reponseMs);
    if (!reponse)
        return false;
    if (reponse->code != 220) {
        rompre(QStringLiteral("Le serveur FTP refuse la connexion : « %1 ».").arg(reponse->texte()));
        return false;
    }

    reponse = commande(QStringLiteral("USER"), utilisateur, Attente::User);
    if (reponse && reponse->code == 331)
        reponse = commande(QStringLiteral("PASS"), motDePasse, Attente::Pass);
    if (reponse && reponse->code == 332)
        reponse = commande(QStringLiteral("ACCT"), compte, Attente::Acct);
    if (!reponse) {
        if (!m_rompue)
            rompre(m_erreur);
        return false;
    }
    if (reponse->code != 230 && reponse->code != 202) {
        rompre(QStringLiteral("Identification refusée par le serveur FTP : « %1 ».").arg(reponse->texte()));
        return false;
    }

    // Extensions : MLSD pour des listes sûres à lire, UTF8 pour les noms accentués.
    reponse = commande(QStringLiteral("FEAT"), QString(), Attente::Feat);
    if (!reponse)
        return false;
    if (reponse->code == 211) {
        for (qsizetype i = 1; i + 1 < reponse->lignes.size(); ++i) {
            const QString extension = reponse->lignes.at(i).trimmed().toUpper();
            if (extension.startsWith(QLatin1String("MLST")))
                m_mlsd = true;
            else if (extension == QLatin1String("UTF8"))
                m_utf8 = true;
        }
    }
    if (m_utf8 && !commande(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), Attente::Opts))
        return false;
    // Tout passe en binaire ; certains serveurs refusent aussi SIZE en mode texte.
    reponse = commande(QStringLiteral("TYPE"), QStringLiteral("I"), Attente::Type);
    if (!reponse)
        return false;
    if (!reponse->estPositive()) {
        rompre(QStringLiteral("Le serveur FTP refuse le mode binaire : « %1 ».").arg(reponse->texte()));
        return false;
    }
    liberer();
    m_erreur.clear();
    return true;
}

void SessionFTP::quitter() {
    if (estOuverte() && estLibre() && envoyer(QStringLiteral("QUIT"), QString(), Attente::Quit))
        attendreReponse(m_delais.fermetureMs);
    fermerDonnees();
    if (m_controle)
        m_controle->abort();
    m_rompue = true;
    liberer();
}

bool SessionFTP::repertoireCourant(QString &chemin) {
    if (!debuterOperation())
        return false;
    const std::optional<ReponseFTP> reponse = commande(QStringLiteral("PWD"), QString(), Attente::Pwd);
    if (!reponse) {
        liberer();
        return false;
    }
    liberer();
    // 257 "chemin" commentaire ; un guillemet dans le chemin est doublé.
    const QString texte = reponse->texte();
    const qsizetype debut = texte.indexOf(QLatin1Char('"'));
    if (reponse->code == 257 && debut >= 0) {
        QString resultat;
        for (qsizetype i = debut + 1; i < texte.size(); ++i) {
            if (texte[i] != QLatin1Char('"')) {
                resultat += texte[i];
                continue;
            }
            if (i + 1 < texte.size() && texte[i + 1] == QLatin1Char('"')) {
                resultat += QLatin1Char('"');
                ++i;
                continue;
            }
            chemin = resultat;
            return true;
        }
    }
    m_erreur = QStringLiteral("Dossier courant inconnu : le serveur FTP a répondu « %1 ».").arg(texte);
    return false;
}

bool SessionFTP::changerRepertoire(const QString &chemin) {
    return commandeSimple(QStringLiteral("CWD"), chemin, Attente::Cwd,
                          QStringLiteral("Changement de dossier vers %1").arg(chemin));
}

bool SessionFTP::creerRepertoire(const QString &chemin) {
    return commandeSimple(QStringLiteral("MKD"), chemin, Attente::Mkd,
                          QStringLiteral("Création du dossier %1").arg(chemin));
}

bool SessionFTP::supprimerRepertoire(const QString &chemin) {
    return commandeSimple(QStringLiteral("RMD"), chemin, Attente::Rmd,
                          QStringLiteral("Suppression du dossier %1").arg(chemin));
}

bool SessionFTP::supprimerFichier(const QString &nom) {
    return commandeSimple(QStringLiteral("DELE"), nom, Attente::Dele,
                          QStringLiteral("Suppression du fichier %1").arg(nom));
}

bool SessionFTP::renommer(const QString &ancien, const QString &nouveau) {
    // Les deux noms sont vérifiés avant RNFR : rien ne doit partir si l'un est refusé.
    if (!nomAcceptable(ancien) || !nomAcceptable(nouveau)) {
        m_erreur = QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
    if (!debuterOperation())
        return false;
    const QString quoi = QStringLiteral("Renommage de %1 en %2").arg(ancien, nouveau);
    std::optional<ReponseFTP> reponse = commande(QStringLiteral("RNFR"), ancien, Attente::Rnfr);
    if (!reponse) {
        liberer();
        return false;
    }
    if (!accepter(reponse, 3, quoi))
        return false;
    reponse = commande(QStringLiteral("RNTO"), nouveau, Attente::Rnto);
    if (!reponse) {
        liberer();
        return false;
    }
    return accepter(reponse, 2, quoi);
}

bool SessionFTP::taille(const QString &nom, qint64 &taille) {
    if (!debuterOperation())
        return false;
    m_dernierCode = 0;
    const std::optional<ReponseFTP> reponse = commande(QStringLiteral("SIZE"), nom, Attente::Size);
    if (!reponse) {
        liberer();
        return false;
    }
    liberer();
    bool ok = false;
    const qint64 valeur = reponse->texte().mid(4).trimmed().toLongLong(&ok);
    if (reponse->code != 213 || !ok || valeur < 0) {
        m_erreur = QStringLiteral("Taille de %1 inconnue : le serveur FTP a répondu « %2 ».")
                       .arg(nom, reponse->texte());
        return false;
    }
    taille = valeur;
    return true;
}

bool SessionFTP::lister(QList<EntreeFTP> &entrees, const QString &chemin, bool forcerList) {
    if (!nomAcceptable(chemin)) {
        m_erreur = QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
    if (!debuterOperation())
        return false;
    const bool mlsd = m_mlsd && !forcerList;
    if (!ouvrirTransfert(mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"), chemin))
        return false;
    QByteArray tout;
    char tampon[16384];
    for (;;) {
        const qint64 lus = lire(tampon, sizeof tampon);
        if (lus < 0) {
            abandonnerTransfert();
            return false;
        }
        if (lus == 0)
            break;
        if (tout.size() + lus > TailleMaxListe) {
            m_erreur = QStringLiteral("Liste du dossier trop longue.");
            abandonnerTransfert();
            return false;
        }
        tout.append(tampon, lus);
    }
    if (!terminerReception())
        return false;
    entrees = mlsd ? AnalyseListeFTP::analyserMlsd(tout) : AnalyseListeFTP::analyserListe(tout);
    return true;
}

// Un port d'écoute sur l'adresse locale de la connexion de commande, annoncé par PORT ou EPRT.
bool SessionFTP::preparerDonnees() {
    QHostAddress locale = m_controle->localAddress();
    bool ipv4 = false;
    const quint32 adresse4 = locale.toIPv4Address(&ipv4);
    if (ipv4)
        locale = QHostAddress(adresse4);
    m_ecoute = new QTcpServer(this);
    connect(m_ecoute, &QTcpServer::newConnection, this, &SessionFTP::accepterDonnees);
    if (!m_ecoute->listen(locale, 0)) {
        m_erreur = QStringLiteral("Impossible d'ouvrir un port local pour les données : %1.")
                       .arg(m_ecoute->errorString());
        fermerDonnees();
        return false;
    }
    const quint16 port = m_ecoute->serverPort();
    QString argument;
    if (ipv4) {
        argument = QStringLiteral("%1,%2,%3,%4,%5,%6")
                       .arg((adresse4 >> 24) & 0xff)
                       .arg((adresse4 >> 16) & 0xff)
                       .arg((adresse4 >> 8) & 0xff)
                       .arg(adresse4 & 0xff)
                       .arg(port >> 8)
                       .arg(port & 0xff);
    } else {
        // L'identifiant de zone n'a pas de sens pour le serveur.
        QHostAddress sansZone = locale;
        sansZone.setScopeId(QString());
        argument = QStringLiteral("|2|%1|%2|").arg(sansZone.toString()).arg(port);
    }
    const std::optional<ReponseFTP> reponse =
        commande(ipv4 ? QStringLiteral("PORT") : QStringLiteral("EPRT"), argument, Attente::Port);
    if (!accepter(reponse, 2, QStringLiteral("Annonce du port de données"))) {
        fermerDonnees();
        return false;
    }
    return true;
}

void SessionFTP::accepterDonnees() {
    while (m_ecoute && m_ecoute->hasPendingConnections()) {
        QTcpSocket *socket = m_ecoute->nextPendingConnection();
        // Seul le serveur de la connexion de commande peut nous envoyer ou prendre des données.
        if (m_donnees || !m_controle ||
            !socket->peerAddress().isEqual(m_controle->peerAddress(), QHostAddress::TolerantConversion)) {
            qCDebug(lcFTP) << "connexion de données refusée :" << socket->peerAddress();
            socket->abort();
            delete socket;
            continue;
        }
        socket->setParent(this);
        socket->setReadBufferSize(TailleTamponReception);
        m_donnees = socket;
        qCDebug(lcFTP) << "connexion de données ouverte par" << socket->peerAddress();
    }
}

void SessionFTP::fermerDonnees() {
    if (m_ecoute) {
        m_ecoute->close();
        delete m_ecoute;
        m_ecoute = nullptr;
    }
    if (m_donnees) {
        m_donnees->abort();
        delete m_donnees;
        m_donnees = nullptr;
    }
}

bool SessionFTP::ouvrirTransfert(const QString &verbe, const QString &nom) {
    m_reponseFinale.reset();
    if (!preparerDonnees())
        return false;
    if (!envoyer(verbe, nom, Attente::OuvertureTransfert)) {
        fermerDonnees();
        liberer();
        return false;
    }
    QDeadlineTimer echeanceDonnees(m_delais.ouvertureDonneesMs);
    const std::optional<ReponseFTP> reponse = attendreReponse(m_delais.reponseMs);
    if (!reponse)
        return false;
    if (!reponse->estPreliminaire()) {
        fermerDonnees();
        liberer();
        m_erreur = QStringLiteral("Le serveur FTP refuse %1 %2 : « %3 ».").arg(verbe, nom, reponse->texte());
        return false;
    }
    // Le serveur se connecte à nous, avant ou après sa réponse préliminaire.
    attendre(echeanceDonnees, [this] {
        lireControle();
        return m_donnees || m_lecteur.reponseDisponible() || m_lecteur.enErreur() || !controleConnecte();
    });
    if (!m_donnees) {
        lireControle();
        if (m_lecteur.reponseDisponible()) {
            const ReponseFTP fin = m_lecteur.prendre();
            m_dernierCode = fin.code;
            fermerDonnees();
            liberer();
            m_erreur = QStringLiteral("Le serveur FTP n'a pas ouvert la connexion de données : « %1 ».")
                           .arg(fin.texte());
            return false;
        }
        if (m_lecteur.enErreur())
            rompre(QStringLiteral("Réponse du serveur FTP illisible : %1.").arg(m_lecteur.erreur()));
        else if (!controleConnecte())
            rompre(QStringLiteral("Le serveur FTP a fermé la connexion."));
        else
            rompre(
                QStringLiteral("Le serveur FTP n'a pas ouvert la connexion de données dans le délai imparti "
                               "(%1).")
                    .arg(enMs(m_delais.ouvertureDonneesMs)));
        return false;
    }
    changerAttente(Attente::FinTransfert);
    return true;
}

bool SessionFTP::debuterEnvoi(const QString &nom) {
    if (!nomAcceptable(nom)) {
        m_erreur = QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
    if (!debuterOperation())
        return false;
    return ouvrirTransfert(QStringLiteral("STOR"), nom);
}

bool SessionFTP::ecrire(const QByteArray &bloc, bool dernier) {
    if (m_attente != Attente::FinTransfert || !m_donnees) {
        m_erreur = QStringLiteral("Aucun envoi en cours.");
        return false;
    }
    if (m_donnees->state() != QAbstractSocket::ConnectedState) {
        m_erreur = QStringLiteral("La connexion de données a été coupée pendant l'envoi.");
        return false;
    }
    if (m_donnees->write(bloc) != bloc.size()) {
        m_erreur = QStringLiteral("Écriture refusée sur la connexion de données : %1.")
                       .arg(m_donnees->errorString());
        return false;
    }
    // Tout ce que le système accepte part tout de suite, sans attendre la boucle d'événements.
    m_donnees->flush();
    return pousser(dernier ? 0 : SeuilTamponEnvoi);
}

// Attend que le tampon d'envoi redescende sous `seuil` ; le délai ne court que tant que rien
// ne part. Une réponse du serveur pendant l'envoi l'interrompt.
bool SessionFTP::pousser(qint64 seuil) {
    qint64 restant = m_donnees->bytesToWrite();
    QDeadlineTimer echeance(m_delais.donneesMs);
    attendre(echeance, [&] {
        lireControle();
        if (m_lecteur.reponseDisponible() || m_lecteur.enErreur() || !controleConnecte())
            return true;
        if (m_donnees->state() != QAbstractSocket::ConnectedState)
            return true;
        const qint64 aEcrire = m_donnees->bytesToWrite();
        if (aEcrire < restant) {
            restant = aEcrire;
            echeance.setRemainingTime(m_delais.donneesMs);
        }
        return aEcrire <= seuil;
    });
    if (m_lecteur.reponseDisponible()) {
        m_reponseFinale = m_lecteur.prendre();
        m_dernierCode = m_reponseFinale->code;
        m_erreur =
            QStringLiteral("Le serveur FTP a interrompu l'envoi : « %1 ».").arg(m_reponseFinale->texte());
        return false;
    }
    if (m_lecteur.enErreur() || !controleConnecte()) {
        m_erreur = QStringLiteral("La connexion de commande a été perdue pendant l'envoi.");
        return false;
    }
    if (m_donnees->state() != QAbstractSocket::ConnectedState) {
        m_erreur = QStringLiteral("La connexion de données a été coupée pendant l'envoi.");
        return false;
    }
    if (m_donnees->bytesToWrite() > seuil) {
        m_erreur = QStringLiteral("Le serveur FTP ne reçoit plus les données (délai de %1 dépassé).")
                       .arg(enMs(m_delais.donneesMs));
        return false;
    }
    return true;
}

bool SessionFTP::terminerEnvoi() {
    if (m_attente != Attente::FinTransfert || !m_donnees) {
        m_erreur = QStringLiteral("Aucun envoi en cours.");
        return false;
    }
    if (!pousser(0))
        return false;
    // Le serveur ne confirme qu'après avoir vu la fin de la connexion de données.
    m_donnees->disconnectFromHost();
    QDeadlineTimer echeance(m_delais.donneesMs);
    attendre(echeance, [this] { return m_donnees->state() == QAbstractSocket::UnconnectedState; });
    fermerDonnees();
    return conclureTransfert(QStringLiteral("Envoi"));
}

bool SessionFTP::debuterReception(const QString &nom) {
    if (!nomAcceptable(nom)) {
        m_erreur = QStringLiteral("Nom refusé : il contient un retour à la ligne ou un caractère nul.");
        return false;
    }
    if (!debuterOperation())
        return false;
    return ouvrirTransfert(QStringLiteral("RETR"), nom);
}

qint64 SessionFTP::lire(char *tampon, qint64 maximum) {
    if (m_attente != Attente::FinTransfert || !m_donnees) {
        m_erreur = QStringLiteral("Aucune réception en cours.");
        return -1;
    }
    QDeadlineTimer echeance(m_delais.donneesMs);
    attendre(echeance, [this] {
        lireControle();
        return m_donnees->bytesAvailable() > 0 || m_donnees->state() != QAbstractSocket::ConnectedState ||
               !controleConnecte();
    });
    if (m_donnees->bytesAvailable() > 0)
        return m_donnees->read(tampon, maximum);
    if (m_donnees->state() != QAbstractSocket::ConnectedState)
        return 0;
    if (!controleConnecte())
        m_erreur = QStringLiteral("La connexion de commande a été perdue pendant la réception.");
    else
        m_erreur = QStringLiteral("Le serveur FTP n'envoie plus de données (délai de %1 dépassé).")
                       .arg(enMs(m_delais.donneesMs));
    return -1;
}

bool SessionFTP::terminerReception() {
    if (m_attente != Attente::FinTransfert) {
        m_erreur = QStringLiteral("Aucune réception en cours.");
        return false;
    }
    fermerDonnees();
    return conclureTransfert(QStringLiteral("Réception"));
}

// La réponse finale, attendue après la fin de la connexion de données, confirme ou non.
bool SessionFTP::conclureTransfert(const QString &quoi) {
    std::optional<ReponseFTP> reponse = m_reponseFinale;
    m_reponseFinale.reset();
    if (!reponse)
        reponse = attendreReponseFinale(m_delais.reponseMs);
    if (!reponse)
        return false;
    liberer();
    if (reponse->code == 226 || reponse->code == 250)
        return true;
    m_erreur = QStringLiteral("%1 : le serveur FTP n'a pas confirmé le transfert (« %2 »).")
                   .arg(quoi, reponse->texte());
    return false;
}

void SessionFTP::abandonnerTransfert() {
    const QString premiereFaute = m_erreur;
    if (m_attente != Attente::FinTransfert) {
        fermerDonnees();
        return;
    }
    // La coupure brutale dit au serveur que le fichier est incomplet.
    fermerDonnees();
    std::optional<ReponseFTP> reponse = m_reponseFinale;
    m_reponseFinale.reset();
    if (!reponse && estOuverte())
        reponse = attendreReponseFinale(m_delais.reponseMs);
    if (reponse)
        liberer();
    else if (!m_rompue)
        rompre(premiereFaute);
    m_erreur = premiereFaute;
}
