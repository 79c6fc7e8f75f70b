#pragma once
// "Apagar Assinantes Base Paralela": deletes every parallel-base subscriber with the rows that
// belong to it, after a confirmation. A statement that fails is written to the log with the
// database's message and the routine goes on.
#include <string>

#include "tools/ToolUi.h"

namespace mk {

class ApagarParalelos {
public:
    explicit ApagarParalelos(ToolContext ctx) : ctx_(ctx) {}

    // Button1Click. false when the confirmation was answered "Não" (nothing done).
    bool executar();
    bool running() const { return running_; }

    static std::string pergunta();

private:
    void executarComando(const std::string& sql);

    ToolContext ctx_;
    bool running_ = false;
};

}  // namespace mk
