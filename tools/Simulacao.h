#pragma once
// Simulation of a writing run ("Simular (não grava nada)", --simular) and the cancel of a long run.
#include <string>
#include <vector>

#include "db/Connection.h"
#include "tools/ToolUi.h"
#include "util/Errors.h"

namespace mk {

class Session;

// Runs everything between its creation and encerrar() as a simulation of the session (see
// Session::iniciarSimulacao) when ativa; nothing otherwise. Leaving without encerrar() (an error)
// rolls back all the same.
class Simulacao {
public:
    Simulacao(Session& session, bool ativa);
    ~Simulacao();
    Simulacao(const Simulacao&) = delete;
    Simulacao& operator=(const Simulacao&) = delete;

    bool ativa() const { return ativa_; }
    // Rolls back and gives the lines of its summary (none when not active). Throws DbError.
    std::vector<std::string> encerrar();

private:
    Session& session_;
    bool ativa_;
};

// "Simulação: nenhuma alteração foi gravada." and one line a table that the run would have changed.
std::vector<std::string> linhasSimulacao(const std::vector<ContagemRegistros>& contagens);

// What the window says before a simulation starts.
extern const char* const kAvisoSimulacao;

// The run was stopped by the user after a row.
struct Cancelado : Error {
    Cancelado(long feitos, long total);
    long feitos, total;
};

// "Cancelado pelo usuário após N de M"
std::string linhaCancelado(long feitos, long total);

// After each row of a long run (feitos of total done): when the user asked to stop, logs
// linhaCancelado and throws Cancelado; what was done stays done.
void verificarCancelamento(ToolUi& ui, long feitos, long total);

}  // namespace mk
