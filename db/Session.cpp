/*
 * Ties the main connection to its error handler, numbering rule and shared statements, and keeps
 * the login for later connections. Errors of the main connection go through handler_, which can
 * call back into reconnect. Second connections belong to their callers; segundas_ only lists them
 * so that a simulation can start and end on all of them together.
 */
#include "db/Session.h"

#include "db/Identificadores.h"

#include <optional>

namespace mk {

int64_t Script::execute() {
    try {
        return conn_.run(sql_, params_).affected;
    } catch (const DbError&) {
        // Only database errors become -1; other exceptions still reach the caller.
        return -1;   // failures of the script runner pass silently
    }
}

Session::Session(SystemValues& values, FrontEnd& frontEnd)
    : values_(values), frontEnd_(frontEnd), handler_(values, frontEnd), qryConsulta_(conn_, "qryConsulta"),
      script_(conn_), tblServerDateTime_(conn_, "tblServerDateTime") {
    // Until the connection has a database string of its own, messages show the configured one.
    handler_.database = [this] { return conn_.database().empty() ? values_.BancoDados : conn_.database(); };
    handler_.reconnect = [this] { return reconnect(); };
    conn_.setErrorHandler([this](const DbError& e) { handler_(e); });
    conn_.addBeforePostRule("SIS_NUMERACAO", [this](Dataset& ds) { applyNumeracaoRule(ds, values_.IdUsuario); });
    // RDB$DATABASE is Firebird's system table with a single row, so the query gives one time.
    tblServerDateTime_.setSql("SELECT CURRENT_TIMESTAMP AS DT_SERVIDOR FROM RDB$DATABASE");
    tblServerDateTime_.setReadOnly(true);
}

Session::~Session() {
    // A second connection may outlive the session; without its callback it cannot reach the
    // destroyed list.
    for (Connection* c : segundas_) c->setOnDestroy({});
}

bool Session::connect(const std::string& password, const std::string& user) {
    // Stored before the attempt, so reconnect and openSecondConnection can use them even if this
    // one fails.
    user_ = user;
    password_ = password;
    if (!conn_.connect(values_.BancoDados, user_, password_)) return false;
    if (afterConnect) afterConnect();
    return true;
}

bool Session::reconnect() {
    if (!conn_.connect(values_.BancoDados, user_, password_)) return false;
    if (afterConnect) afterConnect();
    return true;
}

std::unique_ptr<Connection> Session::openSecondConnection() {
    auto c = std::make_unique<Connection>();
    c->connect(values_.BancoDados, user_.empty() ? "SYSDBA" : user_, password_);
    Connection* p = c.get();
    // Listed only after connect has returned, so a failed connect that throws leaves no dangling
    // pointer here.
    segundas_.push_back(p);
    c->setOnDestroy([this, p] { std::erase(segundas_, p); });
    if (simulando_ && c->connected()) c->beginSimulation();
    return c;
}

void Session::iniciarSimulacao() {
    if (simulando_) return;
    conn_.beginSimulation();
    try {
        for (Connection* c : segundas_)
            if (c->connected()) c->beginSimulation();
    } catch (...) {
        // If one connection cannot start, the simulation is ended on all of them, and simulando_
        // stays false.
        conn_.endSimulation();
        for (Connection* c : segundas_) c->endSimulation();
        throw;
    }
    simulando_ = true;
}

std::vector<ContagemRegistros> Session::encerrarSimulacao() {
    if (!simulando_) return {};
    // Cleared first, so the session counts as out of the simulation even when ending it fails.
    simulando_ = false;
    std::vector<ContagemRegistros> total;
    std::optional<DbError> falha;
    for (Connection* c : segundas_) {
        try {
            total = somarContagens(total, c->endSimulation());
        } catch (const DbError& e) {
            // A failure does not stop the loop, because the remaining connections must be ended
            // too. The first error is thrown afterwards and the counts are dropped.
            if (!falha) falha = e;
        }
    }
    try {
        total = somarContagens(total, conn_.endSimulation());
    } catch (const DbError& e) {
        if (!falha) falha = e;
    }
    if (falha) throw *falha;
    return total;
}

DateTime Session::DataHoraServidor() {
    tblServerDateTime_.open();
    DateTime dt;
    if (tblServerDateTime_.hasField("DT_SERVIDOR")) dt = tblServerDateTime_.value("DT_SERVIDOR").asDateTime();
    // Closed after each reading so that the next call runs the query again instead of keeping an
    // old time.
    tblServerDateTime_.close();
    return dt.isNull() ? DateTime::now() : dt;
}

// The mk:: prefix is needed because the member hides the free function of the same name.
int Session::ProximoCodigo(const std::string& chave) { return mk::ProximoCodigo(conn_, chave); }

std::string Session::ProximaNumeracao(const std::string& chave) {
    return mk::ProximaNumeracao(conn_, chave, values_.IdUsuario);
}

void Session::applyAuditStamps(Dataset& ds) { mk::applyAuditStamps(ds, values_.IdUsuario); }

}  // namespace mk
