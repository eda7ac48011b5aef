#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "comum/plataforma_arquivos.hpp"
#include "comum/tipo_ficha.hpp"

namespace cds {

// A record file written in a run, and the kind it holds.
struct ArquivoGerado {
    std::string caminho;
    TipoFicha tipo;

    friend bool operator==(const ArquivoGerado&, const ArquivoGerado&) = default;
};

// ListaArquivos: the files a run wrote, in the order written, a file saved again listed again.
// A large municipality's month is millions of files and nothing in the run reads the list back
// before it ends, so the list lives in a nameless file of the system's temporary folder, each
// entry its kind, its length and its path: memory stays the same whatever the month's size,
// where even names cut in shared pieces took some 25 bytes a file (87 MiB at 3.5 million
// files). The file is made with the first entry; it goes with the list, or with the process
// however it ends. Entries are read back in order, as ArquivoGerado values.
class ListaDeArquivos {
  public:
    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ArquivoGerado;
        using difference_type = std::ptrdiff_t;
        using pointer = const ArquivoGerado*;
        using reference = const ArquivoGerado&;

        const_iterator() = default;
        const ArquivoGerado& operator*() const { return atual; }
        const ArquivoGerado* operator->() const { return &atual; }
        const_iterator& operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.i == b.i;
        }

      private:
        friend class ListaDeArquivos;
        const_iterator(const ListaDeArquivos* lista, std::size_t i);
        void le();

        const ListaDeArquivos* lista = nullptr;
        std::size_t i = 0;
        // Where the current entry starts, and where the next one does.
        std::uint64_t posicao = 0;
        std::uint64_t proxima = 0;
        ArquivoGerado atual{};
    };
    using iterator = const_iterator;
    using value_type = ArquivoGerado;
    using size_type = std::size_t;

    ListaDeArquivos() = default;
    ListaDeArquivos(std::initializer_list<ArquivoGerado> arquivos);
    // From a plain list, as tests and callers outside a run have it.
    ListaDeArquivos(const std::vector<ArquivoGerado>& arquivos);  // NOLINT: implicit on purpose
    // The list moved from is left empty.
    ListaDeArquivos(ListaDeArquivos&& outra) noexcept;
    ListaDeArquivos& operator=(ListaDeArquivos&& outra) noexcept;
    ListaDeArquivos(const ListaDeArquivos& outra);
    ListaDeArquivos& operator=(const ListaDeArquivos& outra);
    ~ListaDeArquivos();

    // Raises ErroArquivo when the temporary folder refuses the entry (a full disk).
    void push_back(const ArquivoGerado& arquivo);
    std::size_t size() const { return quantos; }
    bool empty() const { return quantos == 0; }
    void clear();

    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, quantos}; }

    std::vector<ArquivoGerado> comoVetor() const;

    friend bool operator==(const ListaDeArquivos& a, const ListaDeArquivos& b);
    friend bool operator==(const ListaDeArquivos& a, const std::vector<ArquivoGerado>& b);

  private:
    // Reads the entry at byte `posicao` into `arquivo`; returns the next entry's place.
    std::uint64_t le(std::uint64_t posicao, ArquivoGerado& arquivo) const;
    [[noreturn]] void falhou(const char* oQue) const;

    FluxoAberto arquivo;
    std::filesystem::path pasta;
    std::size_t quantos = 0;
    // Bytes written so far: where the next entry goes.
    std::uint64_t tamanho = 0;
    // Whether the stream was last read: it is placed at the end again before the next write.
    mutable bool lendo = false;
};

}  // namespace cds
