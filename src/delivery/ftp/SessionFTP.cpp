#include "delivery/ftp/SessionFTP.h"

#include <QHostAddress>
#include <QIODevice>
#include <QScopedValueRollback>
#include <QTcpServer>
#include <QTcpSocket>

#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

Q_LOGGING_CATEGORY(lcFTP, "tetravue.ftp", QtWarningMsg)

namespace {

QString enMs(int ms) {
    return QString::number(ms) + QStringLiteral(" ms");
}

const QString TextePasDeConnexion = QStringLiteral("Pas de connexion au serveur FTP.");
const QString TexteOperationEnCours =
    QStringLiteral("Une autre opération est en cours sur la connexion FTP.");

// Au-delà, un serveur qui ne donne que des réponses préliminaires est tenu pour muet.
constexpr int PreliminairesMax = 16;

// Octets confiés au système et pas encore acquittés par le serveur ; 0 là où on ne sait pas les voir.
qint64 octetsNonAcquittes(const QTcpSocket *socket) {
#ifdef Q_OS_LINUX
    int enFile = 0;
    if (socket->socketDescriptor() >= 0 && ::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &enFile) == 0)
        return enFile;
#else
    Q_UNUSED(socket);
#endif
    return 0;
}

// Fermeture par remise à zéro (RST) plutôt que par une fin ordinaire : un serveur qui voit la fin
// normale des données tient le fichier tronqué pour complet.
void couperNet(QTcpSocket *socket) {
#ifdef Q_OS_UNIX
    if (socket->socketDescriptor() >= 0) {
        const linger sansAttente{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &sansAttente,
                     sizeof sansAttente);
    }
#endif
    socket->abort();
}

} // namespace

SessionFTP::SessionFTP(const DelaisFTP &delais, QObject *parent)
    : QObject(parent)
    , m_delais(delais) {
    m_delai.setSingleShot(true);
    connect(&m_delai, &QTimer::timeout, this, &SessionFTP::surDelaiDepasse);
    m_vidage.setSingleShot(true);
    connect(&m_vidage, &QTimer::timeout, this, &SessionFTP::verifierFinEnvoi);
}

SessionFTP::~SessionFTP() {
    // Une connexion de données encore là est un transfert inachevé.
    fermerDonnees(true);
    if (m_controle) {
        // Rien ne doit plus revenir vers une session en cours de destruction.
        m_controle->disconnect(this);
        m_controle->abort();
    }
}

bool SessionFTP::nomAcceptable(const QString &nom) {
    for (QChar c : nom)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    return true;
}

bool SessionFTP::estOuverte() const {
    return !m_rompue && m_controle && m_controle->state() == QAbstractSocket::ConnectedState;
}

// Seul endroit où l'état change ; le délai d'attente suit l'état.
void SessionFTP::changerAttente(Attente attente, int delaiMs) {
    if (attente != m_attente)
        qCDebug(lcFTP) << "attente" << m_attente << "->" << attente;
    m_attente = attente;
    if (delaiMs > 0)
        m_delai.start(delaiMs);
    else
        m_delai.stop();
}

bool SessionFTP::debuterOperation(Operation operation, std::initializer_list<QString> noms) {
    // Les noms d'abord : rien ne doit partir si l'un d'eux est refusé.
    for (const QString &nom : noms) {
        if (!nomAcceptable(nom)) {
            m_erreur = TexteNomRefuse;
            return false;
        }
    }
    if (operation != Operation::Connexion && !estOuverte()) {
        m_erreur = TextePasDeConnexion;
        return false;
    }
    if (!estLibre()) {
        m_erreur = TexteOperationEnCours;
        return false;
    }
    m_erreur.clear();
    m_operation = operation;
    m_preliminaires = 0;
    return true;
}

void SessionFTP::finir(bool reussi) {
    // Jamais pendant l'appel qui a lancé l'opération : l'appelant n'a pas encore écouté.
    if (m_dansAppel) {
        finirPlusTard(reussi);
        return;
    }
    changerAttente(Attente::Aucune, 0);
    m_operation = Operation::Aucune;
    m_source = nullptr;
    m_reponseFinale.reset();
    qCDebug(lcFTP) << "fin d'opération" << (reussi ? "réussie" : "manquée") << m_erreur;
    emit termine(reussi);
}

void SessionFTP::finirPlusTard(bool reussi) {
    changerAttente(Attente::Aucune, 0);
    m_finEnAttente = true;
    QTimer::singleShot(0, this, [this, reussi] {
        m_finEnAttente = false;
        finir(reussi);
    });
}

void SessionFTP::echouer(const QString &raison) {
    m_erreur = raison;
    finir(false);
}

