/*
 * Starts a real vsftpd for a test and tears it down. demarrer probes a free loopback port, and
 * preparer builds a fresh temporary state directory holding racine/, vide/, passwd and shadow
 * copies that add the test user, vsftpd.conf and the folder lists. lancer then runs the launch
 * script under unshare in a private mount namespace and polls the port until a 220 greeting
 * arrives. tuer, suspendre and processus act on the unshare process and every descendant found
 * through /proc. cheminLocal, deposer and journal read or write the state directory, so they need
 * preparer to have run.
 */
#include "support/ServeurVsftpd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <crypt.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

const QString Vsftpd = QStringLiteral("/usr/sbin/vsftpd");
const QString Unshare = QStringLiteral("/usr/bin/unshare");

QString script() {
    return QStringLiteral(TETRAVUE_DOSSIER_TESTS "/support/lancer_vsftpd.sh");
}

// Premier uid sans entrée dans la base des comptes : les fichiers envoyés lui appartiennent.
uint uidLibre() {
    // Scans a fixed uid range and takes the first uid with no account entry. 0 means none was
    // free, and preparer rejects that because 0 is root.
    for (uint uid = 61000; uid < 65000; ++uid)
        if (!getpwuid(uid))
            return uid;
    return 0;
}

// Empreinte SHA-512 de crypt(3), celle que pam_unix vérifie.
QByteArray empreinteMotDePasse(const QString &motDePasse) {
    static const char Alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789./";
    // The "$6$" prefix selects SHA-512 in crypt, followed by 16 salt characters drawn from the
    // 64-character crypt alphabet, so bounded(64) covers every index.
    QByteArray sel = "$6$";
    for (int i = 0; i < 16; ++i)
        sel.append(Alphabet[QRandomGenerator::global()->bounded(64)]);
    crypt_data donnees{};
    const char *empreinte = crypt_r(motDePasse.toUtf8().constData(), sel.constData(), &donnees);
    // A null result, or one not starting with '$', is treated as failure and gives an empty array,
    // which preparer reports.
    return empreinte && empreinte[0] == '$' ? QByteArray(empreinte) : QByteArray();
}

// Copie d'une base des comptes sans les lignes de l'utilisateur, plus sa ligne à lui.
bool copierBase(const QString &source, const QString &cible, const QByteArray &utilisateur,
                const QByteArray &ligne) {
    QFile entree(source);
    if (!entree.open(QIODevice::ReadOnly))
        return false;
    QByteArray contenu;
    // Empty lines are dropped, and so is every line of the user, matched with the colon included.
    // For user "tetravue", "tetravue:x:…" is removed but "tetravue2:x:…" is kept. The new line is
    // then appended once, so the user ends up with exactly one entry.
    for (const QByteArray &l : entree.readAll().split('\n'))
        if (!l.isEmpty() && !l.startsWith(QByteArray(utilisateur + ':')))
            contenu += l + '\n';
    contenu += ligne + '\n';
    QFile sortie(cible);
    return sortie.open(QIODevice::WriteOnly) && sortie.write(contenu) == contenu.size();
}

// PID des processus qui descendent de `racine`, les plus profonds d'abord.
QList<qint64> descendants(qint64 racine) {
    QHash<qint64, QList<qint64>> enfants;
    const QStringList entrees = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &nom : entrees) {
        bool ok = false;
        const qint64 pid = nom.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/") + nom + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // Le nom de commande, entre parenthèses, peut contenir des blancs : on lit après la dernière.
        const QByteArray texte = stat.readAll();
        // Skips ") " after the last parenthesis, which leaves the fields as state, then parent
        // pid. That is why index 1 is the parent.
        const QList<QByteArray> champs = texte.mid(texte.lastIndexOf(')') + 2).split(' ');
        if (champs.size() > 1)
            enfants[champs.at(1).toLongLong()].append(pid);
    }
    // Breadth-first walk from the root where each child is prepended. Root 1 with children 2 and
    // 3, where 2 has child 4, gives [2], then [3,2], then [4,3,2]: deeper processes come first and
    // the root itself is not included.
    QList<qint64> ordre;
    QList<qint64> aVoir{racine};
    while (!aVoir.isEmpty()) {
        const qint64 pid = aVoir.takeFirst();
        for (const qint64 enfant : enfants.value(pid)) {
            ordre.prepend(enfant);
            aVoir.append(enfant);
        }
    }
    return ordre;
}

} // namespace

