#pragma once
// "Acertar Datas Atendimentos": finished service calls (situation "E") without attendance date
// take their scheduled date, or else their opening date.
#include <string>
#include <vector>

#include "tools/ToolUi.h"

namespace mk {

class AcertarDatasAtendimentos {
public:
    explicit AcertarDatasAtendimentos(ToolContext ctx) : ctx_(ctx) {}

    // Runs both statements; a failed one is reported in a warning box naming it and the
    // database's message. Returns false when any failed. The status then says how many calls
    // were corrected.
    bool executar();

    static const std::vector<std::string>& comandos();

private:
    ToolContext ctx_;
};

}  // namespace mk
