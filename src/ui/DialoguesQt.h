#pragma once

#include "platform/Dialogues.h"

#include <QPointer>

class QWidget;

// Dialogues de l'outil : boîtes Qt, possédées par la fenêtre donnée.
class DialoguesQt : public Dialogues {
public:
    explicit DialoguesQt(QWidget *proprietaire = nullptr);
    void setProprietaire(QWidget *proprietaire);

    void afficherMessage(const QString &texte, const QString &titre, Icone icone) override;
    bool proposerAction(const QString &texte, const QString &action, const QString &titre,
                        Icone icone) override;
    Reponse poserQuestion(const QString &titreFenetre, const QString &instruction, const QString &contenu,
                          Reponse parDefaut = Reponse::Oui) override;
    std::optional<QString> choisirFichierAOuvrir(const ParametresFichier &parametres) override;
    std::optional<QString> choisirFichierAEnregistrer(const ParametresFichier &parametres) override;
    std::optional<QString> choisirDossier(const QString &dossierInitial) override;

    // « Images JPEG|*.jpg;*.jpeg|Tous les fichiers|*.* » devient « Images JPEG (*.jpg *.jpeg) » et
    // « Tous les fichiers (*) » ; un libellé qui montre déjà ses motifs ne les reçoit pas deux fois.
    static QStringList filtresQt(const QString &filtre);

private:
    QWidget *proprietaire() const;
    QPointer<QWidget> m_proprietaire;
};
