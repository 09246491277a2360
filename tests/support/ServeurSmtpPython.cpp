/*
 * Drives a Python SMTP server script as a child process and reads back what it recorded. demarrer
 * picks a fresh journal file in a temporary directory and starts on a free port, redemarrer
 * restarts on the same port, and lancer waits for the script to announce its port. The script
 * writes one JSON object per line to the journal. entreesJournal filters those lines by type, and
 * messagesRecus and authentifications turn them into structures. Only demarrer deletes the
 * journal, so entries accumulate across redemarrer.
 */
#include "support/ServeurSmtpPython.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// L'interpréteur de Debian : c'est lui qui voit python3-aiosmtpd.
const QString Interpreteur = QStringLiteral("/usr/bin/python3");
QString script() {
    return QStringLiteral(TETRAVUE_DOSSIER_TESTS "/support/serveur_smtp.py");
}
} // namespace

ServeurSmtpPython::~ServeurSmtpPython() {
    arreter();
}

bool ServeurSmtpPython::disponible(QString *raison) {
    // First checks that the interpreter file exists, then runs it to import aiosmtpd.controller; a
    // timeout of 30 s or a non-zero exit both count as a missing module.
    if (!QFileInfo::exists(Interpreteur)) {
        *raison = QStringLiteral("/usr/bin/python3 absent");
        return false;
    }
    QProcess essai;
    essai.start(Interpreteur, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd.controller")});
    if (!essai.waitForFinished(30000) || essai.exitStatus() != QProcess::NormalExit ||
        essai.exitCode() != 0) {
        *raison = QStringLiteral("module aiosmtpd introuvable (paquet python3-aiosmtpd)");
        return false;
    }
    return true;
}

bool ServeurSmtpPython::demarrer(const Options &options, QString *erreur) {
    arreter();
    if (!m_dossier.isValid()) {
        *erreur = QStringLiteral("dossier temporaire impossible");
        return false;
    }
    m_options = options;
    m_journal = m_dossier.filePath(QStringLiteral("journal.jsonl"));
    // Removing the journal makes each demarrer start with no recorded entries.
    QFile::remove(m_journal);
    // Port 0 asks the script for a free port, and lancer stores the one it announces.
    m_port = 0;
    return lancer(0, erreur);
}

bool ServeurSmtpPython::redemarrer(QString *erreur) {
    // A restart needs an earlier successful start, which left both a journal path and a port.
    if (m_journal.isEmpty() || m_port == 0) {
        *erreur = QStringLiteral("le serveur n'a jamais démarré");
        return false;
    }
    const quint16 port = m_port;
    arreter();
    m_port = port;
    return lancer(port, erreur);
}

bool ServeurSmtpPython::lancer(quint16 port, QString *erreur) {
    QStringList arguments{script(),
                          QStringLiteral("--compte"),
                          m_options.compte,
                          QStringLiteral("--mot-de-passe"),
                          m_options.motDePasse,
                          QStringLiteral("--journal"),
                          m_journal,
                          QStringLiteral("--port"),
                          QString::number(port)};
    // Each mechanism and each refused recipient becomes its own repeated option.
    for (const QString &m : std::as_const(m_options.mecanismes))
        arguments << QStringLiteral("--mecanisme") << m;
    for (const QString &d : std::as_const(m_options.destinatairesRefuses))
        arguments << QStringLiteral("--refuser-destinataire") << d;
    m_processus = std::make_unique<QProcess>();
    m_processus->setProcessChannelMode(QProcess::SeparateChannels);
    m_processus->start(Interpreteur, arguments);
    if (!m_processus->waitForStarted(10000)) {
        *erreur = QStringLiteral("lancement impossible : ") + m_processus->errorString();
        return false;
    }
    QDeadlineTimer delai(30000);
    QByteArray sortie;
    // Output accumulates across reads because the announcement may arrive in pieces; the port is
    // the text between "PRET " and the next newline, so "PRET 2525\n" gives 2525.
    while (!delai.hasExpired()) {
        if (!m_processus->waitForReadyRead(static_cast<int>(qMax<qint64>(1, delai.remainingTime()))))
            break;
        sortie += m_processus->readAllStandardOutput();
        const qsizetype pret = sortie.indexOf("PRET ");
        const qsizetype fin = sortie.indexOf('\n', pret);
        if (pret >= 0 && fin > pret) {
            m_port = static_cast<quint16>(sortie.mid(pret + 5, fin - pret - 5).trimmed().toUInt());
            if (m_port != 0)
                return true;
        }
        // A reply containing ECHEC ends the wait early instead of running into the 30 s deadline.
        if (sortie.contains("ECHEC"))
            break;
    }
    *erreur = QStringLiteral("le serveur n'a pas démarré : ") + QString::fromLocal8Bit(sortie) +
              QString::fromLocal8Bit(m_processus->readAllStandardError());
    // m_port is restored after arreter, so a later redemarrer still targets the same port.
    const quint16 garde = m_port;
    arreter();
    m_port = garde;
    return false;
}

void ServeurSmtpPython::arreter() {
    if (!m_processus)
        return;
    if (m_processus->state() != QProcess::NotRunning) {
        // SIGTERM first gives the script 10 s to exit, then SIGKILL gets 5 s more.
        m_processus->terminate();
        if (!m_processus->waitForFinished(10000)) {
            m_processus->kill();
            m_processus->waitForFinished(5000);
        }
    }
    // Resetting the pointer makes later arreter calls return at once.
    m_processus.reset();
}

QList<QJsonObject> ServeurSmtpPython::entreesJournal(const QString &type) const {
    QList<QJsonObject> entrees;
    QFile fichier(m_journal);
    // A journal that is missing or unreadable gives an empty list.
    if (!fichier.open(QIODevice::ReadOnly))
        return entrees;
    const QList<QByteArray> lignes = fichier.readAll().split('\n');
    for (const QByteArray &ligne : lignes) {
        // Lines that are not JSON objects, such as the empty one after the final newline, give an
        // empty object whose type does not match and are skipped.
        const QJsonObject objet = QJsonDocument::fromJson(ligne).object();
        if (objet.value(QLatin1String("type")).toString() == type)
            entrees.append(objet);
    }
    return entrees;
}

QList<ServeurSmtpPython::MessageRecu> ServeurSmtpPython::messagesRecus() const {
    QList<MessageRecu> messages;
    for (const QJsonObject &o : entreesJournal(QStringLiteral("message"))) {
        MessageRecu m;
        m.expediteur = o.value(QLatin1String("expediteur")).toString();
        for (const QJsonValue &d : o.value(QLatin1String("destinataires")).toArray())
            m.destinataires.append(d.toString());
        // Message bytes are held as base64 in the journal and decoded back to the raw bytes here.
        m.octets = QByteArray::fromBase64(o.value(QLatin1String("octets")).toString().toLatin1());
        messages.append(m);
    }
    return messages;
}

QList<ServeurSmtpPython::Authentification> ServeurSmtpPython::authentifications() const {
    QList<Authentification> liste;
    for (const QJsonObject &o : entreesJournal(QStringLiteral("auth"))) {
        Authentification a;
        a.mecanisme = o.value(QLatin1String("mecanisme")).toString();
        a.compte = o.value(QLatin1String("compte")).toString();
        a.autorisation = o.value(QLatin1String("autorisation")).toString();
        // A missing acceptee field reads as false.
        a.acceptee = o.value(QLatin1String("acceptee")).toBool();
        liste.append(a);
    }
    return liste;
}
