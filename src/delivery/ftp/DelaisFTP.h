#pragma once

// Délais d'attente d'une session FTP, en millisecondes. Ce sont des délais d'inactivité : chacun
// repart tant que le serveur avance (réponse, octets reçus ou pris). Les tests les raccourcissent
// par les constantes de déploiement.
struct DelaisFTP {
    int connexionMs = 15000;        // joindre le serveur
    int reponseMs = 30000;          // chaque réponse sur la connexion de commande
    int ouvertureDonneesMs = 60000; // le serveur ouvre la connexion de données (mode actif)
    int donneesMs = 30000;          // inactivité de la connexion de données
    int fermetureMs = 5000;         // réponse à QUIT
};
