#include "tools/ImportarAtendimentos.h"

#include "db/Dataset.h"
#include "importacao/Planilha.h"
#include "tools/ToolSupport.h"

namespace mk {

const char* const ImportarAtendimentos::kTituloDialogo = "Importar Recebimentos";
const char* const ImportarAtendimentos::kFiltro = "Excel (*.xls)|*.xls|Texto Formatado (*.txt)|*.txt";

void ImportarAtendimentos::abrirAtendimentos() {
    if (!atendimentos_.active()) atendimentos_.open();
}

ContagemImportacao ImportarAtendimentos::importar(const std::string& arquivo) {
    StepGuard step(running_);
    abrirAtendimentos();
    auto leitor = importacao::abrirXls(arquivo);
    const std::vector<Column> colunas = atendimentos_.connection().describe(atendimentos_.sql());
    OpcoesImportacao op;
    op.modo = ModoImportacao::Adicionar;
    op.titulo = "Importando....";
    op.reabrirACada = 1000;
    const ContagemImportacao n = importarLinhas(ctx_.ui, *leitor, atendimentos_, colunas, op);
    for (const std::string& l : linhasContagem(n)) ctx_.ui.log(l);
    ctx_.ui.log("");
    ctx_.ui.log("Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS.");
    return n;
}

}  // namespace mk
