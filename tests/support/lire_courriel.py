#!/usr/bin/python3
"""Relit un courriel (octets sur l'entrée standard, tels que le serveur les a reçus) avec le
paquet email de Python, comme le ferait un lecteur de courriel, et écrit en JSON ce qu'il y lit :
sujet, noms et adresses de From, To et Sender, corps décodé (fins de ligne en LF), défauts
relevés par l'analyse. « nom_rfc » est le nom de From relu par le décodage strict des mots codés
(decode_header), qui ignore les blancs entre deux mots codés là où l'analyseur moderne en garde un.
"""
import email
import email.policy
import json
import sys
from email.header import decode_header, make_header


def adresses(message, nom, defauts):
    entete = message[nom]
    if entete is None:
        return []
    defauts.extend("%s : %s" % (nom, d) for d in entete.defects)
    return [{"nom": a.display_name, "adresse": a.addr_spec} for a in entete.addresses]


def main():
    octets = sys.stdin.buffer.read()
    message = email.message_from_bytes(octets, policy=email.policy.default)
    brut = email.message_from_bytes(octets, policy=email.policy.compat32)["From"]
    nom_rfc = None
    if brut is not None:
        nom_rfc = str(make_header(decode_header(brut.replace("\r\n", "").replace("\n", "")))).rsplit(" <", 1)[0]
    defauts = [str(d) for d in message.defects]
    sujet = message["Subject"]
    if sujet is not None:
        defauts.extend("Subject : %s" % d for d in sujet.defects)
    resultat = {
        "sujet": None if sujet is None else str(sujet),
        "de": adresses(message, "From", defauts),
        "a": adresses(message, "To", defauts),
        "expediteur": adresses(message, "Sender", defauts),
        "nom_rfc": nom_rfc,
        "corps": message.get_content().replace("\r\n", "\n"),
        "defauts": defauts,
    }
    json.dump(resultat, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
