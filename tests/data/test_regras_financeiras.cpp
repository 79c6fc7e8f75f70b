// Rules of the financial data module on the real server.
#include "ModulosFixture.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class RegrasFinanceirasTest : public ModulosTest {
protected:
    // The base set-up has to come first, as the statement below needs its connection. A failed
    // ASSERT only leaves the function it is in, so the check stops this one from going on after a
    // base set-up that failed.
    void SetUp() override {
        ModulosTest::SetUp();
        if (HasFatalFailure()) return;
        // The expected results below depend on these values: 0.33 and 2 give the interest and
        // fine, and '1' to '4' are the prefixes that decide an account's group.
        sql("UPDATE OR INSERT INTO CTR_CONFIGURACAO (ID_CONFIGURACAO, PR_JUROS, PR_MULTA, CD_CONTA_ATIVO, "
            "CD_CONTA_PASSIVO, CD_CONTA_RECEITAS, CD_CONTA_DESPESAS) VALUES (1, 0.33, 2, '1', '2', '3', '4') "
            "MATCHING (ID_CONFIGURACAO)");
    }
};

TEST_F(RegrasFinanceirasTest, CopiasDeEndereco) {
    struct Caso {
        const char *cob, *ent;
        const char *cobEsperado, *entEsperado;
    };
    // "S" copies the main address over the billing or the delivery address, each with its own
    // flag; with "N" or an empty flag the address typed there stays.
    const Caso casos[] = {
        {"S", "S", "Rua Nova", "Rua Nova"},
        {"N", "S", "Rua Cob", "Rua Nova"},
        {"S", "N", "Rua Nova", "Rua Ent"},
        {"", "", "Rua Cob", "Rua Ent"},
    };
    Dataset& c = aberto("dtmController.tblClientes");
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.cob) + "/" + k.ent);
        // The customer is stored first with the old street and then edited, so the copies are seen
        // to follow a change and not just the first insertion.
        c.append();
        c.setValue("TX_NOME", "Cliente");
        c.setValue("TX_ENDERECO", "Rua Velha");
        c.setValue("NR_NUMERO", 5);
        c.setValue("TX_CEP", "01000-000");
        c.setValue("TX_COB_CONTATO", "Zeca");
        ASSERT_TRUE(c.post());
        const int64_t id = c.value("ID_CLIENTE").asInt64();
        c.edit();
        c.setValue("TP_COB_PRINCIPAL", k.cob);
        c.setValue("TP_ENT_PRINCIPAL", k.ent);
        c.setValue("TX_ENDERECO", "Rua Nova");
        // Clears the main postal code to show that a copy also carries over empty values and does
        // not keep 01000-000 in the billing address.
        c.setValue("TX_CEP", Value());
        c.setValue("TX_COB_ENDERECO", "Rua Cob");
        c.setValue("TX_ENT_ENDERECO", "Rua Ent");
        ASSERT_TRUE(c.post());
        Rows r = con().run("SELECT TX_COB_ENDERECO, TX_ENT_ENDERECO, NR_COB_NUMERO, TX_COB_CEP, TX_COB_CONTATO "
                           "FROM CTR_CLIENTES WHERE ID_CLIENTE = ?", {id});
        EXPECT_EQ(r.rows[0][0].asString(), k.cobEsperado);
        EXPECT_EQ(r.rows[0][1].asString(), k.entEsperado);
        if (std::string(k.cob) == "S") {
            // The number was typed only on insertion, yet it is copied: the copy takes the whole
            // current address and not just the columns changed in this edit.
            EXPECT_EQ(r.rows[0][2].asInt64(), 5);
            EXPECT_TRUE(r.rows[0][3].isNull());   // an empty source empties the copy
        }
        // The billing contact is not part of the copy and survives in every case, even with the
        // flag on "S".
        EXPECT_EQ(r.rows[0][4].asString(), "Zeca");
    }
}

