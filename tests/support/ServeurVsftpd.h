#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Serveur FTP réel et strict (vsftpd de Debian) lancé en autonome sur 127.0.0.1 et un port libre,
// mode actif seulement (PORT/EPRT, sans connexion depuis le port 20, PASV refusé). Le compte est
// un utilisateur local qui n'existe que pour ce serveur : vsftpd tourne dans son propre espace de
// montage, où des copies de /etc/passwd et /etc/shadow augmentées de l'utilisateur sont montées
// par-dessus les vraies ; sa racine « / » (chroot) est un dossier temporaire du test. Un disque
// plein se simule par un petit tmpfs monté sur la racine, dans le même espace. Rien n'est touché
// hors des dossiers temporaires, et les montages meurent avec le serveur. Exige root.
class ServeurVsftpd {
public:
    struct Options {
        QString utilisateur = QStringLiteral("tetravue");
        QString motDePasse = QStringLiteral("Secret42");
        QStringList dossiers = {QStringLiteral("UR00"), QStringLiteral("UR12")};
        // Dossiers que l'utilisateur voit sans pouvoir y écrire (STOR refusé).
        QStringList dossiersProteges;
        qint64 debitMax = 0;       // octets par seconde d'une session (local_max_rate) ; 0 : libre
        qint64 capaciteDisque = 0; // octets du tmpfs servi comme racine ; 0 : le disque du test
        int delaiDemarrageMs = 15000;
    };

    ServeurVsftpd() = default;
    ~ServeurVsftpd();
    ServeurVsftpd(const ServeurVsftpd &) = delete;
    ServeurVsftpd &operator=(const ServeurVsftpd &) = delete;

    // Faux, avec la raison, quand vsftpd, unshare ou les droits de root manquent.
    static bool disponible(QString *raison);

    // Démarre et attend l'accueil 220 ; faux avec erreur() sinon.
    bool demarrer(const Options &options);
    bool demarrer() { return demarrer(Options()); }
    // Tue net le serveur et toutes ses sessions (SIGKILL, par leurs PID), transfert en cours
    // compris : le client voit ses connexions coupées comme par une panne du serveur.
    void tuer();
    // Fige le serveur et ses sessions (SIGSTOP), ou les relance (SIGCONT) : un serveur bloqué qui
    // garde ses connexions ouvertes sans plus rien lire ni répondre.
    void suspendre(bool fige);

    bool enMarche() const { return m_processus.state() == QProcess::Running && m_port != 0; }
    qint64 pid() const { return m_processus.processId(); }
    // Le serveur et ses sessions.
    QList<qint64> processus() const;
    QString hote() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString utilisateur() const { return m_options.utilisateur; }
    QString motDePasse() const { return m_options.motDePasse; }
    // Chemin local d'un chemin du serveur (« /UR00/a.zip »). Sur un tmpfs, il passe par
    // /proc/<pid>/root et ne vaut que tant que le serveur tourne.
    QString cheminLocal(const QString &cheminFTP) const;
    // Dépose un fichier sur le serveur comme si l'utilisateur l'y avait envoyé (il peut le
    // remplacer ou le renommer ensuite).
    bool deposer(const QString &cheminFTP, const QByteArray &contenu);
    // Journal de vsftpd (protocole et transferts, « OK UPLOAD » / « FAIL UPLOAD ») et sa sortie.
    QString journal();
    QString erreur() const { return m_erreur; }

private:
    bool preparer(quint16 port);
    bool lancer(quint16 port);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_etat;
    QProcess m_processus;
    quint16 m_port = 0;
    uint m_uid = 0;
    QString m_erreur;
    QByteArray m_sortie;
};
