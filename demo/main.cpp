// marrowkite-demodata: writes the demonstration data as a SQL script (Windows-1252) to standard
// output or a file, for isql-fb on a database made from db/schema.sql.
//   marrowkite-demodata [--assinantes N] [--paralelos PERCENT] [--meses N] [--semente N]
//                       [--data dd/mm/yyyy] [--notas] [--saida ARQUIVO]
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "demo/DemoData.h"
#include "util/Errors.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace {

// Goes to stderr because stdout may be carrying the script. The 2 it returns becomes the exit code
// for a bad command line, distinct from the 1 main returns for exceptions; the help options
// discard it and exit with 0.
int uso() {
    std::cerr << "uso: marrowkite-demodata [--assinantes N] [--paralelos PERCENTUAL] [--meses N]\n"
                 "                          [--semente N] [--data dd/mm/aaaa] [--notas] [--saida ARQUIVO]\n"
                 "  --assinantes  assinantes das duas bases (padrão 300, até 400000)\n"
                 "  --paralelos   percentual da base paralela (padrão 20)\n"
                 "  --meses       meses de mensalidades por contrato (padrão 6)\n"
                 "  --semente     semente dos dados (padrão 20240917); a mesma semente dá o mesmo script\n"
                 "  --data        data de referência (padrão: hoje)\n"
                 "  --notas       também notas fiscais (uma por assinante ativo, no mês de referência)\n"
                 "                e códigos de identificação a partir de 100000\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    mk::demo::Opcoes opcoes;
    std::string saida;
    try {
        for (int i = 1; i < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--ajuda" || a == "--help" || a == "-h") {
                uso();
                return 0;
            }
            // Must be tested before a value is fetched: as a plain switch it would otherwise
            // swallow the next argument, or be rejected when it comes last.
            if (a == "--notas") {
                opcoes.notas = true;
                continue;
            }
            // Whatever gets this far needs a value, so an option in last place ends in the usage
            // text.
            if (i + 1 >= argc) return uso();
            // Advancing i here consumes the value: with "--meses 12 --notas", i goes from 1 to 2
            // for "12", and the loop step then lands on "--notas" at 3.
            const std::string v = argv[++i];
            if (a == "--assinantes") opcoes.assinantes = static_cast<int>(mk::StrToInt64(v));
            else if (a == "--paralelos") opcoes.percentualParalelos = static_cast<int>(mk::StrToInt64(v));
            else if (a == "--meses") opcoes.mesesCobranca = static_cast<int>(mk::StrToInt64(v));
            else if (a == "--semente") opcoes.semente = static_cast<uint64_t>(mk::StrToInt64(v));
            else if (a == "--data") opcoes.hoje = mk::parseDate(v);
            else if (a == "--saida") saida = v;
            else return uso();
        }
        mk::demo::Resumo r;
        if (saida.empty()) {
            r = mk::demo::escreverScript(std::cout, opcoes);
            // Flushing first makes a failed write of still buffered output show in the stream
            // state tested next.
            std::cout.flush();
            if (!std::cout) throw mk::FileError("Falha ao escrever o script.");
        } else {
            // Binary mode keeps the Windows-1252 bytes and line ends exactly as written; an
            // existing file is replaced.
            std::ofstream f(saida, std::ios::binary | std::ios::trunc);
            if (!f) throw mk::FileError(mk::W("Não foi possível criar o arquivo ") + saida);
            r = mk::demo::escreverScript(f, opcoes);
            // Closed explicitly because the last buffered bytes are written here; the destructor
            // would hide a failure from the test below.
            f.close();
            if (!f) throw mk::FileError(mk::W("Falha ao gravar o arquivo ") + saida);
        }
        // The summary uses stderr so that a script redirected from stdout holds nothing but SQL.
        std::cerr << mk::win1252ToUtf8(mk::W("Assinantes: ")) << r.assinantesPrincipal << " na base principal, "
                  << r.assinantesParalelos << " na paralela; contratos: " << r.contratos << mk::win1252ToUtf8(mk::W("; atendimentos: "))
                  << r.atendimentos << "; mensalidades: " << r.recebimentos;
        if (opcoes.notas) std::cerr << "; notas: " << r.notas << "; itens de notas: " << r.itensNotas;
        std::cerr << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << mk::win1252ToUtf8(e.what()) << "\n";
        return 1;
    }
}
