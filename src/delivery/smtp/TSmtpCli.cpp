/*
 * Runs an asynchronous SMTP client session over a QTcpSocket, one request at a time. Each public
 * request checks readiness with verifierPret, marks itself started with demarrer, sends a command
 * and sets m_attente to the reply it expects. lireDonnees feeds socket bytes to the line reader,
 * and traiterReponseFinale uses m_attente to send the next step or end the request with terminer,
 * which posts OnRequestDone. fermerSession ends the session, emits OnSessionClosed and closes any
 * request still open. Session and request counters discard stale callbacks, and QPointer guards
 * cover signals whose handlers may delete the object.
 */
#include "delivery/smtp/TSmtpCli.h"

#include "delivery/smtp/AdresseSmtp.h"
#include "delivery/smtp/AuthentificationSmtp.h"
#include "delivery/smtp/ConversionCharset.h"
#include "delivery/smtp/MessageNtlm.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>

// Debug and info output of this category is off unless enabled; only warnings and above show by
// default.
Q_LOGGING_CATEGORY(lcClientSmtp, "tetravue.smtp", QtWarningMsg)

namespace {

const QString TexteNonConnecte = QStringLiteral("SMTP component not connected");
const QString TexteListeVide = QStringLiteral("RcptName list is empty");
const QString TexteTypeAuthInconnu = QStringLiteral("500 Authentication Type could not be determined.");
const QString TexteEsmtpAbsent = QStringLiteral("500 ESMTP not supported.");

// Indexed by static_cast<int> of Attente, so the names must list one entry per state, in the
// enum's declaration order.
QString nomAttente(int attente) {
    static const char *const Noms[] = {"Rien",
                                       "AdresseHote",
                                       "ConnexionTcp",
                                       "Accueil220",
                                       "Reponse250Helo",
                                       "Reponse250Ehlo",
                                       "Reponse235Plain",
                                       "Reponse334Mecanisme",
                                       "Reponse334MotDePasse",
                                       "Reponse235Final",
                                       "Reponse250MailFrom",
                                       "Reponse250RcptTo",
                                       "Reponse354Data",
                                       "Reponse250FinData",
                                       "Reponse221Quit",
                                       "FermetureApresQuit"};
    return QString::fromLatin1(Noms[attente]);
}

// Unlisted socket errors fall back to ErreurReseau. The resulting code appears in ErrorMessage and
// in the request and session signals.
quint16 codeErreurSocket(QAbstractSocket::SocketError erreur) {
    switch (erreur) {
    case QAbstractSocket::ConnectionRefusedError:
        return TSmtpCli::ErreurConnexionRefusee;
    case QAbstractSocket::SocketTimeoutError:
        return TSmtpCli::ErreurDelaiConnexion;
    case QAbstractSocket::NetworkError:
        return TSmtpCli::ErreurHoteInjoignable;
    case QAbstractSocket::HostNotFoundError:
        return TSmtpCli::ErreurHoteIntrouvable;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    default:
        return TSmtpCli::ErreurReseau;
    }
}

// Adresse retenue parmi celles du nom, selon la famille demandée.
std::optional<QHostAddress> choisirAdresse(const QList<QHostAddress> &adresses, TSocketFamily famille) {
    // Returns the first address of the given protocol, in the order the resolver gave them.
    auto premiere =
        [&adresses](QAbstractSocket::NetworkLayerProtocol protocole) -> std::optional<QHostAddress> {
        for (const QHostAddress &a : adresses)
            if (a.protocol() == protocole)
                return a;
        return std::nullopt;
    };
    switch (famille) {
    case sfIPv4:
        return premiere(QAbstractSocket::IPv4Protocol);
    case sfIPv6:
        return premiere(QAbstractSocket::IPv6Protocol);
    case sfAnyIPv4:
        if (auto a = premiere(QAbstractSocket::IPv4Protocol))
            return a;
        return premiere(QAbstractSocket::IPv6Protocol);
    case sfAnyIPv6:
        if (auto a = premiere(QAbstractSocket::IPv6Protocol))
            return a;
        return premiere(QAbstractSocket::IPv4Protocol);
    default:
        if (adresses.isEmpty())
            return std::nullopt;
        return adresses.first();
    }
}

// Used when a configured value holds CR or LF, which would end the command line early and start
// another.
QString texteFinDeLigne(const QString &quoi) {
    return QLatin1String("500 ") + quoi +
           QStringLiteral(
               " refusé : il contient un retour chariot ou un saut de ligne, rien n'a été envoyé.");
}

} // namespace

