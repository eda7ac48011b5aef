#include "fichas/lista_arquivos.hpp"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "comum/erro.hpp"
#include "comum/plataforma_arquivos.hpp"

namespace cds {
namespace {

// An entry: its kind in a byte, the path's length in four, then the path.
constexpr std::size_t kCabecalho = 5;
constexpr std::size_t kBuffer = 64 * 1024;

bool posiciona(std::FILE* f, std::uint64_t posicao) {
#ifdef _WIN32
    return _fseeki64(f, static_cast<long long>(posicao), SEEK_SET) == 0;
#else
    return fseeko(f, static_cast<off_t>(posicao), SEEK_SET) == 0;
#endif
}

}  // namespace

ListaDeArquivos::const_iterator::const_iterator(const ListaDeArquivos* lista, std::size_t i)
    : lista(lista), i(i) {
    if (i < lista->quantos) le();
}

void ListaDeArquivos::const_iterator::le() {
    proxima = lista->le(posicao, atual);
}

ListaDeArquivos::const_iterator& ListaDeArquivos::const_iterator::operator++() {
    ++i;
    posicao = proxima;
    if (i < lista->quantos) le();
    return *this;
}

ListaDeArquivos::ListaDeArquivos(std::initializer_list<ArquivoGerado> arquivos) {
    for (const ArquivoGerado& a : arquivos) push_back(a);
}

ListaDeArquivos::ListaDeArquivos(const std::vector<ArquivoGerado>& arquivos) {
    for (const ArquivoGerado& a : arquivos) push_back(a);
}

ListaDeArquivos::ListaDeArquivos(ListaDeArquivos&& outra) noexcept {
    *this = std::move(outra);
}

ListaDeArquivos& ListaDeArquivos::operator=(ListaDeArquivos&& outra) noexcept {
    if (this != &outra) {
        arquivo = std::move(outra.arquivo);
        pasta = std::move(outra.pasta);
        quantos = std::exchange(outra.quantos, 0);
        tamanho = std::exchange(outra.tamanho, 0);
        lendo = std::exchange(outra.lendo, false);
    }
    return *this;
}

ListaDeArquivos::ListaDeArquivos(const ListaDeArquivos& outra) {
    for (const ArquivoGerado& a : outra) push_back(a);
}

ListaDeArquivos& ListaDeArquivos::operator=(const ListaDeArquivos& outra) {
    if (this != &outra) {
        ListaDeArquivos copia(outra);
        *this = std::move(copia);
    }
    return *this;
}

ListaDeArquivos::~ListaDeArquivos() = default;

void ListaDeArquivos::falhou(const char* oQue) const {
    const int motivo = errno;
    throw ErroArquivo("Não foi possível " + std::string(oQue) +
                      " a lista dos arquivos gravados no arquivo temporário em " + pasta.string() +
                      ": " + motivoDoSistema(motivo));
}

void ListaDeArquivos::push_back(const ArquivoGerado& gerado) {
    if (!arquivo) {
        arquivo = abreFluxoTemporario("exportador-cds-lista", "para a lista dos arquivos gravados",
                                      pasta);
        std::setvbuf(arquivo.get(), nullptr, _IOFBF, kBuffer);
    }
    std::FILE* f = arquivo.get();
    if (lendo) {
        if (!posiciona(f, tamanho)) falhou("gravar");
        lendo = false;
    }
    const auto comprimento = static_cast<std::uint32_t>(gerado.caminho.size());
    unsigned char cabecalho[kCabecalho] = {
        static_cast<unsigned char>(gerado.tipo), static_cast<unsigned char>(comprimento),
        static_cast<unsigned char>(comprimento >> 8), static_cast<unsigned char>(comprimento >> 16),
        static_cast<unsigned char>(comprimento >> 24)};
    if (std::fwrite(cabecalho, 1, kCabecalho, f) != kCabecalho ||
        (comprimento != 0 && std::fwrite(gerado.caminho.data(), 1, comprimento, f) != comprimento))
        falhou("gravar");
    tamanho += kCabecalho + comprimento;
    ++quantos;
}

void ListaDeArquivos::clear() {
    arquivo.reset();
    quantos = 0;
    tamanho = 0;
    lendo = false;
}

std::uint64_t ListaDeArquivos::le(std::uint64_t posicao, ArquivoGerado& gerado) const {
    std::FILE* f = arquivo.get();
    // Switching from writing to reading goes through a seek, as the C stream requires.
    if (!posiciona(f, posicao)) falhou("ler");
    lendo = true;
    unsigned char cabecalho[kCabecalho];
    if (std::fread(cabecalho, 1, kCabecalho, f) != kCabecalho) falhou("ler");
    const std::uint32_t comprimento = cabecalho[1] | (std::uint32_t{cabecalho[2]} << 8) |
                                      (std::uint32_t{cabecalho[3]} << 16) |
                                      (std::uint32_t{cabecalho[4]} << 24);
    gerado.tipo = static_cast<TipoFicha>(cabecalho[0]);
    gerado.caminho.resize(comprimento);
    if (comprimento != 0 && std::fread(gerado.caminho.data(), 1, comprimento, f) != comprimento)
        falhou("ler");
    return posicao + kCabecalho + comprimento;
}

std::vector<ArquivoGerado> ListaDeArquivos::comoVetor() const {
    return {begin(), end()};
}

bool operator==(const ListaDeArquivos& a, const ListaDeArquivos& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const ListaDeArquivos& a, const std::vector<ArquivoGerado>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace cds
