#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// Une entrée d'une liste de dossier distant, avec des attributs à la manière des fichiers
// Windows : un dossier ordinaire porte exactement AttributRepertoire.
struct EntreeFTP {
    QString nom;
    quint32 attributs = 0;
    qint64 taille = 0;
};

// Lecture des listes de dossiers envoyées sur la connexion de données : formats LIST Unix
// (« ls -l ») et DOS, et MLSD. Les lignes qu'aucun format ne reconnaît sont ignorées. Un nom
// commençant par « . » reçoit en plus l'attribut caché, si bien qu'un dossier caché n'a plus
// exactement l'attribut de dossier.
class AnalyseListeFTP {
public:
    static constexpr quint32 AttributCache = 0x2;
    static constexpr quint32 AttributRepertoire = 0x10;
    static constexpr quint32 AttributNormal = 0x80;

    static QList<EntreeFTP> analyserListe(QByteArrayView donnees);
    static QList<EntreeFTP> analyserMlsd(QByteArrayView donnees);

    static std::optional<EntreeFTP> analyserLigneListe(const QString &ligne);
    static std::optional<EntreeFTP> analyserLigneMlsd(const QString &ligne);

private:
    static std::optional<EntreeFTP> analyserLigneUnix(const QString &ligne);
    static std::optional<EntreeFTP> analyserLigneDos(const QString &ligne);
    static EntreeFTP entree(const QString &nom, bool repertoire, qint64 taille);
};
