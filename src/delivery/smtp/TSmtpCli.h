#pragma once

#include "delivery/smtp/LecteurReponsesSmtp.h"
#include "delivery/smtp/MessageMail.h"
#include "delivery/smtp/TypesSmtp.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QTcpSocket;
class QHostAddress;
class QHostInfo;

// Client SMTP asynchrone, sans TLS. Chaque requête rend la main aussitôt ; son issue arrive plus
// tard par OnRequestDone, postée dans la boucle d'événements (livrée après le retour du
// gestionnaire en cours). OnSessionConnected et OnSessionClosed sont donnés aussitôt, depuis le
// traitement du client, donc avant toute fin de requête causée par le même événement.
//
// Une requête rend faux, sans aucun avis, quand elle ne peut pas partir (client non connecté,
// requête déjà en cours, liste de destinataires vide, réglage invalide) ; ErrorMessage dit
// pourquoi. Sinon elle rend vrai et exactement un OnRequestDone suivra. Quit sans connexion
// n'envoie rien, rend vrai et finit avec 0.
//
// ErrorCode d'un OnRequestDone : 0 en cas de succès ; de 1 à 9999 le code de la réponse refusée
// (ou 500 pour une erreur du client, avec un ErrorMessage commençant par « 500 ») ; 10000 et au-delà
// une erreur réseau : 11001 à 11004 pour la recherche du nom, 10061 connexion refusée, 10060 délai
// de connexion dépassé, 10065 hôte injoignable, 10004 connexion fermée avant la fin de la requête,
// 20600 réponse sans code.
//
// Un gestionnaire d'avis ne détruit pas le client directement (deleteLater au besoin) : les avis
// immédiats partent de l'intérieur du traitement du socket.
class TSmtpCli : public QObject {
    Q_OBJECT

public:
    // Codes réseau (numérotation Winsock, gardée par les appelants).
    static constexpr quint16 ErreurConnexionFermee = 10004;
    static constexpr quint16 ErreurDelaiConnexion = 10060;
    static constexpr quint16 ErreurConnexionRefusee = 10061;
    static constexpr quint16 ErreurHoteInjoignable = 10065;
    static constexpr quint16 ErreurReseau = 10053;
    static constexpr quint16 ErreurHoteIntrouvable = 11001;
    static constexpr quint16 ErreurRechercheTemporaire = 11002;
    static constexpr quint16 ErreurPasDAdresse = 11004;

    explicit TSmtpCli(QObject *parent = nullptr);
    ~TSmtpCli() override;

    // --- Réglages ---
    QString Host() const { return m_host; }
    void setHost(const QString &valeur) { m_host = valeur; }
    // Nom de service (« smtp », « submission », « smtps ») ou numéro.
    QString Port() const { return m_port; }
    void setPort(const QString &valeur) { m_port = valeur; }
    TSocketFamily SocketFamily() const { return m_socketFamily; }
    void setSocketFamily(TSocketFamily valeur) { m_socketFamily = valeur; }
    // Adresse locale d'attache ; « 0.0.0.0 » et « :: » laissent le système choisir.
    QString LocalAddr() const { return m_localAddr; }
    void setLocalAddr(const QString &valeur) { m_localAddr = valeur; }
    QString LocalAddr6() const { return m_localAddr6; }
    void setLocalAddr6(const QString &valeur) { m_localAddr6 = valeur; }
    QString SignOn() const { return m_signOn; }
    void setSignOn(const QString &valeur) { m_signOn = valeur; }
    QString Username() const { return m_username; }
    void setUsername(const QString &valeur) { m_username = valeur; }
    QString Password() const { return m_password; }
    void setPassword(const QString &valeur) { m_password = valeur; }
    TSmtpAuthType AuthType() const { return m_authType; }
    void setAuthType(TSmtpAuthType valeur) { m_authType = valeur; }
    QString FromName() const { return m_fromName; }
    void setFromName(const QString &valeur) { m_fromName = valeur; }
    QStringList RcptName() const { return m_rcptName; }
    void setRcptName(const QStringList &valeur) { m_rcptName = valeur; }
    // Ajoute les adresses des trois listes, dans l'ordre To, Cc, Bcc (l'enveloppe seulement).
    void RcptNameAdd(const QString &ToList, const QString &CcList, const QString &BccList);
    QStringList MailMessage() const { return m_message.mailMessage; }
    void setMailMessage(const QStringList &valeur) { m_message.mailMessage = valeur; }
    // Pièces jointes : ce client n'en envoie pas, Data échoue quand la liste n'est pas vide.
    QStringList EmailFiles() const { return m_emailFiles; }
    void setEmailFiles(const QStringList &valeur) { m_emailFiles = valeur; }

