#!/bin/sh
# Vérifie le paquet Debian de l'outil, construit par cpack depuis une construction terminée :
# exactement les fichiers d'une application de bureau, des dépendances qui tirent Qt et ses
# traductions, une entrée de bureau et un type MIME acceptés par les outils du bureau, et des
# programmes qui tournent une fois le paquet extrait.
# Usage : verifier_paquet.sh DOSSIER_DE_CONSTRUCTION VERSION
set -u
if [ $# -ne 2 ]; then
    echo "Usage : $0 DOSSIER_DE_CONSTRUCTION VERSION" >&2
    exit 2
fi
construction=$1
version=$2

for outil in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate xmllint update-mime-database file; do
    if ! command -v "$outil" >/dev/null 2>&1; then
        echo "ÉCHEC : $outil est introuvable (./test.sh installe les paquets nécessaires)." >&2
        exit 1
    fi
done

travail=$(mktemp -d "${TMPDIR:-/tmp}/paquet-tetravue.XXXXXX") || exit 1
trap 'rm -rf "$travail"' EXIT
trap 'exit 1' INT TERM

echecs=0
echec() {
    echo "ÉCHEC : $*" >&2
    echecs=$((echecs + 1))
}

# --- Construction du paquet, hors du dossier de construction (rien n'y est laissé) ---
if ! cpack -G DEB --config "$construction/CPackConfig.cmake" -B "$travail/sortie" >"$travail/cpack.log" 2>&1; then
    cat "$travail/cpack.log" >&2
    echo "ÉCHEC : cpack n'a pas construit le paquet." >&2
    exit 1
fi
deb="$travail/sortie/outil-tetravue_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    ls -l "$travail/sortie" >&2
    echo "ÉCHEC : paquet attendu introuvable : $(basename "$deb")" >&2
    exit 1
fi
echo "Paquet construit : $(basename "$deb") ($(wc -c <"$deb") octets)"

# --- Contenu : les fichiers attendus, et rien d'autre (ni banc de mesure, ni outil de construction) ---
dpkg-deb -c "$deb" >"$travail/contenu" || echec "dpkg-deb -c ne lit pas le paquet"
awk '$1 ~ /^-/ { print $NF }' "$travail/contenu" | sort >"$travail/fichiers"
{
    echo ./usr/bin/outil-tetravue
    echo ./usr/bin/tetravue-cli
    echo ./usr/share/applications/outil-tetravue.desktop
    echo ./usr/share/doc/outil-tetravue/Aide_Outil_Tetravue.pdf
    echo ./usr/share/doc/outil-tetravue/README.md
    for image in fenetre_principale fenetre_transfert apropos planche_diaporama; do
        echo "./usr/share/doc/outil-tetravue/docs/$image.png"
    done
    for taille in 16 22 24 32 48 64 128 256; do
        echo "./usr/share/icons/hicolor/${taille}x${taille}/apps/outil-tetravue.png"
    done
    echo ./usr/share/icons/hicolor/scalable/apps/outil-tetravue.svg
    echo ./usr/share/mime/packages/outil-tetravue.xml
} | sort >"$travail/attendus"
if ! diff -u "$travail/attendus" "$travail/fichiers" >"$travail/difference"; then
    cat "$travail/difference" >&2
    echec "le paquet ne contient pas exactement les fichiers attendus (- manquant, + en trop)"
fi
# Tout appartient à root ; les programmes sont exécutables par tous, le reste seulement lisible.
proprietaires=$(awk '$1 ~ /^-/ && $2 != "root/root" { print $NF }' "$travail/contenu")
[ -z "$proprietaires" ] || echec "fichiers qui n'appartiennent pas à root : $proprietaires"
for f in outil-tetravue tetravue-cli; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$f\$" "$travail/contenu" || echec "/usr/bin/$f n'est pas en rwxr-xr-x"
done
droits=$(awk '$1 ~ /^-/ && $NF !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $NF }' "$travail/contenu")
[ -z "$droits" ] || echec "fichiers de données qui ne sont pas en rw-r--r-- : $droits"

# --- Champs de contrôle : dépendances calculées par dpkg-shlibdeps, plus les traductions de Qt ---
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for dependance in qt6-translations-l10n libqt6widgets6 libqt6network6 libqt6gui6 libqt6core6 \
    libjpeg62-turbo zlib1g libc6 libstdc++6; do
    echo ", $depends," | grep -q ", $dependance[ ,]" || echec "Depends ne cite pas $dependance"
done
# Installable ici : chaque dépendance (ou une de ses variantes) est un paquet installé dans une
# version qui la satisfait, comme sur la machine qui a construit le paquet.
insatisfaites=$(echo "$depends" | tr ',' '\n' | while read -r dependance; do
    [ -n "$dependance" ] || continue
    satisfaite=non
    for variante in $(echo "$dependance" | tr -d ' ' | tr '|' ' '); do
        nom=${variante%%(*}
        installee=$(dpkg-query -W -f='${Status} ${Version}' "$nom" 2>/dev/null) || continue
        case $installee in "install ok installed "*) ;; *) continue ;; esac
        version_installee=${installee##* }
        contrainte=$(echo "$variante" | sed -n 's/^[^(]*(\([<>=]*\)\(.*\))$/\1 \2/p')
        if [ -z "$contrainte" ]; then
            satisfaite=oui
        else
            # shellcheck disable=SC2086
            set -- $contrainte
            case $1 in ">=") op=ge ;; "<=") op=le ;; ">>") op=gt ;; "<<") op=lt ;; "=") op=eq ;; *) op="" ;; esac
            [ -n "$op" ] && dpkg --compare-versions "$version_installee" "$op" "$2" && satisfaite=oui
        fi
        [ $satisfaite = oui ] && break
    done
    [ $satisfaite = oui ] || echo "$dependance"
