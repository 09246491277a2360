#pragma once

class QCoreApplication;

// Textes de Qt lui-même en français (boutons standard, menus contextuels des champs, boîtes de
// choix de fichier, messages d'erreur d'entrée-sortie), quelle que soit la langue du système :
// l'outil parle français. Sans les traductions installées, Qt garde ses textes anglais.
namespace TraductionsFrancaises {
void installer(QCoreApplication &application);
}
