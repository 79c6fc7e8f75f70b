// Customer-relationship data module on the real server.
#include "ModulosFixture.h"

namespace mk::test {
namespace {

// Drives the customer module through its datasets and checks the outcome both there and with
// direct SQL on the connection. Supporting rows go in by SQL before the datasets that read them
// are opened. Two dependencies shape both tests: the attendants follow the function in the
// configuration row, and contact history hangs on the prospect being entered.
class RelacionamentoTest : public ModulosTest {};

// The attendants are the employees of the configured function; a new one is an employee of it.
TEST_F(RelacionamentoTest, AtendentesDaFuncaoConfigurada) {
    sql("INSERT INTO HMN_FUNCIONARIOS (ID_FUNCIONARIO, ID_FUNCAO, TX_NOME) VALUES (101, 7, 'Zilda')");
    sql("INSERT INTO HMN_FUNCIONARIOS (ID_FUNCIONARIO, ID_FUNCAO, TX_NOME) VALUES (102, 8, 'Otto')");
    sql("INSERT INTO HMN_FUNCIONARIOS (ID_FUNCIONARIO, ID_FUNCAO, TX_NOME) VALUES (103, 7, 'Alba')");
    Dataset& cfg = aberto("dtmCustomer.tblConfiguracao");
    Dataset& atendentes = aberto("dtmCustomer.tblAtendentes");
    EXPECT_EQ(atendentes.recordCount(), 0);   // no configuration row

    // Read before append, because append already draws the key: antes + 1 shows before anything is
    // posted.
    const int64_t antes = contador("CRM_CONFIGURACAO");
    cfg.append();
    EXPECT_EQ(cfg.value("ID_CONFIGURACAO").asInt64(), antes + 1);
    ASSERT_TRUE(cfg.post());
    EXPECT_EQ(atendentes.recordCount(), 0);   // no function configured

    cfg.edit();
    cfg.setValue("ID_FUNCAO_ATENDENTE", 7);
    ASSERT_TRUE(cfg.post());
    // Opened again so that the rows are read with function 7. Otto has function 8 and drops out;
    // Alba comes before Zilda although 103 is the higher key.
    atendentes.open();
    ASSERT_EQ(atendentes.recordCount(), 2);
    EXPECT_EQ(atendentes.value("TX_NOME").asString(), "Alba");   // by name
    atendentes.next();
    EXPECT_EQ(atendentes.value("TX_NOME").asString(), "Zilda");

    const int64_t func = contador("HMN_FUNCIONARIOS");
    atendentes.append();
    atendentes.setValue("TX_NOME", "Nina");
    ASSERT_TRUE(atendentes.post());
    // The test set only the name, so the function 7 and the status A found here were filled in by
    // the module.
    Rows r = con().run("SELECT ID_FUNCIONARIO, ID_FUNCAO, TP_SITUACAO FROM HMN_FUNCIONARIOS WHERE TX_NOME = 'Nina'");
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asInt64(), func + 1);
    EXPECT_EQ(r.rows[0][1].asInt64(), 7);
    EXPECT_EQ(r.rows[0][2].asString(), "A");
}

// Contact history of a prospect: oldest first, names of action, attendant and outcome looked up.
TEST_F(RelacionamentoTest, HistoricoDoPotencial) {
    sql("INSERT INTO CRM_ACOES (ID_ACAO, TX_DESCRICAO) VALUES (1, 'Visita')");
    sql("INSERT INTO CRM_SITUACOES (ID_SITUACAO, TX_DESCRICAO) VALUES (1, 'Fechado')");
    sql("INSERT INTO HMN_FUNCIONARIOS (ID_FUNCIONARIO, ID_FUNCAO, TX_NOME) VALUES (10, 9, 'Rita')");
    sql("INSERT INTO CRM_CONFIGURACAO (ID_CONFIGURACAO, ID_FUNCAO_ATENDENTE) VALUES (50, 9)");
    // The configuration comes before the attendants in this list, as its row says which employees
    // count as attendants.
    for (const char* n : {"tblAcoes", "tblSituacoes", "tblConfiguracao", "tblAtendentes"})
        aberto(std::string("dtmCustomer.") + n);
    ASSERT_TRUE(ds("dtmCustomer.tblConfiguracao").locate("ID_CONFIGURACAO", 50));

    Dataset& pot = aberto("dtmCustomer.tblPotenciais");
    Dataset& hist = aberto("dtmCustomer.tblPotenciaisHistorico");
    pot.append();
    pot.setValue("TX_NOME", "Loja Sol");
    const std::pair<int, int> dias[] = {{20, 9}, {5, 8}, {12, 10}};
    for (auto [dia, hora] : dias) {
        // The test never sets the history's date and hour. They come from this clock, so it must
        // be set before append.
        agora = DateTime::ofDate(2024, 4, dia, hora, 7, 30);
        hist.append();   // stores the prospect first
        hist.setValue("ID_ACAO", 1);
        hist.setValue("ID_SITUACAO", 1);
        hist.setValue("ID_FUNCIONARIO", 10);
        ASSERT_TRUE(hist.post());
    }
    ASSERT_TRUE(pot.post());
    hist.open();
    ASSERT_EQ(hist.recordCount(), 3);
    // Entered as 20, 5, 12 April, expected as 5, 12, 20: entry order cannot pass for date order.
    // The 30 seconds do not appear in the hour text.
    const char* const esperado[] = {"05/04/2024 08:07", "12/04/2024 10:07", "20/04/2024 09:07"};
    for (const char* e : esperado) {
        EXPECT_EQ(formatDate(hist.value("DT_HISTORICO").asDateTime()) + " " + hist.value("HR_HISTORICO").asString(), e);
        EXPECT_EQ(hist.value("TX_ACAO").asString(), "Visita");
        EXPECT_EQ(hist.value("TX_SITUACAO").asString(), "Fechado");
        EXPECT_EQ(hist.value("TX_ATENDENTE").asString(), "Rita");
        hist.next();
    }
}

}  // namespace
}  // namespace mk::test
