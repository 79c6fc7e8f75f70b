/*
 * Opens a typed SELECT on a connection of the tool's own and imports a workbook or text file into
 * its result set. abrir must succeed before importar, which needs both the open dataset and the
 * column descriptions kept from it; the rows themselves are handled by importarLinhas.
 */
#include "tools/ImportacaoExcel.h"

#include "db/Dataset.h"
#include "db/Session.h"
#include "importacao/Planilha.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

const char* const ImportacaoExcel::kTituloDialogo = "Importar Recebimentos";
const char* const ImportacaoExcel::kFiltro = "Planilhas (*.xls *.xlsx *.ods)|*.xls;*.xlsx;*.ods|Texto Formatado (*.txt)|*.txt";

ImportacaoExcel::ImportacaoExcel(ToolContext ctx) : ctx_(ctx) {}

ImportacaoExcel::~ImportacaoExcel() {
    // The dataset is built on the connection, so it goes first.
    qrySql_.reset();
    conexao_.reset();
}

bool ImportacaoExcel::aberto() const { return qrySql_ && qrySql_->active(); }

void ImportacaoExcel::abrir(const std::string& sql) {
    StepGuard step(running_);
    // The old dataset is dropped before its connection is closed and replaced.
    qrySql_.reset();
    if (conexao_ && conexao_->connected()) conexao_->disconnect();
    ctx_.ui.status("Conectando...");
    conexao_ = ctx_.session.openSecondConnection();
    ctx_.ui.status("Abrindo a tabela...");
    auto q = std::make_unique<Dataset>(*conexao_, "qrySql");
    q->setSql(sql);
    colunas_ = conexao_->describe(sql);
    q->open();
    // Kept only once the opening has succeeded; if a step above throws, aberto() stays false.
    qrySql_ = std::move(q);
    ctx_.ui.status(textoTabelaAberta(qrySql_->recordCount()));
}

std::optional<ContagemImportacao> ImportacaoExcel::importar(Origem origem, const std::string& arquivo,
                                                            bool adicionar, bool atualizar,
                                                            const std::string& chave) {
    StepGuard step(running_);
    if (!adicionar && !atualizar) {
        ctx_.ui.message(BoxKind::Plain, W("Marque o tipo de importação"));
        return std::nullopt;
    }
    OpcoesImportacao op;
    // Both boxes checked give AdicionarAtualizar, only atualizar gives Atualizar, and only
    // adicionar gives Adicionar, which ignores the key.
    op.modo = !atualizar ? ModoImportacao::Adicionar
                         : (adicionar ? ModoImportacao::AdicionarAtualizar : ModoImportacao::Atualizar);
    op.chave = separarChave(chave);
    if (op.modo != ModoImportacao::Adicionar && op.chave.empty())
        throw Error(W("Informe o Campo Chave: a importação com atualização localiza os registros pela chave."));
    if (!aberto()) erroListaFechada();

    ctx_.ui.status("Importando...");
    ctx_.ui.log("Importando...");
    ctx_.ui.log("");
    std::unique_ptr<importacao::Leitor> leitor;
    if (origem == Origem::Excel) {
        leitor = importacao::abrirPlanilha(arquivo);
        op.titulo = "Importando....";
    } else {
        leitor = importacao::abrirTexto(arquivo);
        op.titulo = "Importando...";
        // Text files end at their first bad row and match headers in any case; workbooks go on
        // past errors and need the exact field names.
        op.pararNoErro = true;
        op.nomesSemCaixa = true;
    }
    const ContagemImportacao n = importarLinhas(ctx_.ui, *leitor, *qrySql_, colunas_, op);
    for (const std::string& l : linhasContagem(n)) ctx_.ui.log(l);
    ctx_.ui.status(W("Fim da importação."));
    return n;
}

}  // namespace mk
