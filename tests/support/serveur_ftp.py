"""Serveur FTP de test (pyftpdlib) sur 127.0.0.1, port libre.

Écrit « PORT <n> » sur la sortie standard quand il écoute, puis sert jusqu'à la fermeture
de son entrée standard (le processus parent qui disparaît l'arrête donc aussi) ou SIGTERM.
"""
import argparse
import errno
import logging
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def taille_dossier(racine):
    total = 0
    for dossier, _, fichiers in os.walk(racine):
        for nom in fichiers:
            try:
                total += os.path.getsize(os.path.join(dossier, nom))
            except OSError:
                pass
    return total


class FichierBorne:
    """Fichier ouvert en écriture qui manque de place comme un disque plein (ENOSPC)."""

    def __init__(self, fichier, reste):
        self._fichier = fichier
        self._reste = reste

    def write(self, octets):
        if len(octets) > self._reste:
            self._fichier.write(octets[:self._reste])
            self._reste = 0
            raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
        self._reste -= len(octets)
        return self._fichier.write(octets)

    def __getattr__(self, nom):
        return getattr(self._fichier, nom)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--racine", required=True)
    parser.add_argument("--utilisateur", required=True)
    parser.add_argument("--mot-de-passe", required=True)
    parser.add_argument("--dossier", action="append", default=[])
    parser.add_argument("--sans-mlsd", action="store_true",
                        help="retire MLST/MLSD pour forcer les listes LIST")
    parser.add_argument("--protege", action="append", default=[],
                        help="dossier visible où l'utilisateur ne peut rien écrire")
    parser.add_argument("--debit", type=int, default=0,
                        help="octets reçus par seconde sur une connexion de données")
    parser.add_argument("--quota", type=int, default=0,
                        help="place totale du dossier servi, au-delà : disque plein")
    args = parser.parse_args()

    for dossier in args.dossier + args.protege:
        os.makedirs(os.path.join(args.racine, dossier.strip("/")), exist_ok=True)

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.utilisateur, args.mot_de_passe, args.racine, perm="elradfmwMT")
    for dossier in args.protege:
        authorizer.override_perm(args.utilisateur, os.path.join(args.racine, dossier.strip("/")),
                                 perm="elr", recursive=True)

    class Gestionnaire(FTPHandler):
        pass

    Gestionnaire.authorizer = authorizer
    if args.debit > 0:
        class DonneesLentes(ThrottledDTPHandler):
            read_limit = args.debit
        Gestionnaire.dtp_handler = DonneesLentes
    if args.quota > 0:
        class SystemeBorne(AbstractedFS):
            def open(self, filename, mode):
                fichier = super().open(filename, mode)
                if "w" not in mode and "a" not in mode:
                    return fichier
                occupe = taille_dossier(args.racine)
                return FichierBorne(fichier, max(0, args.quota - occupe))
        Gestionnaire.abstracted_fs = SystemeBorne
    # Un mauvais mot de passe est refusé tout de suite (pas de pause de 3 s).
    Gestionnaire.auth_failed_timeout = 0
    # Mode actif : PORT/EPRT vers l'adresse même du client (127.0.0.1) seulement.
    Gestionnaire.permit_foreign_addresses = False
    Gestionnaire.permit_privileged_ports = False
    if args.sans_mlsd:
        commandes = dict(FTPHandler.proto_cmds)
        commandes.pop("MLSD", None)
        commandes.pop("MLST", None)
        Gestionnaire.proto_cmds = commandes

    serveur = FTPServer(("127.0.0.1", 0), Gestionnaire)
    port = serveur.socket.getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()

    def surveiller_entree():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    threading.Thread(target=surveiller_entree, daemon=True).start()
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    serveur.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
