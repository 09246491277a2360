/*
 * Runs a Python FTP server script as a child process and manages its lifetime. demarrer builds the
 * command line from Options, waits for the child to print its port and confirms it with a TCP
 * connection; arreter, tuer and suspendre stop, kill or pause the child. The served root is a
 * temporary directory kept across restarts unless a parent directory is given, and cheminLocal
 * maps server paths into it. Standard error collects in m_journal and is reported when startup
 * fails.
 */
#include "support/ServeurFTPTest.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>

#include <signal.h>
#include <sys/prctl.h>

ServeurFTPTest::~ServeurFTPTest() {
    arreter();
}

bool ServeurFTPTest::demarrer(const Options &options) {
    // Any running server is stopped first, so demarrer can be called again to restart with other
    // options.
    arreter();
    m_options = options;
    m_erreur.clear();
    m_journal.clear();
    // The root is reused across restarts so files persist, except when a parent directory is
    // given, in which case a new root is created there each time.
    if (!m_racine || !options.dossierParent.isEmpty())
        m_racine =
            options.dossierParent.isEmpty()
                ? std::make_unique<QTemporaryDir>()
                : std::make_unique<QTemporaryDir>(options.dossierParent + QStringLiteral("/ftp-XXXXXX"));
    if (!m_racine->isValid()) {
        m_erreur = QStringLiteral("dossier temporaire impossible");
        return false;
    }
    const QString script = QStringLiteral(TETRAVUE_DOSSIER_TESTS "/support/serveur_ftp.py");
    // -I runs Python in isolated mode, ignoring environment variables and the user's site
    // packages.
    QStringList arguments{QStringLiteral("-I"),
                          script,
                          QStringLiteral("--racine"),
                          racine(),
                          QStringLiteral("--utilisateur"),
                          options.utilisateur,
                          QStringLiteral("--mot-de-passe"),
                          options.motDePasse};
    for (const QString &dossier : options.dossiers)
        arguments << QStringLiteral("--dossier") << dossier;
    if (options.sansMlsd)
        arguments << QStringLiteral("--sans-mlsd");
    for (const QString &dossier : options.dossiersProteges)
        arguments << QStringLiteral("--protege") << dossier;
    if (options.debitMax > 0)
        arguments << QStringLiteral("--debit") << QString::number(options.debitMax);
    if (options.quota > 0)
        arguments << QStringLiteral("--quota") << QString::number(options.quota);

    // Le python de Debian, où vit pyftpdlib, jamais celui du PATH.
    m_processus.setProgram(QStringLiteral("/usr/bin/python3"));
    m_processus.setArguments(arguments);
    m_processus.setProcessChannelMode(QProcess::SeparateChannels);
    // Un serveur figé n'entend pas la fermeture de son entrée : il meurt quand même avec le test.
    m_processus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_processus.start();
    if (!m_processus.waitForStarted(5000)) {
        m_erreur = QStringLiteral("/usr/bin/python3 ne démarre pas : ") + m_processus.errorString();
        return false;
    }
    // Première ligne attendue : « PORT <n> ».
    QDeadlineTimer echeance(options.delaiDemarrageMs);
    // Waits in slices bounded by the remaining time until a full line is available, the deadline
    // passes or the process exits; each wait lasts at least 1 ms.
    while (!m_processus.canReadLine() && !echeance.hasExpired() && m_processus.state() == QProcess::Running)
        m_processus.waitForReadyRead(int(qMax<qint64>(1, echeance.remainingTime())));
    const QByteArray ligne = m_processus.readLine().trimmed();
    bool ok = false;
    // Anything other than "PORT n" with n from 1 to 65535 is a failure, for example "PORT 0" or no
    // line at all.
    const uint port = ligne.startsWith("PORT ") ? ligne.mid(5).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        m_journal += m_processus.readAllStandardError();
        m_erreur =
            QStringLiteral("le serveur FTP n'a pas annoncé son port : ") + QString::fromUtf8(m_journal);
        arreter();
        return false;
    }
    m_port = quint16(port);
    // Il écoute déjà quand il annonce son port ; on le vérifie par une connexion.
    QTcpSocket essai;
    essai.connectToHost(hote(), m_port);
    if (!essai.waitForConnected(5000)) {
        m_erreur = QStringLiteral("le serveur FTP n'accepte pas de connexion : ") + essai.errorString();
        arreter();
        return false;
    }
    // The test connection is dropped without any FTP exchange.
    essai.abort();
    return true;
}

void ServeurFTPTest::tuer() {
    if (m_processus.state() != QProcess::NotRunning) {
        m_processus.kill();
        m_processus.waitForFinished(3000);
    }
    arreter();
}

void ServeurFTPTest::suspendre(bool fige) {
    if (m_processus.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(m_processus.processId()), fige ? SIGSTOP : SIGCONT);
}

void ServeurFTPTest::arreter() {
    // Un serveur figé n'entendrait pas qu'on l'arrête.
    suspendre(false);
    if (m_processus.state() != QProcess::NotRunning) {
        // Fermer l'entrée standard suffit ; SIGTERM puis SIGKILL en secours.
        m_processus.closeWriteChannel();
        // Each step gets up to 3 s, so stopping takes at most about 9 s before the final kill.
        if (!m_processus.waitForFinished(3000)) {
            m_processus.terminate();
            if (!m_processus.waitForFinished(3000)) {
                m_processus.kill();
                m_processus.waitForFinished(3000);
            }
        }
    }
    // Standard error is read even after the process ended, so its last messages are kept in the
    // journal.
    if (m_processus.isOpen())
        m_journal += m_processus.readAllStandardError();
    // With m_port at 0, enMarche reports false afterwards.
    m_port = 0;
}

QString ServeurFTPTest::cheminLocal(const QString &cheminFTP) const {
    QString relatif = cheminFTP;
    // All leading slashes are removed so the path stays under the root: "/UR00/a.zip" becomes
    // UR00/a.zip inside racine().
    while (relatif.startsWith(QLatin1Char('/')))
        relatif.remove(0, 1);
    return QDir(racine()).filePath(relatif);
}

QString ServeurFTPTest::journal() {
    if (m_processus.isOpen())
        m_journal += m_processus.readAllStandardError();
    return QString::fromUtf8(m_journal);
}
