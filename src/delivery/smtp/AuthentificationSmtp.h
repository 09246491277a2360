#pragma once

#include "delivery/smtp/TypesSmtp.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Choix du mécanisme d'authentification et calcul des réponses simples (PLAIN, CRAM).
namespace AuthentificationSmtp {

// Noms de mécanismes d'une ligne de la réponse EHLO, ajoutés à `noms` sans doublon. La ligne
// est rognée et mise en majuscules ; au-delà de 9 caractères, son code et son séparateur sont
// ôtés ; le reste compte quand il commence par « AUTH » suivi d'un blanc ou d'un « = ».
void collecterMecanismes(const QString &ligne, QStringList &noms);

// Choix automatique parmi les noms annoncés (préférence NTLM, CRAM-MD5, CRAM-SHA1, LOGIN,
// PLAIN) ; CRAM-MD5 quand aucun n'est annoncé.
TSmtpAuthType choisir(const QStringList &noms);

// Mécanisme à essayer après un refus 504, dans la chaîne NTLM, CRAM-MD5, CRAM-SHA1, LOGIN,
// PLAIN ; smtpAuthNone après PLAIN.
TSmtpAuthType suivant(TSmtpAuthType refuse);

// Nom du mécanisme dans la commande AUTH.
QByteArray nom(TSmtpAuthType type);

// Charge utile d'AUTH PLAIN avant Base64 : NUL, compte, NUL, mot de passe. L'identité
// d'autorisation reste vide : le serveur prend celle du compte, alors qu'une autre identité (comme
// l'adresse de l'expéditeur) fait refuser la connexion par les serveurs qui la contrôlent.
QByteArray chargePlain(const QByteArray &compte, const QByteArray &motDePasse);

// Le défi porté par une réponse 334 : le texte après ses quatre premiers caractères (code et
// séparateur), rogné et décodé de Base64 ; rien quand la réponse est trop courte ou le Base64 invalide.
std::optional<QByteArray> defiDepuisReponse(const QString &reponse);

// Réponse CRAM avant Base64 : compte, blanc, HMAC (MD5 ou SHA-1) du défi en hexadécimal minuscule.
QByteArray reponseCram(const QByteArray &compte, const QByteArray &motDePasse, const QByteArray &defi,
                       bool sha1);

} // namespace AuthentificationSmtp
