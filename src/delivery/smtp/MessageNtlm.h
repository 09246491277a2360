#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Messages de l'authentification NTLM (négociation, défi du serveur, authentification) avec une
// réponse NTLMv2. Seule l'authentification est faite : ni signature ni chiffrement de session.
namespace MessageNtlm {

// Drapeaux proposés dans le message de négociation.
constexpr quint32 DrapeauUnicode = 0x00000001;
constexpr quint32 DrapeauOem = 0x00000002;
constexpr quint32 DrapeauDemandeCible = 0x00000004;
constexpr quint32 DrapeauNtlm = 0x00000200;
constexpr quint32 DrapeauToujoursSigner = 0x00008000;
constexpr quint32 DrapeauSecuriteEtendue = 0x00080000;
constexpr quint32 DrapeauInfosCible = 0x00800000;
constexpr quint32 Drapeau128 = 0x20000000;
constexpr quint32 Drapeau56 = 0x80000000;

// Message 1 (négociation), en octets.
QByteArray negociation();

struct Defi {
    quint32 drapeaux = 0;
    QByteArray defiServeur;                   // 8 octets
    QByteArray infosCible;                    // paires AV du serveur, telles quelles
    std::optional<quint64> horodatageServeur; // paire MsvAvTimestamp, quand elle est là
};

// Lit le message 2 (défi) ; rien quand il est mal formé (signature, type, champs hors du message).
std::optional<Defi> lireDefi(const QByteArray &message);

// Hachage NT : MD4 du mot de passe en UTF-16LE.
QByteArray hachageNt(const QString &motDePasse);

// Clé NTLMv2 : HMAC-MD5 du hachage NT sur (utilisateur en majuscules + domaine) en UTF-16LE.
QByteArray cleNtlmV2(const QString &utilisateur, const QString &domaine, const QString &motDePasse);

// Bloc client de la réponse NTLMv2 (« temp ») : en-tête, horodatage, défi client, paires AV.
QByteArray blocClient(quint64 horodatage, const QByteArray &defiClient, const QByteArray &infosCible);

struct Reponses {
    QByteArray reponseLm; // LMv2 : 16 octets + défi client (ou 24 zéros avec horodatage serveur)
    QByteArray reponseNt; // NTProofStr + bloc client
    QByteArray preuveNt;  // NTProofStr seul
    QByteArray cleSessionBase;
};

Reponses calculerReponses(const QByteArray &cleV2, const QByteArray &defiServeur, quint64 horodatage,
                          const QByteArray &defiClient, const QByteArray &infosCible, bool horodatageServeur);

// Horodatage Windows (centaines de nanosecondes depuis 1601) d'un instant en millisecondes Unix.
quint64 horodatageWindows(qint64 millisecondesUnix);

// Message 3 (authentification). L'utilisateur peut s'écrire « DOMAINE\utilisateur » ; sans
// domaine, le domaine est vide. defiClient (8 octets) et horodatage sont donnés par l'appelant
// pour rester reproductibles.
QByteArray authentification(const Defi &defi, const QString &compte, const QString &motDePasse,
                            const QString &poste, const QByteArray &defiClient, quint64 horodatage);

} // namespace MessageNtlm
