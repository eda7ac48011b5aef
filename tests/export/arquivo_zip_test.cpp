// The archive's writer, read back by the zip tools themselves: Info-ZIP's unzip and Python's
// zipfile, neither of which shares a line with it.

#include "export/arquivo_zip.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "comum/erro.hpp"
#include "comum/plataforma_arquivos.hpp"
#include "suporte/arquivos_teste.hpp"
#include "suporte/banco_teste.hpp"
#include "suporte/disco_teste.hpp"

namespace cds {
namespace {

namespace fs = std::filesystem;
using teste::PastaTemporaria;

// An environment variable set for the life of the object.
class Variavel {
  public:
    Variavel(const char* nome, const char* valor) : nome(nome) {
        if (const char* atual = std::getenv(nome)) anterior = atual;
        ::setenv(nome, valor, 1);
        ::tzset();
    }
    ~Variavel() {
        if (anterior)
            ::setenv(nome, anterior->c_str(), 1);
        else
            ::unsetenv(nome);
        ::tzset();
    }
    Variavel(const Variavel&) = delete;
    Variavel& operator=(const Variavel&) = delete;

  private:
    const char* nome;
    std::optional<std::string> anterior;
};

struct Entrada {
    std::string nome;
    std::string conteudo;
    std::int64_t gravacao;
};

fs::path escreveZip(const fs::path& arquivo, const std::vector<Entrada>& entradas) {
    std::error_code erro;
    ArquivoAberto aberto = ArquivoAberto::criaNovo(arquivo, erro);
    EXPECT_FALSE(erro) << erro.message();
    EscritorZip zip(aberto, arquivo.string());
    for (const Entrada& e : entradas) zip.adiciona(e.nome, e.conteudo, e.gravacao);
    zip.fecha();
    EXPECT_FALSE(aberto.fecha());
    return arquivo;
}

::testing::AssertionResult unzipAprova(const fs::path& arquivo) {
    std::string saida;
    const int status = teste::executaComando("unzip -tqq '" + arquivo.string() + "' 2>&1", &saida);
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "unzip -t saiu com " << status << ":\n" << saida;
}

// What Python's zipfile prints of the archive with `programa` (the archive is `z`).
std::string python(const fs::path& arquivo, const std::string& programa) {
    std::string saida;
    const int status = teste::executaComando(
        "python3 -c 'import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n" + programa + "' '" +
            arquivo.string() + "' 2>&1",
        &saida);
    EXPECT_EQ(status, 0) << saida;
    return saida;
}

std::int64_t emUtc(int ano, unsigned mes, unsigned dia, int hora, int minuto, int segundo) {
    using namespace std::chrono;
    const sys_seconds instante = sys_days{year{ano} / month{mes} / day{dia}} + hours{hora} +
                                 minutes{minuto} + seconds{segundo};
    return instante.time_since_epoch().count();
}

// The format's date is local time in two-second steps from 1980; the extended timestamp beside
// it keeps the exact second in UTC, which unzip gives back to the file it extracts. A name
// beyond ASCII is marked as UTF-8, so that the tools read it as written.
TEST(EscritorZip, DatasLocaisHoraExataENomesEmUtf8) {
    // Three hours west of UTC, no summer time.
    Variavel fuso("TZ", "BRT3");
    PastaTemporaria pasta;
    const std::vector<Entrada> entradas = {
        {"FichaVacinacao_1.esus.xml", "<a/>", emUtc(2019, 10, 15, 11, 30, 43)},
        {"anterior_a_1980.xml", "<b/>", emUtc(1975, 6, 1, 12, 0, 0)},
        {"São José.xml", "<c>São José</c>", emUtc(2026, 11, 30, 23, 59, 59)},
    };
    const fs::path arquivo = escreveZip(pasta / "datas.zip", entradas);

    EXPECT_TRUE(unzipAprova(arquivo));
    EXPECT_EQ(python(arquivo,
                     "for i in z.infolist(): print(i.filename, i.date_time, "
                     "z.read(i).decode())"),
              "FichaVacinacao_1.esus.xml (2019, 10, 15, 8, 30, 42) <a/>\n"
              "anterior_a_1980.xml (1980, 1, 1, 0, 0, 0) <b/>\n"
              "São José.xml (2026, 11, 30, 20, 59, 58) <c>São José</c>\n");

    const fs::path extraidos = pasta / "extraidos";
    ASSERT_EQ(teste::executaComando("unzip -qq '" + arquivo.string() + "' -d '" +
                                    extraidos.string() + "'"),
              0);
    for (const Entrada& e : entradas) {
        const std::optional<EstadoArquivo> estado = estadoArquivo(extraidos / e.nome);
        ASSERT_TRUE(estado.has_value()) << e.nome;
        EXPECT_EQ(estado->gravacao, e.gravacao) << e.nome;
        EXPECT_EQ(teste::leArquivo(extraidos / e.nome), e.conteudo) << e.nome;
    }
}

// Past 4 GiB the entries' offsets and the directory's place no longer fit 32 bits: the Zip64
// fields and end records say them, and both tools read every entry back with its CRC. The
// entries are random bytes, which deflate cannot shrink.
TEST(EscritorZip, ArquivoDeMaisDe4GiBLidoPelasFerramentas) {
    PastaTemporaria pasta;
    std::error_code semEspaco;
    const fs::space_info espaco = fs::space(pasta.caminho(), semEspaco);
    if (!semEspaco && espaco.available < (std::uintmax_t{6} << 30))
        GTEST_SKIP() << "a pasta temporária " << pasta.caminho() << " tem "
                     << (espaco.available >> 20) << " MiB livres; o arquivo de teste ocupa 4,1 GiB";
    constexpr std::size_t kGrande = 64u << 20;
    constexpr int kGrandes = 65;  // 4,160 MiB
    std::string aleatorio(kGrande, '\0');
    std::mt19937_64 gerador(26);
    for (std::size_t i = 0; i + 8 <= aleatorio.size(); i += 8) {
        const std::uint64_t v = gerador();
        for (int b = 0; b < 8; ++b) aleatorio[i + b] = static_cast<char>(v >> (8 * b));
    }
    const fs::path arquivo = pasta / "grande.zip";
    {
        std::error_code erro;
        ArquivoAberto aberto = ArquivoAberto::criaNovo(arquivo, erro);
        ASSERT_FALSE(erro) << erro.message();
        EscritorZip zip(aberto, arquivo.string());
        for (int i = 0; i < kGrandes; ++i)
            zip.adiciona("grande_" + std::to_string(i) + ".bin", aleatorio, 1796000000);
        for (int i = 0; i < 3; ++i)
            zip.adiciona("FichaVacinacao_" + std::to_string(i) + ".esus.xml",
                         "<n>" + std::to_string(i) + "</n>", 1796000000);
        zip.fecha();
        ASSERT_FALSE(aberto.fecha());
    }
    ASSERT_GT(fs::file_size(arquivo), std::uintmax_t{4} << 30);

    EXPECT_TRUE(unzipAprova(arquivo));
    EXPECT_EQ(python(arquivo,
                     "i = z.infolist()\n"
                     "print(len(i), z.testzip(), i[64].file_size, i[-1].header_offset > 2**32)\n"
                     "print(z.read(\"FichaVacinacao_2.esus.xml\").decode())"),
              "68 None 67108864 True\n<n>2</n>\n");
}

// The directory waits in the system's temporary folder: one that cannot be used fails the
// archive at once, naming it.
TEST(EscritorZip, PastaTemporariaInutilizavelFalhaAntesDaPrimeiraEntrada) {
    PastaTemporaria pasta;
    std::error_code erro;
    ArquivoAberto aberto = ArquivoAberto::criaNovo(pasta / "a.zip", erro);
    ASSERT_FALSE(erro);
    Variavel temporaria("TMPDIR", "/nao/existe/exportador-cds");
    try {
        EscritorZip zip(aberto, (pasta / "a.zip").string());
        FAIL() << "sem erro";
    } catch (const ErroArquivo& e) {
        EXPECT_NE(std::string(e.what()).find((pasta / "a.zip").string()), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace cds