ServeurVsftpd::~ServeurVsftpd() {
    tuer();
}

bool ServeurVsftpd::disponible(QString *raison) {
    if (!QFileInfo::exists(Vsftpd)) {
        *raison = QStringLiteral("/usr/sbin/vsftpd absent (paquet vsftpd)");
        return false;
    }
    if (!QFileInfo::exists(Unshare)) {
        *raison = QStringLiteral("/usr/bin/unshare absent (paquet util-linux)");
        return false;
    }
    if (geteuid() != 0) {
        *raison = QStringLiteral("vsftpd se lance en root (chroot, comptes locaux, montages)");
        return false;
    }
    return true;
}

bool ServeurVsftpd::demarrer(const Options &options) {
    // Any earlier server is killed and the error and output are reset, so a second call starts
    // from scratch.
    tuer();
    m_options = options;
    m_erreur.clear();
    m_sortie.clear();
    if (!disponible(&m_erreur))
        return false;
    // Un port libre peut être pris entre le choix et l'écoute : quelques essais.
    for (int essai = 0; essai < 5; ++essai) {
        // Listening on port 0 lets the system pick a free port. The probe is closed before vsftpd
        // binds it, which leaves a window where another process can take it.
        QTcpServer sonde;
        if (!sonde.listen(QHostAddress::LocalHost, 0)) {
            m_erreur = QStringLiteral("aucun port libre : ") + sonde.errorString();
            return false;
        }
        const quint16 port = sonde.serverPort();
        sonde.close();
        // preparer runs again on each attempt. It replaces the state directory, and the old
        // temporary directory is removed with it.
        if (!preparer(port))
            return false;
        if (lancer(port))
            return true;
        // Only a bind failure is worth another port. Output accumulates across attempts in
        // m_sortie, and any other failure ends the loop with erreur() already set.
        if (!m_sortie.contains("could not bind"))
            return false;
    }
    return false;
}