    QString HdrFrom() const { return m_message.hdrFrom; }
    void setHdrFrom(const QString &valeur) { m_message.hdrFrom = valeur; }
    QString HdrTo() const { return m_message.hdrTo; }
    void setHdrTo(const QString &valeur) { m_message.hdrTo = valeur; }
    QString HdrCc() const { return m_message.hdrCc; }
    void setHdrCc(const QString &valeur) { m_message.hdrCc = valeur; }
    QString HdrReplyTo() const { return m_message.hdrReplyTo; }
    void setHdrReplyTo(const QString &valeur) { m_message.hdrReplyTo = valeur; }
    QString HdrReturnPath() const { return m_message.hdrReturnPath; }
    void setHdrReturnPath(const QString &valeur) { m_message.hdrReturnPath = valeur; }
    QString HdrSubject() const { return m_message.hdrSubject; }
    void setHdrSubject(const QString &valeur) { m_message.hdrSubject = valeur; }
    QString HdrSender() const { return m_message.hdrSender; }
    void setHdrSender(const QString &valeur) { m_message.hdrSender = valeur; }
    TSmtpPriority HdrPriority() const { return m_message.hdrPriority; }
    void setHdrPriority(TSmtpPriority valeur) { m_message.hdrPriority = valeur; }
    bool ConfirmReceipt() const { return m_message.confirmReceipt; }
    void setConfirmReceipt(bool valeur) { m_message.confirmReceipt = valeur; }
    QString XMailer() const { return m_message.xMailer; }
    void setXMailer(const QString &valeur) { m_message.xMailer = valeur; }
    bool OwnHeaders() const { return m_message.ownHeaders; }
    void setOwnHeaders(bool valeur) { m_message.ownHeaders = valeur; }
    QString CharSet() const { return m_message.charSet; }
    void setCharSet(const QString &valeur) { m_message.charSet = valeur; }
    bool ConvertToCharset() const { return m_message.convertToCharset; }
    void setConvertToCharset(bool valeur) { m_message.convertToCharset = valeur; }
    TSmtpDefaultEncoding DefaultEncoding() const { return m_message.defaultEncoding; }
    void setDefaultEncoding(TSmtpDefaultEncoding valeur) { m_message.defaultEncoding = valeur; }
    bool Allow8bitChars() const { return m_message.allow8bitChars; }
    void setAllow8bitChars(bool valeur) { m_message.allow8bitChars = valeur; }
    bool FoldHeaders() const { return m_message.foldHeaders; }
    void setFoldHeaders(bool valeur) { m_message.foldHeaders = valeur; }
    bool WrapMessageText() const { return m_message.wrapMessageText; }
    void setWrapMessageText(bool valeur) { m_message.wrapMessageText = valeur; }
    int WrapMsgMaxLineLen() const { return m_message.wrapMsgMaxLineLen; }
    void setWrapMsgMaxLineLen(int valeur) { m_message.wrapMsgMaxLineLen = valeur; }
    TSmtpContentType ContentType() const { return m_message.contentType; }
    void setContentType(TSmtpContentType valeur) { m_message.contentType = valeur; }
    // Délai d'établissement de la connexion TCP, en millisecondes (0 : celui du système).
    int DelaiConnexion() const { return m_delaiConnexion; }
    void setDelaiConnexion(int millisecondes) { m_delaiConnexion = millisecondes; }

    // --- État ---
    bool Connected() const { return m_connecte; }
    // Première ligne refusée de la dernière requête en échec, ou texte du client lui-même ; un
    // échec plus ancien ni une ligne reçue entre deux requêtes ne la remplacent.
    QString ErrorMessage() const { return m_errorMessage; }
    // Dernière ligne reçue, sans son CR LF.
    QString LastResponse() const { return m_lastResponse; }
    // Code de la dernière réponse finale.
    int StatusCode() const { return m_statusCode; }
    QStringList AuthTypesSupported() const { return m_authTypesSupported; }
    bool ESmtpSupported() const { return m_esmtp; }
    // Type de la dernière requête lancée, et vrai tant qu'elle n'est pas finie.
    TSmtpRequest RequestType() const { return m_requete; }
    bool RequeteEnCours() const { return m_enCours; }

    // --- Requêtes ---
    bool Connect();
    bool Helo();
    bool Ehlo();
    bool Auth();
    bool MailFrom();
    bool RcptTo();
    bool Data();
    bool Quit();

    // Port d'un texte : nom de service connu ou nombre de 1 à 65535 ; 0 quand il est invalide.
    static quint16 portDepuisTexte(const QString &texte);

