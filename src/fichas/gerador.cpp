#include "fichas/gerador.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "comum/cancelamento.hpp"
#include "comum/datahora.hpp"
#include "comum/erro.hpp"
#include "comum/plataforma_tarefa.hpp"
#include "comum/texto.hpp"
#include "record/codificacao.hpp"
#include "record/gravacao.hpp"
#include "record/verificacao.hpp"

namespace cds {
namespace {

constexpr std::string_view kExtensao = ".esus.xml";

// The files of one kind in a run. Episode numbers repeat across units while the file name
// carries the number alone, so two records could claim one path and the later file would
// replace the earlier. A record keeps the first path it gets (its further rows rewrite that
// one file); another record finding the path taken gets "<name>_2.esus.xml", "_3", ..., the
// first free one. Only the names taken are kept, each with its record: walking a name's
// suffixes finds a record's own name before any free one.
//
// A kind may be a million records, so a name and its record are kept as a 64-bit hash each in
// an open table: some 20 bytes a name, where a table of their texts took some 140 (140 MiB for
// a million). Two names of one hash (about once in 10^7 kinds of a million records) only cost
// the later record a needless "_2", its file still its own; two records of one hash under one
// name (about once in 10^19) would share a file, which the packing refuses.
class ArquivosDoTipo {
  public:
    // Room for the kind's records, known before its first one: a table grown as they come
    // would hold its old slots and the new ones at once (50 MiB, against 17, for 800,000
    // records). Just the room they need, not the next power of two: 18 MiB for a million
    // records instead of 32.
    void reserva(std::size_t registros) {
        const std::size_t tamanho =
            std::max(kTamanhoInicial, registros * kOcupacaoEm / kOcupacaoMaxima + 1);
        if (tamanho > nomes.size()) cresce(tamanho);
    }

    std::string caminho(const Execucao& ex, const IdentidadeRegistro& id, std::string nome) {
        std::string dono = std::string(apara(id.unidade));
        dono += '\0';
        dono += id.numero;
        const std::uint64_t donoHash = hash(dono);
        std::string base = nome;
        if (base.ends_with(kExtensao)) base.resize(base.size() - kExtensao.size());
        for (int n = 2;; ++n) {
            if (toma(hash(nome), donoHash)) return ex.caminhoArquivo(nome);
            nome = base + "_" + std::to_string(n) + std::string(kExtensao);
        }
    }

  private:
    struct Nome {
        std::uint64_t nome = 0;  // 0: a free slot
        std::uint64_t dono = 0;
    };

    // At most 7 slots in 8 taken.
    static constexpr std::size_t kOcupacaoMaxima = 7;
    static constexpr std::size_t kOcupacaoEm = 8;
    static constexpr std::size_t kTamanhoInicial = 1024;

    static std::uint64_t hash(std::string_view texto) {
        const std::uint64_t h = std::hash<std::string_view>{}(texto);
        return h == 0 ? 1 : h;
    }

    // Whether the name is free (it is taken now) or already the record's.
    bool toma(std::uint64_t nome, std::uint64_t dono) {
        if ((ocupados + 1) * kOcupacaoEm > nomes.size() * kOcupacaoMaxima)
            cresce(std::max(kTamanhoInicial, nomes.size() * 2));
        Nome& lugar = procura(nomes, nome);
        if (lugar.nome == 0) {
            lugar = {nome, dono};
            ++ocupados;
            return true;
        }
        return lugar.dono == dono;
    }

    // The name's slot, or the free one where it would go.
    static Nome& procura(std::vector<Nome>& tabela, std::uint64_t nome) {
        for (std::size_t i = nome % tabela.size();; i = i + 1 == tabela.size() ? 0 : i + 1)
            if (tabela[i].nome == 0 || tabela[i].nome == nome) return tabela[i];
    }

    void cresce(std::size_t tamanho) {
        std::vector<Nome> maior(tamanho);
        for (const Nome& n : nomes)
            if (n.nome != 0) procura(maior, n.nome) = n;
        nomes.swap(maior);
    }

