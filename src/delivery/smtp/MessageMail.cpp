#include "delivery/smtp/MessageMail.h"

#include "delivery/smtp/AdresseSmtp.h"
#include "delivery/smtp/ConversionCharset.h"
#include "delivery/smtp/EnteteMime.h"

#include <QTimeZone>

#include <array>

namespace {

// Limite SMTP d'une ligne sans son CR LF.
constexpr qsizetype LongueurMaxLigneSmtp = 998;
// Longueur des lignes produites par quoted-printable et Base64.
constexpr qsizetype LongueurLigneCodee = 76;

constexpr std::array<const char *, 7> NomsJours = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 12> NomsMois = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString deuxChiffres(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

// Un octet qui ne passe pas en 7 bits : contrôle (hors tabulation, CR et LF) ou au-delà de 126.
bool estOctetSpecial(char octet) {
    const auto c = static_cast<quint8>(octet);
    return c < 9 || c == 11 || c == 12 || (c >= 14 && c <= 31) || c > 126;
}

// Lignes d'un texte, les fins de ligne CR LF, CR seul et LF seul comptant toutes : un LF isolé
// ne doit jamais partir tel quel (il cacherait une ligne « . » au serveur).
QList<QByteArray> decouperLignes(const QByteArray &texte) {
    QList<QByteArray> lignes;
    QByteArray courante;
    for (qsizetype i = 0; i < texte.size(); ++i) {
        const char c = texte.at(i);
        if (c == '\r' || c == '\n') {
            lignes.append(courante);
            courante.clear();
            if (c == '\r' && i + 1 < texte.size() && texte.at(i + 1) == '\n')
                ++i;
            continue;
        }
        courante.append(c);
    }
    lignes.append(courante);
    return lignes;
}

// Coupe une ligne aux blancs pour ne pas dépasser `largeur` octets, ou net quand aucun blanc ne va.
QList<QByteArray> envelopper(QByteArray ligne, qsizetype largeur) {
    QList<QByteArray> morceaux;
    if (largeur < 1)
        largeur = 1;
    while (ligne.size() > largeur) {
        const qsizetype blanc = ligne.lastIndexOf(' ', largeur);
        if (blanc > 0) {
            morceaux.append(ligne.left(blanc));
            ligne.remove(0, blanc + 1);
        } else {
            morceaux.append(ligne.left(largeur));
            ligne.remove(0, largeur);
        }
    }
    morceaux.append(ligne);
    return morceaux;
}

// Coupe une ligne trop longue pour SMTP : chaque morceau, point doublé compris, tient dans la limite.
// Une coupe ne tombe jamais au milieu d'une séquence UTF-8.
QList<QByteArray> couperLongueur(const QByteArray &ligne) {
    QList<QByteArray> morceaux;
    qsizetype debut = 0;
    while (ligne.size() - debut > LongueurMaxLigneSmtp) {
        qsizetype longueur = LongueurMaxLigneSmtp - (ligne.at(debut) == '.' ? 1 : 0);
        while (longueur > 1 && (static_cast<quint8>(ligne.at(debut + longueur)) & 0xC0) == 0x80)
            --longueur;
        morceaux.append(ligne.mid(debut, longueur));
        debut += longueur;
    }
    morceaux.append(ligne.mid(debut));
    return morceaux;
}

QList<QByteArray> quotedPrintable(const QByteArray &texte) {
    QList<QByteArray> sortie;
    const char *hex = "0123456789ABCDEF";
    for (const QByteArray &ligne : decouperLignes(texte)) {
        QByteArray courante;
        for (qsizetype i = 0; i < ligne.size(); ++i) {
            const auto c = static_cast<quint8>(ligne.at(i));
            const bool dernier = i + 1 == ligne.size();
            QByteArray jeton;
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !dernier)) {
                jeton.append(static_cast<char>(c));
            } else {
                jeton.append('=').append(hex[c >> 4]).append(hex[c & 0x0F]);
            }
            // Coupure douce : la ligne et son « = » final tiennent en 76 caractères.
            if (courante.size() + jeton.size() > LongueurLigneCodee - 1) {
                sortie.append(courante + '=');
                courante.clear();
            }
            courante.append(jeton);
        }
        sortie.append(courante);
    }
    return sortie;
}

