#pragma once
// "Importação Excel": rows of a workbook or of a tab-separated text file written into the result
// set of a typed SELECT, opened on the tool's own connection (each row committed on its own).
#include <memory>
#include <optional>
#include <string>

#include "tools/Importacao.h"
#include "tools/ToolUi.h"

namespace mk {

class Connection;
class Dataset;

class ImportacaoExcel {
public:
    enum class Origem { Excel, Texto };

    explicit ImportacaoExcel(ToolContext ctx);
    ~ImportacaoExcel();

    // btnAbrirClick: connects the own connection and opens the statement as typed.
    void abrir(const std::string& sql);
    bool aberto() const;
    Dataset* qrySql() const { return qrySql_.get(); }   // null before the first opening

    // btnExcelClick from step 3, with the chosen file: nothing (and a message) when no mode is
    // checked; an update mode with an empty key is refused (mk::Error) before the file is read.
    std::optional<ContagemImportacao> importar(Origem origem, const std::string& arquivo, bool adicionar,
                                               bool atualizar, const std::string& chave);
    bool running() const { return running_; }

    static const char* const kTituloDialogo;   // "Importar Recebimentos"
    static const char* const kFiltro;          // workbooks (.xls, .xlsx, .ods), then text (.txt)

private:
    ToolContext ctx_;
    std::unique_ptr<Connection> conexao_;
    std::unique_ptr<Dataset> qrySql_;
    std::vector<Column> colunas_;
    bool running_ = false;
};

}  // namespace mk
