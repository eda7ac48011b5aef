#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fichas/consulta_por_registro.hpp"
#include "fichas/execucao.hpp"
#include "fichas/registro.hpp"
#include "fichas/selecao.hpp"
#include "record/buffer.hpp"
#include "record/envelope.hpp"
#include "source/consulta.hpp"
#include "source/linhas_guardadas.hpp"

namespace cds {

// Which record a row holds: its number and its unit, as read.
struct IdentidadeRegistro {
    std::string numero;
    std::string unidade;
};

// The columns of a kind's main row that name its record and its professional. The defaults
// are an episode's (FAA with its professional); a kind whose row names them otherwise says so.
struct ColunasDoRegistro {
    std::string_view numero = "NUMFAA";
    std::string_view cns = "CNS";
};

// The team-code warning every kind gives in one text: "<who> - INE não cadastrado!".
std::string mensagemSemIne(std::string_view quem);

// What one record kind gives the per-record loop. Made when the kind's turn in a run comes,
// it prepares its statements then and runs them for every record. Identity, envelope and the
// missing-team warning come from the row's usual columns (ColunasDoRegistro) unless the kind
// overrides them.
class Ficha {
  public:
    explicit Ficha(Execucao& execucao, ColunasDoRegistro colunas = {})
        : execucao(execucao), colunas(colunas) {}
    virtual ~Ficha() = default;

    // Before the main query (a registration looks its generic professional up).
    virtual void inicia() {}
    // Runs the kind's main query and its look-ups, reading every row the kind's records need:
    // from then on, until termina, the kind asks the database nothing, for its records are
    // built on another thread (geraFichas). Returns how many records the main query holds (a
    // record given on several rows counts once), for the operator's progress, counted as its
    // rows are read (leRegistros).
    virtual std::size_t abreRegistros() = 0;
    // The next row of the main query; none after the last. It stays as it is until the next
    // call.
    virtual const Linha* proximoRegistro() = 0;
    // The conditions of the kind's selection whose column (colunaDaSelecao) the main query's
    // rows carry: a row that fails one is left out, and reported with its reason. None when
    // the main query selects its records itself.
    virtual std::span<const CondicaoDeSelecao> condicoes() const { return {}; }
    // The row's number and CODUNIDADE.
    virtual IdentidadeRegistro identidade(const Linha& registro) const;
    // How the report names the row's record, beyond its identity: its date (dd/MM/yyyy) and its
    // professional's name; by default the row's DATA and nomeprofissional, when it has them.
    virtual std::string dataDoRegistro(const Linha& registro) const;
    virtual std::string profissionalDoRegistro(const Linha& registro) const;
    // Before a record's file is begun, ahead of everything else of the record (a registration
    // takes its transmission code and identifiers here).
    virtual void preparaRegistro(const Linha& /*registro*/) {}
    // The run's municipality, unit and identifier text; the row's CODUNIDADE, number, and
    // professional (CNS, CBO, INE) with the moment of the record.
    virtual ValoresEnvelope envelope(const Linha& registro) const;
    // headerTransport's dataAtendimento for the default envelope: the row's DATA.
    virtual std::string momento(const Linha& registro) const;
    // The message for a record whose professional has no team code, naming the row's
    // nomeprofissional; none where the kind reports the case in its own way.
    virtual std::optional<std::string> avisoSemIne(const Linha& registro) const;
    // The form between the envelope's head and tail, whose values (the identifiers as the run
    // gives them) it is written with; false when the record has nothing to send, and then it
    // gets no file and no entry in ListaArquivos (nor a line in the report: what it had goes
    // with another kind's records).
    virtual bool corpo(const Linha& registro, const ValoresEnvelope& valores,
                       RegistroBuffer& buffer) = 0;
    // After the record's file was saved and listed (a registration notes its register's
    // write-back).
    virtual void gravado(const Linha& /*registro*/, const std::string& /*caminho*/) {}
    // After the last record, back on the thread that holds the database: what the kind writes
    // to the database (a registration's register) it writes here.
    virtual void termina() {}

  protected:
    Execucao& execucao;

  private:
    ColunasDoRegistro colunas;
};

// A kind's main query read whole (LinhasGuardadas::daConsulta), its records counted as its rows
// come: a record given on consecutive rows (Ficha::identidade) counts once, as the per-record
// loop counts it. Counting them so costs nothing the query does not do already; a COUNT of the
// distinct keys beforehand took the engine 3.9 s of a month's 17 s of reading.
std::unique_ptr<LinhasGuardadas> leRegistros(Consulta& consulta, const Ficha& ficha,
                                             std::size_t& registros);

// A kind's main query, read whole when the kind opens its records (leRegistros) and walked
// from its temporary file while the records are built.
class RegistrosLidos {
  public:
    explicit RegistrosLidos(Consulta consulta) : consulta(std::move(consulta)) {}
    // How many records it holds.
    std::size_t abre(const Ficha& ficha) {
        std::size_t registros = 0;
        linhas = leRegistros(consulta, ficha, registros);
        return registros;
    }
    const Linha* proxima() { return linhas->proxima(); }

  private:
    Consulta consulta;
    std::unique_ptr<LinhasGuardadas> linhas;
};

// The run's kinds, in their order. Each is made (DescricaoFicha::cria), started, read and
// counted (Ficha::inicia, abreRegistros) on the calling thread, the one that holds
// the database; the kinds' per-record loops run one after another on a thread of their own
// while the calling thread reads the next kind, one kind read ahead at most, so that the
// database's work and the records' building take a core each. A kind's status text is shown as
// its loop begins. Once its loop is over, the kind is ended (Ficha::termina) and let go on the
// calling thread. The first error of either thread ends the run: the other stops at its next
// record or kind, and the error is raised here. `antesDosRegistros`, when given, runs on the
// building thread before the first record (the clean-up of the folder the files go to, which
// the first kinds' reading does not wait for); its error is the run's.
//
// The per-record loop every kind shares: for every record the kind's selection (a row it leaves
// out goes to the run's report with its reason), the kind's preparation, its identifiers made
// its own in the run (IdentificadoresDaExecucao), the envelope's head, the team-code check, the
// body, the tail, the file saved under the kind's name and listed in ListaArquivos, the kind's
// after-save step and the progress, from 0 before the first record to the kind's total after
// the last. An error names the record it stopped at
// ("FichaAtendimentoIndividual_2 (unidade 45): ...") unless it is the connection that was lost.
// The log and error-list lines a record gives while it is written are its warnings in the
// report. The operator's request to stop, when the run has one, is checked before each kind and
// each record (ErroInterrompido).
void geraFichas(Execucao& execucao, std::span<const DescricaoFicha* const> fichas,
                const std::function<void()>& antesDosRegistros = {});

// How an error names its record: "FichaAtendimentoIndividual_2 (unidade 45)".
std::string nomeDoRegistro(TipoFicha tipo, const IdentidadeRegistro& id);

// Binds the run's period to a statement that selects it as
//   <date column> >= :pdatainicial AND <date column> < :pdiaposfinal
// so that it takes whole days whatever the column's type: a record made late on the last
// day is in, even where the column is a TIMESTAMP, and one of the day after is not.
void vinculaPeriodo(Consulta& consulta, const ParametrosExportacao& parametros);

// A kind's maker for the registry.
template <class F>
std::unique_ptr<Ficha> criaFicha(Execucao& execucao) {
    return std::make_unique<F>(execucao);
}

}  // namespace cds
