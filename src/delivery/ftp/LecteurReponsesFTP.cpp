#include "delivery/ftp/LecteurReponsesFTP.h"

namespace {

bool estChiffre(char c) {
    return c >= '0' && c <= '9';
}

// Code en tête de ligne : trois chiffres, le premier de 1 à 5 ; -1 sinon.
int codeEnTete(const QByteArray &ligne) {
    if (ligne.size() < 3 || !estChiffre(ligne[0]) || !estChiffre(ligne[1]) || !estChiffre(ligne[2]))
        return -1;
    if (ligne[0] < '1' || ligne[0] > '5')
        return -1;
    return (ligne[0] - '0') * 100 + (ligne[1] - '0') * 10 + (ligne[2] - '0');
}

} // namespace

void LecteurReponsesFTP::ajouter(QByteArrayView donnees) {
    qsizetype debut = 0;
    while (!enErreur() && debut < donnees.size()) {
        const qsizetype fin = donnees.indexOf('\n', debut);
        const qsizetype bout = (fin < 0 ? donnees.size() : fin) - debut;
        // Une place de plus pour le CR final, qui ne compte pas dans la ligne.
        if (m_ligne.size() + bout > LongueurMaxLigne + 1) {
            echouer(QStringLiteral("ligne de réponse trop longue (plus de %1 octets)").arg(LongueurMaxLigne));
            return;
        }
        m_ligne.append(donnees.sliced(debut, bout));
        if (fin < 0)
            return;
        debut = fin + 1;
        QByteArray ligne;
        ligne.swap(m_ligne);
        if (ligne.endsWith('\r'))
            ligne.chop(1);
        traiterLigne(ligne);
    }
}

void LecteurReponsesFTP::traiterLigne(const QByteArray &brute) {
    const int code = codeEnTete(brute);
    const QString texte = QString::fromUtf8(brute);
    if (m_enCours.code == 0) {
        // Première ligne : « 123 texte », « 123-texte » ou « 123 » seul.
        if (code < 0 || (brute.size() > 3 && brute[3] != ' ' && brute[3] != '-')) {
            echouer(QStringLiteral("réponse illisible « %1 »").arg(texte.left(80)));
            return;
        }
        ReponseFTP reponse;
        reponse.code = code;
        reponse.lignes << texte;
        if (brute.size() > 3 && brute[3] == '-') {
            m_enCours = reponse;
            return;
        }
        if (m_pretes.size() >= ReponsesMaxEnAttente) {
            echouer(QStringLiteral("trop de réponses en attente"));
            return;
        }
        m_pretes.enqueue(reponse);
        return;
    }
    // Suite d'une réponse multiligne : seule « même code + espace » (ou le code seul) la termine ;
    // les lignes intermédiaires peuvent commencer par n'importe quoi, y compris d'autres codes.
    if (m_enCours.lignes.size() >= LignesMaxReponse) {
        echouer(QStringLiteral("réponse multiligne trop longue"));
        return;
    }
    m_enCours.lignes << texte;
    if (code == m_enCours.code && (brute.size() == 3 || brute[3] == ' ')) {
        if (m_pretes.size() >= ReponsesMaxEnAttente) {
            echouer(QStringLiteral("trop de réponses en attente"));
            return;
        }
        m_pretes.enqueue(m_enCours);
        m_enCours = ReponseFTP();
    }
}

void LecteurReponsesFTP::echouer(const QString &raison) {
    m_erreur = raison;
    m_ligne.clear();
    m_enCours = ReponseFTP();
}

void LecteurReponsesFTP::reinitialiser() {
    m_ligne.clear();
    m_enCours = ReponseFTP();
    m_pretes.clear();
    m_erreur.clear();
}