void SessionFTP::rompre(const QString &raison) {
    qCDebug(lcFTP) << "rupture :" << raison;
    m_erreur = raison;
    m_rompue = true;
    fermerDonnees(true);
    if (m_controle)
        m_controle->abort();
    if (m_operation != Operation::Aucune)
        finir(false);
    else
        changerAttente(Attente::Aucune, 0);
}

bool SessionFTP::envoyerCommande(const QString &verbe, const QString &argument, Attente attente) {
    if (!nomAcceptable(argument)) {
        m_erreur = TexteNomRefuse;
        return false;
    }
    if (!m_controle || m_controle->state() != QAbstractSocket::ConnectedState) {
        m_erreur = TextePasDeConnexion;
        return false;
    }
    const QString ligne = argument.isEmpty() ? verbe : verbe + QLatin1Char(' ') + argument;
    if (verbe == QLatin1String("PASS"))
        qCDebug(lcFTP) << "-> PASS ****";
    else
        qCDebug(lcFTP) << "->" << ligne;
    m_preliminaires = 0;
    changerAttente(attente, attente == Attente::Quit ? m_delais.fermetureMs : m_delais.reponseMs);
    m_controle->write(ligne.toUtf8() + "\r\n");
    m_controle->flush();
    return true;
}

// --- Connexion et identification ---

bool SessionFTP::connecter(const QString &hote, quint16 port, const QString &utilisateur,
                           const QString &motDePasse, const QString &compte) {
    const QScopedValueRollback appel(m_dansAppel, true);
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
    if (!debuterOperation(Operation::Connexion))
        return false;
    m_identificationRefusee = false;
    m_hote = hote;
    m_port = port;
    m_utilisateur = utilisateur;
    m_motDePasse = motDePasse;
    m_compte = compte;

    m_controle = new QTcpSocket(this);
    // Le lecteur borne les lignes ; ce tampon borne ce que Qt garde avant lui.
    m_controle->setReadBufferSize(64 * 1024);
    connect(m_controle, &QTcpSocket::connected, this, &SessionFTP::surConnecte);
    connect(m_controle, &QTcpSocket::readyRead, this, &SessionFTP::lireControle);
    connect(m_controle, &QTcpSocket::errorOccurred, this, &SessionFTP::surErreurControle);
    connect(m_controle, &QTcpSocket::disconnected, this, &SessionFTP::surDeconnexionControle);
    changerAttente(Attente::Connexion, m_delais.connexionMs);
    m_controle->connectToHost(hote, port);
    return true;
}

void SessionFTP::surConnecte() {
    if (m_attente == Attente::Connexion)
        changerAttente(Attente::Accueil, m_delais.reponseMs);
}

void SessionFTP::surErreurControle() {
    if (m_rompue)
        return;
    if (m_attente == Attente::Connexion) {
        rompre(QStringLiteral("Impossible de joindre le serveur FTP %1 (port %2) : %3.")
                   .arg(m_hote, QString::number(m_port), m_controle->errorString()));
        return;
    }
    if (m_controle->state() != QAbstractSocket::ConnectedState)
        surDeconnexionControle();
}

void SessionFTP::surDeconnexionControle() {
    if (m_rompue)
        return;
    // Une dernière réponse (421, 221...) a pu arriver juste avant la fermeture.
    lireControle();
    if (m_rompue)
        return;
    if (m_attente == Attente::Quit) {
        finirQuit();
        return;
    }
    rompre(QStringLiteral("Le serveur FTP a fermé la connexion."));
}

void SessionFTP::lireControle() {
    if (!m_controle)
        return;
    const QByteArray recu = m_controle->readAll();
    if (recu.isEmpty())
        return;
    m_lecteur.ajouter(recu);
    const QPointer<SessionFTP> vivante(this);
    while (vivante && !m_rompue && m_lecteur.reponseDisponible()) {
        const ReponseFTP reponse = m_lecteur.prendre();
        m_dernierCode = reponse.code;
        qCDebug(lcFTP) << "<-" << reponse.lignes;
        traiterReponse(reponse);
    }
    if (vivante && !m_rompue && m_lecteur.enErreur())
        rompre(QStringLiteral("Réponse du serveur FTP illisible : %1.").arg(m_lecteur.erreur()));
}