TEST_F(RegrasFinanceirasTest, CamposCalculadosDoCliente) {
    sql("INSERT INTO CRM_SEGMENTOS (ID_SEGMENTO, TX_DESCRICAO) VALUES (3, 'Varejo')");
    // The row is written straight to the table with blanks around the names and only TX_IE filled,
    // so the fields below must trim, join and fall back to the second registration by themselves.
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME, TX_FANTASIA, TX_ENDERECO, NR_NUMERO, TX_COMPLEMENTO, TX_IE, "
        "TP_ESTADOCIVIL, ID_SEGMENTO) VALUES (300, '  Maria Silva', ' Bazar ', 'Rua A', 10, 'apto 2', 'IE9', 'V', 3)");
    // The segment name is a lookup into this dataset, so it has to be open before the customer is
    // read.
    aberto("dtmCustomer.tblSegmentos");
    Dataset& c = aberto("dtmController.tblClientes");
    ASSERT_TRUE(c.locate("ID_CLIENTE", 300));
    EXPECT_EQ(c.value("TX_NOME_COMPLETO").asString(), "Maria Silva (Bazar)");
    EXPECT_EQ(c.value("TX_ENDERECO_COMPLETO").asString(), "Rua A 10 apto 2");
    EXPECT_EQ(c.value("TX_INSCRICAO").asString(), "IE9");
    EXPECT_EQ(win1252ToUtf8(c.value("TX_ESTADOCIVIL").asString()), "Viúvo(a)");
    EXPECT_EQ(c.value("TX_SEGMENTO").asString(), "Varejo");
}

// Deleting a customer through the dataset deletes its account too; one without an account goes alone.
TEST_F(RegrasFinanceirasTest, ExclusaoDoClienteRemoveAConta) {
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (400, 'Conta de Rui')");
    // No customer refers to this account. It must still be there after customer 401, which has
    // none, is deleted: an empty link must not remove anything else.
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (402, 'Outra')");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME, ID_PLANOCONTA) VALUES (400, 'Rui', 400)");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME) VALUES (401, 'Sem conta')");
    Dataset& c = aberto("dtmController.tblClientes");
    ASSERT_TRUE(c.locate("ID_CLIENTE", 400));
    // One call removes both rows: the customer and the account named in its ID_PLANOCONTA.
    ASSERT_TRUE(c.deleteRecord());
    EXPECT_EQ(contar("CTR_CLIENTES WHERE ID_CLIENTE = 400"), 0);
    EXPECT_EQ(contar("CTR_PLANOCONTAS WHERE ID_PLANOCONTA = 400"), 0);
    ASSERT_TRUE(c.locate("ID_CLIENTE", 401));
    ASSERT_TRUE(c.deleteRecord());
    EXPECT_EQ(contar("CTR_CLIENTES WHERE ID_CLIENTE = 401"), 0);
    EXPECT_EQ(contar("CTR_PLANOCONTAS WHERE ID_PLANOCONTA = 402"), 1);
}

// The group of an account comes from its classification; the lists of postable accounts follow at once.
TEST_F(RegrasFinanceirasTest, GrupoDaContaEListas) {
    // The list is opened before any account is added and the test does not open it again, so the
    // growth checked at the end comes from the posts themselves.
    Dataset& receitas = aberto("dtmController.tblContasReceitas");
    const int antes = receitas.recordCount();
    struct Caso {
        const char* classificacao;
        const char* grupo;   // "" for none
    };
    // The first character picks the group through the configured prefixes; 9 matches none of them,
    // and the account is then stored without a group.
    const Caso casos[] = {{"1.1.01", "A"}, {"2.1", "P"}, {"3.1.05", "R"}, {"4.2", "D"}, {"9.9", ""}};
    Dataset& pc = aberto("dtmController.tblPlanoContas");
    for (const Caso& k : casos) {
        pc.append();
        pc.setValue("CD_CLASSIFICACAO", k.classificacao);
        pc.setValue("TX_TITULO", std::string("Conta ") + k.classificacao);
        pc.setValue("TP_CONTA", "A");
        ASSERT_TRUE(pc.post());
        EXPECT_EQ(valor("SELECT TP_GRUPO FROM CTR_PLANOCONTAS WHERE ID_PLANOCONTA = ?", {pc.value("ID_PLANOCONTA")})
                      .asString(), k.grupo) << k.classificacao;
    }
    // Of the five new accounts only 3.1.05 falls in group R, so the revenue list grows by exactly
    // one.
    ASSERT_EQ(receitas.recordCount(), antes + 1);
    ASSERT_TRUE(receitas.locate("CD_CLASSIFICACAO", "3.1.05"));
    EXPECT_EQ(receitas.value("TX_TITULO_RECEITA").asString(), "Conta 3.1.05 (3.1.05)");
}

