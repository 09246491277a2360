#pragma once

class QApplication;

// Le style « Vezadizo » : un thème sombre maison appliqué à toute l'application,
// fenêtres et boîtes de dialogue communes comprises.
namespace StyleVezadizo {
void appliquer(QApplication &application);

// Rend la police Tahoma disponible (ou son équivalent libre aux mêmes métriques).
void chargerPolices();
} // namespace StyleVezadizo
