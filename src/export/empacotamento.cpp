#include "export/empacotamento.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <regex>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

#include "comum/erro.hpp"
#include "comum/plataforma_hora.hpp"
#include "comum/plataforma_tarefa.hpp"
#include "export/arquivo_zip.hpp"
#include "export/arquivos.hpp"
#include "export/nomes_das_entradas.hpp"

namespace cds {

namespace {

namespace fs = std::filesystem;

constexpr char kSeparador = static_cast<char>(fs::path::preferred_separator);

std::string comZeros(long valor, std::size_t largura) {
    std::string texto = std::to_string(valor);
    if (texto.size() < largura) texto.insert(0, largura - texto.size(), '0');
    return texto;
}

std::string ddMMyyyy(long dia, long mes, long ano) {
    return comZeros(dia, 2) + comZeros(mes, 2) + comZeros(ano, 4);
}

std::string ddMMyyyy(const std::chrono::year_month_day& data) {
    return ddMMyyyy(static_cast<unsigned>(data.day()), static_cast<unsigned>(data.month()),
                    static_cast<int>(data.year()));
}

}  // namespace

std::string nomeArquivoZip(const ParametrosExportacao& parametros, const DataHora& agora) {
    return parametros.Caminho + kSeparador + "FichasValmo_" +
           ddMMyyyy(agora.dia, agora.mes, agora.ano) + "_" + comZeros(agora.hora, 2) +
           comZeros(agora.minuto, 2) + "_" + ddMMyyyy(parametros.DataInicial) + "_" +
           ddMMyyyy(parametros.DataFinal) + ".zip";
}

namespace {

// The archive's file before it is whole: a hidden name beside the final one, made unique, so
// that neither a crash nor a full disk leaves a broken archive under an archive's name. Removed
// on the way out unless it has been put in place.
//
// It is created new (never a file or link that was at its name) and kept open: the archive is
// written through this same open file, never by its name again.
class ArquivoTemporario {
  public:
    // Hidden beside `final`, the archive's name as far as it is known.
    explicit ArquivoTemporario(const std::string& final) : final(final) {
        fs::path criado;
        std::error_code erro;
        arquivo = criaArquivoAoLado(final, criado, erro);
        if (erro)
            throw ErroArquivo(mensagemComMotivo("Não foi possível criar o arquivo " + final, erro));
        caminho = criado.string();
    }
    ~ArquivoTemporario() { remove(); }
    ArquivoTemporario(const ArquivoTemporario&) = delete;
    ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;

    const std::string& nomeFinal() const { return final; }
    ArquivoAberto& aberto() { return arquivo; }

    // An archive begun before the moment that names it is put in place under that name.
    void renomeiaFinal(const std::string& nome) { final = nome; }

    // Gone before its owner goes.
    void remove() {
        arquivo = ArquivoAberto();
        std::error_code ec;
        if (!caminho.empty()) fs::remove(caminho, ec);
        caminho.clear();
    }

    // Gives the file the final name, or the first free one after it, without replacing
    // anything; returns the name taken.
    std::string poeNoLugar() {
        sincroniza(arquivo.sincroniza());
        const std::string base = final.substr(0, final.size() - 4);
        for (int n = 1; n < 10000; ++n) {
            const std::string nome = n == 1 ? final : base + "_" + std::to_string(n) + ".zip";
            std::error_code erro;
            if (renomeiaSemSubstituir(caminho, nome, erro)) {
                // Still removed on failure until the new name has reached the disk, before
                // the run commits.
                caminho = nome;
                sincroniza(sincronizaPasta(fs::path(nome).parent_path()));
                caminho.clear();
                return nome;
            }
            if (erro)
                throw ErroArquivo(
                    mensagemComMotivo("Não foi possível gravar o arquivo " + nome, erro));
        }
        throw ErroArquivo("Não há um nome livre para o arquivo " + final + ".");
    }

  private:
    // What was written reaches the disk, or the packing fails.
    void sincroniza(const std::error_code& erro) const {
        if (erro)
            throw ErroArquivo(
                mensagemComMotivo("Não foi possível gravar o arquivo " + final, erro));
    }

