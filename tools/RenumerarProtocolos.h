#pragma once
// "Renumerar Protocolos": the main-base service calls of each day of a range get the protocol
// number made of their opening date ("ddmmyyyy") and their rank in the day ("0000").
#include "tools/ToolUi.h"
#include "util/DateTime.h"

namespace mk {

class RenumerarProtocolos {
public:
    explicit RenumerarProtocolos(ToolContext ctx) : ctx_(ctx) {}

    // Button1Click: from the first day to the last, both included (only their dates count).
    void renumerar(const DateTime& dataInicial, const DateTime& dataFinal);
    bool running() const { return running_; }

    static const char* const kSql;

private:
    ToolContext ctx_;
    bool running_ = false;
};

}  // namespace mk
