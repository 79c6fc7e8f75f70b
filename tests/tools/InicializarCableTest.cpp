/*
 * Runs InicializarCable against the test database and checks what it leaves there: the
 * configuration row, the base chart of accounts and the counter that numbers it, together with
 * what the user is told. The fixture clears the configuration and the counter, and conferirContas
 * compares the stored accounts with the tool's own kContas table. After a plain first run, the
 * tests change one condition at a time: a repeated run, an existing configuration, a row held by
 * another connection, a cancellation. The identifiers follow from the counter, so the account at
 * index i gets 500001 + i.
 */
#include <gtest/gtest.h>

#include <iterator>

#include "ModulosToolTest.h"
#include "tools/InicializarCable.h"
#include "tools/Simulacao.h"
#include "util/Text.h"

namespace mk::test {
namespace {

const std::string kSucesso = W("A inicialização do banco de dados foi concluida com sucesso.");

class InicializarCableTest : public ModulosToolTest {
protected:
    void SetUp() override {
        ModulosToolTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the statements below would run on a session that may not exist.
        if (HasFatalFailure()) return;
        exec("DELETE FROM CTR_CONFIGURACAO");
        // With no row for this table, the tool has to write the counter itself before it can
        // number an account.
        exec("DELETE FROM SIS_CODIGOS WHERE TX_TABELA = 'CTR_PLANOCONTAS'");
    }
    InicializarCable::Resultado inicializar(bool verificar) {
        // A new tool for each call: what a second run finds comes from the database and the
        // fixture, not from fields left over in the object.
        InicializarCable tool(ctx(), registro);
        return tool.inicializar(verificar);
    }
    int64_t contas() { return scalar("SELECT COUNT(*) FROM CTR_PLANOCONTAS").asInt64(); }
    int64_t contador() {
        return scalar("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'CTR_PLANOCONTAS'").asInt64();
    }
    // Every base account with its identifier, in creation order, and the group kind its first
    // character gives under the configuration's four group codes.
    void conferirContas(const std::string& grupos /* kinds for "1".."4" */) {
        // The order matters, since row i is compared with entry i of kContas.
        const Rows r = query("SELECT ID_PLANOCONTA, CD_CLASSIFICACAO, TX_TITULO, TP_CONTA, TP_ACESSO, TP_GRUPO, "
                             "ID_USUARIO, DT_ATUALIZACAO, TP_SITUACAO FROM CTR_PLANOCONTAS ORDER BY ID_PLANOCONTA");
        // Fatal, because the loop uses the row number as an index into kContas and a surplus row
        // would read past its end.
        ASSERT_EQ(r.rows.size(), std::size(InicializarCable::kContas));
        for (size_t i = 0; i < r.rows.size(); ++i) {
            const auto& c = InicializarCable::kContas[i];
            const auto& l = r.rows[i];
            SCOPED_TRACE(c.titulo);
            // No gaps are allowed: index 0 is 500001 and index 68 is 500069.
            EXPECT_EQ(l[0].asInt64(), 500001 + int64_t(i));
            EXPECT_EQ(l[1].asString(), c.classificacao);
            EXPECT_EQ(l[2].asString(), W(c.titulo));
            EXPECT_EQ(l[3].asString(), c.tipoConta);
            EXPECT_EQ(l[4].asString(), c.tipoAcesso);
            // The first digit picks the position in grupos: "1.1.01" gives '1' - '1' = 0, which is
            // 'A' in "APRD". The string therefore needs four characters, and a classification must
            // begin with 1 to 4.
            EXPECT_EQ(l[5].asString(), std::string(1, grupos[size_t(c.classificacao[0] - '1')]));
            EXPECT_EQ(l[6].asInt64(), 0);
            EXPECT_FALSE(l[7].isNull());
            EXPECT_EQ(l[8].asString(), "A");   // default of a new account
        }
    }
};

TEST_F(InicializarCableTest, EmptyDatabaseGetsTheConfigurationAndTheBaseChartFromCounter500000) {
    const auto r = inicializar(true);

    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.configuracaoCriada);
    // The literal 69 is what notices an entry added to or dropped from kContas, as conferirContas
    // takes its expectations from that same table.
    EXPECT_EQ(r.contasCriadas, 69);
    const Rows cfg = query("SELECT ID_CONFIGURACAO, CD_CONTA_ATIVO, CD_CONTA_PASSIVO, CD_CONTA_RECEITAS, "
                           "CD_CONTA_DESPESAS, CD_CONTA_CONTASCAIXA, CD_CONTA_CONTASBANCARIAS, CD_CONTA_CLIENTES, "
                           "CD_CONTA_FORNECEDORES FROM CTR_CONFIGURACAO");
    ASSERT_EQ(cfg.rows.size(), 1u);
    std::vector<std::string> valores;
    for (const Value& v : cfg.rows[0]) valores.push_back(v.asString());
    // Same order as the SELECT: the identifier, the four group codes, then the codes for cash,
    // banks, customers and suppliers.
    EXPECT_EQ(valores, (std::vector<std::string>{"1", "1", "2", "3", "4", "1.1.01", "1.2.01", "1.3.01", "2.1.01"}));
    conferirContas("APRD");
    // The counter holds the last identifier given out, 500000 + 69, not the next free one.
    EXPECT_EQ(contador(), 500069);
    EXPECT_EQ(ui.messages, std::vector<std::string>{kSucesso});
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_FALSE(ui.busyNow);
}

TEST_F(InicializarCableTest, SecondRunCreatesNothingWhenCheckedAndDuplicatesEveryAccountWhenNot) {
    inicializar(true);
    ui.clear();

    auto r = inicializar(true);
    // Existing accounts are skipped, not tried and refused; as these are counts, the sum is zero
    // only if both are.
    EXPECT_EQ(r.contasCriadas + r.contasRecusadas, 0);
    EXPECT_EQ(contas(), 69);
    EXPECT_EQ(ui.messages, std::vector<std::string>{kSucesso});
    EXPECT_TRUE(frontEnd.boxes.empty());

    // Unchecked: the counter goes back to 500000 and every identifier is taken already; each
    // refused post is reported and the run goes on; the final box says so.
    exec("UPDATE SIS_CODIGOS SET ID_CODIGO = 7 WHERE TX_TABELA = 'CTR_PLANOCONTAS'");
    ui.clear();
    r = inicializar(false);
    EXPECT_EQ(r.contasCriadas, 0);
    EXPECT_EQ(r.contasRecusadas, 69);
    EXPECT_FALSE(r.configuracaoCriada);
    EXPECT_EQ(contas(), 69);
    // A refused post still uses up its number, so 69 refusals take the counter as far as 69
    // accounts would.
    EXPECT_EQ(contador(), 500069);
    EXPECT_EQ(frontEnd.boxes.size(), 69u);
    EXPECT_TRUE(frontEnd.endings.empty());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0], W("A inicialização do banco de dados não foi concluída:\r"
                                "69 das 69 contas do plano de contas não foram criadas."));
}