    std::string final;
    std::string caminho;
    ArquivoAberto arquivo;
};

}  // namespace

// The thread that writes the archive, fed by a queue. Files wait there as they are given and
// are taken a batch at a time: enough to keep the thread busy, few enough to stay a few MiB.
class Empacotamento::Escritor {
  public:
    explicit Escritor(const std::string& provisorio)
        : temporario(provisorio), zip(temporario.aberto(), temporario.nomeFinal()) {
        thread = std::thread([this] { escreve(); });
    }
    ~Escritor() {
        {
            std::lock_guard<std::mutex> trava(mutex);
            parar = true;
        }
        temPedido.notify_one();
        if (thread.joinable()) thread.join();
    }
    Escritor(const Escritor&) = delete;
    Escritor& operator=(const Escritor&) = delete;

    void adiciona(std::string nome, std::string texto, std::int64_t gravacao) {
        std::unique_lock<std::mutex> trava(mutex);
        temVaga.wait(trava, [this] { return fila.size() < kFila || erro; });
        if (erro) std::rethrow_exception(erro);
        fila.push_back({std::move(nome), std::move(texto), gravacao});
        if (fila.size() == kLote) temPedido.notify_one();
    }

    // Once the last file has been given: the thread writes every entry and the directory.
    void fecha() {
        {
            std::lock_guard<std::mutex> trava(mutex);
            fim = true;
        }
        temPedido.notify_one();
        thread.join();
        if (erro) std::rethrow_exception(erro);
    }

    ArquivoTemporario temporario;

  private:
    // The thread is woken a batch at a time, not for every file: a wake-up costs both threads
    // more than deflating a file.
    static constexpr std::size_t kFila = 512;
    static constexpr std::size_t kLote = 64;
    static constexpr std::chrono::milliseconds kEspera{20};

    struct Pedido {
        std::string nome;
        std::string texto;
        std::int64_t gravacao;
    };

    void escreve() {
        passaParaSegundoPlano();
        std::deque<Pedido> lote;
        try {
            for (;;) {
                {
                    std::unique_lock<std::mutex> trava(mutex);
                    // A batch, or whatever came within a moment: no file waits long.
                    temPedido.wait_for(trava, kEspera,
                                       [this] { return fila.size() >= kLote || fim || parar; });
                    if (parar) return;
                    if (fila.empty() && fim) break;
                    lote.swap(fila);
                }
                temVaga.notify_all();
                for (const Pedido& p : lote) {
                    nomes.guarda(p.nome);
                    zip.adiciona(p.nome, p.texto, p.gravacao);
                }
                // The archive on the disk grows batch by batch, while the run goes on.
                zip.descarrega();
                lote.clear();
            }
            verificaNomesUnicos();
            zip.fecha();
        } catch (const std::exception&) {
            std::lock_guard<std::mutex> trava(mutex);
            erro = std::current_exception();
            // On a full disk the hidden archive's room is the records': it goes at once.
            temporario.remove();
            temVaga.notify_all();
        }
    }

    void verificaNomesUnicos() {
        if (nomes.repetido())
            throw ErroArquivo(
                "Um arquivo de ficha foi gravado de novo depois de outros, e o "
                "arquivo " +
                temporario.nomeFinal() + " ficaria com a gravação anterior dele.");
    }

    EscritorZip zip;
    NomesDasEntradas nomes;