TSmtpCli::TSmtpCli(QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_horloge([] { return QDateTime::currentDateTime(); })
    , m_aleatoire([] { return static_cast<quint16>(QRandomGenerator::global()->bounded(65535)); })
    , m_defiClientNtlm([] {
        QByteArray defi(8, '\0');
        for (char &c : defi)
            c = static_cast<char>(QRandomGenerator::system()->bounded(256));
        return defi;
    }) {
    m_minuteurConnexion.setSingleShot(true);
    connect(&m_minuteurConnexion, &QTimer::timeout, this, [this] {
        // The timer ends Connect only while the TCP connection is pending. A timeout that arrives
        // after success or after another failure does nothing.
        if (m_attente == Attente::ConnexionTcp)
            connexionEchouee(ErreurDelaiConnexion, QStringLiteral("Connection timed out"));
    });
    connect(m_socket, &QTcpSocket::connected, this, &TSmtpCli::surConnexion);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TSmtpCli::surErreurSocket);
    connect(m_socket, &QTcpSocket::disconnected, this, &TSmtpCli::surDeconnexion);
    connect(m_socket, &QTcpSocket::readyRead, this, &TSmtpCli::lireDonnees);
}

TSmtpCli::~TSmtpCli() {
    // Détruit avec sa fenêtre : l'échange en cours est coupé sans aucun avis.
    m_socket->disconnect(this);
    m_socket->abort();
    if (m_idRecherche >= 0)
        QHostInfo::abortHostLookup(m_idRecherche);
}

// ---------------------------------------------------------------------------------------------
// Réglages

void TSmtpCli::RcptNameAdd(const QString &ToList, const QString &CcList, const QString &BccList) {
    // To, Cc and Bcc all go into the one envelope list that RcptTo sends. Repeated calls add to
    // the list without removing earlier entries.
    m_rcptName.append(AdresseSmtp::decouperListe(ToList));
    m_rcptName.append(AdresseSmtp::decouperListe(CcList));
    m_rcptName.append(AdresseSmtp::decouperListe(BccList));
}

// Example: " Submission " gives 587 and "2525" gives 2525. "0", "70000" and "abc" give 0, which
// Connect refuses as an invalid port.
quint16 TSmtpCli::portDepuisTexte(const QString &texte) {
    const QString nom = texte.trimmed().toLower();
    if (nom == QLatin1String("smtp"))
        return 25;
    if (nom == QLatin1String("submission"))
        return 587;
    if (nom == QLatin1String("smtps"))
        return 465;
    bool ok = false;
    const uint numero = nom.toUInt(&ok);
    return ok && numero >= 1 && numero <= 65535 ? static_cast<quint16>(numero) : 0;
}

// ---------------------------------------------------------------------------------------------
// Cycle des requêtes

void TSmtpCli::changerAttente(Attente attente) {
    if (attente == m_attente)
        return;
    qCDebug(lcClientSmtp) << "attente" << nomAttente(static_cast<int>(m_attente)) << "->"
                          << nomAttente(static_cast<int>(attente));
    m_attente = attente;
}

// Always returns false, so a public request can return refuser(...). No request starts and no
// OnRequestDone follows.
bool TSmtpCli::refuser(const QString &texte) {
    m_errorMessage = texte;
    qCDebug(lcClientSmtp) << "requête refusée :" << texte;
    return false;
}

// Only one request may run at a time. Every request except Connect needs a session that has
// received its 220 greeting.
bool TSmtpCli::verifierPret(TSmtpRequest requete) {
    if (m_enCours)
        return refuser(QStringLiteral("Client SMTP occupé : la requête ") + QString::number(m_requete) +
                       QStringLiteral(" n'est pas finie."));
    if (requete != smtpConnect && !m_connecte)
        return refuser(TexteNonConnecte);
    return true;
}

void TSmtpCli::demarrer(TSmtpRequest requete) {
    m_requete = requete;
    m_enCours = true;
    m_echecNote = false;
    // fermerSession compares this number before and after its signal, to tell whether the same
    // request is still pending.
    ++m_numeroRequete;
}

