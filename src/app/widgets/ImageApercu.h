/*
 * Declares the preview widget, which keeps the shown image in m_apercu, repaints after each change
 * and exposes the signals clique and fichierDepose; setMiseAJourSuspendue turns its repaints off
 * and back on.
 */
#pragma once

#include <QImage>
#include <QWidget>

class ImageApercu : public QWidget {
    Q_OBJECT

public:
    explicit ImageApercu(QWidget *parent = nullptr);
    void setApercu(const QImage &apercu);
    const QImage &apercu() const { return m_apercu; }
    void remplirEnNoir();
    void setMiseAJourSuspendue(bool suspendue);

signals:
    void clique();
    void fichierDepose(const QString &chemin);

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;

private:
    QImage m_apercu;
};