void SessionFTP::traiterReponse(const ReponseFTP &reponse) {
    const bool transfert = m_attente == Attente::OuvertureTransfert || m_attente == Attente::Donnees ||
                           m_attente == Attente::FermetureDonnees || m_attente == Attente::FinTransfert;
    if (reponse.estPreliminaire() && !transfert && m_attente != Attente::Aucune) {
        // Accepté avant d'être abandonné : le fichier a pu être créé.
        if (m_attente == Attente::Abor)
            m_preliminaireRecu = true;
        if (++m_preliminaires > PreliminairesMax)
            rompre(QStringLiteral("Le serveur FTP n'envoie que des réponses préliminaires."));
        else
            m_delai.start(m_attente == Attente::Quit ? m_delais.fermetureMs : m_delais.reponseMs);
        return;
    }
    switch (m_attente) {
    case Attente::Accueil:
    case Attente::User:
    case Attente::Pass:
    case Attente::Acct:
    case Attente::Feat:
    case Attente::Opts:
    case Attente::Type:
        repondreConnexion(reponse);
        return;
    case Attente::Pwd:
    case Attente::Cwd:
    case Attente::Mkd:
    case Attente::Rmd:
    case Attente::Dele:
    case Attente::Rnfr:
    case Attente::Rnto:
    case Attente::Size:
        repondreCommande(reponse);
        return;
    case Attente::Port:
    case Attente::OuvertureTransfert:
    case Attente::Donnees:
    case Attente::FermetureDonnees:
    case Attente::FinTransfert:
        repondreTransfert(reponse);
        return;
    case Attente::Abor:
        // Une réponse à la commande abandonnée (quand elle n'était pas venue), puis celle d'ABOR.
        if (m_reponsesAbor == 2 && !m_preliminaireRecu && !reponse.estPositive())
            m_refusSansPreliminaire = true;
        if (--m_reponsesAbor > 0) {
            m_delai.start(m_delais.reponseMs);
            return;
        }
        echouer(m_erreur);
        return;
    case Attente::Quit:
        finirQuit();
        return;
    case Attente::Aucune:
    case Attente::Connexion:
        // Le serveur parle sans qu'on lui demande : seul un arrêt annoncé change quelque chose.
        if (reponse.code == 421)
            rompre(QStringLiteral("Le serveur FTP a fermé la session : « %1 ».").arg(reponse.texte()));
        return;
    }
}

void SessionFTP::repondreConnexion(const ReponseFTP &reponse) {
    switch (m_attente) {
    case Attente::Accueil:
        if (reponse.code != 220) {
            rompre(QStringLiteral("Le serveur FTP refuse la connexion : « %1 ».").arg(reponse.texte()));
            return;
        }
        envoyerCommande(QStringLiteral("USER"), m_utilisateur, Attente::User);
        return;
    case Attente::User:
        if (reponse.code == 331) {
            envoyerCommande(QStringLiteral("PASS"), m_motDePasse, Attente::Pass);
            return;
        }
        [[fallthrough]];
    case Attente::Pass:
        if (reponse.code == 332) {
            envoyerCommande(QStringLiteral("ACCT"), m_compte, Attente::Acct);
            return;
        }
        break;
    case Attente::Acct:
        break;
    case Attente::Feat: {
        // Extensions : MLSD pour des listes sûres à lire, UTF8 pour les noms accentués.
        bool utf8 = false;
        if (reponse.code == 211) {
            for (qsizetype i = 1; i + 1 < reponse.lignes.size(); ++i) {
                const QString extension = reponse.lignes.at(i).trimmed().toUpper();
                if (extension.startsWith(QLatin1String("MLST")))
                    m_mlsd = true;
                else if (extension == QLatin1String("UTF8"))
                    utf8 = true;
            }
        }
        if (utf8)
            envoyerCommande(QStringLiteral("OPTS"), QStringLiteral("UTF8 ON"), Attente::Opts);
        else
            envoyerCommande(QStringLiteral("TYPE"), QStringLiteral("I"), Attente::Type);
        return;
    }
    case Attente::Opts:
        // Tout passe en binaire ; certains serveurs refusent aussi SIZE en mode texte.
        envoyerCommande(QStringLiteral("TYPE"), QStringLiteral("I"), Attente::Type);
        return;
    case Attente::Type:
        if (!reponse.estPositive()) {
            rompre(QStringLiteral("Le serveur FTP refuse le mode binaire : « %1 ».").arg(reponse.texte()));
            return;
        }
        m_motDePasse.clear();
        m_erreur.clear();
        finir(true);
        return;
    default:
        return;
    }
    // Fin de l'identification (USER, PASS ou ACCT).
    if (reponse.code != 230 && reponse.code != 202) {
        m_identificationRefusee = true;
        rompre(QStringLiteral("Identification refusée par le serveur FTP : « %1 ».").arg(reponse.texte()));
        return;
    }
    envoyerCommande(QStringLiteral("FEAT"), QString(), Attente::Feat);
}

bool SessionFTP::quitter() {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!estLibre()) {
        m_erreur = TexteOperationEnCours;
        return false;
    }
    m_operation = Operation::Quitter;
    if (!estOuverte() || !envoyerCommande(QStringLiteral("QUIT"), QString(), Attente::Quit))
        finirQuit();
    return true;
}

