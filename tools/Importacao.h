#pragma once
// Rows of an import file (workbook or text) written into an open dataset: each file column feeds
// the field its header names, each cell converted to the type of its column; rows appended,
// updated by a key of one or more columns, or both. Shared by the import tools.
#include <functional>
#include <string>
#include <vector>

#include "db/Connection.h"
#include "tools/ToolUi.h"

namespace mk {

class Dataset;
namespace importacao {
class Leitor;
struct Celula;
}

enum class ModoImportacao {
    Adicionar,            // every row appended
    Atualizar,            // the row found by the key changed; rows not found are not stored
    AdicionarAtualizar    // the row found changed, else the row appended
};

struct ContagemImportacao {
    long lidos = 0, adicionados = 0, modificados = 0, erros = 0;
    bool cancelada = false;   // "Cancelar" pressed: stopped after the current row
    bool parou = false;       // stopped at a bad row
};

struct OpcoesImportacao {
    ModoImportacao modo = ModoImportacao::Adicionar;
    std::vector<std::string> chave;   // key columns (modes that update)
    bool pararNoErro = false;         // the first bad row ends the import
    bool nomesSemCaixa = false;       // headers compared with field names without regard to case
    std::string titulo;               // title of the progress window
    int reabrirACada = 0;             // appending: the dataset opened again every N rows (memory stays flat)
    // Each failing row, also to be kept elsewhere (the daily error log): the database's error, or
    // one made of the row's error line when the failure was not the database's.
    std::function<void(const DbError&)> registrarFalha;
};

// Runs the import into `ds` (open). `colunas` are the columns of the dataset's statement as the
// database describes them: their types drive the conversion of the cells. Each failing row is
// logged ("Erro: linha N[, coluna C] - message") and counted; at the end one box tells how many
// rows failed, or where the import stopped. A key column that names no field of the dataset or
// no column of the file is refused (mk::Error) before any row is read.
ContagemImportacao importarLinhas(ToolUi& ui, importacao::Leitor& leitor, Dataset& ds,
                                 const std::vector<Column>& colunas, const OpcoesImportacao& opcoes);

// The value of a cell for a column of the given type; mk::ConversionError naming the text when
// it does not convert.
Value valorCelula(const importacao::Celula& celula, const Column& coluna);

// "A;b; C" -> A, B, C (upper case, blanks and empty parts dropped).
std::vector<std::string> separarChave(const std::string& texto);

// Log lines after a run: "", "Registros ....... N", "Adicionados ..... N", "Modificados ..... N",
// "Erros ........... N".
std::vector<std::string> linhasContagem(const ContagemImportacao& c);

}  // namespace mk
