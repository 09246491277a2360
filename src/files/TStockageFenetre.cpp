/*
 * Saves and restores the main window's placement and option check states in an in-memory ini
 * store, through an Environnement interface that the window implements. The section name comes
 * from the storage path, with the window name substituted into it. Each position key is written
 * twice, once with a suffix naming the desktop size and once bare; reading prefers the suffixed
 * key, so each desktop size keeps its own position. Restoring reads the version, flags, positions,
 * resolution, show state and then the options in that order, and stops with false at the first
 * non-integer among the integer keys. Saving changes only the in-memory copy; TStockageIni::Ecrire
 * puts it on disk.
 */
#include "files/TStockageFenetre.h"

#include "files/TStockageIni.h"

namespace {

const QString CleFormVersion = QStringLiteral("FormVersion");
const QString CleShowCmd = QStringLiteral("ShowCmd");
const QString CleFlags = QStringLiteral("Flags");
const QString ClePixelsPerInch = QStringLiteral("PixelsPerInch");
const QString CleMinMaxPos = QStringLiteral("MinMaxPos");
const QString CleNormPos = QStringLiteral("NormPos");

// Formats four integers as "a,b,c,d" with no spaces, the form that element reads back.
QString quatreEntiers(int a, int b, int c, int d) {
    return QString::number(a) + u',' + QString::number(b) + u',' + QString::number(c) + u',' +
           QString::number(d);
}

// Élément d'une liste « a,b,c,d » ; un élément absent ou non entier prend la valeur de repli.
int element(const QStringList &elements, int index, int repli) {
    // Missing trailing elements, such as index 3 of "10,20,30", take the fallback.
    if (index >= elements.size())
        return repli;
    // Each element is trimmed first, so "10, 20" still yields 20 at index 1.
    return TStockageIni::EntierDecimal(elements[index].trimmed()).value_or(repli);
}

} // namespace

QStringList TStockageFenetre::ProprietesParDefaut() {
    // Both defaults use the "Composant.Checked" form that the constructor keeps.
    return {QStringLiteral("Adapter_LargeurQ1.Checked"), QStringLiteral("SupprimerSeparateursQ1.Checked")};
}

TStockageFenetre::TStockageFenetre(TStockageIni &ini, Environnement &environnement,
                                   const QString &cheminStockage, const QStringList &proprietes)
    : m_ini(ini)
    , m_environnement(environnement)
    , m_cheminStockage(cheminStockage) {
    // Seul l'état coché des options est rangé : « Composant.Checked » donne la clé Composant_Checked.
    for (const QString &propriete : proprietes) {
        // A dot at position 0, a missing dot (-1), or any property other than Checked drops the
        // entry.
        const qsizetype point = propriete.indexOf(u'.');
        if (point <= 0 || propriete.mid(point + 1) != QLatin1String("Checked"))
            continue;
        m_proprietes.append(ProprieteStockee{propriete.left(point), QString(propriete).replace(u'.', u'_')});
    }
}

QString TStockageFenetre::section() const {
    QString chemin = m_cheminStockage;
    // For example, the default "%FORM_NAME%\" with a window named "Principale" becomes
    // "Principale\", and the text before the last backslash gives "Principale"; a path with no
    // backslash is used whole.
    chemin.replace(QStringLiteral("%FORM_NAME%"), m_environnement.nomFenetre());
    const qsizetype barre = chemin.lastIndexOf(u'\\');
    return barre < 0 ? chemin : chemin.left(barre);
}

QString TStockageFenetre::suffixeBureau() const {
    const QSize bureau = m_environnement.tailleBureau();
    return u'(' + QString::number(bureau.width()) + u'x' + QString::number(bureau.height()) + u')';
}

QString TStockageFenetre::valeurPosition(const QString &cle) const {
    const QString s = section();
    const QString avecSuffixe = cle + suffixeBureau();
    // The suffixed key wins; the bare key, which holds the last position saved on any desktop, is
    // the fallback.
    if (m_ini.CleExiste(s, avecSuffixe))
        return m_ini.LireTexte(s, avecSuffixe);
    return m_ini.LireTexte(s, cle);
}

