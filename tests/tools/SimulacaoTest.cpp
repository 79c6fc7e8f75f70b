// Simulation of the writing tools (everything rolled back, per-table counts) and the cancel of a
// long run after a chosen row.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ToolTestSupport.h"
#include "db/Session.h"
#include "tools/AcertarDatasAtendimentos.h"
#include "tools/ApagarParalelos.h"
#include "tools/MigrarAssinantes.h"
#include "tools/MudarPlano.h"
#include "tools/RenumerarAssinantes.h"
#include "tools/RenumerarProtocolos.h"
#include "tools/Simulacao.h"
#include "tools/StagingStore.h"
#include "tools/ToolSupport.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class SimulacaoTest : public ToolTest {
protected:
    // Every row of every user table, as text, tables and rows in a fixed order.
    std::string fotografia() { return mk::test::fotografiaDoBanco(conexaoPropria()); }

    // Empty tables, a new session and a clean front end.
    void recomecar() {
        TearDown();
        SetUp();
        ui = RecordingUi();
        frontEnd.clear();
    }

    // A fixture where each tool below changes rows.
    void semear() {
        plano(1, "C");
        plano(2, "C");
        cliente(10, "O", "A10");
        cliente(20, "O", "A20");
        cliente(30, "P", "P30");
        cliente(100005, "P", "N5");
        contrato(1, 10, 1, DateTime::ofDate(2001, 1, 1), "K1");
        contrato(2, 20, 1, DateTime::ofDate(2001, 2, 1), "K2");
        atendimento(1, 10, DateTime::ofDate(2009, 3, 5, 10), "X1");
        atendimento(2, 20, DateTime::ofDate(2009, 3, 5, 9), "X2");
        atendimento(3, 100005, DateTime::ofDate(2008, 11, 2, 9), "X3", DateTime::ofDate(2008, 11, 3, 9));
        exec("UPDATE CAB_ATENDIMENTOS SET TP_SITUACAO = 'E', DT_ATENDIMENTO = NULL, DT_AGENDAMENTO = ? "
             "WHERE ID_ATENDIMENTO = 1",
             {DateTime::ofDate(2009, 3, 6, 8)});
    }

    // Runs the tool as a simulation: its log and the summary.
    std::vector<std::string> simular(const std::function<void()>& rodar) {
        Simulacao s(*session, true);
        rodar();
        const auto resumo = s.encerrar();
        std::vector<std::string> l = ui.logs;
        l.insert(l.end(), resumo.begin(), resumo.end());
        return l;
    }
};

TEST_F(SimulacaoTest, ConnectionCountsPerTableAndRollsEverythingBack) {
    plano(1, "C");
    cliente(10, "O", "A10");
    cliente(11, "O", "A11");
    const std::string antes = fotografia();
    Connection& c = session->connection();
    session->iniciarSimulacao();
    ASSERT_TRUE(c.simulating());
    c.run("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO) VALUES (2, 'DOIS')");
    c.run("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO) VALUES (3, 'TRES')");
    c.run("UPDATE CAB_PLANOS SET TX_DESCRICAO = 'UM' WHERE ID_PLANO = 1");
    c.run("DELETE FROM CTR_CLIENTES WHERE ID_CLIENTE = 11");
    // a failed statement is undone alone, the others stay (as each would be committed on its own)
    EXPECT_THROW(c.run("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO) VALUES (2, 'DE NOVO')"), DbError);
    EXPECT_EQ(c.run("SELECT COUNT(*) FROM CAB_PLANOS").rows[0][0].asInt64(), 3);
    const int antesCodigo = scalar("SELECT COUNT(*) FROM SIS_CODIGOS").asInteger();
    EXPECT_GT(session->ProximoCodigo("SIMULADA"), 0);
    // not seen by another connection while it runs
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS").asInt64(), 1);

    const auto contagens = session->encerrarSimulacao();
    EXPECT_FALSE(c.simulating());
    EXPECT_EQ(fotografia(), antes);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SIS_CODIGOS").asInteger(), antesCodigo);

    auto de = [&](const std::string& t) {
        for (const auto& x : contagens)
            if (x.tabela == t) return std::vector<int64_t>{x.inseridos, x.alterados, x.apagados};
        return std::vector<int64_t>{};
    };
    EXPECT_EQ(de("CAB_PLANOS"), (std::vector<int64_t>{2, 1, 0}));
    EXPECT_EQ(de("CTR_CLIENTES"), (std::vector<int64_t>{0, 0, 1}));
    EXPECT_EQ(de("SIS_CODIGOS"), (std::vector<int64_t>{1, 0, 0}));
    EXPECT_EQ(contagens.size(), 3u);

    // the same connection writes for real again afterwards
    c.run("UPDATE CAB_PLANOS SET TX_DESCRICAO = 'REAL' WHERE ID_PLANO = 1");
    EXPECT_EQ(scalar("SELECT TX_DESCRICAO FROM CAB_PLANOS WHERE ID_PLANO = 1").asString(), "REAL");
}