    // --- Points d'injection (tests) ---
    void setHorloge(std::function<QDateTime()> horloge) { m_horloge = std::move(horloge); }
    void setAleatoire(MessageMail::Aleatoire aleatoire) { m_aleatoire = std::move(aleatoire); }
    void setDefiClientNtlm(std::function<QByteArray()> defi) { m_defiClientNtlm = std::move(defi); }

signals:
    void OnRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode);
    void OnSessionConnected(TSmtpCli *Sender, quint16 ErrCode);
    void OnSessionClosed(TSmtpCli *Sender, quint16 ErrCode);

private:
    // Ce que le client attend ; seul changerAttente le modifie.
    enum class Attente {
        Rien,                 // aucune requête sur la connexion
        AdresseHote,          // résultat de la recherche du nom
        ConnexionTcp,         // établissement de la connexion
        Accueil220,           // accueil du serveur
        Reponse250Helo,       // réponse à HELO
        Reponse250Ehlo,       // réponse à EHLO (les lignes AUTH sont collectées)
        Reponse235Plain,      // réponse à AUTH PLAIN et ses identifiants
        Reponse334Mecanisme,  // premier 334 de LOGIN, CRAM ou NTLM
        Reponse334MotDePasse, // 334 qui demande le mot de passe de LOGIN
        Reponse235Final,      // acceptation des identifiants
        Reponse250MailFrom,   // réponse à MAIL FROM
        Reponse250RcptTo,     // réponse à un RCPT TO
        Reponse354Data,       // invitation à envoyer le message
        Reponse250FinData,    // acceptation du message
        Reponse221Quit,       // réponse à QUIT
        FermetureApresQuit,   // fermeture de la connexion après 221
    };

    void changerAttente(Attente attente);
    bool refuser(const QString &texte);
    bool verifierPret(TSmtpRequest requete);
    void demarrer(TSmtpRequest requete);
    bool nomSalutation(QByteArray &nom);
    void terminer(quint16 code);
    void echouer(quint16 code);
    void echouerAvecTexte(quint16 code, const QString &texte);
    void noterEchec();
    void envoyer(const QByteArray &ligne, bool secret = false);

    void rechercheFinie(const QHostInfo &resultat);
    void connecterA(const QHostAddress &adresse);
    void connexionEchouee(quint16 code, const QString &texte);
    void surConnexion();
    void surErreurSocket();
    void surDeconnexion();
    void lireDonnees();
    void fermerSession(quint16 code);

    void traiterLigne(const QByteArray &ligne);
    void traiterReponseFinale(int code);
    void commencerAuth(TSmtpAuthType mecanisme);
    void refusPremiereAuth(int code);
    void repondreDefi();
    void envoyerRcptSuivant();

    // Réglages.
    QString m_host;
    QString m_port = QStringLiteral("smtp");
    TSocketFamily m_socketFamily = sfIPv4;
    QString m_localAddr = QStringLiteral("0.0.0.0");
    QString m_localAddr6 = QStringLiteral("::");
    QString m_signOn;
    QString m_username;
    QString m_password;
    TSmtpAuthType m_authType = smtpAuthNone;
    QString m_fromName;
    QStringList m_rcptName;
    QStringList m_emailFiles;
    MessageMail::Parametres m_message;
    int m_delaiConnexion = 30000;

    // État.
    QTcpSocket *m_socket = nullptr;
    QTimer m_minuteurConnexion;
    LecteurReponsesSmtp m_lecteur;
    Attente m_attente = Attente::Rien;
    TSmtpRequest m_requete = smtpConnect;
    bool m_enCours = false;
    quint64 m_numeroRequete = 0;
    bool m_sessionOuverte = false;
    quint64 m_numeroSession = 0;
    int m_idRecherche = -1;
    quint16 m_portConnexion = 0;
    quint16 m_codeFermeture = 0;
    bool m_connecte = false;
    bool m_esmtp = false;
    bool m_dansLecture = false;
    bool m_echecNote = false; // la requête en cours a déjà mis sa ligne refusée dans ErrorMessage
    QString m_errorMessage;
    QString m_lastResponse;
    int m_statusCode = 0;
    QStringList m_authTypesSupported;
    TSmtpAuthType m_mecanisme = smtpAuthNone;
    QStringList m_adressesRcpt;
    qsizetype m_indexRcpt = 0;
    QByteArray m_messageAEnvoyer;

    std::function<QDateTime()> m_horloge;
    MessageMail::Aleatoire m_aleatoire;
    std::function<QByteArray()> m_defiClientNtlm;
};