    std::vector<Nome> nomes;
    std::size_t ocupados = 0;
};

// The record a text the connection could not read belongs to: a look-up's row carries its
// record's key (ConsultaPorRegistro), a main query's row is the record; any other row belongs
// to the record being written, `atual`, if any.
std::optional<IdentidadeRegistro> registroDoTexto(const Ficha& ficha, const ErroTextoSemWin1252& e,
                                                  const Linha* atual) {
    const Linha* linha = e.linha();
    if (linha && linha->tem("CHAVE_NUMERO"))
        return IdentidadeRegistro{linha->texto("CHAVE_NUMERO"), linha->texto("CHAVE_UNIDADE")};
    if (atual) return ficha.identidade(*atual);
    if (linha) return ficha.identidade(*linha);
    return std::nullopt;
}

// Runs a step that reads the kind's main query or its look-ups, outside any one record.
template <typename F>
auto lendo(TipoFicha tipo, Ficha& ficha, F&& passo) -> decltype(passo()) {
    try {
        return std::forward<F>(passo)();
    } catch (ErroTextoSemWin1252& e) {
        if (auto id = registroDoTexto(ficha, e, nullptr))
            e.nomeiaRegistro(nomeDoRegistro(tipo, *id));
        throw;
    }
}

// A line of the report about the row's record.
Ocorrencia ocorrenciaDo(TipoFicha tipo, const Ficha& ficha, const Linha& registro,
                        SituacaoRegistro situacao, std::string motivo) {
    IdentidadeRegistro id = ficha.identidade(registro);
    return {.tipo = tipo,
            .situacao = situacao,
            .numero = std::move(id.numero),
            .unidade = std::move(id.unidade),
            .data = ficha.dataDoRegistro(registro),
            .profissional = ficha.profissionalDoRegistro(registro),
            .motivo = std::move(motivo),
            .elemento = {}};
}

// Tells the report of a record written: the warnings it gave and what the importer will refuse
// in its file.
void relataGravado(Execucao& ex, TipoFicha tipo, const Ficha& ficha, const Linha& registro,
                   const std::vector<std::string>& avisos,
                   const std::vector<FalhaDeImportacao>& falhas) {
    for (const std::string& aviso : avisos)
        ex.ocorrencias->ocorrencia(
            ocorrenciaDo(tipo, ficha, registro, SituacaoRegistro::GravadoComAviso, aviso));
    for (const FalhaDeImportacao& falha : falhas) {
        Ocorrencia o =
            ocorrenciaDo(tipo, ficha, registro, SituacaoRegistro::Recusavel, falha.regra);
        o.elemento = falha.elemento;
        ex.ocorrencias->ocorrencia(o);
    }
    ex.ocorrencias->registroGravado(tipo, !avisos.empty(), !falhas.empty());
}

// Writes the row's record; false when its body had nothing to send. The file's text is
// checked against the importer's rules when the run keeps a report.
bool gravaRegistro(Execucao& ex, const DescricaoFicha& descricao, Ficha& ficha,
                   const Linha& registro, RegistroBuffer& buffer, ArquivosDoTipo& arquivos,
                   GravacaoDeRegistros& gravacao, std::vector<FalhaDeImportacao>& falhas) {
    const TipoFicha tipo = descricao.tipo;
    ficha.preparaRegistro(registro);
    ValoresEnvelope valores = ficha.envelope(registro);
    valores.dados = descricao.envelope;
    const IdentidadeRegistro id = ficha.identidade(registro);
    const DonoIdentificador dono{tipo, id.unidade, id.numero};
    const std::string identificador = identificadorTransporte(valores);
    valores.sufixoIdentificador = ex.identificadores.sufixo(identificador, dono);
    buffer.limpa();
    escreveCabecalho(buffer, valores);
    if (!temIne(valores.profissional))
        if (auto aviso = ficha.avisoSemIne(registro)) ex.erroELog(*aviso);
    if (!ficha.corpo(registro, valores, buffer)) return false;
    escreveRodape(buffer, valores);
    if (ex.ocorrencias) falhas = verificaRegistro(tipo, buffer.texto());
    const std::string caminho =
        arquivos.caminho(ex, id, nomeArquivo(*descricao.envelope, valores.numero));
    gravacao.grava(caminho, buffer.texto(), nomeDoRegistro(tipo, id));
    // Only a record that is sent holds its identifier against the later ones.
    ex.identificadores.toma(identificador + valores.sufixoIdentificador, dono);
    ex.ListaArquivos.push_back({caminho, tipo});
    ficha.gravado(registro, caminho);
    return true;
}

// Whether a row is of the same record as the row before it.
bool mesmoRegistro(const std::optional<IdentidadeRegistro>& anterior,
                   const IdentidadeRegistro& id) {
    return anterior && anterior->numero == id.numero && anterior->unidade == id.unidade;
}

// A kind's records stop being built: the run ended on the other thread.
struct Parada {};

// The per-record loop (geraFichas). Once `parar` is set it stops before its next record
// (Parada).
void geraRegistros(Execucao& ex, const DescricaoFicha& descricao, Ficha& ficha, std::size_t total,
                   const std::atomic<bool>& parar) {
    const TipoFicha tipo = descricao.tipo;
    ex.status(std::string(descricao.status));
    ex.progresso(0, total);
    RegistroBuffer buffer;
    ArquivosDoTipo arquivos;
    arquivos.reserva(total);
    GravacaoDeRegistros gravacao([&ex](const std::string& caminho, std::string texto,
                                       const std::optional<EstadoArquivo>& estado) {
        if (ex.aoGravarArquivo) ex.aoGravarArquivo(caminho, std::move(texto), estado);
    });
    std::size_t feitos = 0;
    std::vector<FalhaDeImportacao> falhas;
    // A record may come in several rows (its file is rewritten by each): the report tells it
    // once, at its first row.
    std::optional<IdentidadeRegistro> anterior;
    while (const Linha* registro = lendo(tipo, ficha, [&] { return ficha.proximoRegistro(); })) {
        if (parar.load(std::memory_order_relaxed)) throw Parada{};
        // The operator asked the run to stop: no further record is begun.
        if (ex.cancelamento) ex.cancelamento->verifica();
        bool repetido = false;
        try {
            IdentidadeRegistro id = ficha.identidade(*registro);
            repetido = mesmoRegistro(anterior, id);
            anterior = std::move(id);
            if (auto motivo = motivoDeFora(*registro, ficha.condicoes())) {
                if (!repetido && ex.ocorrencias)
                    ex.ocorrencias->ocorrencia(ocorrenciaDo(tipo, ficha, *registro,
                                                            SituacaoRegistro::DeixadoDeFora,
                                                            std::move(*motivo)));
            } else {
                ex.comecaRegistro();
                falhas.clear();
                const bool gravado = gravaRegistro(ex, descricao, ficha, *registro, buffer,
                                                   arquivos, gravacao, falhas);
                const std::vector<std::string> avisos = ex.terminaRegistro();
                if (gravado && !repetido && ex.ocorrencias)
                    relataGravado(ex, tipo, ficha, *registro, avisos, falhas);
            }
        } catch (const ErroConexaoPerdida&) {
            // The connection failed, not the record: the operator has nothing to mend there.
            throw;
        } catch (ErroTextoSemWin1252& e) {
            if (auto id = registroDoTexto(ficha, e, registro))
                e.nomeiaRegistro(nomeDoRegistro(tipo, *id));
            throw;
        } catch (Erro& e) {
            // Which record it was, so the operator can find and mend it in the clinical system.
            e.nomeiaRegistro(nomeDoRegistro(tipo, ficha.identidade(*registro)));
            throw;
        }
        // Counted once its first row is done: the progress counts records, as the total does.
        if (!repetido) ex.progresso(++feitos, total);
    }
    gravacao.conclui();
}

// The kinds' loops, one kind after another on a thread of their own, fed one kind at a time by
// the thread that holds the database, which reads the next kind meanwhile: the engine's work
// and the records' building take a core each, and the run takes about the longer of the two
// (a month of 355,552 files on tmpfs: 19.0 s against 22.8 with both on one thread). A kind
// comes read and goes back built, to be ended (Ficha::termina) and let go by the database's
// thread: its end may write to the database, and letting it go closes its statements. That
// thread ends and lets go the kinds built whenever it waits here, in their order. An error of
// the building thread is raised at the next `entrega` or `espera`; when the database's thread
// ends first (an error of its own), the kind being built stops at its next record.
class ConstrucaoAoLado {
  public:
    // `antes`, when given, runs on the building thread before its first kind.
    ConstrucaoAoLado(Execucao& ex, const std::function<void()>& antes) : ex(ex), antes(antes) {}
    ~ConstrucaoAoLado() {
        {
            std::lock_guard<std::mutex> trava(mutex);
            fim = true;
        }
        parar.store(true);
        mudou.notify_all();
        if (thread.joinable()) thread.join();
    }
    ConstrucaoAoLado(const ConstrucaoAoLado&) = delete;
    ConstrucaoAoLado& operator=(const ConstrucaoAoLado&) = delete;

