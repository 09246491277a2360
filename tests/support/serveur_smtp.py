#!/usr/bin/python3
"""Serveur SMTP de test (aiosmtpd) sur 127.0.0.1, authentification exigée sans TLS.

Chaque authentification et chaque message reçu sont écrits dans le journal (une ligne JSON
chacun) : enveloppe et octets exacts du message. Le port choisi est annoncé sur la sortie par
« PRET <port> ». Le serveur s'arrête sur SIGTERM ou à la fermeture de son entrée standard.
"""
import argparse
import base64
import json
import signal
import socket
import sys
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Journal:
    def __init__(self, chemin):
        self.chemin = chemin
        self.verrou = threading.Lock()

    def ecrire(self, entree):
        with self.verrou, open(self.chemin, "a", encoding="utf-8") as f:
            f.write(json.dumps(entree) + "\n")
            f.flush()


class Authentificateur:
    def __init__(self, compte, mot_de_passe, journal):
        self.compte = compte.encode("utf-8")
        self.mot_de_passe = mot_de_passe.encode("utf-8")
        self.journal = journal

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            self.journal.ecrire({"type": "auth", "mecanisme": mechanism, "compte": "", "acceptee": False})
            return AuthResult(success=False, handled=False)
        acceptee = auth_data.login == self.compte and auth_data.password == self.mot_de_passe
        self.journal.ecrire({"type": "auth", "mecanisme": mechanism,
                             "compte": auth_data.login.decode("latin-1"), "acceptee": acceptee})
        return AuthResult(success=acceptee, handled=False)


class Gestionnaire:
    def __init__(self, journal):
        self.journal = journal

    async def handle_DATA(self, server, session, envelope):
        self.journal.ecrire({
            "type": "message",
            "expediteur": envelope.mail_from,
            "destinataires": list(envelope.rcpt_tos),
            "octets": base64.b64encode(envelope.original_content or b"").decode("ascii"),
        })
        return "250 2.0.0 Message accepte"


def port_libre():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--compte", required=True)
    parser.add_argument("--mot-de-passe", required=True)
    parser.add_argument("--journal", required=True)
    args = parser.parse_args()

    journal = Journal(args.journal)
    controleur = None
    # Le port libre peut être pris entre-temps : quelques essais suffisent.
    for _ in range(5):
        try:
            controleur = Controller(
                Gestionnaire(journal), hostname="127.0.0.1", port=port_libre(),
                authenticator=Authentificateur(args.compte, args.mot_de_passe, journal),
                auth_required=True, auth_require_tls=False, decode_data=False)
            controleur.start()
            break
        except Exception as erreur:  # port pris, serveur lent à démarrer
            print("essai : %s" % erreur, file=sys.stderr)
            controleur = None
            time.sleep(0.2)
    if controleur is None:
        print("ECHEC", flush=True)
        return 1

    fin = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: fin.set())
    signal.signal(signal.SIGINT, lambda *_: fin.set())

    def surveiller_entree():
        sys.stdin.read()
        fin.set()

    threading.Thread(target=surveiller_entree, daemon=True).start()
    print("PRET %d" % controleur.port, flush=True)
    while not fin.wait(0.2):
        pass
    controleur.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