QList<QByteArray> base64(const QByteArray &texte) {
    QList<QByteArray> sortie;
    const QByteArray code = texte.toBase64();
    for (qsizetype i = 0; i < code.size(); i += LongueurLigneCodee)
        sortie.append(code.mid(i, LongueurLigneCodee));
    return sortie;
}

// Lignes d'un en-tête d'adresses. Tout en ASCII, c'est la ligne de toujours (entrées jointes par
// une virgule, jamais pliée ici) ; un nom affiché non ASCII devient des mots codés, car un octet
// 8 bits dans un en-tête est illisible pour les lecteurs de courriel.
QStringList enteteAdresses(const QString &nom, const QString &valeur, const QString &charset) {
    if (EnteteMime::estAscii(valeur)) {
        const QString formate = AdresseSmtp::formaterListe(valeur);
        if (formate.isEmpty())
            return {};
        return {nom + QLatin1String(": ") + formate};
    }
    QList<AdresseSmtp> entrees;
    for (const QString &morceau : AdresseSmtp::decouperListe(valeur)) {
        const AdresseSmtp a = AdresseSmtp::analyser(morceau);
        if (!a.nom.isEmpty() || !a.adresse.isEmpty())
            entrees.append(a);
    }
    if (entrees.isEmpty())
        return {};
    EnteteMime entete(nom, charset);
    for (qsizetype i = 0; i < entrees.size(); ++i) {
        const AdresseSmtp &a = entrees.at(i);
        // La virgule colle à l'adresse : une ligne pliée ne commence jamais par elle.
        const QString virgule = i + 1 < entrees.size() ? QStringLiteral(",") : QString();
        if (a.nom.isEmpty()) {
            entete.ajouterAtome(a.adresse + virgule);
            continue;
        }
        if (EnteteMime::estAscii(a.nom))
            entete.ajouterAtome(AdresseSmtp::nomEntreGuillemets(a.nom));
        else
            entete.ajouterNomAffiche(a.nom);
        entete.ajouterAtome(QLatin1Char('<') + a.adresse + QLatin1Char('>') + virgule);
    }
    return entete.lignes();
}

// Lignes d'un en-tête de texte libre (sujet, X-Mailer) : tel quel en ASCII, sinon en mots codés.
QStringList enteteTexte(const QString &nom, const QString &texte, const QString &charset) {
    if (EnteteMime::estAscii(texte))
        return {nom + QLatin1String(": ") + texte};
    EnteteMime entete(nom, charset);
    entete.ajouterMotsCodes(texte);
    return entete.lignes();
}

// Plie une ligne d'en-tête aux blancs pour rester sous la largeur des en-têtes quand c'est possible.
QStringList plier(const QString &ligne) {
    QStringList lignes;
    QString reste = ligne;
    const qsizetype deuxPoints = ligne.indexOf(QLatin1Char(':'));
    while (reste.size() > EnteteMime::LargeurMax) {
        const qsizetype blanc = reste.lastIndexOf(QLatin1Char(' '), EnteteMime::LargeurMax);
        // Jamais dans le nom de l'en-tête ni juste après ses deux-points.
        const qsizetype minimum = lignes.isEmpty() ? deuxPoints + 2 : 1;
        if (blanc < minimum)
            break;
        lignes.append(reste.left(blanc));
        reste = reste.mid(blanc);
    }
    lignes.append(reste);
    return lignes;
}

} // namespace

QString MessageMail::charsetAnnonce(const Parametres &p) {
    return p.convertToCharset ? p.charSet : QStringLiteral("utf-8");
}

QByteArray MessageMail::corpsConverti(const Parametres &p) {
    const QString texte = p.mailMessage.join(QLatin1String("\r\n"));
    return ConversionCharset::encoder(texte, charsetAnnonce(p));
}