TEST_F(InicializarCableTest, ExistingConfigurationRowIsKeptAndGivesTheGroupKinds) {
    exec("INSERT INTO CTR_CONFIGURACAO (ID_CONFIGURACAO, CD_CONTA_ATIVO, CD_CONTA_PASSIVO, CD_CONTA_RECEITAS, "
         "CD_CONTA_DESPESAS, CD_CONTA_CLIENTES) VALUES (3, '4', '3', '2', '1', '9.9')");
    const auto r = inicializar(true);

    EXPECT_FALSE(r.configuracaoCriada);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CTR_CONFIGURACAO").asInt64(), 1);
    EXPECT_EQ(scalar("SELECT CD_CONTA_CLIENTES FROM CTR_CONFIGURACAO WHERE ID_CONFIGURACAO = 3").asString(), "9.9");
    // The row above reverses the codes: Ativo is 4, Passivo 3, Receitas 2 and Despesas 1. Read
    // from code 1 to code 4, that gives D, R, P, A.
    conferirContas("DRPA");
    EXPECT_EQ(ui.messages, std::vector<std::string>{kSucesso});
}

TEST_F(InicializarCableTest, AccountHeldByAnotherConnectionIsReportedAndCountedInTheWarning) {
    // decltype does not run the tool, it only names the result type. The variable lives outside
    // the lambda so that it can be checked after the lock is gone.
    decltype(inicializar(true)) r;
    comLinhaTravada("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (500005, 'EM USO')",
                    [&] { r = inicializar(true); }, 1, kDuplicado);

    EXPECT_EQ(r.contasCriadas, 68);
    EXPECT_EQ(r.contasRecusadas, 1);
    EXPECT_EQ(contas(), 68);
    // The other connection's row is gone and the tool did not try again, so 500005 stays a gap.
    // The accounts after it keep their numbers, up to 500069.
    EXPECT_TRUE(scalar("SELECT TX_TITULO FROM CTR_PLANOCONTAS WHERE ID_PLANOCONTA = 500005").isNull());
    EXPECT_EQ(scalar("SELECT TX_TITULO FROM CTR_PLANOCONTAS WHERE ID_PLANOCONTA = 500069").asString(),
              "Compras de Mercadorias");
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{W("A inicialização do banco de dados não foi concluída:\r"
                                                      "1 das 69 contas do plano de contas não foi criada.")});
}