// A second call does nothing. Resetting m_attente to Rien makes late replies to an ended request
// go unhandled.
void TSmtpCli::terminer(quint16 code) {
    if (!m_enCours)
        return;
    m_enCours = false;
    changerAttente(Attente::Rien);
    const TSmtpRequest requete = m_requete;
    qCDebug(lcClientSmtp) << "fin de la requête" << requete << "code" << code;
    // Avis posté : il arrive après le retour du gestionnaire en cours, comme un message de fenêtre.
    QMetaObject::invokeMethod(
        this, [this, requete, code] { emit OnRequestDone(this, requete, code); }, Qt::QueuedConnection);
}

// ErrorMessage appartient à la requête qui échoue : sa première ligne refusée (une 504 de la
// chaîne des mécanismes reste donc en tête), sans reprendre l'échec d'une requête précédente.
void TSmtpCli::noterEchec() {
    // demarrer clears the flag, so each request records at most one failure text. A protocol-error
    // status becomes a fixed text; any other status records the last raw reply line.
    if (m_echecNote)
        return;
    m_echecNote = true;
    m_errorMessage = m_statusCode == LecteurReponsesSmtp::CodeErreurProtocole
                         ? QStringLiteral("SMTP Protocol Error")
                         : m_lastResponse;
}

void TSmtpCli::echouer(quint16 code) {
    noterEchec();
    terminer(code);
}

void TSmtpCli::echouerAvecTexte(quint16 code, const QString &texte) {
    // Setting the flag stops a later noterEchec from replacing this text with a server reply.
    m_errorMessage = texte;
    m_echecNote = true;
    terminer(code);
}

void TSmtpCli::envoyer(const QByteArray &ligne, bool secret) {
    // Secret lines appear in the log only as a placeholder, so base64 credentials are never
    // logged. CR LF is added here, so callers pass bare lines.
    qCDebug(lcClientSmtp).noquote() << ">"
                                    << (secret ? QStringLiteral("(identifiants)")
                                               : QString::fromLatin1(ligne));
    m_socket->write(ligne + "\r\n");
}

// ---------------------------------------------------------------------------------------------
// Connexion

bool TSmtpCli::Connect() {
    if (!verifierPret(smtpConnect))
        return false;
    // m_sessionOuverte also covers the lookup phase, when the socket is still unconnected.
    if (m_sessionOuverte || m_socket->state() != QAbstractSocket::UnconnectedState)
        return refuser(QStringLiteral("500 Le client SMTP est déjà connecté."));
    const quint16 port = portDepuisTexte(m_port);
    if (port == 0)
        return refuser(QStringLiteral("500 Port SMTP invalide : « ") + m_port + QStringLiteral(" »."));
    if (m_host.trimmed().isEmpty())
        return refuser(QStringLiteral("500 Aucun serveur SMTP n'est indiqué."));

    // Per-session state is cleared before any asynchronous step, so nothing from an earlier
    // session carries over.
    m_errorMessage.clear();
    m_lastResponse.clear();
    m_statusCode = 0;
    m_esmtp = false;
    m_connecte = false;
    m_codeFermeture = 0;
    m_lecteur.vider();
    m_portConnexion = port;
    m_sessionOuverte = true;
    // Callbacks captured with an older session number see the mismatch and return.
    ++m_numeroSession;
    demarrer(smtpConnect);
    changerAttente(Attente::AdresseHote);

    const quint64 session = m_numeroSession;
    QHostAddress litterale;
    // setAddress succeeds only for literal IPv4 or IPv6 text; a host name goes to the resolver.
    if (litterale.setAddress(m_host.trimmed())) {
        // Une adresse écrite telle quelle n'a pas besoin du résolveur (qui ferait une recherche
        // inverse) ; la suite garde pourtant la même forme asynchrone.
        QTimer::singleShot(0, this, [this, session, litterale] {
            if (session != m_numeroSession || m_attente != Attente::AdresseHote)
                return;
            QHostInfo info;
            info.setAddresses({litterale});
            rechercheFinie(info);
        });
    } else {
        // The lookup id is kept so the destructor can cancel the lookup. It is cleared as soon as
        // the callback runs.
        m_idRecherche = QHostInfo::lookupHost(m_host.trimmed(), this, [this, session](const QHostInfo &info) {
            m_idRecherche = -1;
            if (session == m_numeroSession && m_attente == Attente::AdresseHote)
                rechercheFinie(info);
        });
    }
    return true;
}

