#pragma once
// "Importar Atendimentos": service calls read from a workbook appended through the cable data
// module's call dataset (new ID_ATENDIMENTO from the counter, stamps), with the counters and the
// reminder to renumber the protocols.
#include <string>

#include "tools/Importacao.h"
#include "tools/ToolUi.h"

namespace mk {

class Dataset;
class ModuloDados;

class ImportarAtendimentos {
public:
    // cable: the cable data module, whose tblAtendimentos receives the rows.
    ImportarAtendimentos(ToolContext ctx, ModuloDados& cable);

    // Button1Click, step 1: the call dataset opened (before the file dialog).
    void abrirAtendimentos();
    // Steps 3 and 4 with the chosen file (read as a workbook whatever its extension); the counter
    // lines and the reminder go to the log.
    ContagemImportacao importar(const std::string& arquivo);
    bool running() const { return running_; }

    // The call dataset is opened again every this many appended rows, so that memory stays flat.
    int reabrirACada = 1000;

    static const char* const kTituloDialogo;   // "Importar Recebimentos"
    static const char* const kFiltro;          // workbooks (.xls, .xlsx, .ods), then text (.txt)

private:
    ToolContext ctx_;
    ModuloDados& cable_;
    Dataset& atendimentos_;
    bool running_ = false;
};

}  // namespace mk
