#pragma once
// A data module: datasets declared as data (DefinicaoDataset) and one engine that runs the common
// record rules on their events, in this order for a new row: master first (detail datasets),
// insertion, new-row rule (key, defaults, link to the master), the user's typing, document number,
// the dataset's own checks, stamps, storage. Rules with logic of their own are attached by name.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "data/DatasetDef.h"
#include "db/Dataset.h"
#include "util/DateTime.h"

namespace mk {

// What the record rules need from the system data module.
struct ServicosDados {
    std::function<int64_t(const std::string&)> proximoCodigo;        // next identifier of a counter
    std::function<std::string(const std::string&)> proximaNumeracao; // next document number, "" when off
    std::function<void(const std::string&)> executarConsulta;        // a statement through the shared query
    std::function<DateTime()> agora;                                 // the computer's clock
    int idUsuario = 0;

    DateTime now() const { return agora ? agora() : DateTime::now(); }
};

class ModuloDados;
class Session;

// The services of the main session: counters, numbering, the shared query qryConsulta, IdUsuario.
ServicosDados servicosDaSessao(Session& sessao);

// The data modules of the program (and datasets of other modules that lookups name, such as
// "dtmSistema.tblUsuarios"), found by name. Masters in another module are linked as soon as both exist.
class RegistroModulos {
public:
    void registrar(ModuloDados& modulo);
    void remover(ModuloDados& modulo);
    void registrarDataset(const std::string& nomeQualificado, Dataset& ds);
    ModuloDados* modulo(const std::string& nome) const;
    // "tblX" in the module `atual`, or "dtmY.tblX" anywhere; nullptr when missing.
    Dataset* dataset(const std::string& nome, const ModuloDados* atual) const;

private:
    void ligarMestres();
    std::vector<ModuloDados*> modulos_;
    std::map<std::string, Dataset*> externos_;
};

class ModuloDados {
public:
    using Regra = std::function<void(Dataset&)>;

    // Rules with logic of their own, run by the engine at their place in the order of events.
    struct Regras {
        std::vector<Regra> novaLinha;    // after the key, the defaults and the link to the master
        std::vector<Regra> antesPostar;  // after the document number, before the stamps
        std::vector<Regra> aposPostar;
        std::vector<Regra> antesExcluir;
        std::vector<Regra> aposExcluir;
        std::vector<Regra> calcular;     // after the lookups
    };

    ModuloDados(std::string nome, Connection& conexao, ServicosDados& servicos, RegistroModulos& registro);
    virtual ~ModuloDados();
    ModuloDados(const ModuloDados&) = delete;
    ModuloDados& operator=(const ModuloDados&) = delete;

    const std::string& nome() const { return nome_; }
    Connection& conexao() { return *conexao_; }
    ServicosDados& servicos() { return *servicos_; }
    RegistroModulos& registro() { return *registro_; }

    // Creates the dataset of a declaration and attaches the engine to its events.
    Dataset& adicionar(DefinicaoDataset def);
    bool tem(const std::string& dataset) const;
    Dataset& tbl(const std::string& dataset);                   // throws mk::Error when missing
    const DefinicaoDataset& definicao(const std::string& dataset) const;
    Regras& regras(const std::string& dataset);
    std::vector<std::string> nomesDatasets() const;

    // The last document number drawn by the document-number rule (one per module).
    const std::string& bufferNumeracao() const { return bufferNumeracao_; }

    // Links the masters named by the declarations once the modules they live in exist.
    void ligarMestres();

    // Master of a dataset, found by name (nullptr when its module does not exist).
    Dataset* mestre(const std::string& dataset) const;

protected:
    // Value of a column of the current row of a named dataset (null when missing or closed).
    Value valorCorrente(const std::string& origem) const;

private:
    struct Entrada {
        DefinicaoDataset def;
        std::unique_ptr<Dataset> ds;
        Regras regras;
    };

    void antesInserir(Entrada& e);
    void novaLinha(Entrada& e);
    void antesPostar(Entrada& e);
    void calcular(Entrada& e);
    Value valorPadrao(const Padrao& p) const;

    std::string nome_;
    Connection* conexao_;
    ServicosDados* servicos_;
    RegistroModulos* registro_;
    std::vector<std::unique_ptr<Entrada>> entradas_;
    std::string bufferNumeracao_;
};

}  // namespace mk