// Fin d'un QUIT, répondu ou non : la session ne sert plus, et l'opération réussit toujours.
void SessionFTP::finirQuit() {
    m_rompue = true;
    fermerDonnees();
    if (m_controle)
        m_controle->abort();
    finir(true);
}

// --- Commandes simples ---

void SessionFTP::commandeSimple(const QString &verbe, const QString &argument, Attente attente,
                                const QString &quoi) {
    m_quoi = quoi;
    envoyerCommande(verbe, argument, attente);
}

// Commande à un seul nom, sans autre état : le nom est vérifié avant que rien ne parte.
bool SessionFTP::commandeSurNom(const QString &verbe, const QString &nom, Attente attente,
                                const QString &quoi) {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!debuterOperation(Operation::Commande, {nom}))
        return false;
    commandeSimple(verbe, nom, attente, quoi);
    return true;
}

bool SessionFTP::repertoireCourant() {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!debuterOperation(Operation::RepertoireCourant))
        return false;
    commandeSimple(QStringLiteral("PWD"), QString(), Attente::Pwd, QString());
    return true;
}

bool SessionFTP::changerRepertoire(const QString &chemin) {
    return commandeSurNom(QStringLiteral("CWD"), chemin, Attente::Cwd,
                          QStringLiteral("Changement de dossier vers %1").arg(chemin));
}

bool SessionFTP::creerRepertoire(const QString &chemin) {
    return commandeSurNom(QStringLiteral("MKD"), chemin, Attente::Mkd,
                          QStringLiteral("Création du dossier %1").arg(chemin));
}

bool SessionFTP::supprimerRepertoire(const QString &chemin) {
    return commandeSurNom(QStringLiteral("RMD"), chemin, Attente::Rmd,
                          QStringLiteral("Suppression du dossier %1").arg(chemin));
}

bool SessionFTP::supprimerFichier(const QString &nom) {
    return commandeSurNom(QStringLiteral("DELE"), nom, Attente::Dele,
                          QStringLiteral("Suppression du fichier %1").arg(nom));
}

bool SessionFTP::renommer(const QString &ancien, const QString &nouveau) {
    const QScopedValueRollback appel(m_dansAppel, true);
    // Les deux noms sont vérifiés avant RNFR.
    if (!debuterOperation(Operation::Renommage, {ancien, nouveau}))
        return false;
    m_nouveauNom = nouveau;
    m_cibleRefusee = false;
    commandeSimple(QStringLiteral("RNFR"), ancien, Attente::Rnfr,
                   QStringLiteral("Renommage de %1 en %2").arg(ancien, nouveau));
    return true;
}

bool SessionFTP::taille(const QString &nom) {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!debuterOperation(Operation::Taille, {nom}))
        return false;
    m_dernierCode = 0;
    m_nom = nom;
    commandeSimple(QStringLiteral("SIZE"), nom, Attente::Size, QString());
    return true;
}

QString SessionFTP::fauteTailleEnvoi(bool reussi, const QString &nom, qint64 attendue) const {
    if (!reussi || m_taille == attendue)
        return QString();
    return QStringLiteral("Le fichier %1 fait %2 octets sur le serveur au lieu de %3.")
        .arg(nom, QString::number(m_taille), QString::number(attendue));
}

void SessionFTP::repondreCommande(const ReponseFTP &reponse) {
    const QString texte = reponse.texte();
    switch (m_attente) {
    case Attente::Pwd: {
        // 257 "chemin" commentaire ; un guillemet dans le chemin est doublé.
        const qsizetype debut = texte.indexOf(QLatin1Char('"'));
        if (reponse.code == 257 && debut >= 0) {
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
                m_chemin = resultat;
                finir(true);
                return;
            }
        }
        echouer(QStringLiteral("Dossier courant inconnu : le serveur FTP a répondu « %1 ».").arg(texte));
        return;
    }
    case Attente::Rnfr:
        if (reponse.estIntermediaire())
            envoyerCommande(QStringLiteral("RNTO"), m_nouveauNom, Attente::Rnto);
        else
            echouer(QStringLiteral("%1 : le serveur FTP a répondu « %2 ».").arg(m_quoi, texte));
        return;
    case Attente::Size: {
        bool ok = false;
        const qint64 valeur = texte.mid(4).trimmed().toLongLong(&ok);
        if (reponse.code != 213 || !ok || valeur < 0) {
            echouer(
                QStringLiteral("Taille de %1 inconnue : le serveur FTP a répondu « %2 ».").arg(m_nom, texte));
            return;
        }
        m_taille = valeur;
        finir(true);
        return;
    }
    default:
        if (reponse.estPositive()) {
            finir(true);
            return;
        }
        m_cibleRefusee = m_attente == Attente::Rnto;
        echouer(QStringLiteral("%1 : le serveur FTP a répondu « %2 ».").arg(m_quoi, texte));
        return;
    }
}

