// Steps of the fiscal-note tools on a generated database, timed (bench/notas.sh):
//   notas-bench importar BANCO SENHA MESTRE ITENS SCRIPT   import, then write SCRIPT: the statements the
//                                                          import issued, with their values, each committed
//   notas-bench verificar BANCO SENHA                      the verification walk from the first subscriber
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/Silencio.h"
#include "data/dtmCable.h"
#include "data/dtmController.h"
#include "data/dtmCustomer.h"
#include "db/Session.h"
#include "fiscal/ImportarNotas.h"
#include "fiscal/VerificarNotas.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace {

using namespace mkbench;

// Keeps the last log line and counts them.
class TelaContadora : public TelaSilenciosa {
public:
    void log(const std::string& l) override { ultimo = l; ++linhas; }
    std::string ultimo;
    long linhas = 0;
};

// Writes a value as an SQL literal for the script. A decimal comma becomes a point (12,50 gives
// 12.50), a date loses its time of day, and quotes inside text are doubled, so D'Avila becomes
// 'D''Avila'.
std::string literal(const mk::Value& v) {
    if (v.isNull()) return "NULL";
    switch (v.kind()) {
    case mk::Value::Kind::Integer: return std::to_string(v.asInt64());
    case mk::Value::Kind::Float:
    case mk::Value::Kind::Currency: return mk::Substituir(v.asString(), ",", ".");
    case mk::Value::Kind::DateTime: return "'" + mk::formatDateCompact(v.asDateTime(), "yyyy-mm-dd") + "'";
    default: break;
    }
    std::string out = "'";
    for (char c : v.asString()) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// The data modules of the note datasets, on the main session, as the program creates them.
struct Modulos {
    // Members are destroyed in reverse order, so the dataset and the modules go before the
    // registro and servicos they were built with. Keep those two first.
    mk::RegistroModulos registro;
    mk::ServicosDados servicos;
    std::unique_ptr<mk::TdtmCustomer> customer;
    std::unique_ptr<mk::TdtmController> controller;
    std::unique_ptr<mk::TdtmCable> cable;
    std::unique_ptr<mk::Dataset> empresa;

    explicit Modulos(mk::Session& s) {
        servicos = mk::servicosDaSessao(s);
        empresa = std::make_unique<mk::Dataset>(s.connection(), "tblEmpresa");
        empresa->setSql("SELECT * FROM SIS_EMPRESA");
        empresa->open();
        // Registered before the modules are built, so the name is already in registro when their
        // constructors run.
        registro.registrarDataset("dtmSistema.tblEmpresa", *empresa);
        customer = std::make_unique<mk::TdtmCustomer>(s.connection(), servicos, registro);
        controller = std::make_unique<mk::TdtmController>(s.connection(), servicos, registro);
        cable = std::make_unique<mk::TdtmCable>(s.connection(), servicos, registro);
    }
};

// Statement of a detail dataset with its parameters as literals.
std::string comParametros(const mk::DefinicaoDataset& d, const std::map<std::string, mk::Value>& valores) {
    std::string sql = d.sql();
    // Replaces the parameters as text: with ID_NOTA at 15, ":ID_NOTA" becomes 15. A parameter
    // missing from valores becomes NULL, so an empty map gives the statement with NULL for each of
    // them.
    for (const std::string& p : d.parametros()) {
        auto it = valores.find(p);
        sql = mk::Substituir(sql, ":" + p, it == valores.end() ? "NULL" : literal(it->second));
    }
    return sql;
}

// Runs the import under the clock, then rebuilds its statements from the dataset definitions and
// the rows now in the database; they are not captured while it runs. A change in what the import
// issues must therefore be repeated here by hand.
int importar(mk::Session& sessao, const std::string& mestre, const std::string& itens, const std::string& script) {
    Modulos m(sessao);
    TelaContadora tela;
    mk::ImportarNotas tool(tela, *m.controller, *m.cable);
    const auto t = Relogio::now();
    // A failed import returns before the script file is opened, so an existing script is left as
    // it was.
    if (!tool.importar(mestre, itens)) return 1;
    const double tempo = segundos(t);
    std::printf("IMPORTACAO=%.3f\nNOTAS=%ld\n", tempo, tool.quantidade());

    // The statements of the run above, in its order, each committed.
    mk::Connection& c = sessao.connection();
    mk::Dataset& clientes = m.controller->tbl("tblClientes");
    struct Detalhe {
        const mk::DefinicaoDataset* def;
        std::vector<const mk::DefinicaoDataset*> netos;
    };
    // Each entry is a notes dataset that follows tblClientes, together with the datasets that
    // follow it in turn (netos). Masters are compared by address, so they must be the very objects
    // held by these modules.
    std::vector<Detalhe> detalhes;
    std::vector<mk::ModuloDados*> modulos = {m.customer.get(), m.controller.get(), m.cable.get()};
    for (mk::ModuloDados* mod : modulos)
        for (const std::string& n : mod->nomesDatasets())
            // the import keeps only the notes following the subscriber found
            if (n == "tblNotas" && mod->mestre(n) == &clientes) {
                Detalhe d{&mod->definicao(n), {}};
                mk::Dataset& ds = mod->tbl(n);
                for (mk::ModuloDados* mod2 : modulos)
                    for (const std::string& n2 : mod2->nomesDatasets())
                        if (mod2->mestre(n2) == &ds) d.netos.push_back(&mod2->definicao(n2));
                detalhes.push_back(d);
            }
    const mk::DefinicaoDataset& defItens = m.cable->definicao("tblNotasItens");

    std::ofstream f(script, std::ios::binary);
    size_t comandos = 0;
    // COMANDOS counts the statements passed in here; the COMMIT after each is not counted.
    auto emitir = [&](const std::string& sql) {
        f << sql << ";\nCOMMIT;\n";
        ++comandos;
    };
    std::map<std::string, bool> contadores;
    // Emits the statements that draw the next number for a table. The first time a key is used,
    // the UPDATE is followed by an INSERT creating the counter row at 1, as for a counter that
    // does not exist yet; after that the UPDATE stands alone. Three notes thus give four
    // statements for CAB_NOTAS.
    auto codigo = [&](const std::string& chave) {
        emitir("UPDATE SIS_CODIGOS SET ID_CODIGO = COALESCE(ID_CODIGO, 0) + 1, DT_ATUALIZACAO = CURRENT_TIMESTAMP "
               "WHERE TX_TABELA = '" + chave + "' RETURNING ID_CODIGO");
        if (!contadores[chave]) {
            contadores[chave] = true;
            emitir("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO, DT_ATUALIZACAO) VALUES ('" + chave +
                   "', 1, CURRENT_TIMESTAMP)");
        }
    };
    emitir(clientes.sql());
    const mk::Rows notas = c.run("SELECT ID_NOTA, ID_CLIENTE, DT_EMISSAO, CD_NOTA FROM CAB_NOTAS ORDER BY ID_NOTA");
    // The order by note must match that of the query above, because the loop below walks both
    // results side by side.
    const mk::Rows todos = c.run("SELECT ID_ITEM, ID_NOTA, TX_SERVICO, PR_ICMS, VL_SERVICO, VL_BASECALCULO "
                                 "FROM CAB_NOTAS_ITENS ORDER BY ID_NOTA, ID_ITEM");
    size_t k = 0;
    std::string numeroAnterior;
    for (const auto& n : notas.rows) {
        const mk::Value idNota = n[0], idCliente = n[1];
        // The subscriber's notes are read again for each imported note, even when the subscriber
        // is the same as before.
        for (const Detalhe& d : detalhes) {
            emitir(comParametros(*d.def, {{"ID_CLIENTE", idCliente}}));
            for (const mk::DefinicaoDataset* g : d.netos) emitir(comParametros(*g, {}));
        }
        codigo("CAB_NOTAS");
        emitir(comParametros(defItens, {{"ID_NOTA", idNota}}));
        // The numbering series is per month: a note issued in March 2015 uses CAB_NOTAS_1503.
        const std::string serie = "CAB_NOTAS_" + mk::formatDateCompact(n[2].asDateTime(), "yymm");
        emitir("SELECT TP_AUTOMATICO, CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = '" + serie + "'");
        const std::string numero = n[3].asString();
        // The first note creates the numbering row; later ones update it only if it still holds
        // the number of the note before. numeroAnterior is kept for the whole loop and not per
        // series, so the script suits an import whose notes share one month.
        if (numeroAnterior.empty())
            emitir("INSERT INTO SIS_NUMERACAO (TX_TABELA, TP_AUTOMATICO, CD_NUMERACAO, ID_USUARIO, DT_ATUALIZACAO) "
                   "VALUES ('" + serie + "', 'S', '" + numero + "', 0, CURRENT_TIMESTAMP)");
        else
            emitir("UPDATE SIS_NUMERACAO SET CD_NUMERACAO = '" + numero + "', ID_USUARIO = 0, DT_ATUALIZACAO = "
                   "CURRENT_TIMESTAMP WHERE TX_TABELA = '" + serie + "' AND TP_AUTOMATICO = 'S' AND CD_NUMERACAO IS "
                   "NOT DISTINCT FROM '" + numeroAnterior + "'");
        numeroAnterior = numero;
        emitir("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, DT_EMISSAO, CD_NOTA) VALUES (" + literal(idNota) + ", " +
               literal(idCliente) + ", " + literal(n[2]) + ", " + literal(n[3]) +
               ") RETURNING ID_NOTA, ID_CLIENTE, CD_CFOP, CD_NOTA, TX_CHAVE, DT_EMISSAO, DT_VENCIMENTO");
        // The script cannot bind parameters, so the placeholder of the totals query is replaced
        // with the note's id.
        emitir(mk::Substituir(mk::TdtmCable::kSqlTotaisNota, "?", literal(idNota)));
        emitir(comParametros(defItens, {{"ID_NOTA", idNota}}));
        // Stops at the first item of another note. This relies on the items having their note in
        // notas: one without it would hold k in place, and the items after it would not be
        // written.
        for (; k < todos.rows.size() && todos.rows[k][1].asInt64() == idNota.asInt64(); ++k) {
            const auto& i = todos.rows[k];
            codigo("CAB_NOTAS_ITENS");
            emitir("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, PR_ICMS, VL_SERVICO, VL_BASECALCULO) "
                   "VALUES (" + literal(i[0]) + ", " + literal(i[1]) + ", " + literal(i[2]) + ", " + literal(i[3]) +
                   ", " + literal(i[4]) + ", " + literal(i[5]) +
                   ") RETURNING ID_ITEM, ID_NOTA, TX_SERVICO, PR_ICMS, VL_SERVICO, VL_BASECALCULO");
        }
    }
    std::printf("COMANDOS=%zu\n", comandos);
    return 0;
}

int verificar(mk::Session& sessao) {
    Modulos m(sessao);
    TelaContadora tela;
    mk::VerificarNotas tool(tela, *m.controller, *m.cable);
    long reparos = 0;
    // Called with a text for each repair; only the number of calls matters here.
    tool.aoReparar = [&reparos](const std::string&) { ++reparos; };
    const auto t = Relogio::now();
    // False means the walk stopped before the end; parada() then names the check that stopped it,
    // printed as PARADA.
    const bool fim = tool.iniciar("");
    const double tempo = segundos(t);
    std::printf("VERIFICACAO=%.3f\nFIM=%d\nREPAROS=%ld\nPARADA=%s\n", tempo, fim ? 1 : 0, reparos,
                tool.parada().checagem.c_str());
    // 3 tells a walk that stopped early from a failed connection (1) and wrong usage (2).
    return fim ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string modo = argc > 1 ? argv[1] : "";
    // The argument count must match the mode exactly, so the argv positions used below are known
    // to exist.
    if (!((modo == "importar" && argc == 7) || (modo == "verificar" && argc == 4))) {
        std::cerr << "uso: notas-bench importar BANCO SENHA MESTRE ITENS SCRIPT\n"
                     "     notas-bench verificar BANCO SENHA\n";
        return 2;
    }
    mk::SystemValues valores;
    valores.BancoDados = argv[2];
    valores.DirSistema = "/tmp/";
    FrenteSilenciosa frente;
    mk::Session sessao(valores, frente);
    if (!sessao.connect(argv[3])) return 1;
    // The session outlives both calls, whose modules and datasets work on its connection and are
    // gone when they return.
    return modo == "importar" ? importar(sessao, argv[4], argv[5], argv[6]) : verificar(sessao);
}
