/*
 * Builds deployment settings from build-time constants, optionally overlaid by a JSON file.
 * compilees() fills every text field from compile-time macros, leaving the port and delays at
 * their declared defaults. lire() starts from that result and overwrites only the keys the file
 * contains, so an absent key keeps its earlier value. A single wrongly typed or out-of-range value
 * rejects the whole file, with the reason written to `erreur` when it is non-null.
 */
#include "delivery/ConstantesDeploiement.h"

#include "ConstantesCompilation.h"
#include "files/ErreurSysteme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

ConstantesDeploiement ConstantesDeploiement::compilees() {
    ConstantesDeploiement c;
    c.ftpHote = QStringLiteral(TETRAVUE_FTP_HOTE);
    c.ftpCompte = QStringLiteral(TETRAVUE_FTP_COMPTE);
    c.ftpMotDePasse = QStringLiteral(TETRAVUE_FTP_MOT_DE_PASSE);
    c.smtpHote = QStringLiteral(TETRAVUE_SMTP_HOTE);
    c.smtpPort = QStringLiteral(TETRAVUE_SMTP_PORT);
    c.smtpCompte = QStringLiteral(TETRAVUE_SMTP_COMPTE);
    c.smtpMotDePasse = QStringLiteral(TETRAVUE_SMTP_MOT_DE_PASSE);
    c.expediteurDefaut = QStringLiteral(TETRAVUE_SMTP_EXPEDITEUR);
    c.destinataire = QStringLiteral(TETRAVUE_SMTP_DESTINATAIRE);
    c.copieCachee = QStringLiteral(TETRAVUE_SMTP_COPIE_CACHEE);
    return c;
}

std::optional<ConstantesDeploiement> ConstantesDeploiement::lire(const QString &chemin, QString *erreur) {
    const auto refus = [&](const QString &raison) -> std::optional<ConstantesDeploiement> {
        if (erreur)
            *erreur = QStringLiteral("Le fichier de déploiement « %1 » ne peut pas servir : %2")
                          .arg(ErreurSysteme::cheminAffiche(chemin), raison);
        return std::nullopt;
    };
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return refus(ErreurSysteme::raison(fichier) + QLatin1Char('.'));
    QJsonParseError analyse;
    // Only the first 1 MiB is read, so a longer file is parsed from truncated text.
    const QJsonDocument document = QJsonDocument::fromJson(fichier.read(1024 * 1024), &analyse);
    if (analyse.error != QJsonParseError::NoError || !document.isObject())
        return refus(QStringLiteral("ce n'est pas un objet JSON lisible."));
    const QJsonObject o = document.object();
    ConstantesDeploiement c = compilees();
    bool valide = true;
    const auto texte = [&](const char *cle, QString &champ) {
        const QJsonValue v = o.value(QLatin1String(cle));
        if (v.isUndefined())
            return;
        // `valide` only accumulates failures; the field is still assigned, but a later refusal
        // discards the whole result.
        valide = valide && v.isString();
        champ = v.toString();
    };
    const auto entier = [&](const char *cle, int &champ, int maximum) {
        const QJsonValue v = o.value(QLatin1String(cle));
        if (v.isUndefined())
            return;
        // A non-numeric value yields -1, which fails `d >= 0`; 2.5 fails `d == int(d)`; 70000 for
        // the port fails the 65535 maximum.
        const double d = v.toDouble(-1);
        valide = valide && v.isDouble() && d >= 0 && d <= maximum && d == int(d);
        champ = int(d);
    };
    texte("ftpHote", c.ftpHote);
    texte("ftpCompte", c.ftpCompte);
    texte("ftpMotDePasse", c.ftpMotDePasse);
    // The port goes through an int because `entier` takes `int&`, and it is narrowed only after
    // the range check.
    int port = c.ftpPort;
    entier("ftpPort", port, 65535);
    c.ftpPort = quint16(port);
    texte("smtpHote", c.smtpHote);
    texte("smtpPort", c.smtpPort);
    texte("smtpCompte", c.smtpCompte);
    texte("smtpMotDePasse", c.smtpMotDePasse);
    texte("expediteurDefaut", c.expediteurDefaut);
    texte("destinataire", c.destinataire);
    texte("copieCachee", c.copieCachee);
    // One hour in milliseconds, 3 600 000, caps every delay.
    constexpr int UneHeure = 3600 * 1000;
    entier("connexionMs", c.delaisFTP.connexionMs, UneHeure);
    entier("reponseMs", c.delaisFTP.reponseMs, UneHeure);
    entier("ouvertureDonneesMs", c.delaisFTP.ouvertureDonneesMs, UneHeure);
    entier("donneesMs", c.delaisFTP.donneesMs, UneHeure);
    entier("fermetureMs", c.delaisFTP.fermetureMs, UneHeure);
    entier("attenteAvisMs", c.attenteAvisMs, UneHeure);
    if (!valide)
        return refus(QStringLiteral("une valeur n'a pas le bon type (texte, ou nombre de millisecondes)."));
    return c;
}