void TSmtpCli::rechercheFinie(const QHostInfo &resultat) {
    quint16 code = 0;
    QString texte;
    std::optional<QHostAddress> adresse;
    // HostNotFound maps to ErreurHoteIntrouvable and every other resolver error to
    // ErreurRechercheTemporaire. A successful lookup with no address of the wanted family gives
    // ErreurPasDAdresse.
    if (resultat.error() == QHostInfo::NoError) {
        adresse = choisirAdresse(resultat.addresses(), m_socketFamily);
        if (!adresse) {
            code = ErreurPasDAdresse;
            texte = QStringLiteral("Aucune adresse de la famille demandée pour cet hôte");
        }
    } else {
        code =
            resultat.error() == QHostInfo::HostNotFound ? ErreurHoteIntrouvable : ErreurRechercheTemporaire;
        texte = resultat.errorString();
    }

    if (adresse) {
        connecterA(*adresse);
        return;
    }
    qCDebug(lcClientSmtp) << "recherche de" << m_host << "échouée :" << texte;
    m_errorMessage = QLatin1String("500 ") + texte + QLatin1String(" (Winsock error #") +
                     QString::number(code) + QLatin1Char(')');
    // A handler of OnSessionConnected may delete the client; otherwise the request ends and
    // fermerSession emits OnSessionClosed.
    QPointer<TSmtpCli> garde(this);
    emit OnSessionConnected(this, code);
    if (!garde)
        return;
    terminer(code);
    fermerSession(code);
}

void TSmtpCli::connecterA(const QHostAddress &adresse) {
    changerAttente(Attente::ConnexionTcp);
    // The local address is picked to match the remote address family.
    const QString locale = adresse.protocol() == QAbstractSocket::IPv6Protocol ? m_localAddr6 : m_localAddr;
    const QHostAddress adresseLocale(locale);
    // A bind happens only for a specific, parsable local address. An empty, invalid or wildcard
    // address lets the system choose, and port 0 lets it pick the local port.
    if (!locale.isEmpty() && !adresseLocale.isNull() && adresseLocale != QHostAddress::AnyIPv4 &&
        adresseLocale != QHostAddress::AnyIPv6 && !m_socket->bind(adresseLocale, 0)) {
        connexionEchouee(codeErreurSocket(m_socket->error()), m_socket->errorString());
        return;
    }
    qCDebug(lcClientSmtp) << "connexion à" << adresse.toString() << m_portConnexion;
    // A delay of zero or less starts no timer, so only the socket's own errors end a connection
    // that hangs.
    if (m_delaiConnexion > 0)
        m_minuteurConnexion.start(m_delaiConnexion);
    m_socket->connectToHost(adresse, m_portConnexion);
}

void TSmtpCli::connexionEchouee(quint16 code, const QString &texte) {
    m_minuteurConnexion.stop();
    m_errorMessage = QLatin1String("500 Connect error - ") + texte + QLatin1String(" (#") +
                     QString::number(code) + QLatin1Char(')');
    // La fin est postée avant la fermeture, mais la fermeture avise aussitôt : l'appelant voit
    // la déconnexion avant la fin de la requête.
    terminer(code);
    // The code is set before abort, so a disconnected signal raised by abort reports the same
    // code. fermerSession does not end the request a second time, because terminer has already
    // cleared m_enCours.
    m_codeFermeture = code;
    m_socket->abort();
    fermerSession(code);
}

void TSmtpCli::surConnexion() {
    m_minuteurConnexion.stop();
    // The check skips the change when a timeout or error has already moved the state on.
    if (m_attente == Attente::ConnexionTcp)
        changerAttente(Attente::Accueil220);
}

void TSmtpCli::surErreurSocket() {
    const QAbstractSocket::SocketError erreur = m_socket->error();
    qCDebug(lcClientSmtp) << "erreur de socket" << erreur << m_socket->errorString();
    if (m_attente == Attente::ConnexionTcp) {
        connexionEchouee(codeErreurSocket(erreur), m_socket->errorString());
        return;
    }
    // A close by the peer keeps the code already recorded (0 unless an earlier error set one). Any
    // other error becomes the session's closing code.
    if (erreur != QAbstractSocket::RemoteHostClosedError)
        m_codeFermeture = codeErreurSocket(erreur);
    // The session is closed here when the socket is already unconnected; a second close attempt
    // returns at once because m_sessionOuverte is false.
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        surDeconnexion();
}

