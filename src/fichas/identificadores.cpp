#include "fichas/identificadores.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "comum/texto.hpp"

namespace cds {
namespace {

// At most 7 slots in 8 taken. Each slot has a byte of its identifier's hash beside it, in a
// table of their own, so a walk past taken slots reads those bytes, a cache line for dozens of
// slots, and reads an identifier's text only where the byte matches (one slot in 255): so full
// a table costs little to walk, and at 3.5 million records it is 4 million slots (38 MiB)
// instead of the 8 million (67 MiB, 100 while it grew) it took at 7 in 10.
constexpr std::size_t kOcupacaoMaxima = 7;
constexpr std::size_t kOcupacaoEm = 8;
constexpr std::size_t kTamanhoInicial = 1024;
// A text is found by its block and its place in it, 16 bits each.
constexpr std::size_t kBloco = 64 * 1024;
constexpr std::size_t kMaximoDeBlocos = 64 * 1024;

// The identifier at its fifth "-": the unit and the kind's pieces before it, what tells the
// record apart after it ("2345678-da1cb4c9-0004-0000-0000-" and "03002"). The cut depends on the
// text alone, so two identifiers are the same text exactly when both halves are.
std::pair<std::string_view, std::string_view> divide(std::string_view identificador) {
    std::size_t corte = 0;
    for (int tracos = 0; tracos < 5; ++tracos) {
        const std::size_t traco = identificador.find('-', corte);
        if (traco == std::string_view::npos) return {{}, identificador};
        corte = traco + 1;
    }
    return {identificador.substr(0, corte), identificador.substr(corte)};
}

// The hash of the whole identifier, from its two halves.
std::uint64_t hashDe(std::string_view inicio, std::string_view resto) {
    HashDeTexto h;
    h.soma(inicio);
    h.soma(resto);
    return h.valor();
}

// The byte of a taken slot: the hash's highest bits (its lowest place the slot), never 0, which
// marks a free slot.
std::uint8_t marcaDe(std::uint64_t hash) {
    const auto marca = static_cast<std::uint8_t>(hash >> 56);
    return marca == 0 ? 1 : marca;
}

// A record's kind and its unit trimmed, as one text.
std::string chaveDoDono(const DonoIdentificador& dono) {
    std::string chave(1, static_cast<char>('A' + static_cast<int>(dono.tipo)));
    chave += '\0';
    chave += apara(dono.unidade);
    return chave;
}

// A number in 7-bit groups, the last without its high bit: one byte below 128.
std::size_t tamanhoDoNumero(std::uint64_t n) {
    std::size_t bytes = 1;
    for (; n >= 0x80; n >>= 7) ++bytes;
    return bytes;
}

char* escreveNumero(char* destino, std::uint64_t n) {
    for (; n >= 0x80; n >>= 7) *destino++ = static_cast<char>(0x80 | (n & 0x7F));
    *destino++ = static_cast<char>(n);
    return destino;
}

std::uint64_t leNumero(const char*& posicao) {
    std::uint64_t n = 0;
    for (int desvio = 0;; desvio += 7) {
        const auto byte = static_cast<unsigned char>(*posicao++);
        n |= static_cast<std::uint64_t>(byte & 0x7F) << desvio;
        if (!(byte & 0x80)) return n;
    }
}

// As many leading digits as a 64-bit number holds whatever they are.
constexpr std::size_t kMaximoDeDigitos = 19;

// The rest of an identifier as it is kept, and its leading digits as text.
struct Resto {
    std::string bytes;
    std::string_view digitos;
};

// The rest ("0100000901-2") as the count of its leading digits and their value, then the
// length and the text after them ("-2"). The same text always gives the same bytes, so two
// rests are the same text exactly when their bytes are; the digits of a record's number, its
// rest's bulk, take 4 bytes as a number where they took 10 as text.
Resto codificaResto(std::string_view resto) {
    std::size_t digitos = 0;
    std::uint64_t valor = 0;
    while (digitos < resto.size() && digitos < kMaximoDeDigitos && resto[digitos] >= '0' &&
           resto[digitos] <= '9')
        valor = valor * 10 + static_cast<std::uint64_t>(resto[digitos++] - '0');
    Resto r{std::string(1, static_cast<char>(digitos)), resto.substr(0, digitos)};
    char numero[10];
    if (digitos > 0) r.bytes.append(numero, escreveNumero(numero, valor));
    const std::string_view depois = resto.substr(digitos);
    r.bytes.append(numero, escreveNumero(numero, depois.size()));
    r.bytes += depois;
    return r;
}

// The rest kept at `posicao`, as codificaResto wrote it.
std::string_view restoEm(const char* posicao) {
    const char* fim = posicao;
    if (*fim++ != 0) leNumero(fim);
    const std::uint64_t depois = leNumero(fim);
    return {posicao, static_cast<std::size_t>(fim - posicao) + depois};
}

}  // namespace

IdentificadoresDaExecucao::IdentificadoresDaExecucao() = default;
IdentificadoresDaExecucao::~IdentificadoresDaExecucao() = default;

std::uint32_t IdentificadoresDaExecucao::Internados::indice(std::string_view texto) const {
    const auto onde = indices.find(texto);
    return onde == indices.end() ? kNenhum : onde->second;
}

std::uint32_t IdentificadoresDaExecucao::Internados::guarda(std::string_view texto) {
    if (const auto onde = indices.find(texto); onde != indices.end()) return onde->second;
    const auto indice = static_cast<std::uint32_t>(textos.size());
    textos.push_back(&indices.emplace(std::string(texto), indice).first->first);
    return indice;
}

const char* IdentificadoresDaExecucao::enderecoDe(std::uint32_t texto) const {
    return blocos[texto >> 16].get() + (texto & 0xFFFF);
}

// The rest of the identifier as codificaResto gives it, then the record's number: most often
// the end of the rest's digits ("0100000901" ends in "100000901"), and then only its length is
// kept.
std::uint32_t IdentificadoresDaExecucao::guardaTexto(std::string_view resto,
                                                     std::string_view numero) {
    const Resto r = codificaResto(resto);
    const bool noFim = r.digitos.ends_with(numero);
    const std::size_t marca = numero.size() << 1 | (noFim ? 1 : 0);
    const std::size_t tamanho =
        r.bytes.size() + tamanhoDoNumero(marca) + (noFim ? 0 : numero.size());
    if (blocos.empty() || usadoNoBloco + tamanho > kBloco) {
        if (blocos.size() == kMaximoDeBlocos)
            throw std::length_error("identificadores demais numa exportação");
        // A text longer than a block has one of its own, full from the start.
        blocos.push_back(std::make_unique<char[]>(std::max(tamanho, kBloco)));
        usadoNoBloco = 0;
    }
    const auto texto = static_cast<std::uint32_t>((blocos.size() - 1) << 16 | usadoNoBloco);
    char* destino = blocos.back().get() + usadoNoBloco;
    destino = std::copy(r.bytes.begin(), r.bytes.end(), destino);
    destino = escreveNumero(destino, marca);
    if (!noFim) std::copy(numero.begin(), numero.end(), destino);
    usadoNoBloco = tamanho > kBloco ? kBloco : usadoNoBloco + tamanho;
    return texto;
}

IdentificadoresDaExecucao::Achado IdentificadoresDaExecucao::procura(std::string_view identificador,
                                                                     const DonoIdentificador& dono,
                                                                     Vaga* vaga) const {
    if (tabela.empty()) return Achado::Livre;
    const auto [inicio, texto] = divide(identificador);
    const Resto resto = codificaResto(texto);
    // An identifier whose start no record has is free; the walk still finds its slot.
    const std::uint32_t prefixo = prefixos.indice(inicio);
    const std::uint64_t hash = hashDe(inicio, resto.bytes);
    const std::uint8_t marca = marcaDe(hash);
    const std::size_t mascara = tabela.size() - 1;
    for (std::size_t i = hash & mascara;; i = (i + 1) & mascara) {
        const std::uint8_t m = marcas[i];
        if (m == 0) {
            if (vaga) *vaga = {i, marca};
            return Achado::Livre;
        }
        if (m != marca) continue;
        const Entrada& e = tabela[i];
        const Classe& c = classes[e.classe];
        if (c.prefixo != prefixo) continue;
        const std::string_view seu = restoEm(enderecoDe(e.texto));
        if (seu != resto.bytes) continue;
        // The same rest: its digits are the identifier's.
        const char* posicao = seu.data() + seu.size();
        const std::uint64_t marcaDoNumero = leNumero(posicao);
        const std::string_view numero =
            marcaDoNumero & 1 ? resto.digitos.substr(resto.digitos.size() - (marcaDoNumero >> 1))
                              : std::string_view(posicao, marcaDoNumero >> 1);
        const bool doDono = numero == dono.numero && c.dono == donos.indice(chaveDoDono(dono));
        return doDono ? Achado::DoDono : Achado::DeOutro;
    }
}

std::string IdentificadoresDaExecucao::sufixo(std::string_view identificador,
                                              const DonoIdentificador& dono) const {
    if (procura(identificador, dono, nullptr) != Achado::DeOutro) return {};
    for (int n = 2;; ++n) {
        std::string sufixo = "-" + std::to_string(n);
        if (procura(std::string(identificador) + sufixo, dono, nullptr) != Achado::DeOutro)
            return sufixo;
    }
}

void IdentificadoresDaExecucao::toma(std::string_view identificador,
                                     const DonoIdentificador& dono) {
    if ((ocupadas + 1) * kOcupacaoEm > tabela.size() * kOcupacaoMaxima) cresce();
    Vaga vaga;
    switch (procura(identificador, dono, &vaga)) {
        case Achado::DoDono:
            return;
        case Achado::DeOutro:
            throw std::logic_error("identificador de transporte já tomado por outra ficha: " +
                                   std::string(identificador));
        case Achado::Livre:
            break;
    }
    const auto [inicio, resto] = divide(identificador);
    const std::uint64_t prefixo = prefixos.guarda(inicio);
    const std::uint64_t deQuem = donos.guarda(chaveDoDono(dono));
    const auto [classe, nova] = indiceDaClasse.try_emplace(
        prefixo << 32 | deQuem, static_cast<std::uint32_t>(classes.size()));
    if (nova)
        classes.push_back(
            {static_cast<std::uint32_t>(prefixo), static_cast<std::uint32_t>(deQuem)});
    tabela[vaga.lugar] = {classe->second, guardaTexto(resto, dono.numero)};
    marcas[vaga.lugar] = vaga.marca;
    ++ocupadas;
}

// Twice the slots, each identifier where its hash now puts it.
void IdentificadoresDaExecucao::cresce() {
    const std::size_t tamanho = std::max(kTamanhoInicial, 2 * tabela.size());
    std::vector<Entrada> antiga = std::exchange(tabela, std::vector<Entrada>(tamanho));
    std::vector<std::uint8_t> antigas = std::exchange(marcas, std::vector<std::uint8_t>(tamanho));
    const std::size_t mascara = tabela.size() - 1;
    for (std::size_t j = 0; j < antiga.size(); ++j) {
        if (antigas[j] == 0) continue;
        const Entrada& e = antiga[j];
        const std::uint64_t hash =
            hashDe(prefixos.texto(classes[e.classe].prefixo), restoEm(enderecoDe(e.texto)));
        std::size_t i = hash & mascara;
        while (marcas[i] != 0) i = (i + 1) & mascara;
        tabela[i] = e;
        marcas[i] = antigas[j];
    }
}

}  // namespace cds
