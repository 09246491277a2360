// Lecteur des réponses SMTP : découpage en lignes, codes, noms AUTH de la réponse EHLO, défi NTLM
// porté par un 334. Le premier octet règle la taille des morceaux reçus.
#include "delivery/smtp/AuthentificationSmtp.h"
#include "delivery/smtp/LecteurReponsesSmtp.h"
#include "delivery/smtp/MessageNtlm.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    if (taille == 0)
        return 0;
    const qsizetype morceau = 1 + donnees[0] % 64;
    const QByteArray flux(reinterpret_cast<const char *>(donnees + 1), static_cast<qsizetype>(taille - 1));

    LecteurReponsesSmtp lecteur;
    QStringList mecanismes;
    for (qsizetype i = 0; i < flux.size(); i += morceau) {
        lecteur.ajouter(flux.mid(i, morceau));
        while (const std::optional<QByteArray> ligne = lecteur.ligneSuivante()) {
            if (ligne->size() > LecteurReponsesSmtp::LongueurMaxLigne || ligne->contains('\n'))
                std::abort();
            const LecteurReponsesSmtp::Ligne lue = LecteurReponsesSmtp::analyser(*ligne);
            // Une ligne lue n'est jamais un succès déguisé : code de 1 à 9999, ou l'erreur de protocole.
            if (lue.code != LecteurReponsesSmtp::CodeErreurProtocole && (lue.code < 1 || lue.code > 9999))
                std::abort();
            const QString texte = QString::fromLatin1(*ligne);
            AuthentificationSmtp::collecterMecanismes(texte, mecanismes);
            if (texte.size() > 4) {
                const auto defi = QByteArray::fromBase64Encoding(texte.mid(4).trimmed().toLatin1(),
                                                                 QByteArray::AbortOnBase64DecodingErrors);
                if (defi) {
                    AuthentificationSmtp::reponseCram("user", "secret", *defi, true);
                    if (const auto message = MessageNtlm::lireDefi(*defi))
                        MessageNtlm::authentification(*message, QStringLiteral("D\\u"), QStringLiteral("p"),
                                                      QStringLiteral("POSTE"), QByteArray(8, 'a'), 0);
                }
            }
        }
    }
    if (mecanismes.size() > 64)
        std::abort();
    AuthentificationSmtp::choisir(mecanismes);
    return 0;
}
