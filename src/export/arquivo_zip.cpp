#include "export/arquivo_zip.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <utility>
#include <vector>

#include "comum/erro.hpp"
#include "comum/plataforma_hora.hpp"

namespace cds {
namespace {

// The format's records, as the zip application note (version 6.3) gives them.
constexpr std::uint32_t kCabecalhoLocal = 0x04034b50;
constexpr std::uint32_t kCabecalhoCentral = 0x02014b50;
constexpr std::uint32_t kFimZip64 = 0x06064b50;
constexpr std::uint32_t kLocalizadorZip64 = 0x07064b50;
constexpr std::uint32_t kFim = 0x06054b50;
constexpr std::uint16_t kExtraZip64 = 0x0001;
constexpr std::uint16_t kExtraHora = 0x5455;  // "UT", the extended timestamp
// Version 2.0 (deflate) reads an entry; 4.5 one with Zip64 fields. The archive is made by
// "Unix" (3), so that its entries' permissions are read from the external attributes.
constexpr std::uint16_t kVersao20 = 20;
constexpr std::uint16_t kVersao45 = 45;
constexpr std::uint16_t kFeitoPorUnix = (3 << 8) | kVersao45;
constexpr std::uint16_t kDeflate = 8;
constexpr std::uint16_t kNomeEmUtf8 = 1 << 11;
constexpr std::uint32_t kArquivoRegular0600 = 0100600u << 16;
constexpr std::uint32_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint16_t kMax16 = 0xFFFF;

// Whole blocks to the file: few writes, and the archive grows on the disk while the run goes.
constexpr std::size_t kBloco = 64 * 1024;

void poe16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

void poe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void poe64(std::string& s, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t ate32(std::uint64_t v) {
    return v >= kMax32 ? kMax32 : static_cast<std::uint32_t>(v);
}

// The format's date and time (MS-DOS: two-second steps, 1980 to 2107) of the local time.
struct DataDos {
    std::uint16_t hora = 0;
    std::uint16_t data = (1 << 5) | 1;  // 1980-01-01
};

DataDos dataDos(std::int64_t gravacao) {
    const std::tm t = horaLocal(static_cast<std::time_t>(gravacao));
    const int ano = t.tm_year + 1900;
    if (ano < 1980) return {};
    if (ano > 2107)
        return {static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29),
                static_cast<std::uint16_t>(((2107 - 1980) << 9) | (12 << 5) | 31)};
    return {static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2)),
            static_cast<std::uint16_t>(((ano - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday)};
}

bool soAscii(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The extended timestamp: the last-write time in UTC, where it fits the field's 32 bits.
void poeHora(std::string& s, std::int64_t gravacao) {
    if (gravacao < 0 || gravacao > std::numeric_limits<std::int32_t>::max()) return;
    poe16(s, kExtraHora);
    poe16(s, 5);
    s += static_cast<char>(1);  // the last-write time alone
    poe32(s, static_cast<std::uint32_t>(gravacao));
}

// What the local header and the directory's record both say of an entry.
struct DadosDaEntrada {
    std::string_view nome;
    std::uint16_t sinais;
    DataDos data;
    std::uint32_t crc;
    std::uint64_t compactado;
    std::uint64_t tamanho;
};

// The fields both records have, from the version needed to the extra fields' length, which is
// left 0 and whose place is returned, for poeExtras.
std::size_t poeCampos(std::string& s, std::uint16_t versao, const DadosDaEntrada& e) {
    poe16(s, versao);
    poe16(s, e.sinais);
    poe16(s, kDeflate);
    poe16(s, e.data.hora);
    poe16(s, e.data.data);
    poe32(s, e.crc);
    poe32(s, ate32(e.compactado));
    poe32(s, ate32(e.tamanho));
    poe16(s, static_cast<std::uint16_t>(e.nome.size()));
    const std::size_t onde = s.size();
    poe16(s, 0);
    return onde;
}

// After the name: the Zip64 field with the values that do not fit their 32 bits (in the order
// the format gives: size, compressed size, offset), the extended timestamp, and their length
// written at `onde`.
void poeExtras(std::string& s, std::size_t onde, const std::vector<std::uint64_t>& zip64,
               std::int64_t gravacao) {
    const std::size_t inicio = s.size();
    if (!zip64.empty()) {
        poe16(s, kExtraZip64);
        poe16(s, static_cast<std::uint16_t>(8 * zip64.size()));
        for (const std::uint64_t v : zip64) poe64(s, v);
    }
    poeHora(s, gravacao);
    const auto tamanho = static_cast<std::uint16_t>(s.size() - inicio);
    s[onde] = static_cast<char>(tamanho & 0xFF);
    s[onde + 1] = static_cast<char>(tamanho >> 8);
}

}  // namespace

// Raw deflate (the zip records frame it) by libdeflate at level 8: on a month's record files
// 0.6 times zlib's level-6 time (1.8 s against 2.9 s for 106,656 files, 261 MB) for entries
// 0.5% larger, which leaves the second core more room for the records' saving.
struct EscritorZip::Deflate {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(8);