void TSmtpCli::surDeconnexion() {
    // Ce qui est arrivé avec la fermeture (la réponse 221, par exemple) est lu d'abord.
    lireDonnees();
    fermerSession(m_codeFermeture);
}

void TSmtpCli::fermerSession(quint16 code) {
    if (!m_sessionOuverte)
        return;
    m_sessionOuverte = false;
    m_connecte = false;
    m_minuteurConnexion.stop();
    // The request state is captured before the signal, because a handler may start a new request
    // or delete the client.
    const bool enAttente = m_enCours;
    const quint64 numero = m_numeroRequete;
    const bool quitte = m_requete == smtpQuit;
    changerAttente(Attente::Rien);
    qCDebug(lcClientSmtp) << "session fermée, code" << code;

    QPointer<TSmtpCli> garde(this);
    emit OnSessionClosed(this, code);
    if (!garde)
        return;
    // Only the request that was running before the signal is ended. After QUIT it ends with 0; any
    // other request ends with ErreurConnexionFermee.
    if (enAttente && m_enCours && m_numeroRequete == numero) {
        // Coupée sans réponse, la requête n'a pas de ligne refusée : le texte d'un échec plus
        // ancien ne doit pas passer pour le sien.
        if (!quitte && !m_echecNote)
            m_errorMessage.clear();
        terminer(quitte ? 0 : ErreurConnexionFermee);
    }
}

// ---------------------------------------------------------------------------------------------
// Lecture des réponses

void TSmtpCli::lireDonnees() {
    if (m_socket->isOpen())
        m_lecteur.ajouter(m_socket->readAll());
    // Une fermeture provoquée pendant le traitement d'une ligne relit le flux : la boucle
    // extérieure s'en charge.
    if (m_dansLecture)
        return;
    m_dansLecture = true;
    QPointer<TSmtpCli> garde(this);
    // The loop stops once the session is closed, so lines still buffered after a close are
    // dropped.
    while (garde && m_sessionOuverte) {
        const std::optional<QByteArray> ligne = m_lecteur.ligneSuivante();
        if (!ligne)
            break;
        traiterLigne(*ligne);
    }
    // If a handler deleted the client, the flag is left untouched.
    if (garde)
        m_dansLecture = false;
}

void TSmtpCli::traiterLigne(const QByteArray &ligne) {
    // Continuation lines also replace m_lastResponse, so the failure text is the final line of a
    // multi-line reply.
    m_lastResponse = QString::fromLatin1(ligne);
    qCDebug(lcClientSmtp).noquote() << "<" << m_lastResponse;
    const LecteurReponsesSmtp::Ligne lue = LecteurReponsesSmtp::analyser(ligne);
    // Every line of the EHLO reply, continuation lines included, is scanned for advertised AUTH
    // mechanisms.
    if (m_attente == Attente::Reponse250Ehlo)
        AuthentificationSmtp::collecterMecanismes(m_lastResponse, m_authTypesSupported);
    if (lue.suite)
        return;
    // Une ligne finale sans code n'est jamais acceptée ; arrivée entre deux requêtes, elle n'est
    // l'échec de personne.
    m_statusCode = lue.code;
    traiterReponseFinale(lue.code);
}

