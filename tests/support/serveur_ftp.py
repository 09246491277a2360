"""Serveur FTP de test (pyftpdlib) sur 127.0.0.1, port libre.

Écrit « PORT <n> » sur la sortie standard quand il écoute, puis sert jusqu'à la fermeture
de son entrée standard (le processus parent qui disparaît l'arrête donc aussi) ou SIGTERM.
"""
import argparse
import logging
import os
import signal
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--racine", required=True)
    parser.add_argument("--utilisateur", required=True)
    parser.add_argument("--mot-de-passe", required=True)
    parser.add_argument("--dossier", action="append", default=[])
    parser.add_argument("--sans-mlsd", action="store_true",
                        help="retire MLST/MLSD pour forcer les listes LIST")
    args = parser.parse_args()

    for dossier in args.dossier:
        os.makedirs(os.path.join(args.racine, dossier.strip("/")), exist_ok=True)

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.utilisateur, args.mot_de_passe, args.racine, perm="elradfmwMT")

    class Gestionnaire(FTPHandler):
        pass

    Gestionnaire.authorizer = authorizer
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
