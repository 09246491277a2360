#include "delivery/EnvoiInscription.h"

#include "delivery/ftp/SessionFTP.h"
#include "delivery/ftp/TClientFTP.h"
#include "delivery/smtp/TSmtpCli.h"

#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEnvoi, "tetravue.envoi", QtWarningMsg)

QString EnvoiInscription::VerdictAvis::texte() const {
    switch (issue) {
    case Issue::Remis:
        return QStringLiteral("L'avis par courriel a été remis au relais.");
    case Issue::Refuse:
        return QStringLiteral("Le relais a refusé l'avis par courriel : %1").arg(detail);
    case Issue::Injoignable:
        return detail.isEmpty()
                   ? QStringLiteral("L'avis par courriel n'a pas pu être envoyé : le relais est injoignable.")
                   : QStringLiteral(
                         "L'avis par courriel n'a pas pu être envoyé : le relais est injoignable (%1).")
                         .arg(detail);
    case Issue::SansReponse:
        break;
    }
    return QStringLiteral(
        "L'avis par courriel n'a pas abouti : le relais n'a rien conclu dans le délai d'attente.");
}

EnvoiInscription::EnvoiInscription(const ConstantesDeploiement &constantes, QObject *parent)
    : QObject(parent)
    , m_constantes(constantes) {
    m_attenteAvis.setSingleShot(true);
    // L'attente dure ses 10 s entières : un minuteur grossier pourrait finir un peu avant.
    m_attenteAvis.setTimerType(Qt::PreciseTimer);
    // Le délai épuisé, l'envoi rend son verdict ; l'échange continue tant que l'objet existe.
    connect(&m_attenteAvis, &QTimer::timeout, this,
            [this] { finirAvis(VerdictAvis::Issue::SansReponse, QString()); });
}

EnvoiInscription::~EnvoiInscription() {
    // Les connexions encore ouvertes sont coupées sans autre avis.
    if (SmtpCli1) {
        SmtpCli1->disconnect(this);
        delete SmtpCli1.data();
    }
    if (m_session) {
        m_session->disconnect(this);
        delete m_session.data();
    }
}

QString EnvoiInscription::MessageReussite(const QString &codeRegion) {
    const QString lieu = codeRegion == QStringLiteral("00")
                             ? QStringLiteral("le site des concours nationaux ")
                             : QStringLiteral("le site des concours de l'UR") + codeRegion + QLatin1Char(' ');
    return QStringLiteral(
               "Votre tetravue a bien été transféré sur le Serveur LNA.\nPour terminer, merci de vous "
               "rendre sur ") +
           lieu + QStringLiteral("\nafin de finaliser votre inscription.");
}

QString EnvoiInscription::LigneAvis(const Inscription &inscription) {
    return inscription.nom + QLatin1Char(' ') + inscription.prenom + QStringLiteral(" N° ") +
           inscription.numeroAdherent + QStringLiteral(" vient de transférer le tetravue : ") +
           inscription.titre + QLatin1Char('.');
}

void EnvoiInscription::ReglerClientAvis(TSmtpCli &client) {
    client.setCharSet(QStringLiteral("windows-1252"));
    client.setConvertToCharset(true);
    client.setDefaultEncoding(smtpEnc7bit);
    client.setAllow8bitChars(true);
    client.setWrapMessageText(false);
    client.setWrapMsgMaxLineLen(76);
    client.setFoldHeaders(false);
    client.setContentType(smtpPlainText);
    client.setOwnHeaders(false);
    client.setHdrPriority(smtpPriorityNone);
    client.setConfirmReceipt(false);
    client.setXMailer(QStringLiteral("Composant SMTP Tetravue V%VER%"));
    client.setSocketFamily(sfIPv4);
    client.setLocalAddr(QStringLiteral("0.0.0.0"));
    client.setLocalAddr6(QStringLiteral("::"));
    client.setPort(QStringLiteral("smtp"));
    client.setAuthType(smtpAuthAutoSelect);
}

