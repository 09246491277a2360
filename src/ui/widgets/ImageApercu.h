#pragma once

#include <QImage>
#include <QSize>
#include <QStringList>
#include <QWidget>

class QLabel;

// Contrôle d'aperçu d'un emplacement d'image : l'aperçu centré sur un fond gris RGB(75,75,75),
// à sa taille s'il tient, sinon réduit par le filtre de Mitchell en gardant ses proportions.
// Un clic émet clique() ; un fichier local déposé depuis le gestionnaire de fichiers émet
// fichierDepose().
class ImageApercu : public QWidget {
    Q_OBJECT
    // Numéro de l'emplacement, 1 à 4 (A à D).
    Q_PROPERTY(int tag READ tag WRITE setTag)

public:
    static constexpr QRgb CouleurFond = 0xFF4B4B4B;

    explicit ImageApercu(QWidget *parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    const QImage &apercu() const { return m_apercu; }
    void setApercu(const QImage &apercu);

    // Noir opaque partout, taille gardée (après « Nouveau Tetravue »).
    void remplirEnNoir();

    // Note posée en bas de l'aperçu : les avertissements (en orange) puis ce que la dernière
    // création a fait de l'image. Rien n'est montré quand les deux sont vides.
    void setNote(const QStringList &avertissements, const QString &compteRendu);
    // Le texte de la note, une ligne par avertissement puis le compte rendu.
    QString note() const;

    // Suspend le repeint pendant qu'on change la géométrie de plusieurs contrôles.
    void setMiseAJourSuspendue(bool suspendue);
    bool miseAJourSuspendue() const { return !updatesEnabled(); }

signals:
    void clique();
    void fichierDepose(const QString &chemin);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    const QImage &imageAffichee(QSize taille);
    void placerNote();

    int m_tag = 0;
    QImage m_apercu;
    // Dernière mise à l'échelle, refaite seulement quand la taille affichée change.
    QImage m_cache;
    bool m_appuye = false;
    QStringList m_avertissements;
    QString m_compteRendu;
    QLabel *m_note = nullptr;
};