TEST_F(SimulacaoTest, SummaryLines) {
    EXPECT_EQ(linhasSimulacao({{"CTR_CLIENTES", 0, 2, 1}}),
              (std::vector<std::string>{W("Simulação: nenhuma alteração foi gravada."),
                                        W("CTR_CLIENTES: 0 incluídas, 2 alteradas, 1 apagadas")}));
    EXPECT_EQ(linhasSimulacao({}).size(), 2u);
}

// Each writing tool: the simulation logs what the real run logs, changes nothing, and the real run
// afterwards still does its work.
TEST_F(SimulacaoTest, ToolsLogWhatTheRealRunLogsAndLeaveEveryTableAsItWas) {
    const struct Caso {
        const char* nome;
        int respostas;   // "Sim" answers the tool asks for
        std::function<void(ToolContext)> rodar;
    } casos[] = {
        {"mudar plano", 0, [](ToolContext c) { MudarPlano(c).mudar(1, 2); }},
        {"renumerar protocolos", 0,
         [](ToolContext c) {
             RenumerarProtocolos(c).renumerar(DateTime::ofDate(2009, 3, 5), DateTime::ofDate(2009, 3, 5));
         }},
        {"migrar", 0, [](ToolContext c) { MigrarAssinantes(c).iniciar(); }},
        {"acertar datas", 0, [](ToolContext c) { AcertarDatasAtendimentos(c).executar(); }},
        {"apagar paralelos", 1, [](ToolContext c) { ApagarParalelos(c).executar(); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        recomecar();
        semear();
        const std::string antes = fotografia();
        for (int i = 0; i < caso.respostas; ++i) ui.answers.push_back(true);
        const auto simulado = simular([&] { caso.rodar(ctx()); });
        EXPECT_EQ(fotografia(), antes);
        ASSERT_FALSE(simulado.empty());

        ui.clear();
        for (int i = 0; i < caso.respostas; ++i) ui.answers.push_back(true);
        caso.rodar(ctx());
        EXPECT_NE(fotografia(), antes);
        std::vector<std::string> real = ui.logs;
        // the real lines, then the summary
        ASSERT_GE(simulado.size(), real.size() + 2);
        EXPECT_EQ(std::vector<std::string>(simulado.begin(), simulado.begin() + long(real.size())), real);
        EXPECT_EQ(simulado[real.size()], W("Simulação: nenhuma alteração foi gravada."));
        EXPECT_TRUE(frontEnd.boxes.empty());
    }
}

TEST_F(SimulacaoTest, RenumberingCommitLeavesTheStagingFileAsItWas) {
    semear();
    StagingStore staging(values.BancoDados, dataDir);
    staging.setIdentidade(identidadeBanco(*session));
    staging.setCliente(10, "000001");
    staging.setContrato(1, "000007");
    staging.save();
    const std::string arquivo = readFile(staging.path());
    const std::string antes = fotografia();

    StagingStore usada(values.BancoDados, dataDir);
    auto ctxt = ctx();
    simular([&] { efetivarRenumeracao(ctxt, usada); });
    EXPECT_EQ(fotografia(), antes);
    EXPECT_EQ(readFile(staging.path()), arquivo);

    StagingStore real(values.BancoDados, dataDir);
    efetivarRenumeracao(ctxt, real);
    EXPECT_EQ(codigoCliente(10), "000001");
    EXPECT_EQ(numeroContrato(1), "000007");
    EXPECT_NE(readFile(staging.path()), arquivo);
}

TEST_F(SimulacaoTest, LockOfAnotherConnectionIsReportedAsInTheRealRun) {
    semear();
    contrato(3, 10, 1, DateTime::ofDate(2001, 3, 1), "K3");
    auto trava = travar("UPDATE CAB_CONTRATOS SET TP_SITUACAO = 'A' WHERE ID_CONTRATO = 2", {});
    std::vector<std::string> simulado;
    {
        MudarPlano tool(ctx());
        simulado = simular([&] { tool.mudar(1, 2); });
        EXPECT_EQ(tool.recusados(), 1);
    }
    const size_t caixasSimuladas = frontEnd.boxes.size();
    ui.clear();
    MudarPlano tool(ctx());
    tool.mudar(1, 2);
    trava->rollback();
    EXPECT_EQ(tool.recusados(), 1);
    EXPECT_EQ(caixasSimuladas, 1u);
    EXPECT_EQ(frontEnd.boxes.size(), 2u);
    auto erros = [](const std::vector<std::string>& l) {
        return std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Erro: 20 - ", 0) == 0; });
    };
    EXPECT_EQ(erros(simulado), 1);
    EXPECT_EQ(erros(ui.logs), 1);
    EXPECT_EQ(scalar("SELECT ID_PLANO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 1").asInt64(), 2);
}

// Cancel after k rows: exactly the first k rows changed, the log says where, Cancelado thrown.
TEST_F(SimulacaoTest, CancelAfterTheChosenRowKeepsWhatWasDone) {
    // a walk: the contracts of a plan, in the order the tool logs them
    semear();
    contrato(3, 10, 1, DateTime::ofDate(2001, 3, 1), "K3");
    ui.cancelarNaPergunta = 2;
    EXPECT_THROW(MudarPlano(ctx()).mudar(1, 2), Cancelado);
    EXPECT_TRUE(ui.parada);
    EXPECT_EQ(ui.logs.back(), W("Cancelado pelo usuário após 2 de 3"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_CONTRATOS WHERE ID_PLANO = 2").asInt64(), 2);

    // fixed statements: the first of the two ran, the second did not
    recomecar();
    cliente(10, "O", "A10");
    exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO) VALUES (1, 10, 'E', ?)",
         {DateTime::ofDate(2009, 3, 5, 10)});
    exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_INICIO, DT_AGENDAMENTO) "
         "VALUES (2, 10, 'E', ?, ?)",
         {DateTime::ofDate(2009, 3, 5, 10), DateTime::ofDate(2009, 3, 6, 8)});
    ui.cancelarNaPergunta = 1;
    EXPECT_THROW(AcertarDatasAtendimentos(ctx()).executar(), Cancelado);
    EXPECT_EQ(ui.logs.back(), W("Cancelado pelo usuário após 1 de 2"));
    EXPECT_TRUE(scalar("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 1").isNull());
    EXPECT_FALSE(scalar("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = 2").isNull());

    // a cancelled simulation rolls back like any other
    recomecar();
    semear();
    const std::string antes = fotografia();
    ui.cancelarNaPergunta = 1;
    {
        Simulacao s(*session, true);
        EXPECT_THROW(MudarPlano(ctx()).mudar(1, 2), Cancelado);
    }
    EXPECT_FALSE(session->simulando());
    EXPECT_EQ(fotografia(), antes);
}

}  // namespace
}  // namespace mk::test
