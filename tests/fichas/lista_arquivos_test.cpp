// The list of a run's files, kept in a temporary file: every path comes back as it was given.

#include "fichas/lista_arquivos.hpp"

#include "comum/erro.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace cds {
namespace {

TEST(ListaDeArquivos, CadaCaminhoVoltaComoFoiDado) {
    const std::string longo(70 * 1024, 'n');
    const std::vector<ArquivoGerado> arquivos = {
        {"/saida/arquivosXML/FichaVacinacao_1.esus.xml", TipoFicha::Vacinacao},
        {"/saida/arquivosXML/FichaVacinacao_2.esus.xml", TipoFicha::Vacinacao},
        // Another folder, one without a folder, Windows' separators, and back to the first.
        {"/outra/FichaProcedimento_1.esus.xml", TipoFicha::Procedimento},
        {"FichaProcedimento_2.esus.xml", TipoFicha::Procedimento},
        {"C:\\Exportação\\arquivosXML\\FichaAtendimentoIndividual_7.esus.xml",
         TipoFicha::AtendimentoIndividual},
        {"/saida/arquivosXML/", TipoFicha::Vacinacao},
        // A name longer than a block of names.
        {"/saida/arquivosXML/" + longo, TipoFicha::Vacinacao},
        {"/saida/arquivosXML/FichaVacinacao_1.esus.xml", TipoFicha::Vacinacao},
    };
    ListaDeArquivos lista;
    // Enough names to fill several blocks.
    for (int i = 0; i < 5000; ++i)
        lista.push_back(
            {"/saida/arquivosXML/FichaVisitaDomiciliar_" + std::to_string(i) + ".esus.xml",
             TipoFicha::VisitaDomiciliar});
    for (const ArquivoGerado& a : arquivos) lista.push_back(a);

    ASSERT_EQ(lista.size(), 5000 + arquivos.size());
    const std::vector<ArquivoGerado> lidos = lista.comoVetor();
    ASSERT_EQ(lidos.size(), lista.size());
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(lidos[static_cast<std::size_t>(i)].caminho,
                  "/saida/arquivosXML/FichaVisitaDomiciliar_" + std::to_string(i) + ".esus.xml");
    for (std::size_t i = 0; i < arquivos.size(); ++i) EXPECT_EQ(lidos[5000 + i], arquivos[i]) << i;
    // Read back while it grows: each entry goes after the last, whatever was read meanwhile.
    lista.push_back(arquivos[0]);
    EXPECT_EQ(*lista.begin(), (ArquivoGerado{"/saida/arquivosXML/FichaVisitaDomiciliar_0.esus.xml",
                                             TipoFicha::VisitaDomiciliar}));
    lista.push_back(arquivos[4]);
    ASSERT_EQ(lista.size(), 5002 + arquivos.size());
    EXPECT_EQ(lista.comoVetor().back(), arquivos[4]);
    EXPECT_EQ(lista.comoVetor()[lista.size() - 2], arquivos[0]);

    // Copies, moves and the plain list agree; cleared, it starts again.
    const ListaDeArquivos copia = lista;
    EXPECT_TRUE(copia == lista);
    ListaDeArquivos movida = ListaDeArquivos(copia);
    EXPECT_TRUE(movida == lista.comoVetor());
    ListaDeArquivos destino = std::move(movida);
    EXPECT_TRUE(destino == lista);
    // What was moved from is an empty list that takes new paths.
    EXPECT_TRUE(movida.empty());  // NOLINT(bugprone-use-after-move)
    movida.push_back(arquivos[3]);
    EXPECT_TRUE(movida == std::vector<ArquivoGerado>{arquivos[3]});
    movida.clear();
    EXPECT_TRUE(movida.empty());
    movida.push_back(arquivos[2]);
    EXPECT_TRUE(movida == std::vector<ArquivoGerado>{arquivos[2]});
    EXPECT_FALSE(movida == std::vector<ArquivoGerado>{arquivos[3]});
}

// Names of every shape, in whichever folder, come back as given.
TEST(ListaDeArquivos, NomesDeTodaFormaVoltamInteiros) {
    std::vector<std::string> nomes = {"FichaVacinacao_12.esus.xml",
                                      "FichaVacinacao_12_2.esus.xml",
                                      "semdigitos.xml",
                                      "semponto_123",
                                      "123.xml",
                                      ".esus.xml",
                                      "a.b1.c",
                                      "nome.1.2",
                                      "FichaVacinacao_",
                                      std::string(100, 'p') + "1" + std::string(100, 's'),
                                      "ç_1.é"};
    // More starts and ends than the table of pieces takes.
    for (int i = 0; i < 300; ++i)
        nomes.push_back("Inicio" + std::string(1, char('a' + i % 26)) + std::to_string(i / 26) +
                        "x" + std::to_string(i) + ".fim" + std::to_string(i % 7));
    ListaDeArquivos lista;
    for (const std::string& n : nomes) lista.push_back({"/p/" + n, TipoFicha::Vacinacao});
    // Each name again, in another folder, then in the first.
    for (const std::string& n : nomes) lista.push_back({"/q/" + n, TipoFicha::Procedimento});
    for (const std::string& n : nomes) lista.push_back({"/p/" + n, TipoFicha::Vacinacao});

    const std::size_t n = nomes.size();
    const std::vector<ArquivoGerado> lidos = lista.comoVetor();
    ASSERT_EQ(lidos.size(), 3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(lidos[i], (ArquivoGerado{"/p/" + nomes[i], TipoFicha::Vacinacao}));
        EXPECT_EQ(lidos[n + i], (ArquivoGerado{"/q/" + nomes[i], TipoFicha::Procedimento}));
        EXPECT_EQ(lidos[2 * n + i], (ArquivoGerado{"/p/" + nomes[i], TipoFicha::Vacinacao}));
    }
}

// A temporary folder that cannot take the list fails the entry, naming the folder; nothing is
// listed that is not kept.
TEST(ListaDeArquivos, PastaTemporariaQueNaoExisteFalhaAoListar) {
    const char* antes = std::getenv("TMPDIR");
    const std::string anterior = antes ? antes : "";
    ::setenv("TMPDIR", "/nao/existe/exportador-cds", 1);
    ListaDeArquivos lista;
    EXPECT_THROW(lista.push_back({"/saida/FichaVacinacao_1.esus.xml", TipoFicha::Vacinacao}),
                 ErroArquivo);
    EXPECT_TRUE(lista.empty());
    if (antes)
        ::setenv("TMPDIR", anterior.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    lista.push_back({"/saida/FichaVacinacao_1.esus.xml", TipoFicha::Vacinacao});
    EXPECT_EQ(lista.size(), 1u);
}

}  // namespace
}  // namespace cds
