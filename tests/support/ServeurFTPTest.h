#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Lance un vrai serveur FTP (pyftpdlib de Debian, /usr/bin/python3) sur 127.0.0.1 et un port
// libre, avec un compte et des dossiers donnés, mode actif permis vers 127.0.0.1. Il sert un
// dossier temporaire et s'arrête à la destruction (ou si le processus qui l'a lancé disparaît).
class ServeurFTPTest {
public:
    struct Options {
        QString utilisateur = QStringLiteral("tetravue");
        QString motDePasse = QStringLiteral("Secret42");
        QStringList dossiers = {QStringLiteral("UR00"), QStringLiteral("UR12")};
        bool sansMlsd = false; // LIST seulement
        // Dossiers que l'utilisateur voit sans pouvoir y écrire (STOR refusé).
        QStringList dossiersProteges;
        qint64 debitMax = 0; // octets reçus par seconde sur une connexion de données ; 0 : libre
        // Place totale du dossier servi : au-delà, l'écriture échoue comme sur un disque plein
        // (ENOSPC) ; 0 : pas de limite.
        qint64 quota = 0;
        QString dossierParent; // où créer la racine servie ; vide : dossier temporaire du système
        int delaiDemarrageMs = 15000;
    };

    ServeurFTPTest() = default;
    ~ServeurFTPTest();
    ServeurFTPTest(const ServeurFTPTest &) = delete;
    ServeurFTPTest &operator=(const ServeurFTPTest &) = delete;

    // Démarre et attend que le serveur écoute ; faux avec erreur() sinon.
    bool demarrer(const Options &options);
    bool demarrer() { return demarrer(Options()); }
    void arreter();
    // Tue net le serveur (SIGKILL), transfert en cours compris.
    void tuer();
    // Fige le serveur (SIGSTOP) ou le relance (SIGCONT) : connexions ouvertes, plus aucune réponse.
    void suspendre(bool fige);

    bool enMarche() const { return m_processus.state() == QProcess::Running && m_port != 0; }
    qint64 pid() const { return m_processus.processId(); }
    QString hote() const { return QStringLiteral("127.0.0.1"); }
    quint16 port() const { return m_port; }
    QString utilisateur() const { return m_options.utilisateur; }
    QString motDePasse() const { return m_options.motDePasse; }
    // Dossier local servi comme racine « / ».
    QString racine() const { return m_racine ? m_racine->path() : QString(); }
    // Chemin local d'un chemin du serveur (« /UR00/a.zip »).
    QString cheminLocal(const QString &cheminFTP) const;
    QString erreur() const { return m_erreur; }
    // Sortie d'erreur du serveur, pour les diagnostics.
    QString journal();

private:
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_racine;
    QProcess m_processus;
    quint16 m_port = 0;
    QString m_erreur;
    QByteArray m_journal;
};
