#!/bin/sh
# Installe ce qui manque, construit, puis lance toute la suite de tests : construction normale,
# construction assainie (AddressSanitizer + UndefinedBehaviorSanitizer), rejeu des corpus de fuzz.
cd "$(dirname "$0")" || exit 1
. ./scripts/commun.sh
installer_paquets $PAQUETS_CONSTRUCTION $PAQUETS_TESTS

# Les tests tournent sous une locale française : elle doit exister.
if ! locale -a 2>/dev/null | grep -qi '^fr_FR\.utf-\?8$'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "La locale fr_FR.UTF-8 manque ; générez-la avec :"
        echo "  sudo sh -c \"sed -i 's/^# *fr_FR.UTF-8/fr_FR.UTF-8/' /etc/locale.gen && locale-gen\""
        exit 1
    fi
    grep -q '^fr_FR.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null || echo 'fr_FR.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null || exit 1
fi

export LC_ALL=fr_FR.UTF-8
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
statut=0

echo "== Construction =="
construire build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTETRAVUE_WERROR=ON
echo "== Suite de tests =="
ctest --test-dir build --output-on-failure -j 2 -LE corpus || statut=1

echo "== Construction assainie (ASan + UBSan) =="
construire build-asan -DCMAKE_BUILD_TYPE=Debug -DTETRAVUE_SANITIZE=ON -DTETRAVUE_WERROR=ON -DTETRAVUE_BENCH=OFF
echo "== Suite de tests assainie =="
ctest --test-dir build-asan --output-on-failure -j 2 -LE corpus || statut=1

echo "== Rejeu des corpus de fuzz (construction assainie) =="
ctest --test-dir build-asan --output-on-failure -j 2 -L corpus || statut=1

# La construction simple, avec le générateur par défaut de CMake (Makefiles) et sans type de
# construction, comme « cmake -S . -B build && cmake --build build », doit marcher aussi : l'outil et
# la ligne de commande suffisent à le montrer.
echo "== Construction avec le générateur Makefiles =="
if [ ! -f build-make/Makefile ]; then
    cmake -S . -B build-make -G "Unix Makefiles" -DTETRAVUE_WERROR=ON -DTETRAVUE_TESTS=OFF \
        -DTETRAVUE_BENCH=OFF || statut=1
fi
cmake --build build-make -j "$(nproc)" --target outil-tetravue tetravue-cli || statut=1
exit $statut
