// Corrections run directly from the main window: the date correction of service calls and the
// five phases of "Acertar Banco ORVIK".
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ToolTestSupport.h"
#include "tools/AcertarBancoOrvik.h"
#include "tools/AcertarDatasAtendimentos.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

const std::string kFalhou = W(" não foi concluída corretamente: ");
const std::string kTravado = W("O banco de dados recusou a alteração: o registro está em uso por outra conexão.");
const std::string kLigacao =
    W("O banco de dados recusou a alteração: ela quebraria a ligação entre registros (chave estrangeira).");

class AcertarDatasAtendimentosTest : public ToolTest {
protected:
    void chamado(int id, const std::string& situacao, const DateTime& atendimento, const DateTime& agendamento,
                 const DateTime& inicio) {
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, TP_SITUACAO, DT_ATENDIMENTO, DT_AGENDAMENTO, "
             "DT_INICIO) VALUES (?, 10, ?, ?, ?, ?)",
             {id, situacao, atendimento, agendamento, inicio});
    }
    DateTime atendimento(int id) {
        return scalar("SELECT DT_ATENDIMENTO FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {id}).asDateTime();
    }
};

TEST_F(AcertarDatasAtendimentosTest, FinishedCallsTakeTheScheduledElseTheOpeningDate) {
    cliente(10, "O", "A10");
    const DateTime at = DateTime::ofDate(2009, 3, 9, 15), ag = DateTime::ofDate(2009, 3, 8, 9),
                   in = DateTime::ofDate(2009, 3, 5, 10);
    const struct {
        int id;
        const char* situacao;
        DateTime atendimento, agendamento, inicio, esperado;
    } casos[] = {
        {1, "E", {}, ag, in, ag},
        {2, "E", {}, {}, in, in},
        {3, "E", {}, {}, {}, {}},     // nothing to take: stays empty
        {4, "E", at, ag, in, at},     // already dated
        {5, "A", {}, ag, in, {}},     // other situations are not touched
        {6, "", {}, ag, in, {}},
    };
    for (const auto& c : casos) chamado(c.id, c.situacao, c.atendimento, c.agendamento, c.inicio);

    AcertarDatasAtendimentos tool(ctx());
    EXPECT_TRUE(tool.executar());
    for (const auto& c : casos) EXPECT_EQ(atendimento(c.id), c.esperado) << c.id;
    EXPECT_TRUE(ui.messages.empty());   // no message when all went well
    EXPECT_TRUE(frontEnd.boxes.empty());
    // The end line: calls 1 and 2 got a date, call 3 has none to take.
    ASSERT_FALSE(ui.statuses.empty());
    EXPECT_EQ(ui.statuses.back(),
              W("Acertar Datas Atendimentos: 2 atendimentos receberam a data de atendimento; 1 continua sem data."));

    // A second run changes nothing, even with other dates to take from.
    exec("UPDATE CAB_ATENDIMENTOS SET DT_AGENDAMENTO = '2011-01-01', DT_INICIO = '2011-01-01' "
         "WHERE ID_ATENDIMENTO <> 3");
    EXPECT_TRUE(AcertarDatasAtendimentos(ctx()).executar());
    for (const auto& c : casos) EXPECT_EQ(atendimento(c.id), c.esperado) << c.id;
}

