// "importar-planilha --sql "SELECT ..." [--chave CAMPO[;CAMPO]] [--adicionar] [--atualizar] ARQUIVO":
// "Importação Excel" from a workbook (.xls, .xlsx or .ods) or a tab-separated text file (.txt).
#include "cli/Commands.h"
#include "cli/TerminalToolUi.h"
#include "tools/ImportacaoExcel.h"
#include "util/Text.h"

namespace mk::cli {

namespace {

// Brings the rows of a workbook or text file into the result of a SELECT given by the user. run
// sorts the arguments into flags, options with values and one file name, opens the SELECT and then
// imports the file into it. The status is 0 only when at least one row was added or modified.
int uso(CommandContext& ctx)
{
    ctx.err("Uso: marrowkite-cli importar-planilha --sql \"SELECT ...\" [--chave CAMPO[;CAMPO]] [--adicionar] "
            "[--atualizar] ARQUIVO.xls|.xlsx|.ods|ARQUIVO.txt");
    return 2;
}

int run(CommandContext& ctx)
{
    std::string arquivo;
    bool adicionar = false, atualizar = false;
    for (size_t i = 0; i < ctx.args.size(); ++i) {
        const std::string& a = ctx.args[i];
        // The value is skipped here so that the SELECT text or the key fields are not taken for
        // the file name in the last branch.
        if (a == "--sql" || a == "--chave") ++i;
        else if (a == "--adicionar") adicionar = true;
        else if (a == "--atualizar") atualizar = true;
        else if (a.rfind("--sql=", 0) == 0 || a.rfind("--chave=", 0) == 0) continue;
        else if (a.rfind("--", 0) == 0 || !arquivo.empty()) return uso(ctx);
        else arquivo = a;
    }
    const auto sql = opcao(ctx, "--sql");
    // The SELECT and the file are both required, while the key is optional.
    if (!sql || arquivo.empty()) return uso(ctx);
    const std::string chave = opcao(ctx, "--chave").value_or("");
    // The ending decides how the file is read, ignoring case: dados.TXT is text, dados.xls goes
    // the Excel way. The length test comes first because size() - 4 would wrap round on a shorter
    // name.
    const bool texto = arquivo.size() >= 4 && equalsIgnoreCase(arquivo.substr(arquivo.size() - 4), ".txt");

    TerminalToolUi ui(ctx);
    ToolContext tc{sessao(ctx), ui};
    ImportacaoExcel tool(tc);
    tool.abrir(*sql);
    const auto n = tool.importar(texto ? ImportacaoExcel::Origem::Texto : ImportacaoExcel::Origem::Excel, arquivo,
                                 adicionar, atualizar, chave);
    // No counts at all also ends with 1, and must be tested before the counts are read through n.
    if (!n) return 1;
    return n->adicionados + n->modificados > 0 ? 0 : 1;
}

CommandRegistration reg{"importar-planilha",
                        "Importação Excel: linhas de uma planilha (.xls, .xlsx, .ods) ou de um texto (.txt) no resultado de um SELECT",
                        &run};

}  // namespace

}  // namespace mk::cli
