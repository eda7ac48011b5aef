#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "comum/plataforma_arquivos.hpp"

namespace cds {

// An archive's entry names, to find one written twice (a path given again after other files).
// Told apart by a 64-bit hash of each name, where a set of the names would take some 100 bytes
// an entry; two names of one hash (about one month in 10^8) count as a name written twice. The
// hashes wait in a nameless temporary file and are checked at the end a part at a time, each
// part the hashes of one range of values, at most `porParte` of them on average: 8 MiB, where
// keeping them all in memory took 8 bytes a file (28 MiB at 3.5 million files). A file that
// cannot be made, written or read back raises ErroArquivo.
class NomesDasEntradas {
  public:
    static constexpr std::size_t kPorParte = std::size_t{1} << 20;

    explicit NomesDasEntradas(std::size_t porParte = kPorParte);

    void guarda(std::string_view nome);
    // Whether two names given have one hash.
    bool repetido();

  private:
    [[noreturn]] void falhou(const char* oQue) const;

    std::size_t porParte;
    std::filesystem::path pasta;
    FluxoAberto arquivo;
    std::size_t quantos = 0;
};

}  // namespace cds
