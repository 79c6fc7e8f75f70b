/*
 * Wraps a run in a session simulation that is undone at the end, and turns a user's stop request
 * into an exception. The constructor starts the simulation, and encerrar ends it and gives the
 * summary; the destructor ends it when an error, Cancelado included, skips that call.
 */
#include "tools/Simulacao.h"

#include "db/Session.h"
#include "util/Text.h"

namespace mk {

const char* const kAvisoSimulacao =
    "Simula\xE7\xE3o: tudo \xE9 feito como de verdade e desfeito no fim; at\xE9 l\xE1 os registros alterados "
    "ficam bloqueados para os outros usu\xE1rios.";

Simulacao::Simulacao(Session& session, bool ativa) : session_(session), ativa_(ativa) {
    if (ativa_) session_.iniciarSimulacao();
}

// Swallows errors because it may run while another exception is unwinding, when a second one would
// end the program.
Simulacao::~Simulacao() {
    if (!ativa_) return;
    try {
        session_.encerrarSimulacao();
    } catch (...) {
    }
}

std::vector<std::string> Simulacao::encerrar() {
    if (!ativa_) return {};
    // Cleared before the rollback, so that the destructor does not try again if it throws; a
    // second call returns no lines.
    ativa_ = false;
    return linhasSimulacao(session_.encerrarSimulacao());
}

std::vector<std::string> linhasSimulacao(const std::vector<ContagemRegistros>& contagens) {
    std::vector<std::string> l{W("Simulação: nenhuma alteração foi gravada.")};
    if (contagens.empty()) l.push_back(W("Nenhuma linha seria incluída, alterada ou apagada."));
    for (const auto& c : contagens)
        l.push_back(c.tabela + W(": ") + std::to_string(c.inseridos) + W(" incluídas, ") +
                    std::to_string(c.alterados) + W(" alteradas, ") + std::to_string(c.apagados) + " apagadas");
    return l;
}

std::string linhaCancelado(long feitos, long total) {
    return W("Cancelado pelo usuário após ") + std::to_string(feitos) + " de " + std::to_string(total);
}

Cancelado::Cancelado(long f, long t)
    : Error(W("A execução foi cancelada pelo usuário e não foi concluída (") + linhaCancelado(f, t) + ")."),
      feitos(f), total(t) {}

// Logs and tells the window before throwing, so both happen whatever the caller does with
// Cancelado.
void verificarCancelamento(ToolUi& ui, long feitos, long total) {
    if (!ui.cancelado()) return;
    ui.log(linhaCancelado(feitos, total));
    ui.parou();
    throw Cancelado(feitos, total);
}

}  // namespace mk
