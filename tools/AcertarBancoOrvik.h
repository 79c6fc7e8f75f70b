#pragma once
// "Acertar Banco ORVIK", phases 1 to 5: fixed statements written for one operator's database.
// Phase 1 clears number and complement of every subscriber's address and blanks the names of
// five subscribers; phases 2 to 5 move the service calls and orders of fixed subscribers to
// other fixed subscribers along chains.
#include <string>
#include <vector>

#include "tools/ToolUi.h"

namespace mk {

class AcertarBancoOrvik {
public:
    explicit AcertarBancoOrvik(ToolContext ctx) : ctx_(ctx) {}

    // Fase11Click .. Fase51Click: asks once, naming the phase and the database; then runs every
    // statement of the phase in order (a failed one does not stop the others) and shows the
    // final box, which lists the failed statements with the database's messages.
    enum class Resultado { Recusada, Concluida, ComFalhas };
    Resultado executar(int fase);

    // The statements of a phase, in order (1..5; throws mk::Error for any other number).
    static std::vector<std::string> comandos(int fase);
    // "FIM DA EXECUÇÃO - FASE n"
    static std::string textoFinal(int fase);
    static std::string pergunta(int fase, const std::string& bancoDados);

private:
    ToolContext ctx_;
};

}  // namespace mk
