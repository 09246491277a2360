/*
 * Plays an FTP server for one client at a time. Each new connection replaces the current session.
 * lireCommandes splits incoming bytes into CRLF lines, records each one in lignes and passes it to
 * traiter. traiter answers from the public scenario fields and edits the in-memory fichiers and
 * repertoires tables. Transfers use active mode only: PORT or EPRT store the client's address,
 * then STOR or RETR reply 150 and ouvrirDonnees connects out to that address, running a callback
 * once connected. The faute field turns chosen replies or transfer steps into scripted failures,
 * and all of it runs on the owning thread's event loop.
 */
#include "support/PairFTPScripte.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

PairFTPScripte::PairFTPScripte(QObject *parent)
    : QObject(parent)
    , m_serveur(new QTcpServer(this)) {
    // Accepting is signal-driven, so connections are taken only while the owning thread's event
    // loop runs.
    connect(m_serveur, &QTcpServer::newConnection, this, &PairFTPScripte::nouvelleConnexion);
}

PairFTPScripte::~PairFTPScripte() = default;

bool PairFTPScripte::ecouter(const QHostAddress &adresse, quint16 port) {
    // The header's default port 0 lets the system pick a free port; port() then reports the chosen
    // one.
    return m_serveur->listen(adresse, port);
}

quint16 PairFTPScripte::port() const {
    return m_serveur->serverPort();
}

void PairFTPScripte::nouvelleConnexion() {
    // Several connections may be pending after one signal, hence the loop; each one counts in
    // connexions even when the next one replaces it at once.
    while (m_serveur->hasPendingConnections()) {
        QTcpSocket *socket = m_serveur->nextPendingConnection();
        ++connexions;
        // Une seule session à la fois : la nouvelle remplace l'ancienne.
        if (m_controle)
            m_controle->abort();
        // The old session's data connection is dropped along with its control connection.
        if (m_donnees)
            m_donnees->abort();
        m_controle = socket;
        // Unfinished command bytes and the working directory belong to the session, so both start
        // fresh.
        m_tampon.clear();
        m_repertoire = repertoireInitial;
        connect(socket, &QTcpSocket::readyRead, this, &PairFTPScripte::lireCommandes);
        // In Muet mode the connection stays open with no greeting, and lireCommandes still records
        // what arrives.
        if (faute != Faute::Muet)
            repondre(accueil);
    }
}

void PairFTPScripte::repondre(const QByteArray &reponse) {
    // Replies are dropped when there is no control socket or it is no longer connected, for
    // example after QUIT or after the client closed.
    if (m_controle && m_controle->state() == QAbstractSocket::ConnectedState)
        m_controle->write(reponse);
}

void PairFTPScripte::lireCommandes() {
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    // Signals from a replaced control socket are ignored.
    if (socket != m_controle)
        return;
    m_tampon += socket->readAll();
    // Each complete CRLF line is consumed in turn, and an incomplete tail waits in m_tampon for
    // more bytes; "USER a\r\nPA" yields the line "USER a" and leaves "PA".
    for (qsizetype fin = m_tampon.indexOf("\r\n"); fin >= 0; fin = m_tampon.indexOf("\r\n")) {
        const QString ligne = QString::fromUtf8(m_tampon.left(fin));
        m_tampon.remove(0, fin + 2);
        // Lines are recorded before handling, even in Muet mode, so tests can check exactly what
        // the client sent.
        lignes << ligne;
        if (faute != Faute::Muet)
            traiter(ligne);
    }
}

QString PairFTPScripte::cheminAbsolu(const QString &nom) const {
    // Relative names are joined to the current directory without a double slash at the root: with
    // m_repertoire "/UR00", "a.zip" gives "/UR00/a.zip", and with "/" it gives "/a.zip". Trailing
    // slashes are then removed, except from "/" itself, so "/UR12/" matches "/UR12" in
    // repertoires. "." and ".." get no special treatment.
    QString chemin =
        nom.startsWith(QLatin1Char('/'))
            ? nom
            : (m_repertoire == QLatin1String("/") ? QString() : m_repertoire) + QLatin1Char('/') + nom;
    while (chemin.size() > 1 && chemin.endsWith(QLatin1Char('/')))
        chemin.chop(1);
    return chemin;
}

