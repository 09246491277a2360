/*
 * Splits address settings into a display name and an address, and rebuilds header values from
 * them. decouperListe cuts a list into single entries, analyser splits each entry, and
 * formaterListe combines the two. formaterListe writes names through nomEntreGuillemets, whose
 * backslash escapes analyser undoes when it reads them back. contientFinDeLigne is a separate
 * check that finds CR, LF or NUL in a raw value.
 */
#include "delivery/smtp/AdresseSmtp.h"

namespace {

bool estBlanc(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Texte entre le prochain « < » (à partir de debut) et le « > » suivant, ou jusqu'à la fin.
QString entreChevrons(const QString &valeur, qsizetype debut) {
    const qsizetype ouvrant = valeur.indexOf(QLatin1Char('<'), debut);
    if (ouvrant < 0)
        return {};
    const qsizetype fermant = valeur.indexOf(QLatin1Char('>'), ouvrant + 1);
    const qsizetype fin = fermant < 0 ? valeur.size() : fermant;
    return valeur.mid(ouvrant + 1, fin - ouvrant - 1).trimmed();
}

} // namespace

AdresseSmtp AdresseSmtp::analyser(const QString &valeur) {
    AdresseSmtp resultat;
    qsizetype i = 0;
    while (i < valeur.size() && estBlanc(valeur.at(i)))
        ++i;

    if (i < valeur.size() && (valeur.at(i) == QLatin1Char('"') || valeur.at(i) == QLatin1Char('\''))) {
        // Nom entre guillemets : une barre oblique inverse protège le caractère suivant, ce qui
        // relit sans perte les noms que formaterListe écrit.
        const QChar guillemet = valeur.at(i);
        ++i;
        while (i < valeur.size() && valeur.at(i) != guillemet) {
            // A backslash that is the last character has nothing to protect and is kept as a
            // literal.
            if (valeur.at(i) == QLatin1Char('\\') && i + 1 < valeur.size())
                ++i;
            resultat.nom.append(valeur.at(i));
            ++i;
        }
        // If the closing quote is missing, i equals the size and the address comes out empty.
        const qsizetype reste = qMin(i + 1, valeur.size());
        if (valeur.indexOf(QLatin1Char('<'), reste) >= 0)
            resultat.adresse = entreChevrons(valeur, reste);
        else
            resultat.adresse = valeur.mid(reste).trimmed();
    } else {
        const qsizetype ouvrant = valeur.indexOf(QLatin1Char('<'), i);
        if (ouvrant < 0) {
            qsizetype blanc = i;
            while (blanc < valeur.size() && !estBlanc(valeur.at(blanc)))
                ++blanc;
            resultat.nom = valeur.mid(i, blanc - i);
            resultat.adresse = valeur.mid(blanc).trimmed();
        } else {
            resultat.nom = valeur.mid(i, ouvrant - i).trimmed();
            resultat.adresse = entreChevrons(valeur, ouvrant);
        }
    }

    // The net effect is that a bare address ends up in adresse, while a lone word without '@'
    // stays a name with an empty address.
    if (resultat.adresse.isEmpty() && resultat.nom.contains(QLatin1Char('@'))) {
        resultat.adresse = resultat.nom;
        resultat.nom.clear();
    }
    return resultat;
}

QStringList AdresseSmtp::decouperListe(const QString &liste) {
    QStringList morceaux;
    QString courant;
    bool entreGuillemets = false;
    for (qsizetype i = 0; i < liste.size(); ++i) {
        const QChar c = liste.at(i);
        // A quote preceded by a backslash does not toggle the state, matching what
        // nomEntreGuillemets writes. Single quotes never protect separators, even though analyser
        // accepts them around a name.
        if (c == QLatin1Char('"') && (i == 0 || liste.at(i - 1) != QLatin1Char('\\')))
            entreGuillemets = !entreGuillemets;
        if (!entreGuillemets && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            morceaux.append(courant);
            courant.clear();
            continue;
        }
        courant.append(c);
    }
    morceaux.append(courant);

    QStringList resultat;
    for (const QString &morceau : std::as_const(morceaux)) {
        const QString rogne = morceau.trimmed();
        if (!rogne.isEmpty())
            resultat.append(rogne);
    }
    return resultat;
}

QString AdresseSmtp::formaterListe(const QString &liste) {
    QStringList entrees;
    for (const QString &valeur : decouperListe(liste)) {
        const AdresseSmtp a = analyser(valeur);
        // An entry with neither a name nor an address is dropped. Any entry that has a name is
        // written with angle brackets, even when its address is empty.
        if (a.nom.isEmpty()) {
            if (!a.adresse.isEmpty())
                entrees.append(a.adresse);
            continue;
        }
        entrees.append(nomEntreGuillemets(a.nom) + QLatin1String(" <") + a.adresse + QLatin1Char('>'));
    }
    return entrees.join(QLatin1Char(','));
}

QString AdresseSmtp::nomEntreGuillemets(const QString &nom) {
    QString protege = nom;
    // Backslashes are doubled before quotes are escaped. The reverse order would also double the
    // backslashes just added in front of quotes.
    protege.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    protege.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + protege + QLatin1Char('"');
}

bool AdresseSmtp::contientFinDeLigne(const QString &valeur) {
    for (const QChar c : valeur)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return true;
    return false;
}
