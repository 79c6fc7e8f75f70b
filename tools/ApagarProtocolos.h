#pragma once
// "Apagar Protocolos": deletes the service calls with a given protocol number, after a
// confirmation; the number goes to the log, or the failure with the database's message.
#include <string>

#include "tools/ToolUi.h"

namespace mk {

class ApagarProtocolos {
public:
    explicit ApagarProtocolos(ToolContext ctx) : ctx_(ctx) {}

    // Button1Click with the text of edtProtocolo. false when the answer was "Não".
    bool apagar(const std::string& protocolo);
    // Log line of a number that no call has.
    static std::string linhaNaoEncontrado(const std::string& protocolo);
    bool running() const { return running_; }

    static std::string pergunta(const std::string& protocolo);

private:
    ToolContext ctx_;
    bool running_ = false;
};

}  // namespace mk
