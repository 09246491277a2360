// Réponses SMTP quelconques. D'abord le lecteur du client : découpage en lignes, codes, noms AUTH de
// la réponse EHLO, défi d'un 334 (décodé par le client lui-même), messages NTLM ; le premier octet
// règle la taille des morceaux reçus. Puis l'échange réel d'un avis : un pair sur 127.0.0.1 envoie
// le premier morceau (séparé par un octet nul) en accueil, puis un morceau par commande reçue, et
// l'avis doit toujours se conclure, par un seul verdict, sans plantage.
#include "delivery/EnvoiInscription.h"
#include "delivery/smtp/AuthentificationSmtp.h"
#include "delivery/smtp/LecteurReponsesSmtp.h"
#include "delivery/smtp/MessageNtlm.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdint>
#include <cstdlib>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

void lireCommeLeClient(const QByteArray &flux, qsizetype morceau) {
    LecteurReponsesSmtp lecteur;
    QStringList mecanismes;
    for (qsizetype i = 0; i < flux.size(); i += morceau) {
        lecteur.ajouter(flux.mid(i, morceau));
        while (const std::optional<QByteArray> ligne = lecteur.ligneSuivante()) {
            verifier(ligne->size() <= LecteurReponsesSmtp::LongueurMaxLigne && !ligne->contains('\n'));
            const LecteurReponsesSmtp::Ligne lue = LecteurReponsesSmtp::analyser(*ligne);
            // Une ligne lue n'est jamais un succès déguisé : code de 1 à 9999, ou l'erreur de protocole.
            verifier(lue.code == LecteurReponsesSmtp::CodeErreurProtocole ||
                     (lue.code >= 1 && lue.code <= 9999));
            const QString texte = QString::fromLatin1(*ligne);
            AuthentificationSmtp::collecterMecanismes(texte, mecanismes);
            if (const std::optional<QByteArray> defi = AuthentificationSmtp::defiDepuisReponse(texte)) {
                AuthentificationSmtp::reponseCram("user", "secret", *defi, true);
                if (const auto message = MessageNtlm::lireDefi(*defi))
                    MessageNtlm::authentification(*message, QStringLiteral("D\\u"), QStringLiteral("p"),
                                                  QStringLiteral("POSTE"), QByteArray(8, 'a'), 0);
            }
        }
    }
    verifier(mecanismes.size() <= 64);
    AuthentificationSmtp::choisir(mecanismes);
}

// Pair scripté : l'accueil, puis une réponse par ligne de commande (le message après DATA compte
// pour une seule commande, jusqu'à sa ligne « . »). Sans réponse restante, il ferme.
class PairScripte : public QObject {
public:
    explicit PairScripte(QList<QByteArray> reponses)
        : m_reponses(std::move(reponses)) {
        connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_serveur.nextPendingConnection()) {
                if (m_client) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                m_client = s;
                connect(s, &QTcpSocket::readyRead, this, &PairScripte::lire);
                repondre();
            }
        });
    }
    bool ecouter() { return m_serveur.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_serveur.serverPort(); }

private:
    void repondre() {
        if (!m_client)
            return;
        if (m_reponses.isEmpty()) {
            m_client->disconnectFromHost();
            return;
        }
        const QByteArray reponse = m_reponses.takeFirst();
        m_dansDonnees = reponse.startsWith("354");
        m_client->write(reponse);
    }
    void lire() {
        m_tampon += m_client->readAll();
        for (;;) {
            const qsizetype fin =
                m_tampon.indexOf(m_dansDonnees ? QByteArray("\r\n.\r\n") : QByteArray("\n"));
            if (fin < 0)
                return;
            m_tampon.remove(0, fin + (m_dansDonnees ? 5 : 1));
            repondre();
        }
    }

    QTcpServer m_serveur;
    QPointer<QTcpSocket> m_client;
    QList<QByteArray> m_reponses;
    QByteArray m_tampon;
    bool m_dansDonnees = false;
};

void echangerUnAvis(const QByteArray &flux) {
    static int argc = 1;
    static char nom[] = "fuzz_reponsessmtp";
    static char *argv[] = {nom, nullptr};
    static QCoreApplication application(argc, argv);

    PairScripte pair(flux.split('\0').mid(0, 64));
    verifier(pair.ecouter());
    ConstantesDeploiement c;
    c.smtpHote = QStringLiteral("127.0.0.1");
    c.smtpPort = QString::number(pair.port());
    c.smtpCompte = QStringLiteral("compte");
    c.smtpMotDePasse = QStringLiteral("secret");
    c.destinataire = QStringLiteral("a@lna.test");
    c.copieCachee = QStringLiteral("b@lna.test");
    c.attenteAvisMs = 200;
    EnvoiInscription envoi(c);
    int verdicts = 0;
    QEventLoop boucle;
    QObject::connect(&envoi, &EnvoiInscription::verdictAvis, &boucle, [&] {
        ++verdicts;
        boucle.quit();
    });
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &boucle, &QEventLoop::quit);
    garde.start(5000);
    Inscription inscription;
    inscription.numeroAdherent = QStringLiteral("01-2345-6789");
    inscription.titre = QStringLiteral("Été");
    envoi.envoyerAvis(inscription);
    if (verdicts == 0)
        boucle.exec();
    // L'attente de l'avis est bornée : un verdict arrive toujours, et un seul.
    verifier(verdicts == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    if (taille == 0)
        return 0;
    const qsizetype morceau = 1 + donnees[0] % 64;
    const QByteArray flux(reinterpret_cast<const char *>(donnees + 1), static_cast<qsizetype>(taille - 1));
    lireCommeLeClient(flux, morceau);
    echangerUnAvis(flux);
    return 0;
}