TSmtpDefaultEncoding MessageMail::codageTransfert(const QByteArray &corps, TSmtpDefaultEncoding parDefaut,
                                                  bool allow8bitChars) {
    bool special = false;
    for (const char c : corps) {
        if (estOctetSpecial(c)) {
            special = true;
            break;
        }
    }
    if (special) {
        if (allow8bitChars)
            return parDefaut == smtpEnc7bit ? smtpEnc8bit : parDefaut;
        return (parDefaut == smtpEnc7bit || parDefaut == smtpEnc8bit) ? smtpEncQuotedPrintable : parDefaut;
    }
    return parDefaut == smtpEnc8bit ? smtpEnc7bit : parDefaut;
}

QString MessageMail::nomCodage(TSmtpDefaultEncoding codage) {
    switch (codage) {
    case smtpEnc8bit:
        return QStringLiteral("8bit");
    case smtpEncQuotedPrintable:
        return QStringLiteral("quoted-printable");
    case smtpEncBase64:
        return QStringLiteral("base64");
    default:
        return QStringLiteral("7bit");
    }
}

QString MessageMail::dateRfc(const QDateTime &instant) {
    const QDateTime local = instant.toLocalTime();
    const QDate jour = local.date();
    const QTime heure = local.time();
    // Le biais est l'opposé du décalage : positif à l'ouest de UTC, où le signe est « - ».
    const int biais = -local.offsetFromUtc() / 60;
    const int absolu = qAbs(biais);
    return QLatin1String(NomsJours.at(jour.dayOfWeek() - 1)) + QLatin1String(", ") +
           QString::number(jour.day()) + QLatin1Char(' ') + QLatin1String(NomsMois.at(jour.month() - 1)) +
           QLatin1Char(' ') + QString::number(jour.year()).rightJustified(4, QLatin1Char('0')) +
           QLatin1Char(' ') + deuxChiffres(heure.hour()) + QLatin1Char(':') + deuxChiffres(heure.minute()) +
           QLatin1Char(':') + deuxChiffres(heure.second()) + QLatin1Char(' ') +
           (biais > 0 ? QLatin1Char('-') : QLatin1Char('+')) + deuxChiffres(absolu / 60) +
           deuxChiffres(absolu % 60);
}

bool MessageMail::verifier(const Parametres &p, QString *erreur) {
    const std::array<std::pair<const char *, const QString *>, 10> champs = {{
        {"From", &p.hdrFrom},
        {"To", &p.hdrTo},
        {"Cc", &p.hdrCc},
        {"Reply-To", &p.hdrReplyTo},
        {"Return-Path", &p.hdrReturnPath},
        {"Subject", &p.hdrSubject},
        {"Sender", &p.hdrSender},
        {"X-Mailer", &p.xMailer},
        {"Content-Type", &p.charSet},
        {"Message-ID", &p.nomHoteLocal},
    }};
    for (const auto &[nom, valeur] : champs) {
        if (AdresseSmtp::contientFinDeLigne(*valeur)) {
            if (erreur)
                *erreur = QStringLiteral("500 En-tête ") + QLatin1String(nom) +
                          QStringLiteral(" refusé : sa valeur contient un retour chariot ou un saut de "
                                         "ligne, rien n'a été envoyé.");
            return false;
        }
    }
    return true;
}

