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
    std::error_code erro;
    diretorio.reset(fluxoTemporario("exportador-cds-diretorio-zip", pastaDoDiretorio, erro));
    if (!diretorio)
        throw ErroArquivo(mensagemComMotivo(
            "Não foi possível criar um arquivo temporário " +
                (pastaDoDiretorio.empty() ? std::string("na pasta temporária do sistema")
                                          : "em " + pastaDoDiretorio.string()) +
                " para o diretório do arquivo " + this->nome,
            erro));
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
    const std::uint32_t crc = libdeflate_crc32(0, conteudo.data(), conteudo.size());
    const std::uint64_t tamanho = conteudo.size();
    const std::uint64_t compactado = comprimido.size();
    const std::uint64_t posicao = escritos;
    const DataDos data = dataDos(gravacao);
    const std::uint16_t sinais = soAscii(entrada) ? 0 : kNomeEmUtf8;

    // The local header: the sizes are known, so no data descriptor follows the data.
    const bool tamanhosZip64 = tamanho >= kMax32 || compactado >= kMax32;
    registro.clear();
    poe32(registro, kCabecalhoLocal);
    poe16(registro, tamanhosZip64 ? kVersao45 : kVersao20);
    poe16(registro, sinais);
    poe16(registro, kDeflate);
    poe16(registro, data.hora);
    poe16(registro, data.data);
    poe32(registro, crc);
    poe32(registro, ate32(compactado));
    poe32(registro, ate32(tamanho));
    poe16(registro, static_cast<std::uint16_t>(entrada.size()));
    const std::size_t ondeExtra = registro.size();
    poe16(registro, 0);
    registro.append(entrada);
    const std::size_t inicioExtra = registro.size();
    if (tamanhosZip64) {
        poe16(registro, kExtraZip64);
        poe16(registro, 16);
        poe64(registro, tamanho);
        poe64(registro, compactado);
    }
    poeHora(registro, gravacao);
    const auto extra = static_cast<std::uint16_t>(registro.size() - inicioExtra);
    registro[ondeExtra] = static_cast<char>(extra & 0xFF);
    registro[ondeExtra + 1] = static_cast<char>(extra >> 8);
    grava(registro);
    grava(comprimido);

    // Its record in the directory: the Zip64 field holds, in this order, whichever of the
    // sizes and the offset do not fit their 32 bits.
    const bool posicaoZip64 = posicao >= kMax32;
    registro.clear();
    poe32(registro, kCabecalhoCentral);
    poe16(registro, kFeitoPorUnix);
    poe16(registro, tamanhosZip64 || posicaoZip64 ? kVersao45 : kVersao20);
    poe16(registro, sinais);
    poe16(registro, kDeflate);
    poe16(registro, data.hora);
    poe16(registro, data.data);
    poe32(registro, crc);
    poe32(registro, ate32(compactado));
    poe32(registro, ate32(tamanho));
    poe16(registro, static_cast<std::uint16_t>(entrada.size()));
    const std::size_t ondeExtraCentral = registro.size();
    poe16(registro, 0);
    poe16(registro, 0);  // comment
    poe16(registro, 0);  // disk
    poe16(registro, 0);  // internal attributes
    poe32(registro, kArquivoRegular0600);
    poe32(registro, ate32(posicao));
    registro.append(entrada);
    const std::size_t inicioExtraCentral = registro.size();
    if (tamanhosZip64 || posicaoZip64) {
        poe16(registro, kExtraZip64);
        poe16(registro,
              static_cast<std::uint16_t>((tamanhosZip64 ? 16 : 0) + (posicaoZip64 ? 8 : 0)));
        if (tamanhosZip64) {
            poe64(registro, tamanho);
            poe64(registro, compactado);
        }
        if (posicaoZip64) poe64(registro, posicao);
    }
    poeHora(registro, gravacao);
    const auto extraCentral = static_cast<std::uint16_t>(registro.size() - inicioExtraCentral);
    registro[ondeExtraCentral] = static_cast<char>(extraCentral & 0xFF);
    registro[ondeExtraCentral + 1] = static_cast<char>(extraCentral >> 8);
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