void PairFTPScripte::traiter(const QString &ligne) {
    // The verb is matched case-insensitively, and the argument is everything after the first
    // space, kept as is, further spaces included.
    const qsizetype espace = ligne.indexOf(QLatin1Char(' '));
    const QString verbe = (espace < 0 ? ligne : ligne.left(espace)).toUpper();
    const QString argument = espace < 0 ? QString() : ligne.mid(espace + 1);

    if (verbe == QLatin1String("USER")) {
        // USER always asks for a password, whatever the name, and the name is not kept.
        repondre("331 Mot de passe ?\r\n");
    } else if (verbe == QLatin1String("PASS")) {
        // A wrong password gets 530. With Pass332, a correct one gets 332, and login completes
        // only with ACCT, which accepts unconditionally.
        if (argument != motDePasse)
            repondre("530 Identification refusée.\r\n");
        else if (faute == Faute::Pass332)
            repondre("332 Compte requis.\r\n");
        else
            repondre(reponseConnexion);
    } else if (verbe == QLatin1String("ACCT")) {
        repondre(reponseConnexion);
    } else if (verbe == QLatin1String("FEAT")) {
        repondre(reponseFeat);
    } else if (verbe == QLatin1String("OPTS") || verbe == QLatin1String("TYPE")) {
        repondre("200 D'accord.\r\n");
    } else if (verbe == QLatin1String("PWD")) {
        QString texte = m_repertoire;
        // Quotes inside the directory are doubled for the quoted 257 form, so /a"b is sent as
        // "/a""b".
        texte.replace(QLatin1String("\""), QLatin1String("\"\""));
        repondre("257 \"" + texte.toUtf8() + "\" est le dossier courant.\r\n");
    } else if (verbe == QLatin1String("CWD")) {
        const QString cible = cheminAbsolu(argument);
        // Only directories present in repertoires can be entered; MKD adds to that set and RMD
        // removes from it.
        if (repertoires.contains(cible)) {
            m_repertoire = cible;
            repondre("250 Dossier changé.\r\n");
        } else {
            repondre("550 Dossier introuvable.\r\n");
        }
    } else if (verbe == QLatin1String("PORT")) {
        const QStringList parties = argument.split(QLatin1Char(','));
        if (parties.size() != 6) {
            repondre("501 PORT mal formé.\r\n");
            return;
        }
        m_adresseDonnees = QHostAddress(parties.mid(0, 4).join(QLatin1Char('.')));
        m_portDonnees = quint16(parties[4].toUInt() * 256 + parties[5].toUInt());
        repondre("200 PORT accepté.\r\n");
    } else if (verbe == QLatin1String("EPRT")) {
        const QStringList parties = argument.split(QLatin1Char('|'));
        if (parties.size() != 5) {
            repondre("501 EPRT mal formé.\r\n");
            return;
        }
        m_adresseDonnees = QHostAddress(parties[2]);
        m_portDonnees = quint16(parties[3].toUInt());
        repondre("200 EPRT accepté.\r\n");
    } else if (verbe == QLatin1String("STOR")) {
        // STOR accepts any path, even in a directory unknown to repertoires; the content is stored
        // under the absolute path.
        commencerStor(cheminAbsolu(argument));
    } else if (verbe == QLatin1String("RETR")) {
        commencerRetr(cheminAbsolu(argument));
    } else if (verbe == QLatin1String("SIZE")) {
        const QString chemin = cheminAbsolu(argument);
        if (!fichiers.contains(chemin)) {
            repondre("550 Fichier introuvable.\r\n");
            return;
        }
        // With TailleFausse the reported size is one below the stored bytes, so 10 stored bytes
        // are announced as 9.
        qint64 taille = fichiers.value(chemin).size();
        if (faute == Faute::TailleFausse)
            --taille;
        repondre("213 " + QByteArray::number(taille) + "\r\n");
    } else if (verbe == QLatin1String("DELE")) {
        repondre(fichiers.remove(cheminAbsolu(argument)) ? "250 Supprimé.\r\n"
                                                         : "550 Fichier introuvable.\r\n");
    } else if (verbe == QLatin1String("MKD")) {
        // MKD succeeds even when the directory already exists or its parent is unknown.
        repertoires.insert(cheminAbsolu(argument));
        repondre("257 \"" + cheminAbsolu(argument).toUtf8() + "\" créé.\r\n");
    } else if (verbe == QLatin1String("RMD")) {
        repondre(repertoires.remove(cheminAbsolu(argument)) ? "250 Supprimé.\r\n"
                                                            : "550 Dossier introuvable.\r\n");
    } else if (verbe == QLatin1String("RNFR")) {
        // RNFR always accepts and only remembers the source; RNTO checks that the source exists.
        m_aRenommer = cheminAbsolu(argument);
        repondre("350 Nouveau nom ?\r\n");
    } else if (verbe == QLatin1String("RNTO")) {
        if (!fichiers.contains(m_aRenommer)) {
            repondre("550 Fichier introuvable.\r\n");
            return;
        }
        // With RntoSurExistant an existing target is refused; in other modes the rename overwrites
        // the target.
        if (faute == Faute::RntoSurExistant && fichiers.contains(cheminAbsolu(argument))) {
            repondre("550 Impossible de créer un fichier qui existe déjà.\r\n");
            return;
        }
        // RntoRefuse refuses only sources ending in .envoi, so other renames still succeed.
        if (faute == Faute::RntoRefuse && m_aRenommer.endsWith(QLatin1String(".envoi"))) {
            repondre("553 Nom refusé.\r\n");
            return;
        }
        // take removes the source before the insert, so renaming a file to its own name keeps its
        // content.
        fichiers.insert(cheminAbsolu(argument), fichiers.take(m_aRenommer));
        repondre("250 Renommé.\r\n");
    } else if (verbe == QLatin1String("ABOR")) {
        // Nothing is interrupted; a transfer in progress carries on.
        repondre("226 Rien à interrompre.\r\n");
    } else if (verbe == QLatin1String("QUIT")) {
        repondre("221 Au revoir.\r\n");
        // disconnectFromHost closes only after pending output is written, so the 221 still reaches
        // the client.
        if (m_controle)
            m_controle->disconnectFromHost();
    } else {
        repondre("502 Commande non prise en charge.\r\n");
    }
}

