#include "delivery/EnvoiInscription.h"

#include "delivery/JournalEnvois.h"
#include "delivery/ftp/SessionFTP.h"
#include "delivery/ftp/TClientFTP.h"
#include "delivery/smtp/TSmtpCli.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEnvoi, "tetravue.envoi", QtWarningMsg)

namespace {

const QString TexteAnnulationDemandee = QStringLiteral("Envoi annulé à la demande de l'utilisateur.");

// Ce que dit le refus d'une requête, selon la requête refusée.
EnvoiInscription::VerdictAvis::Issue issueDuRefus(TSmtpRequest requete) {
    using I = EnvoiInscription::VerdictAvis::Issue;
    switch (requete) {
    case smtpAuth:
        return I::IdentificationRefusee;
    case smtpRcptTo:
        return I::DestinataireRefuse;
    default:
        return I::Refuse;
    }
}

// Un échec de l'envoi en quelques mots, pour le journal.
QString motDuVerdict(EnvoiInscription::Verdict::Issue issue) {
    using I = EnvoiInscription::Verdict::Issue;
    switch (issue) {
    case I::ServeurInjoignable:
        return QStringLiteral("serveur injoignable");
    case I::IdentificationRefusee:
        return QStringLiteral("identification refusée");
    case I::DossierInaccessible:
        return QStringLiteral("dossier inaccessible");
    default:
        return QStringLiteral("envoi impossible");
    }
}

// La réponse du relais à la requête refusée ; le texte du client quand la faute est de son côté
// (un mécanisme refusé d'emblée garde ainsi la vraie réponse du relais plutôt que le texte fixe).
QString reponseDuRelais(const TSmtpCli &client, quint16 code) {
    const QString derniere = client.LastResponse();
    if (code > 0 && derniere.startsWith(QString::number(code)))
        return derniere;
    return client.ErrorMessage();
}

} // namespace

QString EnvoiInscription::VerdictAvis::raison() const {
    switch (issue) {
    case Issue::Remis:
        return QStringLiteral("l'avis a été remis au relais de courrier");
    case Issue::Injoignable:
        return QStringLiteral("le relais de courrier est injoignable");
    case Issue::IdentificationRefusee:
        return QStringLiteral("le relais de courrier a refusé l'identification de l'outil");
    case Issue::DestinataireRefuse:
        return QStringLiteral("le relais de courrier a refusé une adresse du destinataire");
    case Issue::Refuse:
        return QStringLiteral("le relais de courrier a refusé le message");
    case Issue::SansReponse:
        break;
    }
    return QStringLiteral("le relais de courrier n'a pas répondu à temps");
}

QString EnvoiInscription::VerdictAvis::texte() const {
    if (accepte())
        return QStringLiteral("L'avis par courriel a été remis au relais.");
    QString texte =
        QStringLiteral("L'avis par courriel n'a pas pu être envoyé : ") + raison() + QLatin1Char('.');
    if (!detail.isEmpty()) {
        const bool reponse = issue == Issue::IdentificationRefusee || issue == Issue::DestinataireRefuse ||
                             issue == Issue::Refuse;
        texte +=
            (reponse ? QStringLiteral("\nRéponse du relais : ") : QStringLiteral("\nDétail : ")) + detail;
    }
    return texte;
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
    m_delaiAnnulation.setSingleShot(true);
    connect(&m_delaiAnnulation, &QTimer::timeout, this, &EnvoiInscription::surDelaiAnnulation);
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
    const QString lieu = codeRegion == CodeNational
                             ? QStringLiteral("le site des concours nationaux ")
                             : QStringLiteral("le site des concours de l'UR") + codeRegion + QLatin1Char(' ');
    return QStringLiteral(
               "Votre tetravue a bien été transféré sur le Serveur LNA.\nPour terminer, merci de vous "
               "rendre sur ") +
           lieu + QStringLiteral("\nafin de finaliser votre inscription.");
}

