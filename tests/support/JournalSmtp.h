#pragma once

#include <QObject>
#include <QStringList>

class TSmtpCli;

// Note les avis d'un client SMTP dans l'ordre où ils arrivent (« connexion:code »,
// « deconnexion:code », « fin:requête:code »), et ErrorMessage à chaque échec.
class JournalSmtp : public QObject {
public:
    QStringList evenements;
    QStringList erreurs;

    explicit JournalSmtp(TSmtpCli &client);

    qsizetype nombreFins() const;
    // Code de la dernière fin de requête ; 0xFFFF quand aucune n'est arrivée.
    quint16 dernierCode() const;
};