// Mode actif : c'est nous qui nous connectons au port annoncé par le client.
void PairFTPScripte::ouvrirDonnees(std::function<void()> quandOuverte) {
    // Only one data connection exists at a time; any previous one is aborted before the new
    // outgoing socket is made.
    if (m_donnees)
        m_donnees->abort();
    auto *socket = new QTcpSocket(this);
    m_donnees = socket;
    // connexionsDonnees counts only connections that were established, not attempts.
    connect(socket, &QTcpSocket::connected, this, [this] { ++connexionsDonnees; });
    connect(socket, &QTcpSocket::connected, this, std::move(quandOuverte));
    // The socket deletes itself after disconnecting, and m_donnees, a QPointer, then reads as
    // null, which the callbacks check.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (faute == Faute::DonneesAutreAdresse)
        socket->bind(QHostAddress(QStringLiteral("127.0.0.2")));
    socket->connectToHost(m_adresseDonnees, m_portDonnees);
}

void PairFTPScripte::commencerStor(const QString &chemin) {
    // Refusal cases reply and return before any transfer state changes, so m_fichierEnCours and
    // fichiers stay untouched.
    switch (faute) {
    case Faute::Stor550:
        repondre("550 Permission refusée.\r\n");
        return;
    case Faute::Stor553:
        repondre("553 Nom de fichier refusé.\r\n");
        return;
    case Faute::Stor452:
        repondre("452 Espace disque insuffisant.\r\n");
        return;
    case Faute::MuetSurStor:
        return;
    // 150 is announced, but no connection follows, so the client is left waiting for data.
    case Faute::NOuvrePasDonnees:
        repondre("150 Ouverture de la connexion de données.\r\n");
        return;
    case Faute::DonneesAutreAdresse: {
        // Le client doit refuser cette connexion sans rien y écrire ; ce qui arriverait est noté.
        repondre("150 Ouverture de la connexion de données.\r\n");
        ouvrirDonnees([] {});
        // The socket is captured now because m_donnees may later point elsewhere or become null.
        QTcpSocket *socket = m_donnees;
        // disconnected and errorOccurred can both fire for one refusal; the shared flag makes the
        // 425 reply and the record of received bytes happen only once.
        auto repondu = std::make_shared<bool>(false);
        auto refus = [this, socket, chemin, repondu] {
            if (*repondu)
                return;
            *repondu = true;
            // Whatever the client wrote on the unwanted connection is stored under the path, so an
            // empty entry shows that nothing was sent.
            fichiers.insert(chemin, m_recu);
            repondre("425 Connexion de données refusée par le client.\r\n");
        };
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { m_recu += socket->readAll(); });
        connect(socket, &QTcpSocket::disconnected, this, refus);
        connect(socket, &QTcpSocket::errorOccurred, this, refus);
        // Cleared before control returns to the event loop, so no data can arrive beforehand.
        m_recu.clear();
        return;
    }
    case Faute::Stor426Apres150:
        repondre("150 Ouverture de la connexion de données.\r\n");
        // Both replies are sent back to back, and no data connection is ever made.
        repondre("426 Connexion de données impossible ; transfert interrompu.\r\n");
        return;
    default:
        break;
    }
    m_fichierEnCours = chemin;
    m_recu.clear();
    // m_transfertFini keeps a transfer from finishing twice, since both the early cut and the
    // later disconnected signal try to end it.
    m_transfertFini = false;
    repondre("150 Ouverture de la connexion de données.\r\n");
    ouvrirDonnees([this] {
        QTcpSocket *socket = m_donnees;
        if (!socket)
            return;
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_recu += socket->readAll();
            // In the cut modes, once at least 4096 bytes have arrived the connection is aborted
            // and exactly the first 4096 are kept; 6000 bytes received in one read store 4096.
            const bool couper = faute == Faute::CoupeDonneesMiChemin || faute == Faute::CoupeEtConfirme;
            if (couper && m_recu.size() >= 4096 && !m_transfertFini) {
                // Set before abort, because abort may emit disconnected, and finirReception must
                // then do nothing.
                m_transfertFini = true;
                socket->abort();
                // Le serveur n'a gardé que le début.
                fichiers.insert(m_fichierEnCours, m_recu.left(4096));
                repondre(faute == Faute::CoupeEtConfirme
                             ? "226 Transfert terminé.\r\n"
                             : "426 Connexion fermée ; transfert interrompu.\r\n");
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Bytes still buffered when the peer closes are collected before the file is stored.
            if (socket->isOpen())
                m_recu += socket->readAll();
            finirReception();
        });
    });
}

