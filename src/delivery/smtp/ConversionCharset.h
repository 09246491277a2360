#pragma once

#include <QByteArray>
#include <QString>

// Conversion d'un texte vers le jeu de caractères déclaré dans le courriel. Tout le client passe
// par cette seule fonction, pour qu'un codec commun au projet puisse la remplacer d'un coup.
namespace ConversionCharset {

// Octets du texte dans le jeu nommé (windows-1252 et ses synonymes, utf-8, iso-8859-1, us-ascii,
// ou tout nom connu de Qt). En windows-1252, le codec commun du projet donne un sosie au caractère
// absent quand il en a un ; ailleurs, un caractère que le jeu ne peut pas représenter devient « ? ».
// Un nom inconnu de Qt donne l'UTF-8.
QByteArray encoder(const QString &texte, const QString &nomCharset);

// Vrai quand le nom désigne la page de code 1252 (« windows-1252 », « cp1252 »...).
bool estWindows1252(const QString &nomCharset);

} // namespace ConversionCharset
