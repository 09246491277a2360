#pragma once

#include <QByteArray>
#include <QRgb>
#include <QString>

#include <memory>

// Conversion des couleurs d'une photographie vers sRGB d'après le profil ICC qu'elle embarque
// (seule unité du projet qui parle à LittleCMS). Un projecteur lit tout fichier sans profil comme
// du sRGB : une photo en Adobe RGB livrée telle quelle y paraîtrait terne et décalée.
class ConversionCouleur {
public:
    // Disposition des pixels donnés à convertir.
    enum class Entree {
        Rvb,         // quatre octets par pixel, disposition de QImage::Format_ARGB32 en mémoire
        Cmjn,        // quatre octets C, M, J, N ; 255 = encre pleine
        CmjnInverse, // idem, encres inversées (marqueur Adobe : 255 = sans encre)
        Gris,        // un octet par pixel
    };

    // Aucune conversion : pas de profil, ou profil équivalent à sRGB, ou profil écarté.
    ConversionCouleur() = default;

    // Analyse le profil embarqué (vide : aucun). Un profil abîmé ou d'un autre espace de
    // couleurs est écarté avec une remarque, jamais une erreur.
    static ConversionCouleur Preparer(const QByteArray &icc, Entree entree);
    // Un profil présent mais inutilisable (morceaux manquants) : rien à convertir, une remarque.
    static ConversionCouleur Ecarter(const QString &remarque);

    bool active() const { return m_transformation != nullptr; }
    // Nom du profil converti (sa description), vide quand rien n'est converti.
    const QString &nomProfil() const { return m_nom; }
    // Pourquoi un profil présent n'a pas servi, vide sinon.
    const QString &remarque() const { return m_remarque; }

    // Convertit `nombre` pixels vers sRGB, opaques ; `sortie` peut être `entree` (Rvb).
    void Convertir(const unsigned char *entree, QRgb *sortie, int nombre) const;

    struct Transformation;

private:
    std::shared_ptr<const Transformation> m_transformation;
    QString m_nom;
    QString m_remarque;
};