TEST_F(RegrasFinanceirasTest, LiquidacaoDoRecebimento) {
    struct Caso {
        const char* situacao;
        const char* prioridade;
        double documento, recebido;
        const char* esperado;
    };
    // With "S" a difference of 0,04 still settles the document, with "N" it does not. The fifth
    // case is off by 0,10, beyond the tolerance, so a settled receivable goes back to "A". "C" is
    // kept even though the amount matches.
    const Caso casos[] = {
        {"A", "S", 100, 99.96, "B"},
        {"A", "N", 100, 99.96, "A"},
        {"A", "N", 100, 100, "B"},
        {"A", "S", 100, 100, "B"},
        {"B", "S", 100, 99.9, "A"},
        {"C", "S", 100, 100, "C"},
    };
    Dataset& r = aberto("dtmController.tblRecebimentos");
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.situacao) + k.prioridade + " " + std::to_string(k.recebido));
        r.append();
        r.setValue("TP_SITUACAO", k.situacao);
        r.setValue("TP_PRIORIDADE", k.prioridade);
        r.setValue("VL_DOCUMENTO", k.documento);
        r.setValue("VL_RECEBIMENTO", k.recebido);
        r.setValue("DT_RECEBIMENTO", DateTime::ofDate(2024, 3, 10));
        ASSERT_TRUE(r.post());
        Rows row = con().run("SELECT TP_SITUACAO, DT_CREDITO, ID_LANCAMENTO FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = ?",
                             {r.value("ID_RECEBIMENTO")});
        EXPECT_EQ(row.rows[0][0].asString(), k.esperado);
        // No credit date was typed, so the date of receipt is used.
        EXPECT_TRUE(row.rows[0][1].sameAs(DateTime::ofDate(2024, 3, 10)));
        // A receivable with no origin points to itself: ID_LANCAMENTO gets the row's own key.
        EXPECT_EQ(row.rows[0][2].asInt64(), r.value("ID_RECEBIMENTO").asInt64());
    }
    // a credit date and an origin of its own are kept
    r.append();
    r.setValue("VL_DOCUMENTO", 10.0);
    r.setValue("DT_CREDITO", DateTime::ofDate(2024, 2, 1));
    r.setValue("ID_LANCAMENTO", 77);
    ASSERT_TRUE(r.post());
    EXPECT_TRUE(r.value("DT_CREDITO").sameAs(DateTime::ofDate(2024, 2, 1)));
    EXPECT_EQ(r.value("ID_LANCAMENTO").asInt64(), 77);
    // With 10,00 due and nothing received, the receivable stays open.
    EXPECT_EQ(r.value("TP_SITUACAO").asString(), "A");
}

TEST_F(RegrasFinanceirasTest, CamposCalculadosDoRecebimento) {
    // due Wednesday 13/03/2024, 150,00, viewed ten days later
    sql("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, TP_RECEBIMENTO, DT_VENCIMENTO, VL_DOCUMENTO, VL_RECEBIMENTO, "
        "VL_BOLETO_DESCONTO_FIXO) VALUES (9001, 'R', '2024-03-13', 150, -12.5, 4)");
    // due Saturday 16/03/2024
    sql("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, TP_RECEBIMENTO, DT_VENCIMENTO, VL_DOCUMENTO, VL_RECEBIMENTO, "
        "VL_BOLETO_DESCONTO_FIXO) VALUES (9002, 'R', '2024-03-16', 100, 100, 4)");
    struct Caso {
        int id;
        DateTime hoje;
        int dias;
        double desconto, juros, multa, devido;
    };
    // For 9001, ten days at 0,33 % of 150 make 4,95, and with the 2 % fine of 3 that gives 157,95.
    // Row 9002 falls due on a Saturday, so on Monday it is on time and owes 100 - 4 = 96; on
    // Tuesday the discount is gone and it owes 100 + 0,33 + 2. The received amount is not
    // deducted: 9002 is fully paid and still shows a debt.
    const Caso casos[] = {
        {9001, DateTime::ofDate(2024, 3, 23, 10, 0), 10, 0, 4.95, 3, 157.95},
        {9002, DateTime::ofDate(2024, 3, 18, 10, 0), 0, 4, 0, 0, 96},
        {9002, DateTime::ofDate(2024, 3, 19, 10, 0), 1, 0, 0.33, 2, 102.33},
    };
    Dataset& r = ds("dtmController.tblRecebimentos");
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::to_string(k.id) + " " + formatDate(k.hoje));
        // The calculated fields depend on the current time, so the clock has to be set before the
        // dataset is opened.
        agora = k.hoje;
        r.open();
        ASSERT_TRUE(r.locate("ID_RECEBIMENTO", k.id));
        EXPECT_EQ(r.value("NR_DIAS_ATRASO").asInt64(), k.dias);
        EXPECT_EQ(r.value("VL_DESCONTO_ATUAL").asFloat(), k.desconto);
        EXPECT_EQ(r.value("VL_JUROS_ATUAL").asFloat(), k.juros);
        EXPECT_EQ(r.value("VL_MULTA_ATUAL").asFloat(), k.multa);
        EXPECT_EQ(r.value("VL_DEVIDO").asFloat(), k.devido);
    }
    ASSERT_TRUE(r.locate("ID_RECEBIMENTO", 9001));
    // The words spell the received amount, -12,50, and not the document's 150.
    EXPECT_EQ(win1252ToUtf8(r.value("TX_EXTENSO").asString()), "(doze reais e cinqüenta centavos negativo)");
    EXPECT_EQ(r.value("PR_IMPOSTO").asFloat(), 2);
    // The tax is 2 % of the document's 150, unaffected by the delay.
    EXPECT_EQ(r.value("VL_IMPOSTO").asFloat(), 3);
}