    ~Deflate() { libdeflate_free_compressor(compressor); }
    Deflate() = default;
    Deflate(const Deflate&) = delete;
    Deflate& operator=(const Deflate&) = delete;

    // `conteudo` deflated whole into `destino`; false when it cannot be (out of memory).
    bool comprime(std::string_view conteudo, std::string& destino) {
        if (compressor == nullptr) return false;
        destino.resize(libdeflate_deflate_compress_bound(compressor, conteudo.size()));
        const std::size_t feito = libdeflate_deflate_compress(
            compressor, conteudo.data(), conteudo.size(), destino.data(), destino.size());
        destino.resize(feito);
        return feito != 0;
    }
};

EscritorZip::EscritorZip(ArquivoAberto& destino, std::string nome)
    : destino(destino), nome(std::move(nome)), deflate(std::make_unique<Deflate>()) {
    if (deflate->compressor == nullptr)
        throw ErroArquivo("Não foi possível iniciar a compactação do arquivo " + this->nome +
                          ": falta memória.");
    diretorio = abreFluxoTemporario("exportador-cds-diretorio-zip",
                                    "para o diretório do arquivo " + this->nome, pastaDoDiretorio);
    std::setvbuf(diretorio.get(), nullptr, _IOFBF, kBloco);
    saida.reserve(2 * kBloco);
}

EscritorZip::~EscritorZip() = default;

void EscritorZip::falhou(const std::error_code& erro) const {
    throw ErroArquivo(mensagemComMotivo("Não foi possível gravar o arquivo " + nome, erro));
}

void EscritorZip::falhouNoDiretorio(int erro) const {
    throw ErroArquivo("Não foi possível gravar o diretório do arquivo " + nome +
                      " no arquivo temporário em " + pastaDoDiretorio.string() + ": " +
                      motivoDoSistema(erro) + ".");
}

void EscritorZip::grava(std::string_view bytes) {
    saida.append(bytes);
    escritos += bytes.size();
    if (saida.size() >= kBloco) descarrega();
}

void EscritorZip::descarrega() {
    if (saida.empty()) return;
    if (const std::error_code erro = destino.grava(saida)) falhou(erro);
    saida.clear();
}

void EscritorZip::gravaDiretorio(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), diretorio.get()) != bytes.size())
        falhouNoDiretorio(errno);
    tamanhoDoDiretorio += bytes.size();
}