void EnvoiInscription::PreparerAvis(TSmtpCli &client, const ConstantesDeploiement &constantes,
                                    const Inscription &inscription) {
    client.setMailMessage(client.MailMessage() << LigneAvis(inscription));
    client.setEmailFiles({});
    client.setHost(constantes.smtpHote);
    client.setPort(constantes.smtpPort);
    client.setSignOn(QStringLiteral("Outil Tetravue"));
    const QString expediteur = inscription.mail.isEmpty() ? constantes.expediteurDefaut : inscription.mail;
    client.setFromName(expediteur);
    client.setHdrFrom(expediteur);
    client.setHdrTo(constantes.destinataire);
    client.setHdrCc(QString());
    client.setHdrSubject(SujetAvis);
    client.setUsername(constantes.smtpCompte);
    client.setPassword(constantes.smtpMotDePasse);
    client.setAuthType(!constantes.smtpCompte.isEmpty() && !constantes.smtpMotDePasse.isEmpty()
                           ? smtpAuthAutoSelect
                           : smtpAuthNone);
    client.setConfirmReceipt(false);
    client.setRcptName({});
    client.RcptNameAdd(constantes.destinataire, QString(), constantes.copieCachee);
}

PaquetZip::Resultat EnvoiInscription::PreparerPaquet(const QString &dossierTravail,
                                                     const Inscription &inscription,
                                                     const PaquetZip::Progression &progression) {
    return PaquetZip::Construire(dossierTravail, inscription, progression);
}

// Seul endroit où l'étape change.
void EnvoiInscription::changerEtape(Etape etape) {
    if (etape != m_etape)
        qCDebug(lcEnvoi) << "étape" << m_etape << "->" << etape;
    m_etape = etape;
}

bool EnvoiInscription::demarrer(const Inscription &inscription, const QString &cheminPaquet,
                                const QString &codeRegion) {
    if (m_etape != Etape::Pret)
        return false;
    m_inscription = inscription;
    m_cheminPaquet = cheminPaquet;
    m_codeRegion = codeRegion;
    changerEtape(Etape::Connexion);
    emit etatConnexion(Connexion::EnCours, TexteConnexionEnCours);

    m_session = new SessionFTP(m_constantes.delaisFTP, this);
    connect(m_session, &SessionFTP::termine, this, &EnvoiInscription::surFinFTP);
    connect(m_session, &SessionFTP::blocEnvoye, this, &EnvoiInscription::surBlocEnvoye);
    const quint16 port = m_constantes.ftpPort != 0 ? m_constantes.ftpPort : 21;
    // Le compte sert aussi d'ACCT quand le serveur en réclame un.
    if (!m_session->connecter(m_constantes.ftpHote, port, m_constantes.ftpCompte, m_constantes.ftpMotDePasse,
                              m_constantes.ftpCompte))
        rendreVerdict(Verdict::Issue::ConnexionImpossible, m_session->derniereErreur());
    return true;
}

void EnvoiInscription::surFinFTP(bool reussi) {
    switch (m_etape) {
    case Etape::Connexion:
        if (!reussi) {
            rendreVerdict(Verdict::Issue::ConnexionImpossible, m_session->derniereErreur());
            return;
        }
        m_connecte = true;
        emit etatConnexion(Connexion::Etablie, TexteConnecte);
        changerEtape(Etape::DossierRegion);
        // Le dossier de la région n'est jamais créé : le serveur doit l'offrir.
        if (!m_session->changerRepertoire(QStringLiteral("/UR") + m_codeRegion))
            rendreVerdict(Verdict::Issue::DossierInaccessible, m_session->derniereErreur());
        return;
    case Etape::DossierRegion:
        if (!reussi) {
            rendreVerdict(Verdict::Issue::DossierInaccessible, m_session->derniereErreur());
            return;
        }
        envoyerPaquet();
        return;
    case Etape::Envoi:
        m_paquet.close();
        if (!reussi) {
            rendreVerdict(Verdict::Issue::EnvoiImpossible, m_session->derniereErreur());
            return;
        }
        changerEtape(Etape::ControleTaille);
        if (!m_session->taille(QFileInfo(m_cheminPaquet).fileName()))
            surFinFTP(false);
        return;
    case Etape::ControleTaille:
        // Un serveur qui ne connaît pas SIZE n'empêche pas la réussite ; une taille fausse, si.
        if (reussi && m_session->tailleDistante() != m_envoyes) {
            rendreVerdict(Verdict::Issue::EnvoiImpossible,
                          QStringLiteral("Le fichier %1 fait %2 octets sur le serveur au lieu de %3.")
                              .arg(QFileInfo(m_cheminPaquet).fileName(),
                                   QString::number(m_session->tailleDistante()), QString::number(m_envoyes)));
            return;
        }
        if (m_codeRegion == QStringLiteral("00")) {
            changerEtape(Etape::Avis);
            EnvoyerMail();
            return;
        }
        rendreVerdict(Verdict::Issue::Transfere, QString());
        return;
    case Etape::Fermeture:
        terminer();
        return;
    default:
        return;
    }
}