void TSmtpCli::traiterReponseFinale(int code) {
    const auto code16 = static_cast<quint16>(code);
    switch (m_attente) {
    case Attente::Accueil220:
        if (code == 220) {
            // Only a 220 greeting sets m_connecte, the condition every later request needs.
            m_connecte = true;
            changerAttente(Attente::Rien);
            QPointer<TSmtpCli> garde(this);
            emit OnSessionConnected(this, 0);
            if (garde)
                terminer(0);
        } else {
            // Le serveur refuse le service : la connexion est fermée, la fin vient après l'avis.
            noterEchec();
            // fermerSession then ends Connect with ErreurConnexionFermee and keeps the greeting as
            // ErrorMessage, because the failure is already noted. OnSessionClosed carries code 0.
            m_socket->abort();
            fermerSession(0);
        }
        return;
    case Attente::Reponse250Helo:
        code == 250 ? terminer(0) : echouer(code16);
        return;
    case Attente::Reponse250Ehlo:
        if (code == 250) {
            m_esmtp = true;
            terminer(0);
        } else {
            echouer(code16);
        }
        return;
    case Attente::Reponse235Plain:
        code == 235 ? terminer(0) : refusPremiereAuth(code);
        return;
    case Attente::Reponse334Mecanisme:
        // A 334 sends the mechanism's next step; any other code goes through the same refusal
        // handling as PLAIN.
        code == 334 ? repondreDefi() : refusPremiereAuth(code);
        return;
    case Attente::Reponse334MotDePasse:
        if (code == 334) {
            changerAttente(Attente::Reponse235Final);
            // The password is sent after the user name, base64-encoded in the message's character
            // set.
            envoyer(ConversionCharset::encoder(m_password, m_message.charSet).toBase64(), true);
        } else {
            echouer(code16);
        }
        return;
    case Attente::Reponse235Final:
        code == 235 ? terminer(0) : echouer(code16);
        return;
    case Attente::Reponse250MailFrom:
        code == 250 ? terminer(0) : echouer(code16);
        return;
    case Attente::Reponse250RcptTo:
        // Example with three addresses: three RCPT lines are sent one after another, and terminer
        // runs after the third 250 or 251.
        if (code != 250 && code != 251) {
            echouer(code16); // les destinataires suivants ne sont pas essayés
        } else if (++m_indexRcpt < m_adressesRcpt.size()) {
            envoyerRcptSuivant();
        } else {
            terminer(0);
        }
        return;
    case Attente::Reponse354Data:
        if (code == 354) {
            changerAttente(Attente::Reponse250FinData);
            qCDebug(lcClientSmtp) << "> (message de" << m_messageAEnvoyer.size() << "octets)";
            // The buffer already ends with the dot line built by MessageMail::construire. It is
            // freed once written.
            m_socket->write(m_messageAEnvoyer);
            m_messageAEnvoyer.clear();
        } else {
            echouer(code16);
        }
        return;
    case Attente::Reponse250FinData:
        code == 250 ? terminer(0) : echouer(code16);
        return;
    case Attente::Reponse221Quit:
        if (code == 221) {
            // La requête finit quand la connexion est fermée ; on la ferme sans attendre le serveur.
            changerAttente(Attente::FermetureApresQuit);
            // The request then ends in fermerSession with code 0, because m_requete is smtpQuit.
            m_socket->disconnectFromHost();
        } else {
            echouer(code16);
        }
        return;
    case Attente::Rien:
    case Attente::AdresseHote:
    case Attente::ConnexionTcp:
    case Attente::FermetureApresQuit:
        return; // réponse que personne n'attend
    }
}

// ---------------------------------------------------------------------------------------------
// Requêtes

// HELO et EHLO : même nom annoncé, les blancs devenus « _ » ; faux quand le nom contient une fin
// de ligne, la requête étant alors déjà terminée en échec.
bool TSmtpCli::nomSalutation(QByteArray &nom) {
    // Example: "mail host" is announced as "mail_host". An empty SignOn falls back to the local
    // host name, encoded in the message's character set.
    if (AdresseSmtp::contientFinDeLigne(m_signOn)) {
        echouerAvecTexte(500, texteFinDeLigne(QStringLiteral("Nom SignOn")));
        return false;
    }
    QString texte = m_signOn;
    texte.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('\t'), QLatin1Char('_'));
    if (texte.isEmpty())
        texte = QHostInfo::localHostName();
    nom = ConversionCharset::encoder(texte, m_message.charSet);
    return true;
}

bool TSmtpCli::Helo() {
    if (!verifierPret(smtpHelo))
        return false;
    demarrer(smtpHelo);
    QByteArray nom;
    // A refused name still returns true: the request has started and already failed, so
    // OnRequestDone follows.
    if (!nomSalutation(nom))
        return true;
    changerAttente(Attente::Reponse250Helo);
    envoyer("HELO " + nom);
    return true;
}

bool TSmtpCli::Ehlo() {
    if (!verifierPret(smtpEhlo))
        return false;
    demarrer(smtpEhlo);
    QByteArray nom;
    if (!nomSalutation(nom))
        return true;
    // Cleared before sending, so a failed EHLO leaves no mechanisms and no ESMTP flag for a later
    // Auth.
    m_authTypesSupported.clear();
    m_esmtp = false;
    changerAttente(Attente::Reponse250Ehlo);
    envoyer("EHLO " + nom);
    return true;
}

