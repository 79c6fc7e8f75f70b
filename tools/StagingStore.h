#pragma once
// New subscriber codes and contract numbers staged by the renumbering tools, kept in a file of the
// program's own per database (the database's own columns are left alone) until they are committed.
#include <map>
#include <optional>
#include <string>

#include "util/Ambiente.h"

namespace mk {

class StagingStore {
public:
    // Loads the staging of the database named by the connection string (empty when none) from
    // the folder dirDados (empty: dataDir()).
    explicit StagingStore(std::string bancoDados, const std::string& dirDados = {});

    // Default folder of the staging files: pastaDadosPrograma of the environment.
    static std::string dataDir(const Ambiente& ambiente = {});
    // File of a database in the folder (empty: dataDir()): its sanitised name and a digest of
    // the whole connection string.
    static std::string pathFor(const std::string& bancoDados, const std::string& dirDados = {});

    const std::string& path() const { return path_; }
    const std::string& bancoDados() const { return bancoDados_; }

    // Identity of the database the staged values were made for (its creation time), saved with them:
    // a database restored or replaced at the same path has another one.
    const std::string& identidade() const { return identidade_; }
    void setIdentidade(std::string identidade) { identidade_ = std::move(identidade); }
    // Throws mk::Error, changing nothing, when values are staged for a database other than `atual`.
    void exigirBanco(const std::string& atual) const;

    void reload();               // reads the file again; throws FileError on an unreadable file
    void save() const;           // writes it atomically (temporary file, then rename); throws FileError
    // In a simulation the staging lives in memory only: reload and save leave the file alone.
    void setSimulacao(bool simulacao) { simulacao_ = simulacao; }

    void clear();                // both maps
    void clearClientes() { clientes_.clear(); }
    void clearContratos() { contratos_.clear(); }
    bool empty() const { return clientes_.empty() && contratos_.empty(); }

    void setCliente(int idCliente, std::string codigo) { clientes_[idCliente] = std::move(codigo); }
    void setContrato(int idContrato, std::string numero) { contratos_[idContrato] = std::move(numero); }
    void removeCliente(int idCliente) { clientes_.erase(idCliente); }
    void removeContrato(int idContrato) { contratos_.erase(idContrato); }
    std::optional<std::string> cliente(int idCliente) const;
    std::optional<std::string> contrato(int idContrato) const;

    // Staged values by identifier, in ascending identifier order.
    const std::map<int, std::string>& clientes() const { return clientes_; }
    const std::map<int, std::string>& contratos() const { return contratos_; }

private:
    std::string bancoDados_;
    std::string path_;
    std::string identidade_;
    std::map<int, std::string> clientes_;
    std::map<int, std::string> contratos_;
    bool simulacao_ = false;
};

}  // namespace mk