QStringList MessageMail::lignesEntete(const Parametres &p, TSmtpDefaultEncoding codage,
                                      const QDateTime &instant, const Aleatoire &aleatoire) {
    QStringList lignes;
    // Une ligne d'un seul tenant est pliée aux blancs sur demande ; les en-têtes en mots codés
    // arrivent déjà pliés.
    auto ajouter = [&lignes, &p](const QStringList &entete) {
        if (p.foldHeaders && entete.size() == 1)
            lignes.append(plier(entete.first()));
        else
            lignes.append(entete);
    };
    const QString charset = charsetAnnonce(p);
    auto adresses = [&ajouter, &charset](const char *nom, const QString &valeur) {
        ajouter(enteteAdresses(QLatin1String(nom), valeur, charset));
    };

    adresses("Reply-To", p.hdrReplyTo);
    adresses("Return-Path", p.hdrReturnPath);
    adresses("From", p.hdrFrom);
    adresses("To", p.hdrTo);
    adresses("Cc", p.hdrCc);
    ajouter(enteteTexte(QStringLiteral("Subject"), p.hdrSubject.trimmed(), charset));
    adresses("Sender", p.hdrSender.isEmpty() ? p.hdrFrom : p.hdrSender);
    ajouter({QStringLiteral("Mime-Version: 1.0")});
    const QString type =
        p.contentType == smtpHtml ? QStringLiteral("text/html") : QStringLiteral("text/plain");
    ajouter({QLatin1String("Content-Type: ") + type + QLatin1String("; charset=\"") + charset +
             QLatin1Char('"')});
    if (codage != smtpEnc7bit)
        ajouter({QLatin1String("Content-Transfer-Encoding: ") + nomCodage(codage)});
    ajouter({QLatin1String("Date: ") + dateRfc(instant)});

    if (p.hdrPriority >= smtpPriorityHighest && p.hdrPriority <= smtpPriorityLowest) {
        static constexpr std::array<const char *, 6> Importance = {"",       "high", "high",
                                                                   "normal", "low",  "low"};
        ajouter({QLatin1String("X-Priority: ") + QString::number(static_cast<int>(p.hdrPriority))});
        ajouter({QLatin1String("Importance: ") + QLatin1String(Importance[p.hdrPriority])});
    }

    const QDateTime utc = instant.toUTC();
    QString identifiant =
        QString::number(utc.date().year()).rightJustified(4, QLatin1Char('0')) +
        deuxChiffres(utc.date().month()) + deuxChiffres(utc.date().day()) + deuxChiffres(utc.time().hour()) +
        deuxChiffres(utc.time().minute()) + deuxChiffres(utc.time().second()) +
        QString::number(utc.time().msec()).rightJustified(3, QLatin1Char('0')) + QLatin1Char('.');
    for (int i = 0; i < 4; ++i)
        identifiant += QString::number(aleatoire(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    const QString hote = p.nomHoteLocal.isEmpty() ? QStringLiteral("localhost") : p.nomHoteLocal;
    ajouter({QLatin1String("Message-ID: <") + identifiant + QLatin1Char('@') + hote + QLatin1Char('>')});

    if (p.confirmReceipt)
        adresses("Disposition-Notification-To", p.hdrFrom);
    if (!p.xMailer.isEmpty()) {
        QString mailer = p.xMailer;
        mailer.replace(QLatin1String("%VER%"), QLatin1String(VersionClient), Qt::CaseInsensitive);
        ajouter(enteteTexte(QStringLiteral("X-Mailer"), mailer, charset));
    }
    return lignes;
}

QByteArray MessageMail::construire(const Parametres &p, const QDateTime &instant,
                                   const Aleatoire &aleatoire) {
    const QByteArray corps = corpsConverti(p);
    const TSmtpDefaultEncoding codage = codageTransfert(corps, p.defaultEncoding, p.allow8bitChars);
    const QString charset = charsetAnnonce(p);

    QList<QByteArray> lignes;
    if (!p.ownHeaders) {
        for (const QString &entete : lignesEntete(p, codage, instant, aleatoire))
            lignes.append(ConversionCharset::encoder(entete, charset));
        lignes.append(QByteArray());
    }

    QList<QByteArray> lignesCorps;
    if (!p.mailMessage.isEmpty()) {
        if (codage == smtpEncQuotedPrintable) {
            lignesCorps = quotedPrintable(corps);
        } else if (codage == smtpEncBase64) {
            lignesCorps = base64(corps);
        } else {
            for (const QByteArray &ligne : decouperLignes(corps)) {
                if (p.wrapMessageText)
                    lignesCorps.append(envelopper(ligne, p.wrapMsgMaxLineLen));
                else
                    lignesCorps.append(ligne);
            }
        }
    }
    for (const QByteArray &ligne : std::as_const(lignesCorps))
        lignes.append(couperLongueur(ligne));

    QByteArray sortie;
    for (const QByteArray &ligne : std::as_const(lignes)) {
        // Un point en tête de ligne est doublé : seul « . » seul sur sa ligne finit les données.
        if (ligne.startsWith('.'))
            sortie.append('.');
        sortie.append(ligne).append("\r\n");
    }
    sortie.append(".\r\n");
    return sortie;
}
