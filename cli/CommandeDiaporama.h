#pragma once

#include <QStringList>

class QTextStream;

// « tetravue-cli diaporama » : une image du spectacle, ou sa planche contact, rendue en PNG par
// le même cœur que le lecteur de la fenêtre. Demande une application graphique (sans écran).
namespace CommandeDiaporama {

extern const QString Usage;

// Codes de sortie de CommandesCli : 0 image écrite d'un projet complet, 1 échec ou projet
// incomplet (l'image est écrite quand même), 2 ligne mal formée.
int executer(const QStringList &arguments, QTextStream &sortie, QTextStream &erreur);

} // namespace CommandeDiaporama
