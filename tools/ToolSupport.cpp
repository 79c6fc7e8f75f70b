/*
 * Helpers the maintenance tools share: the guard against overlapping steps, reading a list over
 * the window's own connection, checking typed fields, and building messages. Most failures leave
 * as exceptions for the caller's window to handle. executarScript instead returns a database
 * error, which linhaErro can turn into a log line.
 */
#include "tools/ToolSupport.h"

#include "db/Session.h"
#include "util/Currency.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

// Throwing here means the destructor never runs for the refused step, so the flag stays set for
// the one still running.
StepGuard::StepGuard(bool& running) : running_(running) {
    if (running_) throw Error(W("Aguarde: uma etapa desta ferramenta já está em andamento."));
    running_ = true;
}

StepGuard::~StepGuard() { running_ = false; }

// 12 of 96 gives 0.125, shown as 12,50%; a total of zero counts as 0 and avoids the division.
std::string textoProgresso(const std::string& prefixo, long posicao, long total) {
    const double fracao = total > 0 ? double(posicao) / double(total) : 0.0;
    return prefixo + formatPercent(fracao);
}

// Returns nullopt on success. Exceptions other than DbError still reach the caller.
std::optional<DbError> executarScript(Session& session, const std::string& sql, const Params& params) {
    try {
        session.connection().run(sql, params);
    } catch (const DbError& e) {
        return e;
    }
    return std::nullopt;
}

// The new connection stays in conexao, owned by the caller, after the rows are returned. If
// opening it fails, conexao still holds the old one, already disconnected.
Rows lerTabela(ToolContext& ctx, std::unique_ptr<Connection>& conexao, const std::string& sql,
               const Params& params) {
    if (conexao && conexao->connected()) conexao->disconnect();
    ctx.ui.status("Conectando...");
    conexao = ctx.session.openSecondConnection();
    ctx.ui.status("Abrindo a tabela...");
    return conexao->run(sql, params);
}

int64_t inteiroDoCampo(const std::string& campo, const std::string& texto) {
    try {
        return StrToInt64(texto);
    } catch (const ConversionError& e) {
        throw ConversionError(campo + ": " + e.what());
    }
}

// The caller does the comparison, since the bounds arrive here as display text, which need not
// sort like the values.
void exigirIntervalo(const std::string& campoInicial, const std::string& inicial, const std::string& campoFinal,
                     const std::string& final_, bool invertido) {
    if (!invertido) return;
    throw Error(W("Intervalo inválido: ") + campoFinal + " (" + final_ + W(") é anterior a ") + campoInicial + " (" +
                inicial + W("). Corrija os campos e tente de novo."));
}

// Zero takes the plural: "0 contratos".
std::string quantidade(long long n, const std::string& singular, const std::string& plural) {
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// The text is compared exactly with the identity in the staging file, so changing the cast or the
// trim would make codes already staged look foreign.
std::string identidadeBanco(Session& session) {
    const Rows r = session.connection().run("SELECT CAST(MON$CREATION_DATE AS VARCHAR(40)) FROM MON$DATABASE");
    if (r.rows.empty() || r.rows[0].empty() || r.rows[0][0].isNull())
        throw Error(W("Não foi possível identificar o banco de dados em uso."));
    return trim(r.rows[0][0].asString());
}

std::string textoTabelaAberta(int registros) {
    return "Tabela aberta: " + std::to_string(registros) + " registros";
}

// Blank lines are dropped and the others joined by spaces; with nothing left, what() is used. The
// last loop replaces breaks inside a line, so the log entry stays on one line.
std::string linhaErro(const std::string& oQue, const DbError& erro) {
    std::string msg;
    for (const auto& l : erro.messageLines()) {
        const std::string t = trim(l);
        if (t.empty()) continue;
        msg += (msg.empty() ? "" : " ") + t;
    }
    if (msg.empty()) msg = trim(erro.what());
    for (char& c : msg)
        if (c == '\r' || c == '\n') c = ' ';
    return "Erro: " + oQue + " - " + msg;
}

void erroListaFechada() { throw Error(W("Operação não permitida em um conjunto de dados fechado")); }

}  // namespace mk
