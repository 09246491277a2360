#!/bin/sh
# Refait la planche du diaporama de l'inscription d'exemple montrée par le README : les quatre
# paysages de la capture de la fenêtre, la vraie création par tetravue-cli, puis huit instants
# rendus par le lecteur de l'outil. Aucun écran n'est nécessaire.
# Usage : scripts/planche_diaporama.sh [DOSSIER_DE_CONSTRUCTION]
cd "$(dirname "$0")/.." || exit 1
. ./scripts/commun.sh
installer_paquets $PAQUETS_CONSTRUCTION
construction="${1:-build}"
configurer "$construction" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$construction" -j "$(nproc)" --target tetravue-cli photos_exemple || exit 1

temp=$(mktemp -d) || exit 1
trap 'rm -rf "$temp"' EXIT
"$construction/docs/photos_exemple" "$temp" >/dev/null || exit 1
"$construction/bin/tetravue-cli" creer --adherent 01-2345-6789 --titre Saisons --prenom Zoé --nom Martin \
    --mail zoe.martin@exemple.fr --dossier "$temp/travail" \
    "$temp/Printemps.jpg" "$temp/Été.jpg" "$temp/Automne.jpg" "$temp/Hiver.jpg" || exit 1
QT_QPA_PLATFORM=offscreen "$construction/bin/tetravue-cli" diaporama "$temp/travail/0123456789-Saisons.pte" \
    --planche docs/planche_diaporama.png || exit 1
