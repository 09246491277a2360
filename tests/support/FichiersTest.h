#pragma once

#include <QByteArray>
#include <QString>

// Lecture et écriture brutes de fichiers pour les tests, sans passer par le code de l'outil.
namespace FichiersTest {

// Tout le contenu, ou « <illisible> » quand le fichier ne s'ouvre pas (jamais confondu avec un vide).
QByteArray lireTout(const QString &chemin);

// Crée ou remplace le fichier avec ces octets ; faux quand tout n'a pas pu être écrit.
bool ecrireTout(const QString &chemin, const QByteArray &octets);

// Taille du fichier, -1 quand il n'existe pas (un fichier vide vaut 0).
qint64 taille(const QString &chemin);

// Octets pseudo-aléatoires, les mêmes pour une même graine : un contenu qui ne se comprime pas et
// qu'aucun décalage ne laisse intact.
QByteArray aleatoire(qsizetype taille, quint32 graine);

} // namespace FichiersTest