// --- Transferts ---

bool SessionFTP::lister(const QString &chemin, bool forcerList) {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!debuterOperation(Operation::Liste, {chemin}))
        return false;
    m_entrees.clear();
    const bool mlsd = m_mlsd && !forcerList;
    return ouvrirTransfert(mlsd ? QStringLiteral("MLSD") : QStringLiteral("LIST"), chemin);
}

bool SessionFTP::envoyer(QIODevice *source, const QString &nom) {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!source || !source->isReadable()) {
        m_erreur = QStringLiteral("Aucun fichier à envoyer.");
        return false;
    }
    if (!debuterOperation(Operation::Envoi, {nom}))
        return false;
    m_source = source;
    return ouvrirTransfert(QStringLiteral("STOR"), nom);
}

bool SessionFTP::recevoir(const QString &nom) {
    const QScopedValueRollback appel(m_dansAppel, true);
    if (!debuterOperation(Operation::Reception, {nom}))
        return false;
    return ouvrirTransfert(QStringLiteral("RETR"), nom);
}

// Un port d'écoute sur l'adresse locale de la connexion de commande, annoncé par PORT ou EPRT.
bool SessionFTP::ouvrirTransfert(const QString &verbe, const QString &nom) {
    m_verbe = verbe;
    m_nom = nom;
    m_reponseFinale.reset();
    m_preliminaireRecu = false;
    m_transfertDemande = false;
    m_refusSansPreliminaire = false;
    m_finSource = false;
    m_abandonne = false;
    m_intervalleVidage = 0;
    m_ecrits = 0;
    m_prisVu = 0;
    m_total = 0;
    m_tempsLecture = 0;
    m_liste.clear();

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
        m_operation = Operation::Aucune;
        m_source = nullptr;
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
    envoyerCommande(ipv4 ? QStringLiteral("PORT") : QStringLiteral("EPRT"), argument, Attente::Port);
    return true;
}

void SessionFTP::repondreTransfert(const ReponseFTP &reponse) {
    switch (m_attente) {
    case Attente::Port:
        if (!reponse.estPositive()) {
            fermerDonnees();
            echouer(QStringLiteral("Annonce du port de données : le serveur FTP a répondu « %1 ».")
                        .arg(reponse.texte()));
            return;
        }
        m_horloge.start();
        m_transfertDemande = true;
        envoyerCommande(m_verbe, m_nom, Attente::OuvertureTransfert);
        return;
    case Attente::OuvertureTransfert:
        if (reponse.estPreliminaire()) {
            if (m_abandonne)
                return;
            m_preliminaireRecu = true;
            if (m_donnees) {
                debuterDonnees();
                return;
            }
            // Le serveur se connecte à nous, avant ou après sa réponse préliminaire ; le délai court
            // depuis l'envoi de la commande.
            changerAttente(Attente::OuvertureTransfert,
                           int(qMax<qint64>(1, m_delais.ouvertureDonneesMs - m_horloge.elapsed())));
            return;
        }
        fermerDonnees();
        m_refusSansPreliminaire = !m_preliminaireRecu;
        if (m_abandonne)
            echouer(m_erreur);
        else if (!m_preliminaireRecu)
            echouer(
                QStringLiteral("Le serveur FTP refuse %1 %2 : « %3 ».").arg(m_verbe, m_nom, reponse.texte()));
        else
            echouer(QStringLiteral("Le serveur FTP n'a pas ouvert la connexion de données : « %1 ».")
                        .arg(reponse.texte()));
        return;
    case Attente::Donnees:
        if (reponse.estPreliminaire())
            return;
        m_reponseFinale = reponse;
        // Pendant un envoi, une réponse finale veut dire que le serveur a coupé court ; pendant une
        // réception, la confirmation peut précéder la fin des données, qu'on lit jusqu'au bout.
        if (m_operation == Operation::Envoi)
            interrompreTransfert(
                QStringLiteral("Le serveur FTP a interrompu l'envoi : « %1 ».").arg(reponse.texte()));
        return;
    case Attente::FermetureDonnees:
        if (reponse.estPreliminaire())
            return;
        // Tout est parti : la réponse du serveur conclut, même si la fin de la connexion de
        // données ne nous est pas encore parvenue.
        conclureTransfert(reponse);
        return;
    case Attente::FinTransfert:
        if (reponse.estPreliminaire())
            return;
        conclureTransfert(reponse);
        return;
    default:
        return;
    }
}