QString EnvoiInscription::MessageAvisNonEnvoye(const QString &codeRegion, const VerdictAvis &avis) {
    QString texte = QStringLiteral("Votre tetravue a bien été transféré sur le Serveur LNA, mais l'avis par "
                                   "courriel qui prévient la LNA n'a pas pu être envoyé : ") +
                    avis.raison() + QLatin1Char('.');
    const qsizetype finPhrase = avis.texte().indexOf(QLatin1Char('\n'));
    if (finPhrase >= 0)
        texte += avis.texte().mid(finPhrase);
    const QString reussite = MessageReussite(codeRegion);
    return texte + reussite.mid(reussite.indexOf(QLatin1Char('\n')));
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
    client.setRcptName({});
    client.RcptNameAdd(constantes.destinataire, QString(), constantes.copieCachee);
}

// Seul endroit où l'étape change.
void EnvoiInscription::changerEtape(Etape etape) {
    if (etape != m_etape)
        qCDebug(lcEnvoi) << "étape" << m_etape << "->" << etape;
    m_etape = etape;
}

// Une légende n'est dite qu'une fois de suite.
void EnvoiInscription::annoncer(const QString &texte) {
    if (texte == m_legende)
        return;
    m_legende = texte;
    emit legende(texte);
}

void EnvoiInscription::setAnnulable(bool annulable) {
    if (annulable == m_annulable)
        return;
    m_annulable = annulable;
    emit annulableChange(annulable);
}

QString EnvoiInscription::nomFinal() const {
    return QFileInfo(m_cheminPaquet).fileName();
}

bool EnvoiInscription::demarrer(const Inscription &inscription, const QString &cheminPaquet,
                                const QString &codeRegion) {
    if (m_etape != Etape::Pret)
        return false;
    m_inscription = inscription;
    m_cheminPaquet = cheminPaquet;
    m_codeRegion = codeRegion;
    changerEtape(Etape::Connexion);
    // Le nom du fichier sur le serveur vient du numéro : un numéro mal formé irait se ranger sous
    // le nom d'un autre adhérent, ou sous aucun.
    if (!Inscription::NumeroBienForme(inscription.numeroAdherent)) {
        rendreVerdict(
            Verdict::Issue::EnvoiImpossible,
            QStringLiteral("Le numéro d'adhérent « %1 » n'a pas la forme 01-2345-6789 : rien n'a été "
                           "envoyé.")
                .arg(inscription.numeroAdherent));
        return true;
    }
    emit etatConnexion(Connexion::EnCours, TexteConnexionEnCours);
    setAnnulable(true);

    m_session = new SessionFTP(m_constantes.delaisFTP, this);
    connect(m_session, &SessionFTP::termine, this, &EnvoiInscription::surFinFTP);
    connect(m_session, &SessionFTP::blocEnvoye, this, &EnvoiInscription::surBlocEnvoye);
    const quint16 port = m_constantes.ftpPort != 0 ? m_constantes.ftpPort : 21;
    // Le compte sert aussi d'ACCT quand le serveur en réclame un.
    if (!m_session->connecter(m_constantes.ftpHote, port, m_constantes.ftpCompte, m_constantes.ftpMotDePasse,
                              m_constantes.ftpCompte))
        rendreVerdict(Verdict::Issue::ServeurInjoignable, m_session->derniereErreur());
    return true;
}

bool EnvoiInscription::annuler() {
    if (!m_annulable || m_annule)
        return false;
    m_annule = true;
    setAnnulable(false);
    annoncer(LegendeAnnulation);
    // Tout ce qui suit (réponse à ABOR, suppression du fichier temporaire) tient dans ce délai.
    m_delaiAnnulation.start(DelaiAnnulationMs);
    if (!m_session)
        return true;
    switch (m_etape) {
    case Etape::Connexion:
    case Etape::DossierRegion:
        // Rien n'a été créé sur le serveur : inutile de l'attendre.
        m_session->couper(TexteAnnulationDemandee);
        break;
    case Etape::Envoi:
        m_session->abandonner(TexteAnnulationDemandee);
        break;
    default:
        // La réponse attendue (taille du fichier temporaire) mène au nettoyage.
        break;
    }
    return true;
}

