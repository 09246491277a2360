#!/bin/sh
# Refait la capture de la fenêtre principale montrée par le README, sous un écran virtuel Xvfb.
# Usage : scripts/capture_fenetre.sh [DOSSIER_DE_CONSTRUCTION]
cd "$(dirname "$0")/.." || exit 1
. ./scripts/commun.sh
installer_paquets $PAQUETS_CONSTRUCTION qt6-qpa-plugins xvfb xauth
construction="${1:-build}"
construire "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$construction" --target capture_fenetre || exit 1
# Garde-fou : un serveur X virtuel bloqué ne doit pas suspendre le script.
QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$construction/docs/capture_fenetre" docs/fenetre_principale.png || exit 1
echo "Capture écrite dans docs/fenetre_principale.png"