void SessionFTP::accepterDonnees() {
    while (m_ecoute && m_ecoute->hasPendingConnections()) {
        QTcpSocket *socket = m_ecoute->nextPendingConnection();
        // Certains serveurs se connectent dès PORT, d'autres après la commande de transfert.
        const bool enCours = m_attente == Attente::Port || m_attente == Attente::OuvertureTransfert;
        const bool attendue =
            !m_donnees && m_controle && enCours && !m_abandonne &&
            socket->peerAddress().isEqual(m_controle->peerAddress(), QHostAddress::TolerantConversion);
        // Seul le serveur de la connexion de commande peut nous envoyer ou prendre des données.
        if (!attendue) {
            qCDebug(lcFTP) << "connexion de données refusée :" << socket->peerAddress();
            socket->abort();
            delete socket;
            continue;
        }
        socket->setParent(this);
        socket->setReadBufferSize(TailleTamponReception);
        // Sans borne, le système garderait plusieurs Mo : la barre serait à 100 % bien avant que le
        // serveur ait reçu le fichier, et sa confirmation tarderait d'autant.
        if (m_operation == Operation::Envoi)
            socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, TailleTamponSysteme);
        m_donnees = socket;
        connect(socket, &QTcpSocket::readyRead, this, &SessionFTP::lireDonnees);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (m_attente == Attente::Donnees) {
                m_delai.start(m_delais.donneesMs);
                pousser();
            }
        });
        // La fin de la connexion peut tomber pendant un appel sur le socket lui-même (fermeture sans
        // rien en attente) : elle est traitée après, depuis la boucle d'événements.
        connect(
            socket, &QTcpSocket::disconnected, this,
            [this, socket] {
                if (socket == m_donnees)
                    surFinDonnees();
            },
            Qt::QueuedConnection);
        connect(
            socket, &QTcpSocket::errorOccurred, this,
            [this, socket] {
                if (socket == m_donnees && socket->state() != QAbstractSocket::ConnectedState)
                    surFinDonnees();
            },
            Qt::QueuedConnection);
        qCDebug(lcFTP) << "connexion de données ouverte par" << socket->peerAddress();
        if (m_preliminaireRecu && m_attente == Attente::OuvertureTransfert)
            debuterDonnees();
    }
}

void SessionFTP::debuterDonnees() {
    changerAttente(Attente::Donnees, m_delais.donneesMs);
    m_horloge.start();
    if (m_operation == Operation::Envoi) {
        pousser();
        return;
    }
    lireDonnees();
    // Un serveur rapide a pu tout envoyer et fermer avant sa réponse préliminaire.
    if (m_donnees && m_attente == Attente::Donnees && m_donnees->state() != QAbstractSocket::ConnectedState)
        surFinDonnees();
}

// Remplit le tampon d'envoi jusqu'au seuil ; le système le vide à son rythme et bytesWritten
// relance le remplissage.
void SessionFTP::pousser() {
    if (m_dansPousser || m_attente != Attente::Donnees || m_operation != Operation::Envoi || !m_donnees)
        return;
    // Le vidage vers le système peut annoncer des octets écrits, donc rappeler pousser() : la boucle
    // en cours s'en charge, dans l'ordre des blocs.
    m_dansPousser = true;
    const QPointer<SessionFTP> vivante(this);
    remplirTamponEnvoi();
    if (!vivante)
        return;
    m_dansPousser = false;
    annoncerPris();
    if (vivante)
        verifierFinEnvoi();
}

// Annonce, par blocs, ce que le réseau a pris : ce qui a quitté notre tampon, moins ce que le
// système garde encore sans que le serveur l'ait acquitté. Le dernier bloc, incomplet, n'est
// annoncé qu'une fois tout acquitté.
void SessionFTP::annoncerPris() {
    if (m_attente != Attente::Donnees || m_operation != Operation::Envoi || !m_donnees)
        return;
    const qint64 pris = m_ecrits - m_donnees->bytesToWrite() - octetsNonAcquittes(m_donnees);
    // Le délai d'inactivité ne repart que si le serveur a pris quelque chose de neuf.
    if (pris > m_prisVu) {
        m_prisVu = pris;
        m_delai.start(m_delais.donneesMs);
    }
    const QPointer<SessionFTP> vivante(this);
    while (pris > m_total) {
        const qint64 taille = qMin(TailleBloc, pris - m_total);
        if (taille < TailleBloc && !(m_finSource && pris == m_ecrits))
            return;
        m_total += taille;
        qCDebug(lcFTP) << "bloc envoyé" << taille;
        emit blocEnvoye(m_total, qMax<qint64>(0, m_horloge.elapsed() - m_tempsLecture));
        // Un gestionnaire du signal a pu abandonner l'envoi.
        if (!vivante || m_attente != Attente::Donnees || !m_donnees)
            return;
    }
}