done | paste -sd ';' - | sed 's/;/ ; /g')
[ -z "$insatisfaites" ] || echec "dépendances qu'aucun paquet installé ne satisfait : $insatisfaites"
[ "$(dpkg-deb -f "$deb" Package)" = outil-tetravue ] || echec "nom de paquet inattendu"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || echec "version du paquet différente de $version"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || echec "section différente de graphics"

# --- Extraction ---
racine="$travail/racine"
dpkg-deb -x "$deb" "$racine" || {
    echec "dpkg-deb -x n'extrait pas le paquet"
    exit 1
}

# Entrée de bureau : valide, et cohérente avec le programme, l'icône et le type MIME installés.
entree="$racine/usr/share/applications/outil-tetravue.desktop"
if ! desktop-file-validate "$entree" >"$travail/validation" 2>&1; then
    cat "$travail/validation" >&2
    echec "desktop-file-validate refuse l'entrée de bureau"
elif [ -s "$travail/validation" ]; then
    cat "$travail/validation" >&2
    echec "desktop-file-validate a des remarques sur l'entrée de bureau"
fi
valeur() { sed -n "s/^$1=//p" "$entree"; }
[ "$(valeur Exec)" = "outil-tetravue %f" ] || echec "Exec vaut « $(valeur Exec) »"
[ "$(valeur MimeType)" = "application/x-tetravue;" ] || echec "MimeType vaut « $(valeur MimeType) »"
[ "$(valeur Name)" = "Outil Tetravue" ] || echec "Name vaut « $(valeur Name) »"
valeur Comment | grep -q 'inscription' || echec "Comment n'est pas le commentaire français attendu"
valeur Categories | grep -q '^Graphics;Photography;' || echec "Categories vaut « $(valeur Categories) »"
[ -x "$racine/usr/bin/$(valeur Exec | cut -d' ' -f1)" ] || echec "Exec ne désigne pas un programme du paquet"
[ -f "$racine/usr/share/icons/hicolor/scalable/apps/$(valeur Icon).svg" ] ||
    echec "Icon ne désigne pas une icône du paquet"

# Type MIME : XML bien formé, et une base de types construite avec lui associe *.tvx au type.
xml="$racine/usr/share/mime/packages/outil-tetravue.xml"
xmllint --noout --nonet "$xml" || echec "xmllint refuse le XML du type MIME"
mime="$travail/mime"
mkdir -p "$mime/packages" && cp "$xml" "$mime/packages/"
if update-mime-database "$mime" >"$travail/mime.log" 2>&1; then
    grep -qx '[0-9]*:application/x-tetravue:\*\.tvx' "$mime/globs2" || echec "*.tvx n'est pas associé à application/x-tetravue"
    grep -qx 'application/x-tetravue:outil-tetravue' "$mime/icons" || echec "le type MIME n'a pas l'icône de l'outil"
    grep -qs "<comment xml:lang=\"fr\">[^<]*inscription Tetravue</comment>" "$mime/application/x-tetravue.xml" ||
        echec "le type MIME n'a pas de commentaire français"
else
    cat "$travail/mime.log" >&2
    echec "update-mime-database refuse le XML du type MIME"
fi

# Icônes : le SVG est du XML, chaque PNG a la taille de son dossier.
xmllint --noout --nonet "$racine/usr/share/icons/hicolor/scalable/apps/outil-tetravue.svg" ||
    echec "l'icône SVG n'est pas du XML bien formé"
for taille in 16 22 24 32 48 64 128 256; do
    png="$racine/usr/share/icons/hicolor/${taille}x${taille}/apps/outil-tetravue.png"
    file -b "$png" | grep -q "^PNG image data, $taille x $taille," ||
        echec "icône ${taille}x${taille} : $(file -b "$png")"
done

# Aide : un PDF complet, là où l'outil installé dans /usr/bin la cherche.
aide="$racine/usr/bin/../share/doc/outil-tetravue/Aide_Outil_Tetravue.pdf"
file -b "$aide" | grep -q '^PDF document' || echec "l'aide installée n'est pas un PDF : $(file -b "$aide")"
tail -c 64 "$aide" | grep -q '%%EOF' || echec "l'aide installée est tronquée"

# Programmes : des exécutables ELF débarrassés de leurs symboles de mise au point.
for f in outil-tetravue tetravue-cli; do
    description=$(file -b "$racine/usr/bin/$f")
    case $description in
    ELF*executable*", stripped" | ELF*"shared object"*", stripped") ;;
    *) echec "/usr/bin/$f : $description" ;;
    esac
done

# Le frontal sans fenêtre du paquet tourne depuis l'extraction et donne la version du paquet.
mkdir -p "$travail/maison"
if sortie=$(HOME="$travail/maison" "$racine/usr/bin/tetravue-cli" --version 2>&1); then
    echo "tetravue-cli --version : $sortie"
    [ "$sortie" = "Outil Tetravue, version $version" ] || echec "tetravue-cli --version affiche « $sortie »"
else
    echec "tetravue-cli --version échoue (code $?) : $sortie"
fi

if [ "$echecs" -ne 0 ]; then
    echo "$echecs vérification(s) du paquet en échec." >&2
    exit 1
fi
echo "Paquet vérifié."
