#pragma once
// "Migrar Assinantes com Atendimentos": subscribers from identifier 100000 on that had a service
// call finished in November or December 2008 move to the main base; then every main-base
// subscriber of that range gets the code derived from its identifier.
#include "tools/ToolUi.h"

namespace mk {

class MigrarAssinantes {
public:
    explicit MigrarAssinantes(ToolContext ctx) : ctx_(ctx) {}

    void iniciar();   // Button1Click
    bool running() const { return running_; }

    static const char* const kSqlMigrar;
    static const char* const kSqlAssinantes;

private:
    ToolContext ctx_;
    bool running_ = false;
};

}  // namespace mk
