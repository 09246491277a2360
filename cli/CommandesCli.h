#pragma once

#include <QStringList>

class OperationsShell;
class QTextStream;

// Les commandes de tetravue-cli : créer, exporter et emballer une inscription sans la fenêtre,
// avec le même cœur et les mêmes règles qu'elle.
namespace CommandesCli {

// Codes de sortie : 0 quand la commande a fait tout son travail ; 130 (128 + SIGINT, l'usage des
// interpréteurs de commandes) quand l'utilisateur l'a interrompue.
enum CodeSortie { Succes = 0, Echec = 1, Usage = 2, Interrompu = 130 };

// `arguments` sans le nom du programme. Les messages vont sur `erreur`, les résultats sur `sortie`.
int executer(const QStringList &arguments, QTextStream &sortie, QTextStream &erreur,
             const OperationsShell &shell);

} // namespace CommandesCli
