#!/bin/sh
# Refait les captures montrées par le README, sous un écran virtuel Xvfb : la fenêtre principale
# (docs/fenetre_principale.png), la fenêtre de transfert en plein envoi (docs/fenetre_transfert.png)
# et la boîte « A propos » (docs/apropos.png). Données fictives, aucun fichier de l'utilisateur.
# Usage : scripts/capture_fenetre.sh [DOSSIER_DE_CONSTRUCTION]
cd "$(dirname "$0")/.." || exit 1
. ./scripts/commun.sh
installer_paquets $PAQUETS_CONSTRUCTION qt6-qpa-plugins xvfb xauth
construction="${1:-build}"
configurer "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$construction" -j "$(nproc)" --target capture_fenetre || exit 1
# Garde-fou : un serveur X virtuel bloqué ne doit pas suspendre le script.
QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$construction/docs/capture_fenetre" docs || exit 1
echo "Captures écrites dans docs/"
