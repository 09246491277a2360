#pragma once

#include "delivery/ConstantesDeploiement.h"
#include "support/DialoguesScriptes.h"
#include "support/ShellDeTest.h"

#include <QColor>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>

class TFen_PrincipaleZidideror;

// Un utilisateur neuf devant la fenêtre principale : un dossier personnel temporaire (HOME, donc
// ses Documents), des dialogues scriptés, un bureau de test. La fenêtre s'ouvre à la demande.
class BancFenetre {
public:
    QTemporaryDir maison;
    DialoguesScriptes dialogues;
    ShellDeTest shell;
    std::unique_ptr<TFen_PrincipaleZidideror> fenetre;

    BancFenetre();
    virtual ~BancFenetre();
    BancFenetre(const BancFenetre &) = delete;
    BancFenetre &operator=(const BancFenetre &) = delete;

    // Crée la fenêtre (qui lit ses préférences et prépare ses dossiers), avec les serveurs donnés.
    TFen_PrincipaleZidideror &ouvrir();
    TFen_PrincipaleZidideror &ouvrir(const ConstantesDeploiement &constantes);

    QString documents() const;
    QString preferences() const;
    // Une photographie JPEG unie de la taille donnée, écrite dans le dossier personnel.
    QString photo(const QString &nom, QSize taille = QSize(64, 48),
                  QColor couleur = QColor(200, 120, 40)) const;
    // Un fichier quelconque du dossier personnel.
    QString fichier(const QString &nom, const QByteArray &octets) const;
    // Un fichier du dossier de travail de la fenêtre ouverte.
    QString fichierDeTravail(const QString &nom, const QByteArray &octets) const;
    // L'emplacement 1 à 4 reçoit la photographie par sa boîte d'ouverture.
    void choisir(int emplacement, const QString &chemin);
};
