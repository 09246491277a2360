// Outil de construction : écrit le bloc de version de l'outil (structure VS_VERSIONINFO)
// et une source C++ qui l'embarque dans la section ELF ".tetravue_version" des exécutables.
// Usage : generateur_version MAJ MIN REV BUILD sortie.cpp sortie.bin
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Octets = std::vector<std::uint8_t>;

// Appends a 16-bit value little-endian, low byte first; every multi-byte field of the block goes
// through here.
void ajouterMot(Octets &o, std::uint16_t v) {
    o.push_back(static_cast<std::uint8_t>(v & 0xFF));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ajouterDouble(Octets &o, std::uint32_t v) {
    ajouterMot(o, static_cast<std::uint16_t>(v & 0xFFFF));
    ajouterMot(o, static_cast<std::uint16_t>(v >> 16));
}

// Les clés et valeurs du bloc sont en UTF-16 ; les textes de l'outil sont en ASCII.
void ajouterTexte(Octets &o, const std::string &s) {
    // Each ASCII byte becomes one UTF-16 unit, followed by a zero terminator, so "Tetravue" takes
    // 18 bytes.
    for (unsigned char c : s)
        ajouterMot(o, c);
    ajouterMot(o, 0);
}

void aligner(Octets &o) {
    while (o.size() % 4 != 0)
        o.push_back(0);
}

// Patches the 16-bit length at debut with the byte count from debut to the current end, so it must
// run after all of that block's children have been appended.
void ecrireLongueur(Octets &o, std::size_t debut) {
    const std::size_t longueur = o.size() - debut;
    o[debut] = static_cast<std::uint8_t>(longueur & 0xFF);
    o[debut + 1] = static_cast<std::uint8_t>(longueur >> 8);
}

// En-tête d'un bloc : longueur (complétée plus tard), longueur de valeur, type, clé, alignement.
std::size_t ouvrirBloc(Octets &o, std::uint16_t longueurValeur, std::uint16_t type, const std::string &cle) {
    // Padding before the header makes each block start on a 4-byte boundary; padding after the key
    // makes its value start aligned too.
    aligner(o);
    const std::size_t debut = o.size();
    ajouterMot(o, 0);
    ajouterMot(o, longueurValeur);
    ajouterMot(o, type);
    ajouterTexte(o, cle);
    aligner(o);
    return debut;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage : %s MAJ MIN REV BUILD sortie.cpp sortie.bin\n", argv[0]);
        return 2;
    }
    const auto num = [&](int i) {
        return static_cast<std::uint32_t>(std::strtoul(argv[i], nullptr, 10));
    };
    // strtoul turns a non-numeric argument into 0 without reporting any error.
    const std::uint32_t maj = num(1), min = num(2), rev = num(3), build = num(4);
    const std::string version = std::to_string(maj) + "." + std::to_string(min) + "." + std::to_string(rev) +
                                "." + std::to_string(build);

    const std::vector<std::pair<std::string, std::string>> entrees = {
        {"FileDescription", "Tetravue"}, {"FileVersion", version},
        {"LegalCopyright", "LNA"},       {"ProductName", "Tetravue"},
        {"ProductVersion", version},     {"LastCompiledTime", "06/01/2018  14:12:11"},
    };

    Octets o;
    // Value length 52 is the size of the thirteen 32-bit words appended next.
    const std::size_t racine = ouvrirBloc(o, 52, 0, "VS_VERSION_INFO");
    // VS_FIXEDFILEINFO
    ajouterDouble(o, 0xFEEF04BD);
    ajouterDouble(o, 0x00010000);
    ajouterDouble(o, (maj << 16) | min);
    ajouterDouble(o, (rev << 16) | build);
    ajouterDouble(o, (maj << 16) | min);
    ajouterDouble(o, (rev << 16) | build);
    ajouterDouble(o, 0x3F);
    ajouterDouble(o, 0);
    ajouterDouble(o, 0x00040004);
    ajouterDouble(o, 1);
    ajouterDouble(o, 0);
    ajouterDouble(o, 0);
    ajouterDouble(o, 0);

    const std::size_t sfi = ouvrirBloc(o, 0, 1, "StringFileInfo");
    // This key names the same pair as the Translation words 0x0409 and 0x04E4 written below.
    const std::size_t table = ouvrirBloc(o, 0, 1, "040904E4");
    for (const auto &[cle, valeur] : entrees) {
        // A string's value length counts UTF-16 units including the terminator, e.g. 9 for
        // "Tetravue".
        const std::size_t e = ouvrirBloc(o, static_cast<std::uint16_t>(valeur.size() + 1), 1, cle);
        ajouterTexte(o, valeur);
        ecrireLongueur(o, e);
    }
    // Lengths are closed innermost first so each parent's count includes its finished children;
    // racine comes last and spans the whole buffer.
    ecrireLongueur(o, table);
    ecrireLongueur(o, sfi);

    const std::size_t vfi = ouvrirBloc(o, 0, 1, "VarFileInfo");
    const std::size_t var = ouvrirBloc(o, 4, 0, "Translation");
    ajouterMot(o, 0x0409);
    ajouterMot(o, 0x04E4);
    ecrireLongueur(o, var);
    ecrireLongueur(o, vfi);
    ecrireLongueur(o, racine);

    // The binary is written before the C++ source; a failure here returns 1 and leaves the source
    // unwritten.
    std::ofstream bin(argv[6], std::ios::binary);
    bin.write(reinterpret_cast<const char *>(o.data()), static_cast<std::streamsize>(o.size()));
    if (!bin) {
        std::fprintf(stderr, "generateur_version : impossible d'écrire %s (%s)\n", argv[6],
                     std::strerror(errno));
        return 1;
    }

    std::ofstream cpp(argv[5]);
    cpp << "// Fichier généré par generateur_version : ne pas modifier.\n"
           "#include <cstddef>\n"
           "extern \"C\" {\n"
           "__attribute__((section(\".tetravue_version\"), used, aligned(4)))\n"
           "const unsigned char tetravue_bloc_version[] = {";
    // Bytes are emitted as decimal literals, sixteen per line.
    for (std::size_t i = 0; i < o.size(); ++i)
        cpp << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(o[i]) << ",";
    cpp << "\n};\n"
           "const std::size_t tetravue_taille_bloc_version = sizeof(tetravue_bloc_version);\n"
           "}\n";
    // Flushing first makes buffered write errors show up in the stream state checked next.
    cpp.flush();
    if (!cpp) {
        std::fprintf(stderr, "generateur_version : impossible d'écrire %s (%s)\n", argv[5],
                     std::strerror(errno));
        return 1;
    }
    return 0;
}
