#pragma once

#include <QByteArray>
#include <QString>

// Lecture et écriture brutes de fichiers pour les tests, sans passer par le code de l'outil.
namespace FichiersTest {

// Tout le contenu, ou « <illisible> » quand le fichier ne s'ouvre pas (jamais confondu avec un vide).
QByteArray lireTout(const QString &chemin);

// Crée ou remplace le fichier avec ces octets ; faux quand tout n'a pas pu être écrit.
bool ecrireTout(const QString &chemin, const QByteArray &octets);

} // namespace FichiersTest
