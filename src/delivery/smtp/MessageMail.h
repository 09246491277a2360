#pragma once

#include "delivery/smtp/TypesSmtp.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// Texte du courriel envoyé après DATA : en-têtes, ligne vide, corps, point final.
class MessageMail {
public:
    // Version du client, mise à la place de « %VER% » dans X-Mailer.
    static constexpr const char *VersionClient = "8.8";

    struct Parametres {
        QString hdrFrom;
        QString hdrTo;
        QString hdrCc;
        QString hdrReplyTo;
        QString hdrReturnPath;
        QString hdrSubject;
        QString hdrSender;
        TSmtpPriority hdrPriority = smtpPriorityNone;
        bool confirmReceipt = false;
        QString xMailer;
        bool ownHeaders = false;
        QStringList mailMessage;
        QString charSet = QStringLiteral("iso-8859-1");
        bool convertToCharset = true;
        TSmtpDefaultEncoding defaultEncoding = smtpEnc7bit;
        bool allow8bitChars = true;
        bool foldHeaders = false;
        bool wrapMessageText = false;
        int wrapMsgMaxLineLen = 76;
        TSmtpContentType contentType = smtpPlainText;
        QString nomHoteLocal; // partie droite du Message-ID
    };

    // Fournit un nombre pseudo-aléatoire de 0 à 65534 pour le Message-ID.
    using Aleatoire = std::function<quint16()>;

    // Faux, avec un texte, quand un en-tête recevrait un retour chariot ou un saut de ligne : la
    // valeur ajouterait alors ses propres en-têtes au courriel.
    static bool verifier(const Parametres &p, QString *erreur);

    // Octets à envoyer après la réponse 354 : chaque ligne finie par CR LF, points doublés en
    // tête de ligne, et la ligne « . » pour finir. `instant` donne Date et Message-ID.
    static QByteArray construire(const Parametres &p, const QDateTime &instant, const Aleatoire &aleatoire);

    // Lignes d'en-tête (sans fin de ligne), dans l'ordre d'envoi, sans la ligne vide finale.
    static QStringList lignesEntete(const Parametres &p, TSmtpDefaultEncoding codage,
                                    const QDateTime &instant, const Aleatoire &aleatoire);

    // Valeur de l'en-tête Date à l'heure locale de l'instant, décalage de la zone à cet instant
    // (heure d'été comprise) : « Sat, 8 Dec 2018 14:03:05 +0100 ».
    static QString dateRfc(const QDateTime &instant);

    // Codage de transfert du corps converti, d'après le codage par défaut et les octets présents.
    static TSmtpDefaultEncoding codageTransfert(const QByteArray &corps, TSmtpDefaultEncoding parDefaut,
                                                bool allow8bitChars);

    // Nom du codage dans Content-Transfer-Encoding.
    static QString nomCodage(TSmtpDefaultEncoding codage);

    // Corps converti : les lignes jointes par CR LF, dans le jeu de caractères annoncé.
    static QByteArray corpsConverti(const Parametres &p);

    // Jeu de caractères réellement annoncé (utf-8 quand la conversion est coupée).
    static QString charsetAnnonce(const Parametres &p);
};