void EnvoiInscription::surDelaiAnnulation() {
    if (!m_annule || m_etape == Etape::Verdict || m_etape == Etape::Fermeture || m_etape == Etape::Termine)
        return;
    // Le serveur tarde : on ferme sans l'attendre, le verdict suit la fin de la session.
    if (m_session)
        m_session->couper(TexteAnnulationDemandee);
    else
        rendreVerdict(Verdict::Issue::Annule, TexteAnnulationDemandee);
}

void EnvoiInscription::surFinFTP(bool reussi) {
    switch (m_etape) {
    case Etape::Connexion:
        if (m_annule) {
            rendreVerdict(Verdict::Issue::Annule, TexteAnnulationDemandee);
            return;
        }
        if (!reussi) {
            rendreVerdict(m_session->identificationRefusee() ? Verdict::Issue::IdentificationRefusee
                                                             : Verdict::Issue::ServeurInjoignable,
                          m_session->derniereErreur());
            return;
        }
        m_connecte = true;
        emit etatConnexion(Connexion::Etablie, TexteConnecte);
        changerEtape(Etape::DossierRegion);
        // Le dossier de la région n'est jamais créé : le serveur doit l'offrir.
        if (!m_session->changerRepertoire(CheminRegion(m_codeRegion)))
            rendreVerdict(Verdict::Issue::DossierInaccessible, m_session->derniereErreur());
        return;
    case Etape::DossierRegion:
        if (m_annule) {
            rendreVerdict(Verdict::Issue::Annule, TexteAnnulationDemandee);
            return;
        }
        if (!reussi) {
            rendreVerdict(Verdict::Issue::DossierInaccessible, m_session->derniereErreur());
            return;
        }
        envoyerPaquet();
        return;
    case Etape::Envoi:
        m_paquet.close();
        m_temporairePossible = m_session->fichierPeutExister();
        if (m_annule) {
            finirAnnulation();
            return;
        }
        if (!reussi) {
            echecEnvoi(m_session->derniereErreur());
            return;
        }
        controlerTaille();
        return;
    case Etape::ControleTaille:
        if (m_annule) {
            finirAnnulation();
            return;
        }
        if (const QString faute = m_session->fauteTailleEnvoi(reussi, nomTemporaire(), m_taille);
            !faute.isEmpty()) {
            echecEnvoi(faute);
            return;
        }
        // Désormais le nouveau paquet remplace l'ancien : plus d'annulation possible.
        setAnnulable(false);
        renommer(Etape::Renommage);
        return;
    case Etape::Renommage:
        if (reussi) {
            envoiTermine();
            return;
        }
        // Certains serveurs ne renomment pas par-dessus un fichier existant : l'ancien envoi est
        // mis de côté, jamais effacé avant que le nouveau ait pris sa place.
        if (m_session->cibleRefusee() && m_session->estOuverte()) {
            m_detailEchec = m_session->derniereErreur();
            changerEtape(Etape::MiseDeCote);
            if (!m_session->renommer(nomFinal(), nomAncien()))
                echecEnvoi(m_detailEchec);
            return;
        }
        echecEnvoi(m_session->derniereErreur());
        return;
    case Etape::MiseDeCote:
        // Rien à mettre de côté, ou pas le droit : le refus du renommage tenait à autre chose.
        if (!reussi) {
            echecEnvoi(m_detailEchec);
            return;
        }
        renommer(Etape::RenommageFinal);
        return;
    case Etape::RenommageFinal:
        if (!reussi) {
            // Le nouveau n'a pas pris la place : l'ancien y retourne.
            m_detailEchec = m_session->derniereErreur();
            changerEtape(Etape::Restauration);
            if (!m_session->renommer(nomAncien(), nomFinal())) {
                m_ancienPerdu = true;
                echecEnvoi(m_detailEchec);
            }
            return;
        }
        changerEtape(Etape::SuppressionAncien);
        if (!m_session->supprimerFichier(nomAncien()))
            envoiTermine();
        return;
    case Etape::SuppressionAncien:
        // Le paquet est en place ; un ancien qui reste à côté ne gêne pas le verdict.
        if (!reussi)
            qCWarning(lcEnvoi) << "l'envoi précédent mis de côté n'a pas pu être supprimé :"
                               << m_session->derniereErreur();
        envoiTermine();
        return;
    case Etape::Restauration:
        m_ancienPerdu = !reussi;
        echecEnvoi(m_detailEchec);
        return;
    case Etape::Nettoyage:
        if (reussi) {
            m_temporairePossible = false;
            conclureEchec();
            return;
        }
        // Suppression refusée : le serveur dit peut-être seulement que le fichier n'existe pas.
        changerEtape(Etape::ControleNettoyage);
        if (!m_session->taille(nomTemporaire()))
            conclureEchec();
        return;
    case Etape::ControleNettoyage:
        if (!reussi && m_session->dernierCode() == 550)
            m_temporairePossible = false;
        conclureEchec();
        return;
    case Etape::Fermeture:
        terminer();
        return;
    default:
        return;
    }
}