bool ServeurVsftpd::preparer(quint16 port) {
    m_etat = std::make_unique<QTemporaryDir>();
    if (!m_etat->isValid()) {
        m_erreur = QStringLiteral("dossier temporaire impossible");
        return false;
    }
    // Les sessions tournent sous l'utilisateur : il doit traverser le dossier jusqu'à sa racine.
    const QString etat = m_etat->path();
    // Mode 0755: FTP sessions run as the unprivileged test user, who must be able to traverse this
    // directory down to racine.
    QFile::setPermissions(etat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir dossier(etat);
    if (!dossier.mkpath(QStringLiteral("racine")) || !dossier.mkpath(QStringLiteral("vide"))) {
        m_erreur = QStringLiteral("dossiers du serveur impossibles à créer");
        return false;
    }
    m_uid = uidLibre();
    const QByteArray empreinte = empreinteMotDePasse(m_options.motDePasse);
    // Both checks guard the passwd and shadow lines below: uid 0 would make the user root, and an
    // empty hash would leave no valid password.
    if (m_uid == 0 || empreinte.isEmpty()) {
        m_erreur = QStringLiteral("utilisateur du serveur impossible à préparer");
        return false;
    }
    const QByteArray utilisateur = m_options.utilisateur.toUtf8();
    const QByteArray racine = QFile::encodeName(dossier.filePath(QStringLiteral("racine")));
    const QByteArray uid = QByteArray::number(m_uid);
    // The passwd line uses the uid as the gid too and sets racine as the home directory. deposer
    // later chowns files to the same pair.
    if (!copierBase(QStringLiteral("/etc/passwd"), dossier.filePath(QStringLiteral("passwd")), utilisateur,
                    utilisateur + ":x:" + uid + ':' + uid + ":Essai Tetravue:" + racine + ":/bin/sh") ||
        !copierBase(QStringLiteral("/etc/shadow"), dossier.filePath(QStringLiteral("shadow")), utilisateur,
                    utilisateur + ':' + empreinte + ":19000:0:99999:7:::")) {
        m_erreur = QStringLiteral("copie de /etc/passwd ou /etc/shadow impossible");
        return false;
    }

    QByteArray conf = "listen=YES\n"
                      "listen_ipv6=NO\n"
                      "listen_address=127.0.0.1\n"
                      "background=NO\n"
                      "anonymous_enable=NO\n"
                      "local_enable=YES\n"
                      "write_enable=YES\n"
                      "local_umask=022\n"
                      "chroot_local_user=YES\n"
                      "port_enable=YES\n"
                      "connect_from_port_20=NO\n"
                      "pasv_enable=NO\n"
                      // Ni bac à sable seccomp ni espaces isolés : ils échouent dans les conteneurs.
                      "seccomp_sandbox=NO\n"
                      "isolate=NO\n"
                      "isolate_network=NO\n"
                      "delay_failed_login=0\n"
                      "pam_service_name=vsftpd\n"
                      "xferlog_enable=YES\n"
                      "xferlog_std_format=NO\n"
                      "log_ftp_protocol=YES\n";
    // Port, roots and log path differ per run, so they are appended after the fixed settings. vide
    // serves as the empty secure_chroot_dir.
    conf += "listen_port=" + QByteArray::number(port) + '\n';
    conf += "local_root=" + racine + '\n';
    conf += "secure_chroot_dir=" + QFile::encodeName(dossier.filePath(QStringLiteral("vide"))) + '\n';
    conf += "vsftpd_log_file=" + QFile::encodeName(dossier.filePath(QStringLiteral("vsftpd.log"))) + '\n';
    // Rate limiting is written only when a positive rate is given. 0 or a negative value leaves
    // sessions unlimited.
    if (m_options.debitMax > 0)
        conf += "local_max_rate=" + QByteArray::number(m_options.debitMax) + '\n';
    // The folder lists are written next to vsftpd.conf, one path per line, in the state directory
    // that lancer hands to the script. An empty list yields a file containing a single newline.
    const QList<std::pair<QString, QByteArray>> fichiers{
        {QStringLiteral("vsftpd.conf"), conf},
        {QStringLiteral("dossiers"), QFile::encodeName(m_options.dossiers.join(QLatin1Char('\n'))) + '\n'},
        {QStringLiteral("dossiers_proteges"),
         QFile::encodeName(m_options.dossiersProteges.join(QLatin1Char('\n'))) + '\n'}};
    for (const auto &[nom, contenu] : fichiers) {
        QFile fichier(dossier.filePath(nom));
        if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size()) {
            m_erreur = QStringLiteral("configuration de vsftpd impossible à écrire : ") + nom;
            return false;
        }
    }
    return true;
}

bool ServeurVsftpd::lancer(quint16 port) {
    // unshare gives the script a private mount namespace, so its mounts stay invisible outside.
    // The script receives the state directory, the disk capacity with negatives clamped to 0, and
    // the user's uid.
    QStringList arguments{QStringLiteral("--mount"),
                          QStringLiteral("--propagation"),
                          QStringLiteral("private"),
                          QStringLiteral("/bin/sh"),
                          script(),
                          m_etat->path(),
                          QString::number(qMax<qint64>(0, m_options.capaciteDisque)),
                          QString::number(m_uid)};
    m_processus.setProgram(Unshare);
    m_processus.setArguments(arguments);
    m_processus.setProcessChannelMode(QProcess::MergedChannels);
    // Le serveur ne survit pas au test : il meurt avec le processus qui l'a lancé.
    m_processus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_processus.start();
    if (!m_processus.waitForStarted(5000)) {
        m_erreur = QStringLiteral("unshare ne démarre pas : ") + m_processus.errorString();
        return false;
    }

    // vsftpd n'annonce rien : il est prêt quand une connexion reçoit l'accueil 220.
    QDeadlineTimer echeance(m_options.delaiDemarrageMs);
    // Until the deadline, each pass first checks that the process still runs, then tries a full
    // greeting. A failed attempt waits up to 100 ms in waitForFinished, which also notices an
    // early exit sooner.
    while (!echeance.hasExpired()) {
        if (m_processus.state() != QProcess::Running) {
            m_sortie += m_processus.readAll();
            m_erreur =
                QStringLiteral("vsftpd s'est arrêté au démarrage : ") + QString::fromLocal8Bit(m_sortie);
            return false;
        }
        QTcpSocket essai;
        essai.connectToHost(hote(), port);
        if (essai.waitForConnected(500)) {
            QByteArray accueil;
            // The greeting is read until a newline arrives or 2 s pass with no data. A connection
            // that never greets leads to another pass.
            while (!accueil.contains('\n') && essai.waitForReadyRead(2000))
                accueil += essai.readAll();
            essai.abort();
            if (accueil.startsWith("220")) {
                // m_port is set only here, so enMarche stays false until the server has actually
                // greeted.
                m_port = port;
                return true;
            }
        }
        m_processus.waitForFinished(100);
    }
    m_sortie += m_processus.readAll();
    m_erreur = QStringLiteral("vsftpd ne répond pas : ") + QString::fromLocal8Bit(m_sortie);
    tuer();
    return false;
}