TEST_F(RegrasFinanceirasTest, RecebimentosDoCliente) {
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (700, 'Conta de Teo')");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME, ID_PLANOCONTA) VALUES (700, 'Teo', 700)");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME) VALUES (701, 'Sem conta')");
    // A receivable reaches its customer through the account: ID_CONTA_DEBITO must equal the
    // customer's ID_PLANOCONTA, here 700.
    sql("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, TP_RECEBIMENTO, ID_CONTA_DEBITO, DT_VENCIMENTO, VL_DOCUMENTO) "
        "VALUES (7001, 'R', 700, '2024-03-13', 200)");
    sql("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, TP_RECEBIMENTO, ID_CONTA_DEBITO, DT_VENCIMENTO, VL_DOCUMENTO) "
        "VALUES (7002, 'P', 700, '2024-03-13', 200)");
    agora = DateTime::ofDate(2024, 3, 15, 9, 0);
    // These rates are set on the module and differ from the configured interest of 0.33, so the
    // results show which one this list uses: two days at 0,5 % of 200 make 2, the 2 % fine makes
    // 4, and the debt is 206.
    controller->TaxaJurosDia = 0.5;
    controller->TaxaMulta = 2;
    Dataset& c = aberto("dtmController.tblClientes");
    ASSERT_TRUE(c.locate("ID_CLIENTE", 700));
    Dataset& r = ds("dtmController.tblClientesRecebimentos");
    r.open();
    ASSERT_EQ(r.recordCount(), 1);   // only the customer's receivables of type R
    EXPECT_EQ(r.value("NR_DIAS_ATRASO").asInt64(), 2);
    EXPECT_EQ(r.value("VL_CALCULO_JUROS").asFloat(), 2);
    EXPECT_EQ(r.value("VL_CALCULO_MULTA").asFloat(), 4);
    EXPECT_EQ(r.value("VL_CALCULO_DEBITO").asFloat(), 206);
    // Moving to a customer without an account empties the list at once, with no reopening by the
    // test; a missing account must not match any receivable.
    ASSERT_TRUE(c.locate("ID_CLIENTE", 701));
    EXPECT_EQ(r.recordCount(), 0);
}

