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
class ServeurSmtpPython {
public:
    struct MessageRecu {
        QString expediteur;
        QStringList destinataires;
        QByteArray octets; // message tel que reçu, points de tête déjà dédoublés
    };
    struct Authentification {
        QString mecanisme;
        QString compte;
        bool acceptee = false;
    };

    ServeurSmtpPython() = default;
    ~ServeurSmtpPython();
    ServeurSmtpPython(const ServeurSmtpPython &) = delete;
    ServeurSmtpPython &operator=(const ServeurSmtpPython &) = delete;

    // Faux, avec la raison, quand l'interpréteur Python de Debian ou aiosmtpd manque.
    static bool disponible(QString *raison);

    bool demarrer(const QString &compte, const QString &motDePasse, QString *erreur);
    void arreter();
    quint16 port() const { return m_port; }

    QList<MessageRecu> messagesRecus() const;
    QList<Authentification> authentifications() const;

private:
    QList<QJsonObject> entreesJournal(const QString &type) const;

    std::unique_ptr<QProcess> m_processus;
    QTemporaryDir m_dossier;
    QString m_journal;
    quint16 m_port = 0;
};