    std::mutex mutex;
    std::condition_variable temPedido;
    std::condition_variable temVaga;
    std::deque<Pedido> fila;
    bool fim = false;
    bool parar = false;
    std::exception_ptr erro;
    std::thread thread;
};

Empacotamento::Empacotamento(const ParametrosExportacao& parametros, const Relogio& relogio)
    : parametros(parametros),
      escritor(std::make_unique<Escritor>(nomeArquivoZip(parametros, relogio.agora()))) {}

Empacotamento::~Empacotamento() = default;

void Empacotamento::adiciona(const std::string& caminho, std::string texto,
                             const std::optional<EstadoArquivo>& estado) {
    if (!estado) throw ErroArquivo("Não foi possível ler a data do arquivo " + caminho + ".");
    if (!caminhoPendente.empty() && caminhoPendente != caminho)
        escritor->adiciona(fs::path(caminhoPendente).filename().string(), std::move(textoPendente),
                           gravacaoPendente);
    caminhoPendente = caminho;
    textoPendente = std::move(texto);
    gravacaoPendente = estado->gravacao;
}

std::string Empacotamento::conclui(const Relogio& relogio, const Cancelamento* cancelamento) {
    if (!caminhoPendente.empty())
        escritor->adiciona(fs::path(caminhoPendente).filename().string(), std::move(textoPendente),
                           gravacaoPendente);
    caminhoPendente.clear();
    escritor->fecha();
    if (cancelamento) cancelamento->verifica();
    ArquivoTemporario& temporario = escritor->temporario;
    temporario.renomeiaFinal(nomeArquivoZip(parametros, relogio.agora()));
    return temporario.poeNoLugar();
}

std::string zipaXML(const ParametrosExportacao& parametros,
                    const std::vector<std::string>& ListaArquivos, Operador& operador,
                    const Relogio& relogio, const Cancelamento* cancelamento) {
    operador.status("Compactando Arquivo...");
    Empacotamento empacotamento(parametros, relogio);
    // A file saved twice in a run is listed twice but is one file, as the disk holds it now.
    std::unordered_set<std::string> empacotados;
    for (const std::string& caminho : ListaArquivos) {
        if (cancelamento) cancelamento->verifica();
        if (!empacotados.insert(caminho).second) continue;
        const fs::path arquivo(caminho);
        const std::optional<EstadoArquivo> estado = estadoArquivo(arquivo);
        std::ifstream entrada(arquivo, std::ios::binary);
        if (!estado || !entrada)
            throw ErroArquivo("O arquivo " + caminho +
                              ", gerado nesta exportação, não foi encontrado para ser compactado.");
        std::ostringstream texto;
        texto << entrada.rdbuf();
        if (entrada.bad()) throw ErroArquivo("Não foi possível ler o arquivo " + caminho + ".");
        empacotamento.adiciona(caminho, std::move(texto).str(), estado);
    }
    return empacotamento.conclui(relogio, cancelamento);
}

void removeArquivosIncompletos(const std::string& Caminho,
                               const std::function<void(const std::string&)>& log) {
    // nomeArquivoZip's name as criaArquivoAoLado hides it: a dot before, and the writer's
    // process, a count and a random number after.
    // The report's hidden files are made beside "FichasValmo_relatorio" in the same way.
    static const std::regex incompleto(
        R"(\.FichasValmo_([0-9]{8}_[0-9]{4}_[0-9]{8}_[0-9]{8}\.zip|relatorio)\.[0-9]+-[0-9]+-[0-9]+)");
    std::error_code erro;
    fs::directory_iterator item(fs::path(Caminho), erro);
    for (; !erro && item != fs::directory_iterator(); item.increment(erro)) {
        const fs::path& arquivo = item->path();
        if (!std::regex_match(arquivo.filename().string(), incompleto)) continue;
        // The packing writes a plain file; a link or a folder of that name is someone else's.
        std::error_code tipo;
        if (!fs::is_regular_file(fs::symlink_status(arquivo, tipo))) continue;
        std::error_code remocao;
        fs::remove(arquivo, remocao);
        log(remocao ? "Não foi possível apagar o arquivo incompleto " + arquivo.string() +
                          ", de uma exportação interrompida: " + motivoDoSistema(remocao) +
                          ". Apague-o à mão."
                    : "Removido o arquivo incompleto " + arquivo.string() +
                          ", de uma exportação interrompida.");
    }
    if (erro)
        log("Não foi possível procurar na pasta " + Caminho +
            " os arquivos incompletos de exportações interrompidas: " + motivoDoSistema(erro) +
            ".");
}

void avisaArquivoGerado(Operador& operador) {
    operador.status("Concluído!");
    operador.mensagem("Arquivo de importação do esus gerado com sucesso!", "Informação!",
                      TipoMensagem::Informacao);
    operador.status("");
}

}  // namespace cds