bool TStockageFenetre::RestoreFormPlacement(QString *erreur) {
    const QString s = section();
    int version = 0;
    // FormVersion defaults to 0 when absent; a negative value skips all restoring and still counts
    // as success.
    if (!m_ini.LireEntier(s, CleFormVersion, 0, &version, erreur))
        return false;
    if (version < 0)
        return true;

    const Placement courant = m_environnement.placement();
    // Starts from the current placement, so anything not stored keeps its present value.
    Placement placement = courant;
    if (!m_ini.LireEntier(s, CleFlags, courant.Flags, &placement.Flags, erreur))
        return false;

    bool trouve = false;
    const QString minMax = valeurPosition(CleMinMaxPos);
    if (!minMax.isEmpty()) {
        trouve = true;
        const QStringList e = minMax.split(u',');
        // The minimized and maximized positions fall back to 0, not to the current values.
        placement.PositionMini = QPoint(element(e, 0, 0), element(e, 1, 0));
        placement.PositionMaxi = QPoint(element(e, 2, 0), element(e, 3, 0));
    }
    const QString normal = valeurPosition(CleNormPos);
    if (!normal.isEmpty()) {
        trouve = true;
        // Un élément illisible garde le côté correspondant du rectangle du moment.
        const QStringList e = normal.split(u',');
        placement.Gauche = element(e, 0, courant.Gauche);
        placement.Haut = element(e, 1, courant.Haut);
        placement.Droite = element(e, 2, courant.Droite);
        placement.Bas = element(e, 3, courant.Bas);
    }
    // The resolution is read only when some position was found, so a bad PixelsPerInch without
    // stored positions does not stop the restore.
    if (trouve) {
        const int pppCourant = m_environnement.pixelsParPouce();
        int ppp = pppCourant;
        if (!m_ini.LireEntier(s, ClePixelsPerInch, pppCourant, &ppp, erreur))
            return false;
        // Les positions ne valent que pour la même résolution et un rectangle visible en entier
        // sur les moniteurs branchés ; sinon la fenêtre garde sa place de création.
        const bool applicable =
            ppp == pppCourant && placement.Gauche < placement.Droite && placement.Haut < placement.Bas &&
            m_environnement.pointSurMoniteur(QPoint(placement.Gauche, placement.Haut)) &&
            m_environnement.pointSurMoniteur(QPoint(placement.Droite - 1, placement.Bas - 1));
        // For a stored 0,0,800,600, the checked corners are (0,0) and (799,599), because right and
        // bottom are exclusive; an empty or inverted rectangle is never applied.
        if (applicable)
            m_environnement.appliquerPlacement(placement);
    }

    // ShowCmd defaults to the current state; values not listed below change nothing.
    int showCmd = courant.ShowCmd;
    if (!m_ini.LireEntier(s, CleShowCmd, courant.ShowCmd, &showCmd, erreur))
        return false;
    switch (showCmd) {
    // Values 1, 5 and 9 all give a normal window.
    case 1:
    case 5:
    case 9:
        m_environnement.fixerEtat(EtatFenetre::Normale);
        break;
    case 2:
    case 6:
    case 7:
        // La fenêtre principale n'est jamais réduite seule : c'est l'application qui passe en icône.
        m_environnement.fixerEtat(EtatFenetre::Normale);
        m_environnement.mettreApplicationEnIcone();
        break;
    case 3:
        m_environnement.fixerEtat(EtatFenetre::Agrandie);
        break;
    default:
        break;
    }

    // Options come last, after the placement; a key with an unreadable boolean, or a component
    // that etatCoche does not find, is skipped.
    for (const ProprieteStockee &propriete : std::as_const(m_proprietes)) {
        if (!m_ini.CleExiste(s, propriete.cle))
            continue;
        const std::optional<bool> valeur = m_ini.InterpreterBooleen(m_ini.LireTexte(s, propriete.cle));
        const std::optional<bool> etat = m_environnement.etatCoche(propriete.composant);
        // cocher is called only on a real change, because each change runs the option's click
        // handling.
        if (valeur && etat && *valeur != *etat)
            m_environnement.cocher(propriete.composant, *valeur);
    }
    return true;
}

void TStockageFenetre::SaveFormPlacement() {
    const QString s = section();
    const QString suffixe = suffixeBureau();
    const Placement p = m_environnement.placement();
    // Version 0 is written, so a later restore does not take the negative-version skip.
    m_ini.EcrireEntier(s, CleFormVersion, 0);
    m_ini.EcrireEntier(s, CleShowCmd, p.ShowCmd);
    m_ini.EcrireEntier(s, CleFlags, p.Flags);
    m_ini.EcrireEntier(s, ClePixelsPerInch, m_environnement.pixelsParPouce());
    const QString minMax =
        quatreEntiers(p.PositionMini.x(), p.PositionMini.y(), p.PositionMaxi.x(), p.PositionMaxi.y());
    // Each position goes under the desktop-suffixed key and under the bare key that valeurPosition
    // falls back on.
    m_ini.EcrireTexte(s, CleMinMaxPos + suffixe, minMax);
    m_ini.EcrireTexte(s, CleMinMaxPos, minMax);
    const QString normal = quatreEntiers(p.Gauche, p.Haut, p.Droite, p.Bas);
    m_ini.EcrireTexte(s, CleNormPos + suffixe, normal);
    m_ini.EcrireTexte(s, CleNormPos, normal);
    for (const ProprieteStockee &propriete : std::as_const(m_proprietes)) {
        // A component that etatCoche does not find leaves any value stored earlier untouched.
        if (const std::optional<bool> etat = m_environnement.etatCoche(propriete.composant))
            m_ini.EcrireTexte(s, propriete.cle, m_ini.MotBooleen(*etat));
    }
}
