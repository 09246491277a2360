#pragma once

#include "delivery/smtp/TSmtpCli.h"

#include <QList>
#include <QString>

#include <optional>

// Conduit un client SMTP requête par requête, en attendant l'avis de fin de chacune avant la
// suivante : la première requête refusée, ou restée sans fin dans le délai, arrête l'envoi.
class EtapesSmtp {
public:
    struct Etape {
        TSmtpRequest requete = smtpConnect;
        std::optional<quint16> code; // rien : la requête n'a pas fini dans le délai
        QString erreur;              // ErrorMessage après l'échec
    };

    // Connect, EHLO et AUTH (HELO sans authentification), MAIL FROM, RCPT TO, DATA, puis QUIT
    // tant que la connexion tient. Rend les étapes jouées, QUIT compris.
    static QList<Etape> envoyer(TSmtpCli &client, int attenteMs = 10000);

    // Une requête et son code de fin ; rien si elle n'a pas pu partir ou n'a pas fini à temps.
    static std::optional<quint16> executer(TSmtpCli &client, bool (TSmtpCli::*requete)(),
                                           int attenteMs = 10000);
};