TEST_F(AcertarDatasAtendimentosTest, FailedStatementsAreListedInTheFinalBox) {
    cliente(10, "O", "A10");
    chamado(1, "E", {}, DateTime::ofDate(2009, 3, 8), DateTime::ofDate(2009, 3, 5));
    chamado(2, "E", {}, {}, DateTime::ofDate(2009, 3, 5));
    AcertarDatasAtendimentos tool(ctx());
    // The failures bypass the connection error handler.
    comLinhaTravada("UPDATE CAB_ATENDIMENTOS SET NR_ESPERA = 1 WHERE ID_ATENDIMENTO = 2",
                    [&] { EXPECT_FALSE(tool.executar()); }, 0);

    // Each statement met the locked call and had no effect; the second one still ran.
    EXPECT_TRUE(atendimento(1).isNull());
    EXPECT_TRUE(atendimento(2).isNull());
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& box = ui.messages[0];
    // The box opens with a Portuguese sentence; each failure has its own before the database's text.
    EXPECT_EQ(box.rfind(W("A correção \"Acertar Datas Atendimentos\"") + kFalhou + "2 comandos falharam.\r", 0), 0u)
        << box;
    for (const auto& sql : AcertarDatasAtendimentos::comandos())
        EXPECT_NE(box.find("\r" + kTravado + "\rErro: " + trim(sql) + " - "), std::string::npos) << sql;
    EXPECT_NE(box.find("conflict"), std::string::npos) << box;
    // The failures bypass the connection error handler.
    EXPECT_TRUE(frontEnd.boxes.empty());
}

class AcertarBancoOrvikTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        ui.answers = {true};
    }
    // A subscriber with one call (key id) and one order (key id) of its own.
    void comRegistros(int id, const DateTime& data = DateTime::ofDate(2009, 5, 1)) {
        exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, DT_ATENDIMENTO) VALUES (?, ?, ?, ?)",
             {id, id, data, data});
        exec("INSERT INTO CAB_ORDENS (ID_ORDEM, ID_CLIENTE, DT_EMISSAO) VALUES (?, ?, ?)", {id, id, data});
    }
    void clientes(const std::vector<int>& ids) {
        for (int id : ids) cliente(id, "O", "C" + std::to_string(id));
    }
    int64_t donoChamado(int id) {
        return scalar("SELECT ID_CLIENTE FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {id}).asInt64();
    }
    int64_t donoOrdem(int id) {
        return scalar("SELECT ID_CLIENTE FROM CAB_ORDENS WHERE ID_ORDEM = ?", {id}).asInt64();
    }
    // Every call and order created for `antes` belongs to `depois` at the end.
    void esperar(const std::map<int, int>& destinos) {
        for (const auto& [antes, depois] : destinos) {
            EXPECT_EQ(donoChamado(antes), depois) << "call of " << antes;
            EXPECT_EQ(donoOrdem(antes), depois) << "order of " << antes;
        }
    }
    void concluida(int fase) {
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_NE(ui.questions[0].find("Fase " + std::to_string(fase)), std::string::npos);
        EXPECT_NE(ui.questions[0].find(session->values().BancoDados), std::string::npos) << ui.questions[0];
        EXPECT_EQ(ui.messages, std::vector<std::string>{AcertarBancoOrvik::textoFinal(fase)});
        EXPECT_TRUE(frontEnd.boxes.empty());
    }
};

TEST_F(AcertarBancoOrvikTest, StatementsOfThePhases) {
    const std::vector<std::string> fase2 = {
        "delete from cab_ordens where id_cliente=1311 ",
        "delete from cab_atendimentos where id_cliente=1311 ",
        "update cab_atendimentos set id_cliente=1311 where id_cliente=1453 ",
        "update cab_ordens set id_cliente=1311 where id_cliente=1453 ",
    };
    EXPECT_EQ(AcertarBancoOrvik::comandos(2), fase2);
    const struct {
        int fase;
        size_t total, indice;
        const char* texto;
    } casos[] = {
        {1, 7, 0, "update ctr_clientes set nr_numero = null "},
        {1, 7, 6, "update ctr_clientes set tx_nome = '' where id_cliente = 1454 "},
        {3, 8, 0, "update cab_atendimentos set id_cliente=9 where id_cliente=1462 "},
        {3, 8, 7, "update cab_ordens set id_cliente=1463 where id_cliente=9 "},
        {4, 12, 2, "update cab_atendimentos set id_cliente=1476 where id_cliente=1473 and dt_atendimento < '2010-01-22' "},
        {4, 12, 3, "update cab_ordens set id_cliente=1476 where id_cliente=1473 and dt_emissao < '2010-01-22' "},
        {5, 28, 24, "update cab_atendimentos set id_cliente=282 where id_cliente=1459 "},
        {5, 28, 27, "update cab_ordens set id_cliente=1459 where id_cliente=1454 "},
    };
    for (const auto& c : casos) {
        const auto lista = AcertarBancoOrvik::comandos(c.fase);
        ASSERT_EQ(lista.size(), c.total) << c.fase;
        EXPECT_EQ(lista[c.indice], c.texto);
    }
    EXPECT_EQ(AcertarBancoOrvik::textoFinal(3), W("FIM DA EXECUÇÃO - FASE 3"));
    EXPECT_THROW(AcertarBancoOrvik::comandos(6), Error);
    EXPECT_THROW(AcertarBancoOrvik(ctx()).executar(0), Error);
}

