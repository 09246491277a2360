// Lecture d'un fichier de préférences quelconque, puis restauration du placement : jamais de
// plantage, et ce qu'on écrit se relit à l'identique.
#include "files/TStockageFenetre.h"
#include "files/TStockageIni.h"

#include <cstdint>
#include <cstdlib>

namespace {

void verifier(bool condition) {
    if (!condition)
        std::abort();
}

class EnvironnementFuzz : public TStockageFenetre::Environnement {
public:
    // This placement is reported to TStockageFenetre until appliquerPlacement replaces it.
    TStockageFenetre::Placement courant{1, 0, QPoint(-1, -1), QPoint(-1, -1), 100, 50, 900, 650};
    // Checkbox states, indexed through index(): 0 for Adapter_LargeurQ1 and 1 for
    // SupprimerSeparateursQ1.
    bool options[2] = {false, false};

    QString nomFenetre() const override { return QStringLiteral("Fen_PrincipaleZidideror"); }
    TStockageFenetre::Placement placement() const override { return courant; }
    void appliquerPlacement(const TStockageFenetre::Placement &p) override {
        // Seul un rectangle non vide et entièrement sur l'écran peut arriver ici.
        verifier(p.Gauche < p.Droite && p.Haut < p.Bas);
        verifier(p.Gauche >= 0 && p.Haut >= 0 && p.Droite <= 1920 && p.Bas <= 1080);
        courant = p;
    }
    void fixerEtat(TStockageFenetre::EtatFenetre) override {}
    void mettreApplicationEnIcone() override {}
    int pixelsParPouce() const override { return 96; }
    QSize tailleBureau() const override { return QSize(1920, 1080); }
    // The single monitor covers 0..1919 by 0..1079, matching tailleBureau.
    bool pointSurMoniteur(QPoint p) const override {
        return p.x() >= 0 && p.y() >= 0 && p.x() < 1920 && p.y() < 1080;
    }
    // A component name that is not known reports nullopt instead of a state.
    std::optional<bool> etatCoche(const QString &composant) const override {
        const int i = index(composant);
        return i < 0 ? std::nullopt : std::optional<bool>(options[i]);
    }
    void cocher(const QString &composant, bool coche) override {
        const int i = index(composant);
        // cocher must only be called with one of the two known names; any other name aborts.
        verifier(i >= 0);
        options[i] = coche;
    }

private:
    static int index(const QString &composant) {
        if (composant == QLatin1String("Adapter_LargeurQ1"))
            return 0;
        if (composant == QLatin1String("SupprimerSeparateursQ1"))
            return 1;
        return -1;
    }
};

// Loads and serializes again, giving one round trip of the ini format.
QByteArray reecrire(const QByteArray &octets) {
    TStockageIni ini;
    ini.chargerOctets(octets);
    return ini.octets();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille) {
    const QByteArrayView octets(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    TStockageIni ini;
    // Any input is accepted; the result is only checked through the queries that follow.
    ini.chargerOctets(octets);
    const QStringList sections = ini.Sections();
    for (const QString &section : sections) {
        // Each listed section and key must also be reported as existing.
        verifier(ini.SectionExiste(section));
        const QStringList cles = ini.Cles(section);
        for (const QString &cle : cles) {
            verifier(ini.CleExiste(section, cle));
            int valeur = 0;
            QString erreur;
            // A failed integer read must come with a message.
            if (!ini.LireEntier(section, cle, 0, &valeur, &erreur))
                verifier(!erreur.isEmpty());
            // The result is ignored; this only exercises the boolean parser on every value.
            ini.InterpreterBooleen(ini.LireTexte(section, cle));
        }
    }

    // Sans BOM, le texte est en Windows-1252 et se réécrit à l'identique dès la première fois ;
    // avec un BOM, les caractères remplacés peuvent changer la structure une fois, pas deux.
    const QByteArray premiere = ini.octets();
    // From the second writing on, the text must be stable: reading it back and writing it again
    // gives the same bytes.
    const QByteArray seconde = reecrire(premiere);
    verifier(reecrire(seconde) == seconde);
    // The three prefixes are the UTF-8, UTF-16LE and UTF-16BE byte-order marks.
    const bool bom =
        octets.startsWith("\xEF\xBB\xBF") || octets.startsWith("\xFF\xFE") || octets.startsWith("\xFE\xFF");
    if (!bom)
        verifier(seconde == premiere);

    EnvironnementFuzz environnement;
    // The storage works on the same ini that was just loaded, so restoring reads the fuzzed keys
    // and saving writes back into it.
    TStockageFenetre stockage(ini, environnement);
    QString erreur;
    // A failed restore must explain itself. Whatever is applied must pass the screen checks in
    // appliquerPlacement.
    if (!stockage.RestoreFormPlacement(&erreur))
        verifier(!erreur.isEmpty());
    stockage.SaveFormPlacement();
    // Saving must always leave a NormPos key in the window's section, even after a failed restore.
    verifier(ini.CleExiste(stockage.section(), QStringLiteral("NormPos")));
    return 0;
}