void ServeurVsftpd::tuer() {
    // Children are killed first, deepest first, so no session survives its parent and each parent
    // still alive can reap its children. The wait lets QProcess see the exit before the output is
    // read.
    if (m_processus.state() != QProcess::NotRunning) {
        const qint64 pid = m_processus.processId();
        // Sessions d'abord (les plus profondes), pour que chaque parent encore vivant les ramasse.
        for (const qint64 descendant : descendants(pid))
            ::kill(static_cast<pid_t>(descendant), SIGKILL);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
        m_processus.waitForFinished(5000);
    }
    if (m_processus.isOpen())
        m_sortie += m_processus.readAll();
    // Reset even when nothing was running, so port() and enMarche() report a stopped server
    // afterwards.
    m_port = 0;
}

QList<qint64> ServeurVsftpd::processus() const {
    if (m_processus.state() == QProcess::NotRunning)
        return {};
    const qint64 pid = m_processus.processId();
    // Descendants first and the root last, so suspendre stops sessions before the process that
    // supervises them.
    return descendants(pid) << pid;
}

void ServeurVsftpd::suspendre(bool fige) {
    for (const qint64 un : processus())
        ::kill(static_cast<pid_t>(un), fige ? SIGSTOP : SIGCONT);
}

QString ServeurVsftpd::cheminLocal(const QString &cheminFTP) const {
    if (!m_etat)
        return {};
    QString relatif = cheminFTP;
    // Every leading slash is removed, so "/UR00/a.zip" and "UR00/a.zip" both map to
    // <etat>/racine/UR00/a.zip.
    while (relatif.startsWith(QLatin1Char('/')))
        relatif.remove(0, 1);
    const QString chemin = QDir(m_etat->path()).filePath(QStringLiteral("racine/") + relatif);
    // With a tmpfs, racine is mounted only inside the server's namespace. The path is then reached
    // through that process's root, as in /proc/1234/root<etat>/racine/UR00/a.zip, which stops
    // working once the process exits.
    if (m_options.capaciteDisque <= 0)
        return chemin;
    return QStringLiteral("/proc/") + QString::number(m_processus.processId()) + QStringLiteral("/root") +
           chemin;
}

bool ServeurVsftpd::deposer(const QString &cheminFTP, const QByteArray &contenu) {
    const QString chemin = cheminLocal(cheminFTP);
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::WriteOnly) || fichier.write(contenu) != contenu.size())
        return false;
    // The file is closed before chown so that all written data is flushed first. Without a
    // prepared state, cheminLocal returns an empty path and the open fails.
    fichier.close();
    // Ownership goes to the test user's uid and gid so the FTP session can replace or rename the
    // file like one of its own uploads.
    return ::chown(QFile::encodeName(chemin).constData(), m_uid, m_uid) == 0;
}

QString ServeurVsftpd::journal() {
    QString texte;
    if (m_etat) {
        QFile fichier(QDir(m_etat->path()).filePath(QStringLiteral("vsftpd.log")));
        if (fichier.open(QIODevice::ReadOnly))
            texte = QString::fromUtf8(fichier.readAll());
    }
    if (m_processus.isOpen())
        m_sortie += m_processus.readAll();
    // The log file comes first, followed by everything the process has printed so far, including
    // earlier attempts of the same demarrer.
    return texte + QString::fromLocal8Bit(m_sortie);
}