TEST_F(AcertarBancoOrvikTest, Phase1ClearsEveryAddressAndBlanksFiveNames) {
    clientes({10, 1453, 1454, 1455, 1456, 1457, 1458});
    exec("UPDATE CTR_CLIENTES SET NR_NUMERO = 12, TX_COMPLEMENTO = 'CASA 2'");

    EXPECT_EQ(AcertarBancoOrvik(ctx()).executar(1), AcertarBancoOrvik::Resultado::Concluida);

    concluida(1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CTR_CLIENTES WHERE NR_NUMERO IS NOT NULL OR TX_COMPLEMENTO IS NOT NULL")
                  .asInt64(), 0);
    for (int id : {1453, 1454, 1455, 1456, 1457})
        EXPECT_EQ(scalar("SELECT TX_NOME FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id}).asString(), "") << id;
    for (int id : {10, 1458})
        EXPECT_EQ(scalar("SELECT TX_NOME FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id}).asString(),
                  "CLIENTE " + std::to_string(id));
}

// Phases 2 to 5: subscribers with one call and one order each, the phase run, and where every
// call and order is at the end.
TEST_F(AcertarBancoOrvikTest, PhasesMoveTheRecordsAlongTheirChains) {
    struct Caso {
        int fase;
        std::vector<int> semRegistros;            // subscribers only
        std::vector<int> comRegistros;            // subscribers with a call and an order dated 01/05/2009
        std::function<void()> semearMais;
        std::map<int, int> destinos;              // record key -> owner at the end
        std::vector<int> apagados;                // record keys gone at the end
    };
    const std::map<int, int> fase5 = {{1474, 1477}, {1471, 1474}, {1464, 1471}, {1461, 1464}, {1460, 1461},
                                      {1466, 1460}, {1458, 1466}, {1456, 1458}, {1475, 1478}, {1472, 1475},
                                      {1469, 1472}, {1455, 1469}, {1459, 282},  {1454, 1459}};
    std::vector<int> origens5;
    for (const auto& [de, para] : fase5) origens5.push_back(de);
    const std::vector<Caso> casos = {
        {2, {}, {1311, 1453, 10}, {}, {{1453, 1311}, {10, 10}}, {1311}},
        {3, {}, {9, 1462, 1463, 1465}, {}, {{1462, 1463}, {1465, 1462}, {1463, 1465}, {9, 1463}}, {}},
        {4,
         {1479},
         {1457, 1467, 1468, 1470, 1476},
         [&] {
             cliente(1473, "O", "C1473");
             comRegistros(1473, DateTime::ofDate(2010, 1, 21, 23, 59, 59));   // before the bound: moves
             exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_ATENDIMENTO) VALUES (1, 1473, '2010-01-22')");
             exec("INSERT INTO CAB_ORDENS (ID_ORDEM, ID_CLIENTE, DT_EMISSAO) VALUES (1, 1473, '2010-01-22')");
             exec("INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE) VALUES (2, 1473)");   // no date: stays
             exec("INSERT INTO CAB_ORDENS (ID_ORDEM, ID_CLIENTE) VALUES (2, 1473)");
         },
         {{1476, 1479}, {1473, 1476}, {1470, 1473}, {1468, 1470}, {1467, 1468}, {1457, 1467}, {1, 1473}, {2, 1473}},
         {}},
        {5, {1477, 1478, 282}, origens5, {}, fase5, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE("phase " + std::to_string(c.fase));
        exec("DELETE FROM CAB_ORDENS");
        exec("DELETE FROM CAB_ATENDIMENTOS");
        exec("DELETE FROM CTR_CLIENTES");
        ui.clear();
        ui.answers = {true};
        clientes(c.semRegistros);
        for (int id : c.comRegistros) {
            cliente(id, "O", "C" + std::to_string(id));
            comRegistros(id);
        }
        if (c.semearMais) c.semearMais();
        EXPECT_EQ(AcertarBancoOrvik(ctx()).executar(c.fase), AcertarBancoOrvik::Resultado::Concluida);
        concluida(c.fase);
        esperar(c.destinos);
        for (int id : c.apagados) {
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE ID_ATENDIMENTO = ?", {id}).asInt64(), 0) << id;
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_ORDENS WHERE ID_ORDEM = ?", {id}).asInt64(), 0) << id;
        }
    }
}

TEST_F(AcertarBancoOrvikTest, RefusedQuestionRunsNothing) {
    clientes({1453, 1311});
    comRegistros(1453);
    ui.answers = {false};
    EXPECT_EQ(AcertarBancoOrvik(ctx()).executar(2), AcertarBancoOrvik::Resultado::Recusada);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
    esperar({{1453, 1453}});
}

TEST_F(AcertarBancoOrvikTest, FailedStatementsAreListedAndTheFollowingOnesStillRun) {
    // Subscriber 9 is missing: moving onto it breaks the reference to the subscribers; and a
    // second connection holds a call of 1463.
    clientes({1462, 1463, 1465});
    for (int id : {1462, 1463, 1465}) comRegistros(id);
    comLinhaTravada("UPDATE CAB_ATENDIMENTOS SET NR_ESPERA = 1 WHERE ID_ATENDIMENTO = 1463", [&] {
        EXPECT_EQ(AcertarBancoOrvik(ctx()).executar(3), AcertarBancoOrvik::Resultado::ComFalhas);
    }, 0);

    esperar({{1465, 1462}});                    // the statements after the failures ran
    EXPECT_EQ(donoChamado(1462), 1462);         // could not move onto 9
    EXPECT_EQ(donoChamado(1463), 1463);         // locked
    EXPECT_EQ(donoOrdem(1463), 1465);
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& box = ui.messages[0];
    // A Portuguese sentence opens the box; each failure gets the sentence of its kind, then the
    // statement with the database's own text; the phase's final text closes it.
    EXPECT_EQ(box.rfind("A Fase 3 do acerto do banco ORVIK" + kFalhou + "3 comandos falharam.\r", 0), 0u) << box;
    const struct {
        const std::string& frase;
        const char* sql;
        const char* doBanco;
    } falhas[] = {
        {kLigacao, "update cab_atendimentos set id_cliente=9 where id_cliente=1462", "FOREIGN KEY"},
        {kLigacao, "update cab_ordens set id_cliente=9 where id_cliente=1462", "FOREIGN KEY"},
        {kTravado, "update cab_atendimentos set id_cliente=1465 where id_cliente=1463", "conflict"},
    };
    size_t desde = 0;
    for (const auto& f : falhas) {
        const size_t pos = box.find("\r" + f.frase + "\rErro: " + f.sql + " - ", desde);
        ASSERT_NE(pos, std::string::npos) << f.sql << "\n" << box;
        const size_t fim = box.find('\r', pos + 1 + f.frase.size() + 1);
        EXPECT_NE(box.substr(pos, fim - pos).find(f.doBanco), std::string::npos) << f.sql << "\n" << box;
        desde = pos + 1;
    }
    EXPECT_EQ(box.substr(box.rfind('\r') + 1), AcertarBancoOrvik::textoFinal(3)) << box;
    EXPECT_TRUE(frontEnd.boxes.empty());
}

}  // namespace
}  // namespace mk::test
