#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "comum/plataforma_arquivos.hpp"

namespace cds {

// A zip archive written front to back into an open file: each entry deflated (libdeflate)
// and written whole, its local header giving its sizes and CRC; at `fecha`, the central
// directory and the end records, the Zip64 ones where the entries pass 65,534 or an offset or
// size passes 4 GiB. Entries are dated by their last-write time, in the machine's local time
// as the format's date is, and in UTC in the extended-timestamp field that zip tools read
// beside it; they carry a regular file's permissions for their owner alone (0600).
//
// The zip libraries Debian has (libarchive, libzip, minizip) all hold the archive's directory in
// memory until it ends: libarchive some 95 bytes an entry, 330 MiB for a year of a large
// municipality's 3.5 million files. Here it waits in a nameless temporary file of the system's
// temporary folder instead, and is copied after the last entry: memory stays the same whatever
// the number of entries.
//
// A failure raises ErroArquivo naming the archive (`nome`) and the system's reason; the archive
// is then not whole, and its owner removes it.
class EscritorZip {
  public:
    EscritorZip(ArquivoAberto& destino, std::string nome);
    ~EscritorZip();
    EscritorZip(const EscritorZip&) = delete;
    EscritorZip& operator=(const EscritorZip&) = delete;

    // `conteudo` as the entry `nome`, last written at `gravacao` (seconds since 1970, UTC).
    void adiciona(std::string_view nome, std::string_view conteudo, std::int64_t gravacao);

    // Hands what waits in the buffer to the file: every entry given so far is in it.
    void descarrega();

    // Writes the directory and the end records; only after this is the archive whole.
    void fecha();

  private:
    struct Deflate;

    void grava(std::string_view bytes);
    void gravaDiretorio(std::string_view bytes);
    [[noreturn]] void falhou(const std::error_code& erro) const;
    [[noreturn]] void falhouNoDiretorio(int erro) const;

    ArquivoAberto& destino;
    const std::string nome;
    std::unique_ptr<Deflate> deflate;
    // Bytes on their way to the archive, written a block at a time.
    std::string saida;
    std::uint64_t escritos = 0;
    FluxoAberto diretorio;
    std::filesystem::path pastaDoDiretorio;
    std::uint64_t tamanhoDoDiretorio = 0;
    std::uint64_t entradas = 0;
    // Reused for every entry: the deflated bytes and the records being built.
    std::string comprimido;
    std::string registro;
};

}  // namespace cds
