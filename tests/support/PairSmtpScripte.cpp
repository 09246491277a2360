/*
 * Plays scripted SMTP replies to one client at a time. After the greeting, lire cuts CRLF lines
 * from the socket and records each one, and repondre answers it with the next queued reply. A 354
 * answer to DATA switches lire to collecting raw message bytes up to the terminating dot line.
 * After that, the next scripted reply is sent.
 */
#include "support/PairSmtpScripte.h"

#include <QHostAddress>

PairSmtpScripte::PairSmtpScripte(QObject *parent)
    : QObject(parent) {
    connect(&m_serveur, &QTcpServer::newConnection, this, &PairSmtpScripte::nouvelleConnexion);
}

bool PairSmtpScripte::ecouter() {
    return m_serveur.listen(QHostAddress::LocalHost, 0);
}

void PairSmtpScripte::ajouterReponse(const QByteArray &reponse, bool fermerApres) {
    m_script.enqueue({reponse, fermerApres});
}

void PairSmtpScripte::nouvelleConnexion() {
    // Extra connections still count in m_connexions even though they are closed at once.
    while (QTcpSocket *socket = m_serveur.nextPendingConnection()) {
        ++m_connexions;
        if (m_client) {
            // Un seul client à la fois : les suivants sont refusés net.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_client = socket;
        connect(socket, &QTcpSocket::readyRead, this, &PairSmtpScripte::lire);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (!m_accueil.isEmpty())
            socket->write(m_accueil);
    }
}

void PairSmtpScripte::lire() {
    if (!m_client)
        return;
    m_tampon += m_client->readAll();
    // Several commands from one read are handled in order, and processing stops when no full line
    // remains.
    while (m_client) {
        if (m_dansDonnees) {
            // Fin des données : « . » seul sur une ligne (le message commence par une ligne).
            qsizetype fin = m_tampon.startsWith(".\r\n") ? 0 : m_tampon.indexOf("\r\n.\r\n");
            if (fin < 0)
                return;
            const qsizetype longueur = fin == 0 && m_tampon.startsWith(".\r\n") ? 3 : fin + 5;
            m_donnees += m_tampon.left(longueur);
            m_tampon.remove(0, longueur);
            m_dansDonnees = false;
            // An empty line is passed so the end of data takes the next scripted reply without
            // matching QUIT or DATA.
            repondre(QByteArray());
            continue;
        }
        const qsizetype fin = m_tampon.indexOf("\r\n");
        if (fin < 0)
            return;
        const QByteArray ligne = m_tampon.left(fin);
        m_tampon.remove(0, fin + 2);
        m_lignes.append(ligne);
        repondre(ligne);
    }
}

void PairSmtpScripte::repondre(const QByteArray &ligne) {
    if (m_muetApresScript && m_script.isEmpty())
        return;
    // QUIT is answered outside the script and uses up no queued reply.
    if (ligne.toUpper() == "QUIT") {
        m_client->write("221 2.0.0 Au revoir\r\n");
        if (m_fermerApresQuit)
            m_client->disconnectFromHost();
        return;
    }
    if (m_script.isEmpty()) {
        m_client->write("554 5.5.0 Script du pair epuise\r\n");
        return;
    }
    const Reponse reponse = m_script.dequeue();
    m_client->write(reponse.texte);
    // Message collection starts only when the reply to DATA begins with 354; any other reply
    // leaves the pair in command mode.
    if (ligne.toUpper() == "DATA" && reponse.texte.startsWith("354"))
        m_dansDonnees = true;
    if (reponse.fermerApres)
        m_client->disconnectFromHost();
}
