#include "export/nomes_das_entradas.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace cds {
namespace {

std::string nomeDe(std::size_t i) {
    return "FichaAtendimentoIndividual_" + std::to_string(i) + ".esus.xml";
}

// A name given twice is found whether the hashes fit one part or are checked a part at a time,
// wherever in the order the two come; names all different are not.
TEST(NomesDasEntradas, NomeRepetidoAchadoEmQualquerParte) {
    struct Caso {
        std::size_t porParte;
        std::size_t nomes;
        std::vector<std::size_t> repetidos;  // given again, at the end
    };
    const std::vector<Caso> casos = {
        {NomesDasEntradas::kPorParte, 0, {}},
        {NomesDasEntradas::kPorParte, 1000, {}},
        {NomesDasEntradas::kPorParte, 1000, {0}},
        {NomesDasEntradas::kPorParte, 1000, {999}},
        {100, 5000, {}},
        {100, 5000, {0}},
        {100, 5000, {2500}},
        {100, 5000, {4999}},
        {1, 300, {150}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.porParte) + " por parte, " + std::to_string(caso.nomes) +
                     " nomes, " + std::to_string(caso.repetidos.size()) + " repetido(s)");
        NomesDasEntradas nomes(caso.porParte);
        for (std::size_t i = 0; i < caso.nomes; ++i) nomes.guarda(nomeDe(i));
        for (std::size_t i : caso.repetidos) nomes.guarda(nomeDe(i));
        EXPECT_EQ(nomes.repetido(), !caso.repetidos.empty());
    }
}

}  // namespace
}  // namespace cds