bool TSmtpCli::Auth() {
    if (!verifierPret(smtpAuth))
        return false;
    demarrer(smtpAuth);
    // smtpAuthNone succeeds at once without sending anything.
    if (m_authType == smtpAuthNone) {
        terminer(0);
        return true;
    }
    // AUTH needs a successful EHLO in this session. AutoSelect chooses among the mechanisms that
    // EHLO collected.
    if (!m_esmtp) {
        echouerAvecTexte(500, TexteEsmtpAbsent);
        return true;
    }
    commencerAuth(m_authType == smtpAuthAutoSelect ? AuthentificationSmtp::choisir(m_authTypesSupported)
                                                   : m_authType);
    return true;
}

void TSmtpCli::commencerAuth(TSmtpAuthType mecanisme) {
    m_mecanisme = mecanisme;
    const QByteArray nom = AuthentificationSmtp::nom(mecanisme);
    qCDebug(lcClientSmtp) << "mécanisme" << nom;
    // PLAIN sends the credentials on the AUTH line and expects 235. NTLM sends message 1 with the
    // command. Every other mechanism sends only its name and waits for 334.
    switch (mecanisme) {
    case smtpAuthPlain: {
        const QByteArray charge =
            AuthentificationSmtp::chargePlain(ConversionCharset::encoder(m_username, m_message.charSet),
                                              ConversionCharset::encoder(m_password, m_message.charSet));
        changerAttente(Attente::Reponse235Plain);
        envoyer("AUTH PLAIN " + charge.toBase64(), true);
        return;
    }
    case smtpAuthNtlm:
        changerAttente(Attente::Reponse334Mecanisme);
        envoyer("AUTH NTLM " + MessageNtlm::negociation().toBase64());
        return;
    default:
        changerAttente(Attente::Reponse334Mecanisme);
        envoyer("AUTH " + nom);
        return;
    }
}

void TSmtpCli::refusPremiereAuth(int code) {
    noterEchec();
    // With a fixed mechanism, any refusal ends the request with the server's code.
    if (m_authType != smtpAuthAutoSelect) {
        terminer(static_cast<quint16>(code));
        return;
    }
    // AutoSelect tries the next mechanism in the chain after each 504. ErrorMessage keeps the
    // first 504 line, and the request ends with 504 when the chain runs out.
    if (code == 504) {
        const TSmtpAuthType suivant = AuthentificationSmtp::suivant(m_mecanisme);
        if (suivant != smtpAuthNone) {
            commencerAuth(suivant);
            return;
        }
        terminer(504);
        return;
    }
    // Any code other than 504 replaces the server's text with the fixed message.
    echouerAvecTexte(static_cast<quint16>(code), TexteTypeAuthInconnu);
}

void TSmtpCli::repondreDefi() {
    const QByteArray compte = ConversionCharset::encoder(m_username, m_message.charSet);
    // LOGIN answers the first 334 with the user name and then waits for the password prompt.
    if (m_mecanisme == smtpAuthLogin) {
        changerAttente(Attente::Reponse334MotDePasse);
        envoyer(compte.toBase64(), true);
        return;
    }

    const QString reponse = m_lastResponse;
    QString prefixe;
    switch (m_mecanisme) {
    case smtpAuthCramMD5:
        prefixe = QStringLiteral("500 Malformed MD5 Challenge: ");
        break;
    case smtpAuthCramSha1:
        prefixe = QStringLiteral("500 Malformed SHA1 Challenge: ");
        break;
    default:
        prefixe = QStringLiteral("500 Malformed NtlmMsg2: ");
        break;
    }
    // A challenge that cannot be taken from the 334 line fails with a mechanism-specific prefix
    // followed by the raw line.
    const std::optional<QByteArray> defi = AuthentificationSmtp::defiDepuisReponse(reponse);
    if (!defi) {
        echouerAvecTexte(500, prefixe + reponse);
        return;
    }

    QByteArray envoi;
    if (m_mecanisme == smtpAuthNtlm) {
        const std::optional<MessageNtlm::Defi> message = MessageNtlm::lireDefi(*defi);
        if (!message) {
            echouerAvecTexte(500, prefixe + reponse);
            return;
        }
        const quint64 instant = MessageNtlm::horodatageWindows(m_horloge().toMSecsSinceEpoch());
        envoi =
            MessageNtlm::authentification(*message, m_username, m_password,
                                          QHostInfo::localHostName().toUpper(), m_defiClientNtlm(), instant);
    } else {
        envoi = AuthentificationSmtp::reponseCram(compte,
                                                  ConversionCharset::encoder(m_password, m_message.charSet),
                                                  *defi, m_mecanisme == smtpAuthCramSha1);
    }
    // CRAM and NTLM both send a single answer and then wait for 235.
    changerAttente(Attente::Reponse235Final);
    envoyer(envoi.toBase64(), true);
}