// The counter row refused (held by another connection): no account is created, since they would take
// identifiers below 500001, those of subscribers.
TEST_F(InicializarCableTest, CounterRefusedCreatesNoAccount) {
    exec("DELETE FROM CTR_PLANOCONTAS");
    // The lock has to last until the tool returns; released earlier, the counter could be written
    // and the accounts would follow.
    auto lock = travar("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('CTR_PLANOCONTAS', 1)", {});
    const auto r = inicializar(true);
    lock->rollback();

    EXPECT_TRUE(r.contadorRecusado);
    EXPECT_EQ(r.contasCriadas, 0);
    EXPECT_EQ(contas(), 0);
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
    EXPECT_EQ(ui.messages, std::vector<std::string>{W("A inicialização do banco de dados não foi concluída:\r"
                                                      "O contador do plano de contas não foi gravado: as contas do "
                                                      "plano de contas não foram criadas.")});
}

// Cancelled after k accounts: the configuration row and exactly the first k accounts stay, and
// no final box claims success.
TEST_F(InicializarCableTest, CancelAfterTheChosenAccountKeepsTheAccountsCreated) {
    ui.cancelarNaPergunta = 3;
    InicializarCable tool(ctx(), registro);
    // The tool leaves by exception, so there is no Resultado to look at and the checks below read
    // the database and the interface instead.
    EXPECT_THROW(tool.inicializar(true), Cancelado);
    EXPECT_TRUE(ui.parada);
    ASSERT_FALSE(ui.logs.empty());
    EXPECT_EQ(ui.logs.back(), W("Cancelado pelo usuário após 3 de 69"));
    EXPECT_EQ(contas(), 3);
    EXPECT_EQ(scalar("SELECT MAX(TX_TITULO) FROM CTR_PLANOCONTAS WHERE ID_PLANOCONTA = 500003").asString(),
              W("Contas Bancárias"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CTR_CONFIGURACAO").asInt64(), 1);
    // No number was taken for a fourth account: the counter stands at the last one created.
    EXPECT_EQ(contador(), 500003);
    EXPECT_TRUE(ui.messages.empty());
    // The busy state has to be ended on the way out by exception as well.
    EXPECT_FALSE(ui.busyNow);
}

}  // namespace
}  // namespace mk::test
