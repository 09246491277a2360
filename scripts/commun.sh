# Fonctions partagées par run.sh et test.sh (à sourcer depuis la racine du projet).

PAQUETS_CONSTRUCTION="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev \
libjpeg62-turbo-dev liblcms2-dev zlib1g-dev fonts-wine fonts-dejavu-core xdg-utils qt6-translations-l10n \
librsvg2-bin dpkg-dev"
PAQUETS_TESTS="python3 python3-pyftpdlib python3-aiosmtpd vsftpd unzip zip libarchive-tools libjpeg-turbo-progs \
imagemagick colord-data libvips-tools locales xvfb xauth curl desktop-file-utils libxml2-utils shared-mime-info file"

# Installe les paquets Debian manquants. Sans les droits d'administration, affiche la ligne
# apt-get exacte à lancer et s'arrête.
installer_paquets() {
    manquants=""
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            manquants="$manquants $p"
        fi
    done
    [ -z "$manquants" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Paquets manquants :$manquants"
        echo "Installez-les avec :"
        echo "  sudo apt-get install -y$manquants"
        exit 1
    fi
    echo "Installation des paquets manquants :$manquants"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq || exit 1
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $manquants || exit 1
    # Sous systemd, le paquet vsftpd démarre aussitôt un serveur FTP système sur le port 21 : les
    # tests lancent le leur, celui-là n'a pas à rester. Sans systemctl (conteneur), rien à faire.
    case " $manquants " in
    *" vsftpd "*)
        if [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
            systemctl disable --now vsftpd >/dev/null 2>&1 || true
        fi
        ;;
    esac
}

# Configure le dossier de construction donné, une seule fois ; options CMake en plus.
configurer() {
    dossier="$1"
    shift
    if [ ! -f "$dossier/build.ninja" ]; then
        cmake -S . -B "$dossier" -G Ninja "$@" || exit 1
    fi
}

# Configure (une seule fois) puis construit tout dans le dossier donné ; options CMake en plus.
construire() {
    configurer "$@"
    cmake --build "$1" -j "$(nproc)" || exit 1
}
