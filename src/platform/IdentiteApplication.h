#pragma once

// Identité de l'outil auprès du bureau. Le nom de l'application fixe le dossier de configuration
// de l'utilisateur (~/.config/Outil Tetravue/) où vont les préférences quand le dossier de
// l'exécutable n'est pas inscriptible ; le nom de l'entrée de bureau relie les fenêtres à
// l'entrée installée (icône, nom dans la barre des tâches, y compris sous Wayland).
namespace IdentiteApplication {

inline constexpr const char NomApplication[] = "Outil Tetravue";
inline constexpr const char EntreeBureau[] = "outil-tetravue";

// À appeler une fois l'application créée, avant toute fenêtre.
void appliquer();

} // namespace IdentiteApplication
