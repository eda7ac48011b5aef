#include "export/nomes_das_entradas.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "comum/erro.hpp"

namespace cds {

namespace {
constexpr std::size_t kLidosDeUmaVez = 8192;
}  // namespace

NomesDasEntradas::NomesDasEntradas(std::size_t porParte)
    : porParte(std::max<std::size_t>(porParte, 1)) {
    arquivo = abreFluxoTemporario("exportador-cds-nomes-zip", "para os nomes do arquivo compactado",
                                  pasta);
}

void NomesDasEntradas::guarda(std::string_view nome) {
    const std::uint64_t hash = std::hash<std::string_view>{}(nome);
    if (std::fwrite(&hash, sizeof hash, 1, arquivo.get()) != 1) falhou("gravar");
    ++quantos;
}

bool NomesDasEntradas::repetido() {
    if (std::fflush(arquivo.get()) != 0) falhou("gravar");
    // 2^bits parts, each the hashes whose highest bits are its number.
    int bits = 0;
    while (bits < 63 && (quantos >> bits) > porParte) ++bits;
    std::vector<std::uint64_t> parte;
    std::vector<std::uint64_t> lidos(std::min(quantos, kLidosDeUmaVez));
    for (std::uint64_t p = 0; p < (std::uint64_t{1} << bits); ++p) {
        std::rewind(arquivo.get());
        parte.clear();
        for (std::size_t falta = quantos; falta > 0;) {
            const std::size_t n = std::min(falta, lidos.size());
            if (std::fread(lidos.data(), sizeof lidos[0], n, arquivo.get()) != n) falhou("ler");
            for (std::size_t i = 0; i < n; ++i)
                if (bits == 0 || lidos[i] >> (64 - bits) == p) parte.push_back(lidos[i]);
            falta -= n;
        }
        std::sort(parte.begin(), parte.end());
        if (std::adjacent_find(parte.begin(), parte.end()) != parte.end()) return true;
    }
    return false;
}

void NomesDasEntradas::falhou(const char* oQue) const {
    throw ErroArquivo("Não foi possível " + std::string(oQue) +
                      " os nomes do arquivo compactado no arquivo temporário em " + pasta.string() +
                      ": " + motivoDoSistema(errno) + ".");
}

}  // namespace cds