void EnvoiInscription::envoyerPaquet() {
    m_paquet.setFileName(m_cheminPaquet);
    // Le paquet d'abord : sans lui, rien ne doit être créé sur le serveur.
    const bool ouvert =
        !QFileInfo(m_cheminPaquet).isDir() && m_paquet.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    if (ouvert)
        m_taille = m_paquet.size();
    // L'empreinte du journal est celle de ce qui part.
    QCryptographicHash empreinte(QCryptographicHash::Sha256);
    if (!ouvert || !empreinte.addData(&m_paquet) || !m_paquet.seek(0)) {
        m_paquet.close();
        rendreVerdict(Verdict::Issue::EnvoiImpossible,
                      QStringLiteral("Impossible de lire le paquet %1.").arg(m_cheminPaquet));
        return;
    }
    m_empreinte = empreinte.result().toHex();
    changerEtape(Etape::Envoi);
    // Un nom temporaire : le nom final n'est jamais celui d'un fichier incomplet.
    if (!m_session->envoyer(&m_paquet, nomTemporaire())) {
        m_paquet.close();
        rendreVerdict(Verdict::Issue::EnvoiImpossible, m_session->derniereErreur());
    }
}

void EnvoiInscription::controlerTaille() {
    changerEtape(Etape::ControleTaille);
    annoncer(LegendeVerification);
    if (!m_session->taille(nomTemporaire()))
        echecEnvoi(m_session->derniereErreur());
}

void EnvoiInscription::renommer(Etape etape) {
    changerEtape(etape);
    if (!m_session->renommer(nomTemporaire(), nomFinal()))
        echecEnvoi(m_session->derniereErreur());
}

// Le paquet est sous son nom final : l'avis pour le national, sinon le verdict.
void EnvoiInscription::envoiTermine() {
    m_temporairePossible = false;
    if (m_codeRegion == CodeNational) {
        changerEtape(Etape::Avis);
        annoncer(LegendeAvis);
        EnvoyerMail();
        return;
    }
    rendreVerdict(Verdict::Issue::Transfere, QString());
}

// Un envoi manqué : le fichier temporaire, s'il a pu être créé, est supprimé avant le verdict.
void EnvoiInscription::echecEnvoi(const QString &detail) {
    m_detailEchec = detail;
    nettoyer();
}

void EnvoiInscription::nettoyer() {
    if (!m_temporairePossible || !m_session || !m_session->estOuverte() || !m_session->estLibre()) {
        conclureEchec();
        return;
    }
    changerEtape(Etape::Nettoyage);
    if (!m_session->supprimerFichier(nomTemporaire()))
        conclureEchec();
}

