#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Lecture du bloc de version (structure VS_VERSIONINFO) embarqué dans nos exécutables.
namespace FileVersionInfo {

// Bloc de version d'un fichier : la section ELF ".tetravue_version" d'un exécutable, ou le
// fichier entier quand il est lui-même un bloc de version. Vide quand il n'y en a pas.
QByteArray RessourceVersion(const QString &chemin);

// Même lecture sur un périphérique déjà ouvert, à accès direct (fichier, tampon en mémoire).
QByteArray RessourceVersion(QIODevice &fichier);

// Entrées de la table de chaînes du bloc, « Nom=Valeur » suivies de CR LF ; vide quand le
// premier enfant du bloc racine n'est pas « StringFileInfo ». Ne lit jamais hors du tampon.
QString LireInfosVersionTampon(const QByteArray &tampon);

} // namespace FileVersionInfo

// Version de l'exécutable en cours, « majeur.mineur.révision.construction ».
QString VersionApplication();

// Texte des entrées de version du fichier, vide quand il n'a pas de bloc lisible.
QString LireInfosVersion(const QString &chemin);
