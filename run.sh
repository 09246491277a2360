#!/bin/sh
# Installe ce qui manque, construit l'Outil Tetravue dans build/ et le lance.
cd "$(dirname "$0")" || exit 1
. ./scripts/commun.sh
installer_paquets $PAQUETS_CONSTRUCTION
construire build -DCMAKE_BUILD_TYPE=RelWithDebInfo
exec ./build/bin/outil-tetravue "$@"