void EnvoiInscription::envoyerPaquet() {
    const QString nom = QFileInfo(m_cheminPaquet).fileName();
    m_paquet.setFileName(m_cheminPaquet);
    // Le paquet d'abord : sans lui, rien ne doit être créé sur le serveur.
    if (QFileInfo(m_cheminPaquet).isDir() || !m_paquet.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        rendreVerdict(Verdict::Issue::EnvoiImpossible,
                      QStringLiteral("Impossible de lire le paquet %1.").arg(m_cheminPaquet));
        return;
    }
    m_taille = m_paquet.size();
    m_envoyes = 0;
    changerEtape(Etape::Envoi);
    if (!m_session->envoyer(&m_paquet, nom)) {
        m_paquet.close();
        rendreVerdict(Verdict::Issue::EnvoiImpossible, m_session->derniereErreur());
    }
}

void EnvoiInscription::surBlocEnvoye(qint64, qint64 total, qint64 mesureMs) {
    m_envoyes = total;
    emit progression(TClientFTP::Pourcentage(total, m_taille), TClientFTP::Vitesse(total, mesureMs), total,
                     m_taille);
}

void EnvoiInscription::rendreVerdict(Verdict::Issue issue, const QString &detail) {
    m_verdict.issue = issue;
    m_verdict.detail = detail;
    switch (issue) {
    case Verdict::Issue::Transfere:
        m_verdict.message = MessageReussite(m_codeRegion);
        break;
    case Verdict::Issue::ConnexionImpossible:
        m_verdict.message = MessageConnexionImpossible;
        break;
    case Verdict::Issue::DossierInaccessible:
        m_verdict.message = MessageDossierInaccessible;
        break;
    case Verdict::Issue::EnvoiImpossible:
        m_verdict.message = MessageEnvoiImpossible;
        break;
    }
    qCDebug(lcEnvoi) << "verdict" << m_verdict.message << m_verdict.detail;
    changerEtape(Etape::Verdict);
    // Depuis la boucle d'événements : celui qui le reçoit peut ouvrir une boîte sans rien bloquer ici.
    QTimer::singleShot(0, this, [this] { emit verdict(m_verdict); });
}

void EnvoiInscription::fermer() {
    if (m_etape != Etape::Verdict)
        return;
    changerEtape(Etape::Fermeture);
    // QUIT poli ; la fin de la session mène à terminer().
    if (m_session && m_session->estLibre() && m_session->quitter())
        return;
    QTimer::singleShot(0, this, &EnvoiInscription::terminer);
}

void EnvoiInscription::terminer() {
    if (m_etape == Etape::Termine)
        return;
    if (m_session) {
        m_session->disconnect(this);
        m_session->deleteLater();
    }
    if (m_connecte) {
        m_connecte = false;
        emit etatConnexion(Connexion::Fermee, TexteDeconnecte);
    }
    changerEtape(Etape::Termine);
    emit termine();
}

// --- Avis par courriel ---

void EnvoiInscription::envoyerAvis(const Inscription &inscription) {
    if (m_mailRunning)
        return;
    m_inscription = inscription;
    EnvoyerMail();
}

