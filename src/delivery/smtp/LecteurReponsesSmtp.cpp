/*
 * Accumulates received bytes and hands out complete lines one at a time, and analyser reads each
 * line's code and continuation flag. ligneSuivante only sees bytes already passed to ajouter, so
 * it is called until it returns nothing. vider resets all three members.
 */
#include "delivery/smtp/LecteurReponsesSmtp.h"

void LecteurReponsesSmtp::ajouter(const QByteArray &octets) {
    m_tampon.append(octets);
}

std::optional<QByteArray> LecteurReponsesSmtp::ligneSuivante() {
    const qsizetype fin = m_tampon.indexOf('\n');
    // Once the line is truncated, bytes arriving before its newline are discarded, and only its
    // first LongueurMaxLigne bytes survive.
    if (fin < 0) {
        // Pas encore de fin de ligne : on ne garde que le début d'une ligne trop longue.
        if (m_ligneTronquee) {
            m_tampon.clear();
        } else if (m_tampon.size() > LongueurMaxLigne) {
            m_ligneEnCours = m_tampon.left(LongueurMaxLigne);
            m_ligneTronquee = true;
            m_tampon.clear();
        }
        return std::nullopt;
    }

    QByteArray ligne;
    if (m_ligneTronquee) {
        ligne = m_ligneEnCours;
        m_ligneEnCours.clear();
        m_ligneTronquee = false;
    } else {
        // The CR is removed only when the whole line fits. A longer line is returned as its first
        // 4096 bytes.
        ligne = m_tampon.left(qMin(fin, LongueurMaxLigne));
        if (fin <= LongueurMaxLigne && ligne.endsWith('\r'))
            ligne.chop(1);
    }
    // For a truncated line, this drops its tail up to and including the newline.
    m_tampon.remove(0, fin + 1);
    return ligne;
}

void LecteurReponsesSmtp::vider() {
    m_tampon.clear();
    m_ligneEnCours.clear();
    m_ligneTronquee = false;
}

LecteurReponsesSmtp::Ligne LecteurReponsesSmtp::analyser(const QByteArray &ligne) {
    Ligne resultat;
    qsizetype chiffres = 0;
    int code = 0;
    while (chiffres < ligne.size() && ligne.at(chiffres) >= '0' && ligne.at(chiffres) <= '9') {
        // Digits beyond the fourth still raise chiffres so the line is rejected, but code stops
        // growing and cannot overflow. "250-" gives 250 with suite set, while "00 x" gives
        // CodeErreurProtocole.
        if (chiffres < 4)
            code = code * 10 + (ligne.at(chiffres) - '0');
        ++chiffres;
    }
    if (chiffres == 0 || chiffres > 4 || code == 0)
        return resultat;
    resultat.code = code;
    resultat.suite = chiffres < ligne.size() && ligne.at(chiffres) == '-';
    return resultat;
}
