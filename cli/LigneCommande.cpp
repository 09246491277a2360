/*
 * Splits the arguments in one left-to-right pass into option values, flags and positionals. It
 * stops at the first error and leaves `ligne` partly filled.
 */
#include "LigneCommande.h"

QString DecouperLigne(const QStringList &arguments, const QStringList &optionsAValeur,
                      const QStringList &drapeaux, LigneCommande &ligne) {
    bool finDesOptions = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // A single-dash word such as "-v" is not an option here and becomes a positional.
        if (finDesOptions || !a.startsWith(QStringLiteral("--"))) {
            ligne.positionnels << a;
            continue;
        }
        if (a == QStringLiteral("--")) {
            finDesOptions = true;
            continue;
        }
        const qsizetype egal = a.indexOf(QLatin1Char('='));
        // The name is the text between "--" and the first "=". For "--sortie=a=b", the name is
        // "sortie" and the value is "a=b".
        const QString nom = a.mid(2, egal < 0 ? -1 : egal - 2);
        if (optionsAValeur.contains(nom)) {
            if (ligne.valeurs.contains(nom))
                return QStringLiteral("L'option --%1 est donnée deux fois.").arg(nom);
            if (egal >= 0) {
                ligne.valeurs.insert(nom, a.mid(egal + 1));
            } else {
                if (i + 1 >= arguments.size())
                    return QStringLiteral("L'option --%1 attend une valeur.").arg(nom);
                // The next argument is taken as the value even if it starts with "--". "--titre
                // --x" sets titre to "--x".
                ligne.valeurs.insert(nom, arguments.at(++i));
            }
        } else if (drapeaux.contains(nom) && egal < 0) {
            ligne.drapeaux << nom;
        } else {
            return QStringLiteral("Option inconnue : %1").arg(a);
        }
    }
    // An empty string means the line was split without error.
    return QString();
}
