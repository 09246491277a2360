#!/bin/sh
# Lancé par « unshare --mount --propagation private » : les montages ci-dessous n'existent que
# pour ce vsftpd et ses sessions, et disparaissent avec eux (rien n'est laissé monté après un
# test interrompu). L'utilisateur du compte n'existe que dans ces copies de passwd et shadow.
#
# lancer_vsftpd.sh ETAT CAPACITE UID
#   ETAT      dossier qui contient passwd, shadow, vsftpd.conf, la racine servie « racine » et
#             les listes « dossiers » (à l'utilisateur) et « dossiers_proteges » (laissés à root,
#             où l'utilisateur ne peut rien écrire), un chemin par ligne
#   CAPACITE  octets du tmpfs monté sur la racine (disque plein au-delà) ; 0 : le disque
#   UID       propriétaire des dossiers de l'utilisateur
set -e
etat=$1
capacite=$2
uid=$3
mount --bind "$etat/passwd" /etc/passwd
mount --bind "$etat/shadow" /etc/shadow
if [ "$capacite" -gt 0 ]; then
    mount -t tmpfs -o "size=$capacite,mode=0755" tetravue-essai "$etat/racine"
fi
while IFS= read -r dossier; do
    [ -n "$dossier" ] || continue
    mkdir -p "$etat/racine/$dossier"
    chown "$uid:$uid" "$etat/racine/$dossier"
done < "$etat/dossiers"
while IFS= read -r dossier; do
    [ -n "$dossier" ] || continue
    mkdir -p "$etat/racine/$dossier"
done < "$etat/dossiers_proteges"
exec /usr/sbin/vsftpd "$etat/vsftpd.conf"
