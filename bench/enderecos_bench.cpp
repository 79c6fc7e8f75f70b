// Times "Ajustar Endereços de Cobrança" over a range of subscribers and writes, for isql-fb, the
// UPDATE statements its posts ran (the columns each post wrote, with their values), a COMMIT after each:
//   enderecos-bench BANCO SENHA PASTA [--sem-leitura] [INICIAL FINAL]
// BANCO is host[/port]:path. Writes PASTA/ajustar.sql. Before the adjustment it times the
// verification, which reads the same subscribers and writes nothing (not with --sem-leitura).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "bench/Silencio.h"
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"
#include "db/Session.h"
#include "db/SystemValues.h"
#include "tools/EnderecosCobranca.h"
#include "util/Text.h"

namespace {

using namespace mkbench;

std::string literal(const mk::Value& v) {
    char b[64];
    switch (v.kind()) {
    case mk::Value::Kind::Null:
        return "NULL";
    case mk::Value::Kind::Integer:
        return std::to_string(v.asInt64());
    case mk::Value::Kind::Float:
    case mk::Value::Kind::Currency:
        std::snprintf(b, sizeof b, "%.17g", v.asFloat());
        return b;
    case mk::Value::Kind::DateTime: {
        const mk::DateTime d = v.asDateTime();
        std::snprintf(b, sizeof b, "'%04d-%02d-%02d %02d:%02d:%02d.%03d'", d.year, d.month, d.day, d.hour, d.minute,
                      d.second, d.msec);
        return b;
    }
    default:
        break;
    }
    std::string out = "'";
    for (char c : v.asString()) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

struct Gravacao {
    int64_t id;
    std::vector<std::pair<std::string, mk::Value>> colunas;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool leitura = !(args.size() > 3 && args[3] == "--sem-leitura");
    if (!leitura) args.erase(args.begin() + 3);
    if (args.size() != 3 && args.size() != 5) {
        std::cerr << "uso: enderecos-bench BANCO SENHA PASTA [--sem-leitura] [INICIAL FINAL]\n";
        return 2;
    }
    const std::string pasta = args[2];
    const std::string inicial = args.size() == 5 ? args[3] : "0", final_ = args.size() == 5 ? args[4] : "2147483647";
    mk::SystemValues valores;
    valores.BancoDados = args[0];
    valores.DirSistema = pasta + "/";
    FrenteSilenciosa frente;
    mk::Session sessao(valores, frente);
    if (!sessao.connect(args[1])) return 1;
    mk::ServicosDados servicos = mk::servicosDaSessao(sessao);
    mk::RegistroModulos registro;
    mk::TdtmCustomer customer(sessao.connection(), servicos, registro);
    mk::TdtmController controller(sessao.connection(), servicos, registro);
    mk::TdtmCable cable(sessao.connection(), servicos, registro);

    // What each post writes: the changed columns of the table, after every rule of the dataset.
    std::vector<Gravacao> gravacoes;
    const mk::TableInfo& tabela = sessao.connection().tableInfo("CTR_CLIENTES");
    sessao.connection().addBeforePostRule("CTR_CLIENTES", [&](mk::Dataset& ds) {
        Gravacao g{ds.value("ID_CLIENTE").asInt64(), {}};
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const std::string& nome = ds.fieldName(i);
            if (tabela.column(nome) && ds.fieldChanged(nome)) g.colunas.emplace_back(nome, ds.value(nome));
        }
        gravacoes.push_back(std::move(g));
    });

    TelaSilenciosa tela;
    mk::EnderecosCobranca tool(mk::ToolContext{sessao, tela}, registro);
    // The reading alone (the verification writes nothing), then the adjustment.
    auto t = Relogio::now();
    if (leitura) tool.verificar(inicial, final_);
    const double tempoLeitura = segundos(t);
    gravacoes.clear();
    t = Relogio::now();
    const auto r = tool.ajustar(inicial, final_);
    const double tempo = segundos(t);

    std::ofstream f(pasta + "/ajustar.sql", std::ios::binary);
    for (const Gravacao& g : gravacoes) {
        if (g.colunas.empty()) continue;
        f << "UPDATE CTR_CLIENTES SET ";
        for (size_t i = 0; i < g.colunas.size(); ++i)
            f << (i ? ", " : "") << g.colunas[i].first << " = " << literal(g.colunas[i].second);
        f << " WHERE ID_CLIENTE = " << g.id << ";\nCOMMIT;\n";
    }
    std::printf("assinantes lidos: %ld, listados: %ld, gravados: %ld, recusados: %ld\n", r.lidos, r.listados,
                r.gravados, r.recusados);
    if (leitura) std::printf("verificar-enderecos (só leitura): %.2f s\n", tempoLeitura);
    std::printf("ajustar-enderecos: %.2f s\n", tempo);
    std::printf("AJUSTAR=%.3f\nGRAVADOS=%ld\n", tempo, r.gravados);
    return r.recusados == 0 && frente.mensagens == 0 ? 0 : 1;
}
