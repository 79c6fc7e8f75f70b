#pragma once
// Pieces shared by the maintenance tools.
#include <memory>
#include <optional>
#include <string>

#include "db/Connection.h"
#include "tools/ToolUi.h"

namespace mk {

class Session;

// Marks a step as running for its lifetime; a step started while another one of the same tool
// runs (a click reaching the window while it repaints) is refused with mk::Error.
class StepGuard {
public:
    explicit StepGuard(bool& running);
    ~StepGuard();
    StepGuard(const StepGuard&) = delete;
    StepGuard& operator=(const StepGuard&) = delete;

private:
    bool& running_;
};

// Hourglass cursor for its lifetime.
class BusyCursor {
public:
    explicit BusyCursor(ToolUi& ui) : ui_(ui) { ui_.busy(true); }
    ~BusyCursor() { ui_.busy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ToolUi& ui_;
};

// prefix + position / total in the format "0.00%" ("Renumerando: 12,50%").
std::string textoProgresso(const std::string& prefixo, long posicao, long total);

// Runs one statement on the main connection the way the script runner does (committed on its
// own, never reaching the connection error handler), but gives the failure back.
std::optional<DbError> executarScript(Session& session, const std::string& sql, const Params& params = {});

// Step 1 of the renumbering tools: (re)connects the window's own connection to BancoDados
// ("Conectando...") and reads the list through it ("Abrindo a tabela..."). Errors are thrown.
Rows lerTabela(ToolContext& ctx, std::unique_ptr<Connection>& conexao, const std::string& sql,
               const Params& params = {});
// "Tabela aberta: " + count + " registros"
std::string textoTabelaAberta(int registros);

// Log line of a failure: "Erro: " + what failed + " - " + the database's message on one line.
std::string linhaErro(const std::string& oQue, const DbError& erro);

// Identity of the database in use: its creation time as the server keeps it. A database restored
// or replaced at the same path has another one.
std::string identidadeBanco(Session& session);

// The error of a step that needs the list and finds it closed.
[[noreturn]] void erroListaFechada();

// The integer typed in a field; one that is not an integer is a ConversionError naming the field
// ("Código Inicial: '' não é um valor inteiro válido").
int64_t inteiroDoCampo(const std::string& campo, const std::string& texto);

// Refuses a range whose final bound comes before the initial one, naming both fields.
void exigirIntervalo(const std::string& campoInicial, const std::string& inicial, const std::string& campoFinal,
                     const std::string& final_, bool invertido);

// "1 contrato" / "3 contratos".
std::string quantidade(long long n, const std::string& singular, const std::string& plural);

}  // namespace mk
