#!/usr/bin/python3
"""Serveur SMTP de test (aiosmtpd) sur 127.0.0.1, authentification exigée sans TLS.

Chaque authentification et chaque message reçu sont écrits dans le journal (une ligne JSON
chacun) : enveloppe et octets exacts du message. Le port choisi (libre, ou celui de --port pour un
relais qu'on relance) est annoncé sur la sortie par « PRET <port> ». Le serveur s'arrête sur
SIGTERM ou à la fermeture de son entrée standard.

--mecanisme limite les mécanismes AUTH offerts ; --refuser-destinataire fait répondre 550 au
RCPT TO de cette adresse. AUTH PLAIN note l'identité d'autorisation reçue et, comme un serveur
courant, n'accepte qu'une identité vide ou égale au compte.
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
from aiosmtpd.smtp import MISSING, AuthResult, LoginPassword

# Mécanismes qu'aiosmtpd sait conduire lui-même.
MECANISMES = ("LOGIN", "PLAIN")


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
    def __init__(self, journal, compte, mot_de_passe, refuses):
        self.journal = journal
        self.compte = compte.encode("utf-8")
        self.mot_de_passe = mot_de_passe.encode("utf-8")
        self.refuses = {r.lower() for r in refuses}

    async def auth_PLAIN(self, server, args):
        if len(args) == 1:
            donnees = await server.challenge_auth("")
            if donnees is MISSING:
                return AuthResult(success=False)
        else:
            try:
                donnees = base64.b64decode(args[1].encode(), validate=True)
            except ValueError:
                await server.push("501 5.5.2 Can't decode base64")
                return AuthResult(success=False, handled=True)
        morceaux = donnees.split(b"\0")
        if len(morceaux) != 3:
            await server.push("501 5.5.2 Can't split auth value")
            return AuthResult(success=False, handled=True)
        autorisation, compte, mot_de_passe = morceaux
        acceptee = (autorisation in (b"", compte) and compte == self.compte
                    and mot_de_passe == self.mot_de_passe)
        self.journal.ecrire({"type": "auth", "mecanisme": "PLAIN", "compte": compte.decode("latin-1"),
                             "autorisation": autorisation.decode("latin-1"), "acceptee": acceptee})
        return AuthResult(success=acceptee, handled=False,
                          auth_data=LoginPassword(compte, mot_de_passe) if acceptee else None)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in self.refuses:
            return "550 5.1.1 <%s>: destinataire refuse" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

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
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--mecanisme", action="append", default=[])
    parser.add_argument("--refuser-destinataire", action="append", default=[])
    args = parser.parse_args()

    offerts = {m.upper() for m in args.mecanisme} or set(MECANISMES)
    exclus = [m for m in MECANISMES if m not in offerts]
    journal = Journal(args.journal)
    controleur = None
    # Le port libre peut être pris entre-temps : quelques essais suffisent.
    for _ in range(5):
        try:
            controleur = Controller(
                Gestionnaire(journal, args.compte, args.mot_de_passe, args.refuser_destinataire),
                hostname="127.0.0.1", port=args.port or port_libre(),
                authenticator=Authentificateur(args.compte, args.mot_de_passe, journal),
                auth_required=True, auth_require_tls=False, auth_exclude_mechanism=exclus,
                decode_data=False)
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
