#pragma once
// "Importar Notas": the notes of an old-layout Convênio 115 delivery (master file and item file read
// in step) stored for the subscribers whose identification code they carry, through the note
// datasets of the cable data module.
#include <string>

#include "tools/ToolUi.h"
#include "util/Currency.h"

namespace mk {

class TdtmController;
class TdtmCable;

class ImportarNotas {
public:
    ImportarNotas(ToolUi& ui, TdtmController& controller, TdtmCable& cable)
        : ui_(ui), controller_(controller), cable_(cable) {}

    // Button2Click once both files are chosen. true when the end of the master file was reached;
    // false when a file could not be read or a line could not be converted (the error was shown,
    // what was stored stays stored).
    bool importar(const std::string& arquivoMestre, const std::string& arquivoItens);
    bool running() const { return running_; }

    // Running figures of the last import.
    long quantidade() const { return quantidade_; }
    Currency valorGeral() const { return valorGeral_; }

private:
    ToolUi& ui_;
    TdtmController& controller_;
    TdtmCable& cable_;
    bool running_ = false;
    long quantidade_ = 0;
    Currency valorGeral_;
};

}  // namespace mk
