#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>

// Une Tetravue créée par le vrai cœur de Créer à partir de quatre photos unies, chacune de sa
// couleur : dans une image du spectacle, chaque photo se retrouve à sa couleur.
class TetravueDeTest {
public:
    enum Photo { A, B, C, D };

    // A rouge, B vert, C bleu, D jaune ; le titre blanc n'est aucune des quatre.
    static QColor couleur(int photo);

    // Ce que montre une photo à la place de sa couleur unie (une photo texturée pour une mesure).
    using Image = std::function<QImage(int photo, const QSize &taille)>;

    // Écrit les photos sous `dossier`, crée la Tetravue (01-2345-6789, « Saisons ») dans
    // dossier/travail/ et rend le chemin du projet ; vide, avec la raison, en cas d'échec.
    static QString creer(const QString &dossier, const std::array<QSize, 4> &tailles, bool sansSeparateurs,
                         bool adapterLargeur, QString *erreur, const Image &image = {});

    // Boîte englobante des pixels de la couleur de la photo ; rien quand il n'y en a aucun.
    static std::optional<QRect> boite(const QImage &image, int photo);
    // Boîte englobante des pixels non noirs de la zone.
    static std::optional<QRect> boiteNonNoire(const QImage &image, const QRect &zone);
    // Intensité moyenne (R + V + B) / 3 de la zone.
    static double intensiteMoyenne(const QImage &image, const QRect &zone);
};
