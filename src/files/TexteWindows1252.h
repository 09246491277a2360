#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Texte en Windows-1252, la page de code des fichiers échangés avec les postes Windows
// (.tvx, bordereau, préférences). Table propre : rien ne dépend d'ICU.
namespace TexteWindows1252 {

// Un octet par caractère. Un caractère absent de la page devient un sosie quand il en a un
// (lettre sans accent, guillemet droit, tiret ou espace simple), sinon « ? ». Une paire de
// substitution (caractère hors du plan de base) donne un seul « ? ».
QByteArray encoder(QStringView texte);

// Chaque octet donne un caractère ; les cinq octets sans caractère (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) donnent U+0081 etc., que l'encodeur rend à l'identique.
QString decoder(QByteArrayView octets);

} // namespace TexteWindows1252