void PairFTPScripte::finirReception() {
    // Returns at once when the cut path has already stored the file and replied.
    if (m_transfertFini)
        return;
    m_transfertFini = true;
    fichiers.insert(m_fichierEnCours, m_recu);
    // With Stor552ApresDonnees the bytes are still stored in fichiers; only the reply reports the
    // quota.
    repondre(faute == Faute::Stor552ApresDonnees ? "552 Quota dépassé.\r\n" : "226 Transfert terminé.\r\n");
}

void PairFTPScripte::commencerRetr(const QString &chemin) {
    if (!fichiers.contains(chemin)) {
        repondre("550 Fichier introuvable.\r\n");
        return;
    }
    repondre("150 Ouverture de la connexion de données.\r\n");
    // The content is taken when RETR arrives, so later changes to fichiers do not affect this
    // transfer.
    const QByteArray contenu = fichiers.value(chemin);
    ouvrirDonnees([this, contenu] {
        QTcpSocket *socket = m_donnees;
        if (!socket)
            return;
        // 226 is sent only after the data connection has closed, once the bytes were written.
        connect(socket, &QTcpSocket::disconnected, this, [this] { repondre("226 Transfert terminé.\r\n"); });
        socket->write(contenu);
        // disconnectFromHost closes only after the write buffer empties, so the whole content is
        // sent.
        socket->disconnectFromHost();
    });
}
