#pragma once

class QApplication;

// Mise en place de l'application, la même pour l'outil, ses captures et les tests de ses fenêtres :
// identité auprès du bureau, textes de Qt en français, style « Vezadizo ».
namespace PreparationApplication {

// À appeler une fois l'application créée, avant toute fenêtre.
void preparer(QApplication &application);

} // namespace PreparationApplication