void EnvoiInscription::EnvoyerMail() {
    m_mailRunning = true;
    m_avisRendu = false;
    // Chaque avis part d'un client neuf, au message vide ; un échange précédent est coupé.
    if (SmtpCli1) {
        SmtpCli1->disconnect(this);
        SmtpCli1->deleteLater();
    }
    SmtpCli1 = new TSmtpCli(this);
    SmtpCli1->setObjectName(QStringLiteral("SmtpCli1"));
    ReglerClientAvis(*SmtpCli1);
    connect(SmtpCli1, &TSmtpCli::OnRequestDone, this, &EnvoiInscription::HtmlSmtpClientRequestDone);
    connect(SmtpCli1, &TSmtpCli::OnSessionConnected, this, &EnvoiInscription::HtmlSmtpClientSessionConnected);
    connect(SmtpCli1, &TSmtpCli::OnSessionClosed, this, &EnvoiInscription::HtmlSmtpClientSessionClosed);
    PreparerAvis(*SmtpCli1, m_constantes, m_inscription);
    m_attenteAvis.start(m_constantes.attenteAvisMs);
    // La connexion ne fait que lancer l'échange ; les avis du client le mènent ensuite.
    if (!SmtpCli1->Connect()) {
        m_mailRunning = false;
        finirAvis(VerdictAvis::Issue::Injoignable, SmtpCli1->ErrorMessage());
    }
}

void EnvoiInscription::finirAvis(VerdictAvis::Issue issue, const QString &detail) {
    if (m_avisRendu)
        return;
    m_avisRendu = true;
    m_attenteAvis.stop();
    const VerdictAvis verdictDeLAvis{issue, detail};
    qCDebug(lcEnvoi) << "avis" << verdictDeLAvis.texte();
    QTimer::singleShot(0, this, [this, verdictDeLAvis] { emit verdictAvis(verdictDeLAvis); });
    // Le message de réussite de l'envoi ne paraît qu'une fois l'avis réglé.
    if (m_etape == Etape::Avis)
        rendreVerdict(Verdict::Issue::Transfere, QString());
}

bool EnvoiInscription::lancer(bool requetePartie) {
    if (requetePartie)
        return true;
    // Requête refusée avant tout envoi : aucun avis ne viendra, l'échange s'arrête là.
    m_mailRunning = false;
    const QString detail = SmtpCli1->ErrorMessage();
    emit messageAvis(MessageErreurAvis);
    SmtpCli1->Quit();
    finirAvis(VerdictAvis::Issue::Refuse, detail);
    return false;
}

void EnvoiInscription::HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode) {
    if (ErrorCode >= 1 && ErrorCode <= 9999)
        emit messageAvis(QStringLiteral("RequestDone Rq=") + QString::number(int(RqType)) +
                         QStringLiteral(" Error=") + Sender->ErrorMessage());
    if (!m_mailRunning)
        return;
    if (ErrorCode != 0) {
        m_mailRunning = false;
        const QString detail = Sender->ErrorMessage();
        emit messageAvis(MessageErreurAvis);
        Sender->Quit();
        finirAvis(ErrorCode >= 10000 ? VerdictAvis::Issue::Injoignable : VerdictAvis::Issue::Refuse, detail);
        return;
    }
    switch (RqType) {
    case smtpConnect:
        lancer(Sender->AuthType() != smtpAuthNone ? Sender->Ehlo() : Sender->Helo());
        break;
    case smtpHelo:
    case smtpAuth:
        lancer(Sender->MailFrom());
        break;
    case smtpEhlo:
        lancer(Sender->Auth());
        break;
    case smtpMailFrom:
        lancer(Sender->RcptTo());
        break;
    case smtpRcptTo:
        lancer(Sender->Data());
        break;
    case smtpData:
        Sender->Quit();
        m_mailRunning = false;
        finirAvis(VerdictAvis::Issue::Remis, QString());
        break;
    default:
        break;
    }
}

void EnvoiInscription::HtmlSmtpClientSessionConnected(TSmtpCli *, quint16) {
    m_mailRunning = true;
}

void EnvoiInscription::HtmlSmtpClientSessionClosed(TSmtpCli *Sender, quint16) {
    m_mailRunning = false;
    finirAvis(VerdictAvis::Issue::Injoignable, Sender->ErrorMessage());
}
