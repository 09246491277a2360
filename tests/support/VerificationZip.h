#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// Relecture des archives ZIP produites par les tests : Info-ZIP unzip, bsdtar (libarchive) et le
// module zipfile de Python, lancés comme processus. Les vérifications échouent le test en cours
// (QTest::currentTestFailed() le dit à l'appelant).
namespace VerificationZip {

struct Attendu {
    QString nom;
    QByteArray octets;
};

struct Sortie {
    int code = -1;
    QByteArray sortie;
    QByteArray erreurs;
};

// Lance un lecteur sous une locale UTF-8 fixe, pour que les noms accentués s'impriment tels quels.
Sortie lancer(const QString &programme, const QStringList &arguments);
QStringList lignes(const QByteArray &texte);

// Entrées de l'archive vues par zipfile (nom, méthode, drapeaux, date, tailles, sha256) ; vérifie
// au passage testzip() et l'absence de commentaire.
QJsonArray entreesPython(const QString &archive);

// Les trois lecteurs : intégrité, mêmes noms dans cet ordre chez les trois, mêmes octets, méthode
// stockée et bit 11 des noms UTF-8.
void verifierArchive(const QString &archive, const QList<Attendu> &attendus);

// Même vérification pour un paquet qui doit contenir exactement ces fichiers, sous leur nom nu,
// dans l'ordre où l'archive les range.
void verifierPaquet(const QString &archive, const QStringList &fichiers);

} // namespace VerificationZip