    // The kind, read, to be built once the kinds before it are; waits while one kind waits
    // already.
    void entrega(const DescricaoFicha& descricao, std::unique_ptr<Ficha> ficha, std::size_t total) {
        if (!thread.joinable()) thread = std::thread([this] { constroi(); });
        std::unique_lock<std::mutex> trava(mutex);
        for (;;) {
            mudou.wait(trava, [this] { return !esperando || erro || !feitas.empty(); });
            terminaFeitas(trava);
            if (erro) std::rethrow_exception(erro);
            if (!esperando) break;
        }
        esperando = Pedido{&descricao, std::move(ficha), total};
        mudou.notify_all();
    }

    // Every kind given, built and ended.
    void espera() {
        std::unique_lock<std::mutex> trava(mutex);
        for (;;) {
            mudou.wait(trava,
                       [this] { return (!esperando && !construindo) || erro || !feitas.empty(); });
            terminaFeitas(trava);
            if (erro) std::rethrow_exception(erro);
            if (!esperando && !construindo) break;
        }
    }

  private:
    struct Pedido {
        const DescricaoFicha* descricao;
        std::unique_ptr<Ficha> ficha;
        std::size_t total;
    };
    struct Feita {
        std::unique_ptr<Ficha> ficha;
        bool construida;
    };