TEST_F(RegrasFinanceirasTest, ParcelaDeContratoDeCliente) {
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (800, 'Conta de Ivo')");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME, ID_PLANOCONTA) VALUES (800, 'Ivo', 800)");
    // The values 11 to 14 are all different, so two columns swapped in the copy would be noticed.
    sql("INSERT INTO CTR_CONTRATOS_CLIENTES (ID_CONTRATO, ID_CLIENTE, TX_DESCRICAO, DT_INICIO, ID_CONTA_RECEITA, "
        "ID_CENTROCUSTO, ID_FORMARECEBIMENTO, ID_TIPODOCUMENTO) VALUES (80, 800, ?, '2024-02-01', 11, 12, 13, 14)",
        {W("Manutenção")});
    // The chain has to be positioned from the top: the customer supplies the debit account, the
    // contract the remaining data, and only then is the instalment added.
    Dataset& c = aberto("dtmController.tblClientes");
    ASSERT_TRUE(c.locate("ID_CLIENTE", 800));
    Dataset& contratos = aberto("dtmController.tblContratosClientes");
    ASSERT_TRUE(contratos.locate("ID_CONTRATO", 80));
    Dataset& p = ds("dtmController.tblContratosRecebimentos");
    p.open();
    p.append();
    // The amount is the only value typed; the columns checked below are filled in by the rules.
    p.setValue("VL_DOCUMENTO", 50.0);
    ASSERT_TRUE(p.post());
    Rows r = con().run("SELECT ID_CONTA_DEBITO, ID_CONTA_RECEITA, ID_CENTROCUSTO, ID_FORMA_CREDITO, ID_TIPODOCUMENTO, "
                       "DT_EMISSAO, TX_DESCRICAO, ID_LANCAMENTO, TP_LANCAMENTO, TP_RECEBIMENTO, DT_ATUALIZACAO "
                       "FROM CTR_RECEBIMENTOS WHERE ID_RECEBIMENTO = ?", {p.value("ID_RECEBIMENTO")});
    ASSERT_EQ(r.rows.size(), 1u);
    const auto& v = r.rows[0];
    // This is the account of the customer, not a column of the contract, which has no debit
    // account of its own in this test.
    EXPECT_EQ(v[0].asInt64(), 800);
    EXPECT_EQ(v[1].asInt64(), 11);
    EXPECT_EQ(v[2].asInt64(), 12);
    EXPECT_EQ(v[3].asInt64(), 13);
    EXPECT_EQ(v[4].asInt64(), 14);
    // The issue date is the start of the contract, not the current day.
    EXPECT_TRUE(v[5].sameAs(DateTime::ofDate(2024, 2, 1)));
    EXPECT_EQ(v[6].asString(), W("Manutenção"));
    // Unlike a plain receivable, which points to itself, an instalment has its contract as origin,
    // marked by the type CNC.
    EXPECT_EQ(v[7].asInt64(), 80);
    EXPECT_EQ(v[8].asString(), "CNC");
    EXPECT_EQ(v[9].asString(), "R");
    EXPECT_TRUE(v[10].sameAs(agora));
    EXPECT_EQ(p.recordCount(), 1);   // the contract's instalments
}

TEST_F(RegrasFinanceirasTest, LimitesDosPrazos) {
    struct Caso {
        const char* dataset;
        const char* coluna;
        Value digitado;
        int64_t gravado;
    };
    // Values out of range are pulled to the nearest limit and the row is stored without an error:
    // 15 instalments become 12, day 40 becomes 31, and a negative term becomes 0. A day left empty
    // is treated like 0 and becomes 1.
    const Caso casos[] = {
        {"dtmController.tblPrazosRecebimentoParc", "NR_PARCELAS", 15, 12},
        {"dtmController.tblPrazosRecebimentoParc", "NR_PARCELAS", 0, 0},
        {"dtmController.tblPrazosRecebimentoParc", "NR_PARCELAS", -2, 0},
        {"dtmController.tblPrazosRecebimentoParc", "NR_PRAZO_1", -5, 0},
        {"dtmController.tblPrazosRecebimentoParc", "NR_PRAZO_1", 30, 30},
        {"dtmController.tblPrazosRecebimentoFixo", "NR_DIA", 0, 1},
        {"dtmController.tblPrazosRecebimentoFixo", "NR_DIA", Value(), 1},
        {"dtmController.tblPrazosRecebimentoFixo", "NR_DIA", 40, 31},
        {"dtmController.tblPrazosRecebimentoFixo", "NR_DIA", 10, 10},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.coluna) + " " + k.digitado.asString());
        Dataset& t = aberto(k.dataset);
        t.append();
        t.setValue(k.coluna, k.digitado);
        ASSERT_TRUE(t.post());
        // The value is read from the table and not from the dataset, so the limit is proved on
        // what was really stored.
        EXPECT_EQ(valor(std::string("SELECT ") + k.coluna + " FROM CTR_PRAZOSRECEBIMENTO WHERE ID_PRAZORECEBIMENTO = ?",
                        {t.value("ID_PRAZORECEBIMENTO")}).asInt64(), k.gravado);
    }
    // both kinds together in the combined list; other kinds in none
    sql("INSERT INTO CTR_PRAZOSRECEBIMENTO (ID_PRAZORECEBIMENTO, TP_PRAZO) VALUES (990, 'X')");
    Dataset& todos = ds("dtmController.tblPrazosRecebimento");
    todos.open();
    // Each case above posted one row of kind P or F, so the list must hold as many rows as there
    // are cases, and 990 of kind X must not be among them. This relies on the table having no such
    // rows before the test.
    EXPECT_EQ(todos.recordCount(), int(std::size(casos)));
}

}  // namespace
}  // namespace mk::test