bool TSmtpCli::MailFrom() {
    if (!verifierPret(smtpMailFrom))
        return false;
    demarrer(smtpMailFrom);
    // The raw text is checked before parsing, and only the parsed address goes between the angle
    // brackets.
    if (AdresseSmtp::contientFinDeLigne(m_fromName)) {
        echouerAvecTexte(500, texteFinDeLigne(QStringLiteral("Expéditeur")));
        return true;
    }
    const QString adresse = AdresseSmtp::analyser(m_fromName).adresse;
    changerAttente(Attente::Reponse250MailFrom);
    envoyer("MAIL FROM:<" + ConversionCharset::encoder(adresse, m_message.charSet) + '>');
    return true;
}

bool TSmtpCli::RcptTo() {
    if (!verifierPret(smtpRcptTo))
        return false;
    // An empty list is refused before the request starts, so this returns false and no
    // OnRequestDone follows.
    if (m_rcptName.isEmpty())
        return refuser(TexteListeVide);
    demarrer(smtpRcptTo);
    // Toutes les adresses sont vérifiées avant le premier envoi.
    for (const QString &destinataire : std::as_const(m_rcptName)) {
        if (AdresseSmtp::contientFinDeLigne(destinataire)) {
            echouerAvecTexte(500, texteFinDeLigne(QStringLiteral("Destinataire")));
            return true;
        }
    }
    // The list is rebuilt from m_rcptName on every call and sending starts again from the first
    // address.
    m_adressesRcpt.clear();
    for (const QString &destinataire : std::as_const(m_rcptName))
        m_adressesRcpt.append(AdresseSmtp::analyser(destinataire).adresse);
    m_indexRcpt = 0;
    envoyerRcptSuivant();
    return true;
}

void TSmtpCli::envoyerRcptSuivant() {
    changerAttente(Attente::Reponse250RcptTo);
    envoyer("RCPT TO:<" + ConversionCharset::encoder(m_adressesRcpt.at(m_indexRcpt), m_message.charSet) +
            '>');
}

bool TSmtpCli::Data() {
    if (!verifierPret(smtpData))
        return false;
    demarrer(smtpData);
    // Attached files are refused before anything is sent.
    if (!m_emailFiles.isEmpty()) {
        echouerAvecTexte(500,
                         QStringLiteral("500 Pièces jointes non prises en charge : rien n'a été envoyé."));
        return true;
    }
    MessageMail::Parametres parametres = m_message;
    // The local host name is set on a copy of the settings for the Message-ID, leaving m_message
    // unchanged.
    parametres.nomHoteLocal = QHostInfo::localHostName();
    QString erreur;
    if (!MessageMail::verifier(parametres, &erreur)) {
        echouerAvecTexte(500, erreur);
        return true;
    }
    // The message is built before DATA is sent, so it can be written as soon as 354 arrives; the
    // clock sets the Date and Message-ID.
    m_messageAEnvoyer = MessageMail::construire(parametres, m_horloge(), m_aleatoire);
    changerAttente(Attente::Reponse354Data);
    envoyer("DATA");
    return true;
}

bool TSmtpCli::Quit() {
    if (m_enCours)
        return verifierPret(smtpQuit); // refus « occupé »
    if (!m_connecte) {
        // Rien à fermer : la requête finit aussitôt, sans erreur.
        demarrer(smtpQuit);
        // The request still starts and ends, so OnRequestDone arrives with code 0.
        terminer(0);
        return true;
    }
    demarrer(smtpQuit);
    changerAttente(Attente::Reponse221Quit);
    envoyer("QUIT");
    return true;
}
