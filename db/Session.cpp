#include "db/Session.h"

#include "db/Identificadores.h"

namespace mk {

int64_t Script::execute() {
    try {
        return conn_.run(sql_, params_).affected;
    } catch (const DbError&) {
        return -1;   // failures of the script runner pass silently
    }
}

Session::Session(SystemValues& values, FrontEnd& frontEnd)
    : values_(values), frontEnd_(frontEnd), handler_(values, frontEnd), qryConsulta_(conn_, "qryConsulta"),
      script_(conn_), tblServerDateTime_(conn_, "tblServerDateTime") {
    handler_.database = [this] { return conn_.database().empty() ? values_.BancoDados : conn_.database(); };
    handler_.reconnect = [this] { return reconnect(); };
    conn_.setErrorHandler([this](const DbError& e) { handler_(e); });
    conn_.addBeforePostRule("SIS_NUMERACAO", [this](Dataset& ds) { applyNumeracaoRule(ds, values_.IdUsuario); });
    tblServerDateTime_.setSql("SELECT CURRENT_TIMESTAMP AS DT_SERVIDOR FROM RDB$DATABASE");
    tblServerDateTime_.setReadOnly(true);
}

Session::~Session() = default;

bool Session::connect(const std::string& password, const std::string& user) {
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

std::unique_ptr<Connection> Session::openSecondConnection() const {
    auto c = std::make_unique<Connection>();
    c->connect(values_.BancoDados, user_.empty() ? "SYSDBA" : user_, password_);
    return c;
}

DateTime Session::DataHoraServidor() {
    tblServerDateTime_.open();
    DateTime dt;
    if (tblServerDateTime_.hasField("DT_SERVIDOR")) dt = tblServerDateTime_.value("DT_SERVIDOR").asDateTime();
    tblServerDateTime_.close();
    return dt.isNull() ? DateTime::now() : dt;
}

int Session::ProximoCodigo(const std::string& chave) { return mk::ProximoCodigo(conn_, chave); }

std::string Session::ProximaNumeracao(const std::string& chave) {
    return mk::ProximaNumeracao(conn_, chave, values_.IdUsuario);
}

void Session::applyAuditStamps(Dataset& ds) { mk::applyAuditStamps(ds, values_.IdUsuario); }

}  // namespace mk