    void constroi() {
        passaParaSegundoPlano();
        try {
            if (antes) antes();
        } catch (...) {
            std::lock_guard<std::mutex> trava(mutex);
            erro = std::current_exception();
            mudou.notify_all();
            return;
        }
        for (;;) {
            Pedido pedido;
            {
                std::unique_lock<std::mutex> trava(mutex);
                mudou.wait(trava, [this] { return esperando || fim; });
                if (fim) return;
                pedido = std::move(*esperando);
                esperando.reset();
                construindo = true;
                mudou.notify_all();
            }
            std::exception_ptr falha;
            try {
                geraRegistros(ex, *pedido.descricao, *pedido.ficha, pedido.total, parar);
            } catch (const Parada&) {
                // The database's thread has ended the run; its error is the run's.
            } catch (...) {
                falha = std::current_exception();
            }
            std::lock_guard<std::mutex> trava(mutex);
            const bool construida = !falha && !parar.load();
            feitas.push_back({std::move(pedido.ficha), construida});
            construindo = false;
            if (falha) erro = falha;
            mudou.notify_all();
            if (falha) return;
        }
    }

    // The kinds built are ended and let go here, in their order, outside the lock.
    void terminaFeitas(std::unique_lock<std::mutex>& trava) {
        if (feitas.empty()) return;
        std::vector<Feita> prontas;
        prontas.swap(feitas);
        trava.unlock();
        for (Feita& feita : prontas) {
            if (feita.construida) feita.ficha->termina();
            feita.ficha.reset();
        }
        trava.lock();
    }