// Tout est écrit : on laisse le système vider ce qu'il garde (le délai d'inactivité repart tant que
// le serveur acquitte), puis la fin de la connexion de données dit au serveur que le fichier est
// complet ; il ne confirme qu'après l'avoir vue.
void SessionFTP::verifierFinEnvoi() {
    if (m_attente != Attente::Donnees || m_operation != Operation::Envoi || !m_donnees || !m_finSource ||
        m_donnees->bytesToWrite() > 0) {
        m_vidage.stop();
        return;
    }
    annoncerPris();
    if (m_attente != Attente::Donnees || !m_donnees)
        return;
    if (m_total < m_ecrits) {
        // Sur un lien rapide le système se vide en moins d'une milliseconde : on regarde vite
        // d'abord, puis de plus en plus calmement.
        if (!m_vidage.isActive()) {
            m_intervalleVidage = qBound(1, m_intervalleVidage * 2, IntervalleVidageMs);
            m_vidage.start(m_intervalleVidage);
        }
        return;
    }
    m_vidage.stop();
    changerAttente(Attente::FermetureDonnees, m_delais.donneesMs);
    m_donnees->disconnectFromHost();
}

void SessionFTP::remplirTamponEnvoi() {
    const QPointer<SessionFTP> vivante(this);
    while (!m_finSource && m_donnees->bytesToWrite() <= SeuilTamponEnvoi) {
        if (!m_source) {
            interrompreTransfert(QStringLiteral("Le fichier à envoyer n'est plus disponible."));
            return;
        }
        QElapsedTimer lecture;
        lecture.start();
        // Un bloc neuf à chaque lecture : le précédent appartient encore à la connexion.
        QByteArray octets(TailleLecture, Qt::Uninitialized);
        const qint64 lus = m_source->read(octets.data(), TailleLecture);
        m_tempsLecture += lecture.elapsed();
        if (lus < 0) {
            interrompreTransfert(
                QStringLiteral("Lecture du fichier à envoyer impossible : %1.").arg(m_source->errorString()));
            return;
        }
        if (lus == 0) {
            m_finSource = true;
            return;
        }
        octets.resize(lus);
        m_finSource = m_source->atEnd();
        if (m_donnees->write(octets) != lus) {
            interrompreTransfert(QStringLiteral("Écriture refusée sur la connexion de données : %1.")
                                     .arg(m_donnees->errorString()));
            return;
        }
        m_ecrits += lus;
        // Tout ce que le système accepte part tout de suite.
        m_donnees->flush();
        if (!vivante || m_attente != Attente::Donnees || !m_donnees)
            return;
    }
}

void SessionFTP::lireDonnees() {
    if (!m_donnees || m_attente != Attente::Donnees || m_operation == Operation::Envoi)
        return;
    const QByteArray octets = m_donnees->readAll();
    if (octets.isEmpty())
        return;
    m_delai.start(m_delais.donneesMs);
    if (m_operation == Operation::Liste) {
        if (m_liste.size() + octets.size() > TailleMaxListe) {
            interrompreTransfert(QStringLiteral("Liste du dossier trop longue."));
            return;
        }
        m_liste += octets;
        return;
    }
    emit blocRecu(octets);
}

void SessionFTP::surFinDonnees() {
    if (!m_donnees)
        return;
    switch (m_attente) {
    case Attente::Donnees:
        if (m_operation == Operation::Envoi) {
            interrompreTransfert(QStringLiteral("La connexion de données a été coupée pendant l'envoi."));
            return;
        }
        // Réception : la fin de la connexion est la fin du fichier.
        lireDonnees();
        if (m_attente != Attente::Donnees)
            return;
        break;
    case Attente::FermetureDonnees:
        break;
    default:
        return;
    }
    fermerDonnees();
    if (m_reponseFinale)
        conclureTransfert(*m_reponseFinale);
    else
        changerAttente(Attente::FinTransfert, delaiConfirmation());
}

// Délai de la réponse finale d'un envoi. Ce que le serveur a acquitté peut encore attendre dans son
// système qu'il le lise, à son rythme : on lui laisse en plus le temps de lire, au débit observé, ce
// qu'il a pu ainsi accumuler (au plus le fichier, au plus MargeReceptionServeur).
int SessionFTP::delaiConfirmation() const {
    if (m_operation != Operation::Envoi || m_total <= 0)
        return m_delais.reponseMs;
    const qint64 duree = qMax<qint64>(1, m_horloge.elapsed());
    const qint64 enAttente = qMin(m_total, MargeReceptionServeur);
    const qint64 lecture = qMin<qint64>(enAttente * duree / m_total, DelaiLectureMaxMs);
    return int(m_delais.reponseMs + lecture);
}

