#pragma once
// The main connection of the program with what hangs on it: the connection error handler,
// the shared statement objects (qryConsulta, IB_Script, tblServerDateTime), the server time
// and the identifier services. Owned by the system data module for the whole run.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "db/Connection.h"
#include "db/Dataset.h"
#include "db/ErrorHandler.h"
#include "db/FrontEnd.h"
#include "db/SystemValues.h"

namespace mk {

// Script runner: one statement at a time; any failure passes silently (not logged, no message).
class Script {
public:
    explicit Script(Connection& connection) : conn_(connection) {}
    void setSql(std::string sql) { sql_ = std::move(sql); }
    const std::string& sql() const { return sql_; }
    Params& params() { return params_; }
    int64_t execute();   // rows affected; -1 when the statement failed

private:
    Connection& conn_;
    std::string sql_;
    Params params_;
};

class Session {
public:
    Session(SystemValues& values, FrontEnd& frontEnd);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SystemValues& values() { return values_; }
    FrontEnd& frontEnd() { return frontEnd_; }
    Connection& connection() { return conn_; }               // IBODatabase
    ConnectionErrorHandler& errorHandler() { return handler_; }

    // Connects the main connection to values().BancoDados; afterConnect runs after every
    // successful connection. false when it failed and the error handler let it return.
    bool connect(const std::string& password, const std::string& user = "SYSDBA");
    bool reconnect();
    std::function<void()> afterConnect;                       // IBODatabaseAfterConnect

    // A second connection to the same database (tool windows): its errors are thrown as DbError.
    // Opened during a simulation, it takes part in it.
    std::unique_ptr<Connection> openSecondConnection();

    // Simulation of a run that writes: the main connection and every second connection open
    // (or opened until it ends) run all their statements in one transaction each, which
    // encerrarSimulacao rolls back, giving what each table had inserted, updated and deleted.
    void iniciarSimulacao();
    std::vector<ContagemRegistros> encerrarSimulacao();
    bool simulando() const { return simulando_; }

    Dataset& qryConsulta() { return qryConsulta_; }
    Script& IB_Script() { return script_; }
    Dataset& tblServerDateTime() { return tblServerDateTime_; }
    DateTime DataHoraServidor();                              // computer's now when the server gives none

    int ProximoCodigo(const std::string& chave);
    std::string ProximaNumeracao(const std::string& chave);
    void applyAuditStamps(Dataset& ds);                       // ID_USUARIO = IdUsuario, DT_ATUALIZACAO = now

private:
    SystemValues& values_;
    FrontEnd& frontEnd_;
    Connection conn_;
    ConnectionErrorHandler handler_;
    std::string user_, password_;
    Dataset qryConsulta_;
    Script script_;
    Dataset tblServerDateTime_;
    std::vector<Connection*> segundas_;
    bool simulando_ = false;
};

}  // namespace mk
