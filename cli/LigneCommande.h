#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Une ligne de commande découpée : options à valeur, options seules et arguments restants.
struct LigneCommande {
    QMap<QString, QString> valeurs;
    QStringList drapeaux;
    QStringList positionnels;
};

// Découpage commun à toutes les commandes de tetravue-cli. Rend un message quand la ligne ne se
// découpe pas ; « --option=valeur » vaut « --option valeur », et « -- » finit les options.
QString DecouperLigne(const QStringList &arguments, const QStringList &optionsAValeur,
                      const QStringList &drapeaux, LigneCommande &ligne);