// La réponse finale, attendue après la fin de la connexion de données, confirme ou non.
void SessionFTP::conclureTransfert(const ReponseFTP &reponse) {
    fermerDonnees();
    if (m_abandonne) {
        echouer(m_erreur);
        return;
    }
    if (reponse.code == 226 || reponse.code == 250) {
        if (m_operation == Operation::Liste)
            m_entrees = m_mlsd && m_verbe == QLatin1String("MLSD") ? AnalyseListeFTP::analyserMlsd(m_liste)
                                                                   : AnalyseListeFTP::analyserListe(m_liste);
        m_liste.clear();
        finir(true);
        return;
    }
    const QString quoi =
        m_operation == Operation::Envoi ? QStringLiteral("Envoi") : QStringLiteral("Réception");
    echouer(QStringLiteral("%1 : le serveur FTP n'a pas confirmé le transfert (« %2 »).")
                .arg(quoi, reponse.texte()));
}

// Coupure brutale de la connexion de données : le serveur sait que le fichier est incomplet. Quand
// il n'a pas encore répondu à la commande de transfert, ABOR lui dit d'arrêter ; il répond alors à
// la commande puis à ABOR, et la session reste synchronisée. Sans réponses, elle est fermée.
void SessionFTP::interrompreTransfert(const QString &raison) {
    m_erreur = raison;
    m_abandonne = true;
    fermerDonnees(true);
    if (m_reponseFinale) {
        finir(false);
        return;
    }
    m_reponsesAbor = 2;
    if (!envoyerCommande(QStringLiteral("ABOR"), QString(), Attente::Abor))
        rompre(raison);
}

void SessionFTP::abandonner(const QString &raison) {
    switch (m_attente) {
    case Attente::OuvertureTransfert:
    case Attente::Donnees:
    case Attente::FermetureDonnees:
        interrompreTransfert(raison);
        return;
    case Attente::FinTransfert:
        if (!m_abandonne) {
            m_abandonne = true;
            m_erreur = raison;
        }
        return;
    case Attente::Abor:
    case Attente::Aucune:
        return;
    default:
        rompre(raison);
        return;
    }
}

void SessionFTP::couper(const QString &raison) {
    // La fin de l'opération suit l'appel, comme pour toute opération.
    const QScopedValueRollback appel(m_dansAppel, true);
    if (m_rompue && m_operation == Operation::Aucune)
        return;
    rompre(m_abandonne ? m_erreur : raison);
}

void SessionFTP::surDelaiDepasse() {
    switch (m_attente) {
    case Attente::Aucune:
        return;
    case Attente::Connexion:
        rompre(QStringLiteral("Le serveur FTP %1 (port %2) n'a pas répondu dans le délai imparti (%3).")
                   .arg(m_hote, QString::number(m_port), enMs(m_delais.connexionMs)));
        return;
    case Attente::Quit:
        finirQuit();
        return;
    case Attente::OuvertureTransfert:
        // Un transfert abandonné garde la raison de son abandon.
        if (m_abandonne) {
            rompre(m_erreur);
            return;
        }
        if (m_preliminaireRecu) {
            rompre(
                QStringLiteral("Le serveur FTP n'a pas ouvert la connexion de données dans le délai imparti "
                               "(%1).")
                    .arg(enMs(m_delais.ouvertureDonneesMs)));
            return;
        }
        break;
    case Attente::Donnees:
        interrompreTransfert(
            m_operation == Operation::Envoi
                ? QStringLiteral("Le serveur FTP ne reçoit plus les données (délai de %1 dépassé).")
                      .arg(enMs(m_delais.donneesMs))
                : QStringLiteral("Le serveur FTP n'envoie plus de données (délai de %1 dépassé).")
                      .arg(enMs(m_delais.donneesMs)));
        return;
    case Attente::FermetureDonnees:
        // La fin de la connexion de données ne se confirme pas : la réponse du serveur tranchera.
        fermerDonnees();
        changerAttente(Attente::FinTransfert, delaiConfirmation());
        return;
    case Attente::FinTransfert:
    case Attente::Abor:
        if (m_abandonne) {
            rompre(m_erreur);
            return;
        }
        break;
    default:
        break;
    }
    rompre(QStringLiteral("Le serveur FTP n'a pas répondu dans le délai imparti (%1).")
               .arg(enMs(m_delais.reponseMs)));
}

void SessionFTP::fermerDonnees(bool brutal) {
    m_vidage.stop();
    if (m_ecoute) {
        m_ecoute->disconnect(this);
        m_ecoute->close();
        m_ecoute->deleteLater();
        m_ecoute = nullptr;
    }
    if (m_donnees) {
        m_donnees->disconnect(this);
        if (brutal)
            couperNet(m_donnees);
        else
            m_donnees->abort();
        m_donnees->deleteLater();
        m_donnees = nullptr;
    }
}
