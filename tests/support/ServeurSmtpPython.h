#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Serveur SMTP réel (aiosmtpd de Debian) lancé sur 127.0.0.1 et un port libre, authentification
// exigée sans TLS pour le compte donné. Il note ce qu'il reçoit ; arrêté à la destruction.
// Relais « arrêté » : arreter(), puis redemarrer() le fait revenir sur le même port.
class ServeurSmtpPython {
public:
    struct Options {
        QString compte;
        QString motDePasse;
        // Mécanismes AUTH offerts (« PLAIN », « LOGIN ») ; vide : les deux.
        QStringList mecanismes;
        // Adresses dont le RCPT TO reçoit 550.
        QStringList destinatairesRefuses;
    };
    struct MessageRecu {
        QString expediteur;
        QStringList destinataires;
        QByteArray octets; // message tel que reçu, points de tête déjà dédoublés
    };
    struct Authentification {
        QString mecanisme;
        QString compte;
        QString autorisation; // identité d'autorisation d'AUTH PLAIN
        bool acceptee = false;
    };

    ServeurSmtpPython() = default;
    ~ServeurSmtpPython();
    ServeurSmtpPython(const ServeurSmtpPython &) = delete;
    ServeurSmtpPython &operator=(const ServeurSmtpPython &) = delete;

    // Faux, avec la raison, quand l'interpréteur Python de Debian ou aiosmtpd manque.
    static bool disponible(QString *raison);

    // Démarre sur un port libre, journal vidé.
    bool demarrer(const Options &options, QString *erreur);
    bool demarrer(const QString &compte, const QString &motDePasse, QString *erreur) {
        return demarrer(Options{compte, motDePasse, {}, {}}, erreur);
    }
    // Relance le serveur arrêté sur son dernier port, journal gardé.
    bool redemarrer(QString *erreur);
    void arreter();
    bool enMarche() const { return m_processus && m_processus->state() == QProcess::Running; }
    // Port du serveur, gardé après l'arrêt (plus personne n'y écoute alors).
    quint16 port() const { return m_port; }

    QList<MessageRecu> messagesRecus() const;
    QList<Authentification> authentifications() const;

private:
    QList<QJsonObject> entreesJournal(const QString &type) const;
    bool lancer(quint16 port, QString *erreur);

    Options m_options;

    std::unique_ptr<QProcess> m_processus;
    QTemporaryDir m_dossier;
    QString m_journal;
    quint16 m_port = 0;
};
