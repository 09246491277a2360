// Rejoue un corpus de fuzz : chaque fichier des dossiers donnés passe une fois dans la cible.
// Sert à la commande de test, sans libFuzzer, y compris dans la construction assainie.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *donnees, std::size_t taille);

int main(int argc, char **argv) {
    std::size_t nombre = 0;
    for (int i = 1; i < argc; ++i) {
        std::vector<std::filesystem::path> fichiers;
        std::error_code ec;
        if (std::filesystem::is_directory(argv[i], ec)) {
            for (const auto &e : std::filesystem::recursive_directory_iterator(argv[i], ec))
                if (e.is_regular_file())
                    fichiers.push_back(e.path());
        } else {
            fichiers.emplace_back(argv[i]);
        }
        for (const auto &f : fichiers) {
            std::ifstream in(f, std::ios::binary);
            std::vector<std::uint8_t> o((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(o.data(), o.size());
            ++nombre;
        }
    }
    std::printf("%zu entrées rejouées\n", nombre);
    return nombre > 0 ? 0 : 1;
}