void EscritorZip::adiciona(std::string_view entrada, std::string_view conteudo,
                           std::int64_t gravacao) {
    if (entrada.size() > kMax16)
        throw ErroArquivo("O nome " + std::string(entrada.substr(0, 80)) +
                          "... é longo demais para o arquivo " + nome + ".");
    if (!deflate->comprime(conteudo, comprimido))
        throw ErroArquivo("Não foi possível compactar " + std::string(entrada) + " no arquivo " +
                          nome + ": falta memória.");
    const DadosDaEntrada e{.nome = entrada,
                           .sinais = soAscii(entrada) ? std::uint16_t{0} : kNomeEmUtf8,
                           .data = dataDos(gravacao),
                           .crc = libdeflate_crc32(0, conteudo.data(), conteudo.size()),
                           .compactado = comprimido.size(),
                           .tamanho = conteudo.size()};
    const std::uint64_t posicao = escritos;
    const bool tamanhosZip64 = e.tamanho >= kMax32 || e.compactado >= kMax32;
    const bool posicaoZip64 = posicao >= kMax32;
    std::vector<std::uint64_t> zip64;
    if (tamanhosZip64) zip64 = {e.tamanho, e.compactado};

    // The local header: the sizes are known, so no data descriptor follows the data.
    registro.clear();
    poe32(registro, kCabecalhoLocal);
    const std::size_t ondeExtra = poeCampos(registro, tamanhosZip64 ? kVersao45 : kVersao20, e);
    registro.append(entrada);
    poeExtras(registro, ondeExtra, zip64, gravacao);
    grava(registro);
    grava(comprimido);

    // Its record in the directory, where the offset may need the Zip64 field too.
    if (posicaoZip64) zip64.push_back(posicao);
    registro.clear();
    poe32(registro, kCabecalhoCentral);
    poe16(registro, kFeitoPorUnix);
    const std::size_t ondeExtraCentral =
        poeCampos(registro, zip64.empty() ? kVersao20 : kVersao45, e);
    poe16(registro, 0);  // comment
    poe16(registro, 0);  // disk
    poe16(registro, 0);  // internal attributes
    poe32(registro, kArquivoRegular0600);
    poe32(registro, ate32(posicao));
    registro.append(entrada);
    poeExtras(registro, ondeExtraCentral, zip64, gravacao);
    gravaDiretorio(registro);
    ++entradas;
}

void EscritorZip::fecha() {
    // The directory, read back from its temporary file and written after the last entry.
    const std::uint64_t inicioDiretorio = escritos;
    std::FILE* f = diretorio.get();
    if (std::fflush(f) != 0) falhouNoDiretorio(errno);
    std::rewind(f);
    std::vector<char> bloco(kBloco);
    for (std::uint64_t restante = tamanhoDoDiretorio; restante > 0;) {
        const std::size_t agora =
            static_cast<std::size_t>(std::min<std::uint64_t>(restante, kBloco));
        if (std::fread(bloco.data(), 1, agora, f) != agora)
            falhouNoDiretorio(std::ferror(f) ? errno : EIO);
        grava({bloco.data(), agora});
        restante -= agora;
    }
    diretorio.reset();

    registro.clear();
    const std::uint64_t fimDiretorio = escritos;
    const bool zip64 =
        entradas >= kMax16 || inicioDiretorio >= kMax32 || tamanhoDoDiretorio >= kMax32;
    if (zip64) {
        poe32(registro, kFimZip64);
        poe64(registro, 44);  // the record's size after this field
        poe16(registro, kFeitoPorUnix);
        poe16(registro, kVersao45);
        poe32(registro, 0);  // this disk
        poe32(registro, 0);  // the directory's disk
        poe64(registro, entradas);
        poe64(registro, entradas);
        poe64(registro, tamanhoDoDiretorio);
        poe64(registro, inicioDiretorio);
        poe32(registro, kLocalizadorZip64);
        poe32(registro, 0);  // the disk of the Zip64 end record
        poe64(registro, fimDiretorio);
        poe32(registro, 1);  // disks in all
    }
    const auto entradas16 = static_cast<std::uint16_t>(zip64 ? kMax16 : entradas);
    poe32(registro, kFim);
    poe16(registro, 0);
    poe16(registro, 0);
    poe16(registro, entradas16);
    poe16(registro, entradas16);
    poe32(registro, ate32(tamanhoDoDiretorio));
    poe32(registro, ate32(inicioDiretorio));
    poe16(registro, 0);  // comment
    grava(registro);
    descarrega();
}

}  // namespace cds
