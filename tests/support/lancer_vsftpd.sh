#!/bin/sh
# Lancé par « unshare --mount --propagation private » : les montages ci-dessous n'existent que
# pour ce vsftpd et ses sessions, et disparaissent avec eux (rien n'est laissé monté après un
# test interrompu). L'utilisateur du compte n'existe que dans ces copies de passwd et shadow.
#
# lancer_vsftpd.sh ETAT CAPACITE UID DOSSIER...
#   ETAT      dossier qui contient passwd, shadow, vsftpd.conf et la racine servie « racine »
#   CAPACITE  octets du tmpfs monté sur la racine (disque plein au-delà) ; 0 : le disque
#   UID       propriétaire des dossiers créés sous la racine (l'utilisateur du compte)
set -e
etat=$1
capacite=$2
uid=$3
shift 3
mount --bind "$etat/passwd" /etc/passwd
mount --bind "$etat/shadow" /etc/shadow
if [ "$capacite" -gt 0 ]; then
    mount -t tmpfs -o "size=$capacite,mode=0755" tetravue-essai "$etat/racine"
fi
for dossier in "$@"; do
    mkdir -p "$etat/racine/$dossier"
    chown "$uid:$uid" "$etat/racine/$dossier"
done
exec /usr/sbin/vsftpd "$etat/vsftpd.conf"
