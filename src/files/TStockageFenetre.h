#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class TStockageIni;

// Range le placement de la fenêtre principale et l'état de ses options dans le stockage ini,
// et les restaure. Ne connaît pas les widgets : la fenêtre fournit un Environnement.
class TStockageFenetre {
public:
    // Placement au sens des fenêtres Windows, que le fichier garde tel quel.
    struct Placement {
        // 1 normale, 2 réduite (aussi quand toute l'application est en icône), 3 agrandie.
        int ShowCmd = 1;
        // 1 : position réduite fixée ; 2 : à rouvrir agrandie.
        int Flags = 0;
        QPoint PositionMini{-1, -1};
        QPoint PositionMaxi{-1, -1};
        // Rectangle de l'état normal, en pixels d'écran ; droite et bas exclus.
        int Gauche = 0;
        int Haut = 0;
        int Droite = 0;
        int Bas = 0;

        bool operator==(const Placement &) const = default;
    };

    enum class EtatFenetre { Normale, Agrandie };

    // Ce que la fenêtre met à disposition.
    class Environnement {
    public:
        virtual ~Environnement() = default;
        // Nom de la fenêtre, qui donne la section (« Fen_PrincipaleZidideror »).
        virtual QString nomFenetre() const = 0;
        // Placement du moment ; ShowCmd vaut 2 aussi quand l'application entière est en icône.
        virtual Placement placement() const = 0;
        // Applique rectangle normal, positions et drapeaux ; coupe d'abord le placement
        // automatique de la fenêtre.
        virtual void appliquerPlacement(const Placement &placement) = 0;
        virtual void fixerEtat(EtatFenetre etat) = 0;
        virtual void mettreApplicationEnIcone() = 0;
        // Résolution de l'écran de la fenêtre, en points par pouce.
        virtual int pixelsParPouce() const = 0;
        // Taille du bureau entier, tous moniteurs réunis.
        virtual QSize tailleBureau() const = 0;
        virtual bool pointSurMoniteur(QPoint point) const = 0;
        // État coché d'une option par nom de composant ; rien quand le composant n'existe pas.
        virtual std::optional<bool> etatCoche(const QString &composant) const = 0;
        // Change l'état coché ; un changement déclenche le traitement du clic de l'option.
        virtual void cocher(const QString &composant, bool coche) = 0;
    };

    static QStringList ProprietesParDefaut();

    // cheminStockage : « %FORM_NAME% » y est remplacé par le nom de la fenêtre ; le texte avant le
    // dernier « \ » donne la section. proprietes : « Composant.Checked », dans l'ordre d'écriture.
    TStockageFenetre(TStockageIni &ini, Environnement &environnement,
                     const QString &cheminStockage = QStringLiteral("%FORM_NAME%\\"),
                     const QStringList &proprietes = ProprietesParDefaut());

    QString section() const;
    // Suffixe des clés de position pour le bureau du moment, « (1920x1080) ».
    QString suffixeBureau() const;

    // Restaure placement, état et options. Une valeur non entière dans FormVersion, ShowCmd, Flags ou
    // PixelsPerInch arrête la restauration à ce point (ce qui précède reste) : faux, avec l'erreur.
    bool RestoreFormPlacement(QString *erreur = nullptr);
    // Range placement et options dans la copie en mémoire du stockage ini.
    void SaveFormPlacement();

private:
    struct ProprieteStockee {
        QString composant;
        QString cle;
    };

    QString valeurPosition(const QString &cle) const;

    TStockageIni &m_ini;
    Environnement &m_environnement;
    QString m_cheminStockage;
    QList<ProprieteStockee> m_proprietes;
};
