#include "tools/ImportarAtendimentos.h"

#include "data/ModuloDados.h"
#include "db/Dataset.h"
#include "db/ErrorHandler.h"
#include "db/Session.h"
#include "importacao/Planilha.h"
#include "tools/ToolSupport.h"

namespace mk {

const char* const ImportarAtendimentos::kTituloDialogo = "Importar Recebimentos";
const char* const ImportarAtendimentos::kFiltro = "Planilhas (*.xls *.xlsx *.ods)|*.xls;*.xlsx;*.ods|Texto Formatado (*.txt)|*.txt";

namespace {

// The detail datasets of the calls (comments) are unlinked while the rows are appended, so that
// no row reopens them; linked again, and opened again when they were open, at the end.
class DetalhesSoltos {
public:
    DetalhesSoltos(ModuloDados& modulo, Dataset& mestre) : mestre_(mestre) {
        for (const std::string& nome : modulo.nomesDatasets()) {
            Dataset& d = modulo.tbl(nome);
            if (d.master() != &mestre) continue;
            soltos_.push_back({&d, modulo.definicao(nome).parametros(), d.active()});
            d.setMaster(nullptr, {});
        }
    }
    ~DetalhesSoltos() {
        for (const Solto& s : soltos_) {
            s.ds->setMaster(&mestre_, s.campos);
            if (s.aberto) {
                try {
                    s.ds->open();
                } catch (...) {
                }
            }
        }
    }

private:
    struct Solto {
        Dataset* ds;
        std::vector<std::string> campos;
        bool aberto;
    };
    Dataset& mestre_;
    std::vector<Solto> soltos_;
};

}  // namespace

ImportarAtendimentos::ImportarAtendimentos(ToolContext ctx, ModuloDados& cable)
    : ctx_(ctx), cable_(cable), atendimentos_(cable.tbl("tblAtendimentos")) {}

void ImportarAtendimentos::abrirAtendimentos() {
    if (!atendimentos_.active()) atendimentos_.open();
}

ContagemImportacao ImportarAtendimentos::importar(const std::string& arquivo) {
    StepGuard step(running_);
    abrirAtendimentos();
    auto leitor = importacao::abrirPlanilha(arquivo);
    const std::vector<Column> colunas = atendimentos_.connection().describe(atendimentos_.sql());
    OpcoesImportacao op;
    op.modo = ModoImportacao::Adicionar;
    op.titulo = "Importando....";
    op.reabrirACada = reabrirACada;
    // every failed row goes to the daily error log too, as the connection error handler's errors
    Session& sessao = ctx_.session;
    op.registrarFalha = [&sessao](const DbError& e) {
        const ConnectionErrorHandler& h = sessao.errorHandler();
        const DateTime agora = h.clock ? h.clock() : DateTime::now();
        try {
            appendErrorLog(pastaArquivos(sessao.values()), agora,
                           errorLogEntry(agora, sessao.values(), h.computerName ? h.computerName() : std::string(), e));
        } catch (const FileError&) {
            // the import goes on without its log entry
        }
    };
    ContagemImportacao n;
    {
        DetalhesSoltos soltos(cable_, atendimentos_);
        n = importarLinhas(ctx_.ui, *leitor, atendimentos_, colunas, op);
    }
    for (const std::string& l : linhasContagem(n)) ctx_.ui.log(l);
    ctx_.ui.log("");
    ctx_.ui.log("Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS.");
    return n;
}

}  // namespace mk