    Execucao& ex;
    const std::function<void()>& antes;
    std::mutex mutex;
    std::condition_variable mudou;
    std::optional<Pedido> esperando;
    bool construindo = false;
    bool fim = false;
    std::exception_ptr erro;
    std::atomic<bool> parar{false};
    std::vector<Feita> feitas;
    std::thread thread;
};

}  // namespace

std::string mensagemSemIne(std::string_view quem) {
    return std::string(quem) + " - INE não cadastrado!";
}

IdentidadeRegistro Ficha::identidade(const Linha& r) const {
    return {r.texto(colunas.numero), r.texto("CODUNIDADE")};
}

ValoresEnvelope Ficha::envelope(const Linha& r) const {
    ValoresEnvelope v;
    v.IBGE = execucao.ibge();
    v.Unidade = execucao.parametros.Unidade;
    IdentidadeRegistro id = Ficha::identidade(r);
    v.CODUNIDADE = std::move(id.unidade);
    v.UUID = execucao.parametros.UUID;
    v.numero = std::move(id.numero);
    v.profissional.CNS = r.texto(colunas.cns);
    v.profissional.CBO = r.texto("CBO");
    v.profissional.ine = r.texto("INE");
    v.profissional.dataAtendimento = momento(r);
    return v;
}

std::string Ficha::momento(const Linha& r) const {
    return DataParaLong(r.dataHora("DATA"));
}

std::string Ficha::dataDoRegistro(const Linha& r) const {
    if (!r.tem("DATA")) return {};
    const std::optional<DataHora> data = r.dataHora("DATA");
    return data ? textoData(*data) : std::string();
}

std::string Ficha::profissionalDoRegistro(const Linha& r) const {
    return r.tem("nomeprofissional") ? r.texto("nomeprofissional") : std::string();
}

std::optional<std::string> Ficha::avisoSemIne(const Linha& r) const {
    return mensagemSemIne(r.texto("nomeprofissional"));
}

std::string nomeDoRegistro(TipoFicha tipo, const IdentidadeRegistro& id) {
    return std::string(prefixoArquivo(tipo)) + id.numero + " (unidade " + id.unidade + ")";
}

std::unique_ptr<LinhasGuardadas> leRegistros(Consulta& consulta, const Ficha& ficha,
                                             std::size_t& registros) {
    registros = 0;
    std::optional<IdentidadeRegistro> anterior;
    return LinhasGuardadas::daConsulta(consulta, [&](const Linha& linha) {
        IdentidadeRegistro id = ficha.identidade(linha);
        if (!mesmoRegistro(anterior, id)) ++registros;
        anterior = std::move(id);
    });
}

void vinculaPeriodo(Consulta& q, const ParametrosExportacao& p) {
    q.parametro("pdatainicial", p.DataInicial);
    q.parametro("pdiaposfinal", std::chrono::year_month_day{std::chrono::sys_days{p.DataFinal} +
                                                            std::chrono::days{1}});
}

void geraFichas(Execucao& ex, std::span<const DescricaoFicha* const> fichas,
                const std::function<void()>& antesDosRegistros) {
    if (fichas.empty()) {
        if (antesDosRegistros) antesDosRegistros();
        return;
    }
    ConstrucaoAoLado aoLado(ex, antesDosRegistros);
    for (const DescricaoFicha* descricao : fichas) {
        if (ex.cancelamento) ex.cancelamento->verifica();
        std::unique_ptr<Ficha> ficha = descricao->cria(ex);
        ficha->inicia();
        const std::size_t total =
            lendo(descricao->tipo, *ficha, [&] { return ficha->abreRegistros(); });
        aoLado.entrega(*descricao, std::move(ficha), total);
    }
    aoLado.espera();
}

}  // namespace cds