// Annulé pendant l'envoi ou son contrôle : le fichier temporaire est supprimé, sauf quand le délai de
// l'annulation est déjà passé.
void EnvoiInscription::finirAnnulation() {
    if (m_delaiAnnulation.isActive())
        nettoyer();
    else
        conclureEchec();
}

void EnvoiInscription::conclureEchec() {
    rendreVerdict(m_annule ? Verdict::Issue::Annule : Verdict::Issue::EnvoiImpossible,
                  m_annule ? TexteAnnulationDemandee : m_detailEchec);
}

void EnvoiInscription::surBlocEnvoye(qint64 total, qint64 mesureMs) {
    emit progression(TClientFTP::Pourcentage(total, m_taille), TClientFTP::Vitesse(total, mesureMs), total);
    // Tout est reçu : reste la confirmation du serveur, qui peut prendre un moment.
    if (total >= m_taille)
        annoncer(LegendeVerification);
}

void EnvoiInscription::rendreVerdict(Verdict::Issue issue, const QString &detail) {
    m_delaiAnnulation.stop();
    m_legende.clear();
    setAnnulable(false);
    m_verdict.issue = issue;
    m_verdict.detail = detail;
    m_verdict.avisDemande = m_codeRegion == CodeNational && m_verdict.surLeServeur();
    m_verdict.temporaireRestant = m_temporairePossible;
    switch (issue) {
    case Verdict::Issue::Transfere:
        m_verdict.message = MessageReussite(m_codeRegion);
        break;
    case Verdict::Issue::TransfereSansAvis:
        m_verdict.message = MessageAvisNonEnvoye(m_codeRegion, m_verdict.avis);
        break;
    case Verdict::Issue::ServeurInjoignable:
        m_verdict.message = MessageServeurInjoignable;
        break;
    case Verdict::Issue::IdentificationRefusee:
        m_verdict.message = MessageIdentificationRefusee;
        break;
    case Verdict::Issue::DossierInaccessible:
        m_verdict.message = MessageDossierInaccessible;
        break;
    case Verdict::Issue::EnvoiImpossible:
        m_verdict.message = MessageEnvoiImpossible;
        break;
    case Verdict::Issue::Annule:
        m_verdict.message = MessageAnnule;
        break;
    }
    if (m_verdict.temporaireRestant)
        m_verdict.message +=
            QStringLiteral("\nLe fichier temporaire « %1 » est peut-être resté sur le serveur ; le prochain "
                           "envoi le remplacera.")
                .arg(nomTemporaire());
    if (m_ancienPerdu)
        m_verdict.message +=
            QStringLiteral("\nVotre envoi précédent est resté sur le serveur sous le nom « %1 ».")
                .arg(nomAncien());
    qCDebug(lcEnvoi) << "verdict" << m_verdict.message << m_verdict.detail;
    noterAuJournal();
    changerEtape(Etape::Verdict);
    // Depuis la boucle d'événements : celui qui le reçoit peut ouvrir une boîte sans rien bloquer ici.
    QTimer::singleShot(0, this, [this, copie = m_verdict] { emit verdict(copie); });
}

