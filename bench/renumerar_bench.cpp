// Times the steps of "Renumerar Assinantes e Contratos" on a database and writes, for isql-fb,
// the same UPDATE statements with a COMMIT after each:
//   renumerar-bench BANCO SENHA PASTA
// BANCO is host[/port]:path. In PASTA it writes passo2_original.sql (the per-row statements of
// step 2 as they would run on the staging columns) and passo3.sql (the statements step 3 runs).
// The staging file goes to $MARROWKITE_DATA_DIR (or the user's data folder).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "bench/Silencio.h"
#include "db/Session.h"
#include "db/SystemValues.h"
#include "tools/RenumerarAssinantes.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace {

using namespace mkbench;

std::string literal(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "uso: renumerar-bench BANCO SENHA PASTA\n";
        return 2;
    }
    const std::string pasta = argv[3];
    mk::SystemValues valores;
    valores.BancoDados = argv[1];
    valores.DirSistema = pasta + "/";
    FrenteSilenciosa frente;
    mk::Session sessao(valores, frente);
    if (!sessao.connect(argv[2])) return 1;
    TelaSilenciosa tela;
    mk::RenumerarAssinantes tool(mk::ToolContext{sessao, tela});

    auto t = Relogio::now();
    tool.abrir();
    const double passo1 = segundos(t);
    const int linhas = tool.lista().rowCount();

    t = Relogio::now();
    tool.renumerar();
    const double passo2 = segundos(t);

    // The per-row statements of step 2 on the staging columns, in list order, as isql input.
    {
        std::ofstream f(pasta + "/passo2_original.sql", std::ios::binary);
        const mk::PreviewList& l = tool.lista();
        const int cCliente = l.columnIndex("id_cliente"), cNumero = l.columnIndex("contrato_antigo");
        int64_t cliente = 1, contrato = 1;
        for (int i = 0; i < l.rowCount(); ++i) {
            const std::string id = l.text(i, cCliente);
            f << "UPDATE CTR_CLIENTES SET CD_IDENTIFICACAO = " << literal(mk::FormatarZeros(cliente++, 6))
              << " WHERE ID_CLIENTE = " << id << ";\nCOMMIT;\n";
            const std::string antigo = l.text(i, cNumero);
            const std::string numero = antigo.substr(0, 5) == "48800" ? antigo : mk::FormatarZeros(contrato++, 6);
            f << "UPDATE CAB_CONTRATOS SET TX_ETH2 = " << literal(numero) << " WHERE ID_CLIENTE = " << id
              << ";\nCOMMIT;\n";
        }
    }
    // The statements step 3 runs, with the staged values.
    size_t comandos3 = 0;
    {
        std::ofstream f(pasta + "/passo3.sql", std::ios::binary);
        for (const auto& [id, codigo] : tool.staging().clientes()) {
            f << "UPDATE CTR_CLIENTES SET CD_CLIENTE = " << literal(codigo) << " WHERE ID_CLIENTE = " << id
              << ";\nCOMMIT;\n";
            ++comandos3;
        }
        for (const auto& [id, numero] : tool.staging().contratos()) {
            f << "UPDATE CAB_CONTRATOS SET CD_CONTRATO = " << literal(numero) << " WHERE ID_CONTRATO = " << id
              << ";\nCOMMIT;\n";
            ++comandos3;
        }
    }

    t = Relogio::now();
    tool.efetivar();
    const double passo3 = segundos(t);

    std::printf("linhas da lista: %d\n", linhas);
    std::printf("passo 1 (abrir a lista): %.2f s\n", passo1);
    std::printf("passo 2 (renumerar, arquivo de preparo): %.2f s\n", passo2);
    std::printf("passo 3 (efetivar, %zu UPDATE com commit cada): %.2f s\n", comandos3, passo3);
    std::printf("PASSO2=%.3f\nPASSO3=%.3f\nCOMANDOS3=%zu\n", passo2, passo3, comandos3);
    return tool.staging().empty() ? 0 : 1;
}