void EnvoiInscription::noterAuJournal() {
    if (m_journal.isEmpty())
        return;
    JournalEnvois::Entree entree;
    entree.date = QDateTime::currentDateTime();
    entree.cle = m_inscription.cleAdherent();
    entree.dossier = CheminRegion(m_codeRegion);
    entree.taille = m_taille;
    entree.sha256 = m_empreinte;
    const auto avecDetail = [](const QString &quoi, const QString &detail) {
        return detail.isEmpty() ? quoi : quoi + QStringLiteral(" (") + detail + QLatin1Char(')');
    };
    if (m_verdict.surLeServeur())
        entree.envoi =
            m_avisRenvoye ? QStringLiteral("déjà transféré, avis renvoyé") : QStringLiteral("transféré");
    else if (m_verdict.issue == Verdict::Issue::Annule)
        entree.envoi = QStringLiteral("annulé");
    else
        entree.envoi = avecDetail(motDuVerdict(m_verdict.issue), m_verdict.detail);
    if (m_verdict.temporaireRestant)
        entree.envoi += QStringLiteral(", fichier temporaire resté sur le serveur");
    if (!m_verdict.avisDemande)
        entree.avis = m_codeRegion == CodeNational ? QStringLiteral("non envoyé")
                                                   : QStringLiteral("sans objet (régional)");
    else if (m_verdict.avis.accepte())
        entree.avis = QStringLiteral("remis");
    else
        entree.avis = avecDetail(m_verdict.avis.raison(), m_verdict.avis.detail);
    QString erreur;
    if (!JournalEnvois::Ajouter(m_journal, entree, &erreur))
        qCWarning(lcEnvoi) << erreur;
}

bool EnvoiInscription::renvoyerAvis() {
    if (m_etape != Etape::Verdict || m_verdict.issue != Verdict::Issue::TransfereSansAvis || m_mailRunning)
        return false;
    m_avisRenvoye = true;
    changerEtape(Etape::Avis);
    annoncer(LegendeAvis);
    EnvoyerMail();
    return true;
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
    // Le verdict de l'envoi ne paraît qu'une fois l'avis réglé ; il ne dit réussi que si l'avis est
    // parti.
    if (m_etape == Etape::Avis) {
        m_verdict.avis = verdictDeLAvis;
        rendreVerdict(verdictDeLAvis.accepte() ? Verdict::Issue::Transfere
                                               : Verdict::Issue::TransfereSansAvis,
                      QString());
        return;
    }
    // L'avis seul, pour un paquet déjà sur le serveur : il a aussi sa ligne au journal.
    if (m_etape == Etape::Pret) {
        m_codeRegion = CodeNational;
        m_avisRenvoye = true;
        m_verdict.issue =
            verdictDeLAvis.accepte() ? Verdict::Issue::Transfere : Verdict::Issue::TransfereSansAvis;
        m_verdict.avisDemande = true;
        m_verdict.avis = verdictDeLAvis;
        noterAuJournal();
    }
}

void EnvoiInscription::lancer(bool requetePartie, TSmtpRequest requete) {
    if (requetePartie)
        return;
    // Requête refusée avant tout envoi : aucun avis ne viendra, l'échange s'arrête là.
    m_mailRunning = false;
    const QString detail = SmtpCli1->ErrorMessage();
    SmtpCli1->Quit();
    finirAvis(issueDuRefus(requete), detail);
}

void EnvoiInscription::HtmlSmtpClientRequestDone(TSmtpCli *Sender, TSmtpRequest RqType, quint16 ErrorCode) {
    if (!m_mailRunning)
        return;
    if (ErrorCode != 0) {
        m_mailRunning = false;
        const QString detail = reponseDuRelais(*Sender, ErrorCode);
        Sender->Quit();
        finirAvis(ErrorCode >= 10000 ? VerdictAvis::Issue::Injoignable : issueDuRefus(RqType), detail);
        return;
    }
    switch (RqType) {
    case smtpConnect:
        if (Sender->AuthType() != smtpAuthNone)
            lancer(Sender->Ehlo(), smtpEhlo);
        else
            lancer(Sender->Helo(), smtpHelo);
        break;
    case smtpHelo:
    case smtpAuth:
        lancer(Sender->MailFrom(), smtpMailFrom);
        break;
    case smtpEhlo:
        lancer(Sender->Auth(), smtpAuth);
        break;
    case smtpMailFrom:
        lancer(Sender->RcptTo(), smtpRcptTo);
        break;
    case smtpRcptTo:
        lancer(Sender->Data(), smtpData);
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
