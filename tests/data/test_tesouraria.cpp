// Payable and treasury rules of the financial data module on the real server.
#include "ModulosFixture.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

// Checks rules that fire when a record of the financial module is posted or deleted: splitting
// part payments, numbering cheques, carrying balances to accounts, settling linked payables,
// limiting typed values and removing chart accounts. Each test acts through the datasets and then
// reads the tables by SQL, so what counts is what was stored. Many rules take their data from the
// current row of another dataset, which therefore has to be open and positioned before the append
// or post. The last test shows what happens when it is closed.
class TesourariaTest : public ModulosTest {};

TEST_F(TesourariaTest, PagamentoParcial) {
    // One payable and the outcome expected after its post: the remainder split off, if there is
    // one, and the status of the paid row.
    struct Caso {
        const char* situacao;
        double documento, desconto, pago;
        double resto;            // 0: not split
        const char* situacaoPaga;
    };
    // Whether to split is decided on the amount less discount: 300 - 50 = 250 is fully paid by
    // 250, while 300 - 20 = 280 is not. The remainder leaves the discount out: 300 - 250 = 50. In
    // the last case nothing is paid, and status B goes back to A.
    const Caso casos[] = {
        {"A", 300, 0, 100, 200, "B"},
        {"A", 300, 50, 250, 0, "B"},
        {"A", 300, 20, 250, 50, "B"},
        {"C", 300, 0, 100, 200, "C"},   // status kept, but split all the same
        {"B", 300, 0, 0, 0, "A"},
    };
    Dataset& p = aberto("dtmController.tblPagamentos");
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " " + std::to_string(c.documento) + "/" + std::to_string(c.desconto) +
                     "/" + std::to_string(c.pago));
        // Counted anew for each case, since the rows of earlier cases stay in the table.
        const int64_t antes = contar("CTR_PAGAMENTOS");
        p.append();
        p.setValue("TP_SITUACAO", c.situacao);
        p.setValue("TX_DESCRICAO", "Aluguel");
        p.setValue("VL_DOCUMENTO", c.documento);
        p.setValue("VL_DESCONTO", c.desconto);
        p.setValue("VL_PAGAMENTO", c.pago);
        p.setValue("DT_PAGAMENTO", DateTime::ofDate(2024, 3, 20));
        p.setValue("DT_LANCAMENTO", DateTime::ofDate(2024, 3, 1));
        p.setValue("ID_CONTA_CREDITO", 31);
        p.setValue("CD_CREDITO", "NF-9");
        // The key is already there after append. It is kept so that the paid row can be found
        // whichever row the dataset stands on after the post.
        const Value id = p.value("ID_PAGAMENTO");
        ASSERT_TRUE(p.post());
        Rows pago = con().run("SELECT TP_SITUACAO, VL_DOCUMENTO, TX_DESCRICAO FROM CTR_PAGAMENTOS WHERE ID_PAGAMENTO = ?",
                              {id});
        EXPECT_EQ(pago.rows[0][0].asString(), c.situacaoPaga);
        // Without a split one row is added, and its amount and description stay as typed.
        if (c.resto == 0) {
            EXPECT_EQ(contar("CTR_PAGAMENTOS"), antes + 1);
            EXPECT_EQ(pago.rows[0][1].asFloat(), c.documento);
            EXPECT_EQ(pago.rows[0][2].asString(), "Aluguel");
            continue;
        }
        EXPECT_EQ(contar("CTR_PAGAMENTOS"), antes + 2);
        // The paid row's document amount is cut down to what was paid, so the two rows together
        // still make up the original: 100 + 200 = 300.
        EXPECT_EQ(pago.rows[0][1].asFloat(), c.pago);
        EXPECT_EQ(win1252ToUtf8(pago.rows[0][2].asString()), "Pgtº.Parc. - Aluguel");
        // The remainder's key is drawn after that of the paid row, so the counter's last value
        // leads to it.
        Rows resto = con().run(
            "SELECT VL_DOCUMENTO, TP_SITUACAO, DT_VENCIMENTO, TX_DESCRICAO, ID_CONTA_CREDITO, CD_CREDITO, DT_LANCAMENTO, "
            "VL_PAGAMENTO, DT_ATUALIZACAO FROM CTR_PAGAMENTOS WHERE ID_PAGAMENTO = ?", {contador("CTR_PAGAMENTOS")});
        ASSERT_EQ(resto.rows.size(), 1u);
        const auto& r = resto.rows[0];
        EXPECT_EQ(r[0].asFloat(), c.resto);
        // The remainder is open whatever the status of the paid row, even C. It falls due on the
        // payment date, 20 March, and takes over account, code and entry date, but no paid amount.
        EXPECT_EQ(r[1].asString(), "A");
        EXPECT_TRUE(r[2].sameAs(DateTime::ofDate(2024, 3, 20)));
        EXPECT_EQ(win1252ToUtf8(r[3].asString()), "Pgtº.Parc. - Aluguel");
        EXPECT_EQ(r[4].asInt64(), 31);
        EXPECT_EQ(r[5].asString(), "NF-9");
        EXPECT_TRUE(r[6].sameAs(DateTime::ofDate(2024, 3, 1)));
        EXPECT_TRUE(r[7].isNull());
        EXPECT_TRUE(r[8].sameAs(agora));
    }
    // Two of the cases paid 250, and either row will do, as the words depend on the amount alone.
    ASSERT_TRUE(p.locate("VL_PAGAMENTO", 250.0));
    EXPECT_EQ(win1252ToUtf8(p.value("TX_EXTENSO").asString()), "(duzentos e cinqüenta reais )");
}

TEST_F(TesourariaTest, NumeroDoChequeESaldos) {
    // Type A accounts number their cheques themselves, type M takes the typed number. Account 2 is
    // of type A but has no last number to count from.
    sql("INSERT INTO CTR_CONTASBANCARIAS (ID_CONTABANCARIA, TX_DESCRICAO, TP_CHEQUE, CD_CHEQUE, ID_PLANOCONTA) "
        "VALUES (1, 'Banco A', 'A', '000120', 61)");
    sql("INSERT INTO CTR_CONTASBANCARIAS (ID_CONTABANCARIA, TX_DESCRICAO, TP_CHEQUE, CD_CHEQUE) "
        "VALUES (2, 'Banco B', 'A', NULL)");
    sql("INSERT INTO CTR_CONTASBANCARIAS (ID_CONTABANCARIA, TX_DESCRICAO, TP_CHEQUE, CD_CHEQUE) "
        "VALUES (3, 'Banco C', 'M', '000050')");
    Dataset& contas = aberto("dtmController.tblContasBancarias");
    Dataset& cheques = ds("dtmController.tblCheques");

    // The cheque takes its account from the current row here; the test never sets it, so this
    // locate must come before append.
    ASSERT_TRUE(contas.locate("ID_CONTABANCARIA", 1));
    // Each post adds one to the account's last number, keeps the leading zeros and writes it back:
    // 000120 gives 000121, then 000122. Dataset, cheque table and account must agree.
    for (const char* esperado : {"000121", "000122"}) {
        cheques.append();
        cheques.setValue("VL_CHEQUE", 10.5);
        ASSERT_TRUE(cheques.post());
        EXPECT_EQ(cheques.value("CD_CHEQUE").asString(), esperado);
        EXPECT_EQ(valor("SELECT CD_CHEQUE FROM CTR_CHEQUES WHERE ID_CHEQUE = ?", {cheques.value("ID_CHEQUE")}).asString(),
                  esperado);
        EXPECT_EQ(valor("SELECT CD_CHEQUE FROM CTR_CONTASBANCARIAS WHERE ID_CONTABANCARIA = 1").asString(), esperado);
    }
    EXPECT_EQ(win1252ToUtf8(cheques.value("TX_EXTENSO").asString()), "(dez reais e cinqüenta centavos)");
    EXPECT_EQ(cheques.value("TX_CONTABANCARIA").asString(), "Banco A");
    // editing a cheque draws no number
    cheques.edit();
    cheques.setValue("VL_CHEQUE", 11.0);
    ASSERT_TRUE(cheques.post());
    EXPECT_EQ(valor("SELECT CD_CHEQUE FROM CTR_CONTASBANCARIAS WHERE ID_CONTABANCARIA = 1").asString(), "000122");

    // an account without a last number: conversion error, nothing stored
    ASSERT_TRUE(contas.locate("ID_CONTABANCARIA", 2));
    cheques.append();
    // The error comes out of post and leaves the dataset in insert state, so the caller has to
    // cancel before moving to another account.
    EXPECT_THROW(cheques.post(), ConversionError);
    EXPECT_EQ(cheques.state(), DatasetState::Insert);
    cheques.cancel();
    EXPECT_EQ(contar("CTR_CHEQUES WHERE ID_CONTABANCARIA = 2"), 0);
    EXPECT_TRUE(valor("SELECT CD_CHEQUE FROM CTR_CONTASBANCARIAS WHERE ID_CONTABANCARIA = 2").isNull());

    // manual numbering: the typed number is kept
    ASSERT_TRUE(contas.locate("ID_CONTABANCARIA", 3));
    cheques.append();
    // Stored as typed, without padding, and the account's own last number stays at 000050.
    cheques.setValue("CD_CHEQUE", "7");
    ASSERT_TRUE(cheques.post());
    EXPECT_EQ(cheques.value("CD_CHEQUE").asString(), "7");
    EXPECT_EQ(valor("SELECT CD_CHEQUE FROM CTR_CONTASBANCARIAS WHERE ID_CONTABANCARIA = 3").asString(), "000050");

    // the daily movement writes the account's balance; the last one posted wins
    ASSERT_TRUE(contas.locate("ID_CONTABANCARIA", 1));
    Dataset& bancario = ds("dtmController.tblBancario");
    bancario.open();
    // The dates run backwards on purpose: 5 March with 900, then 3 March with 700. The account
    // ends with 700 and 3 March, so the order of posting decides and not the date.
    for (auto [dia, saldo] : {std::pair{5, 900.0}, std::pair{3, 700.0}}) {
        bancario.append();
        // Account and chart account are filled in at append from the current bank account, here 1
        // and 61.
        EXPECT_EQ(bancario.value("ID_CONTABANCARIA").asInt64(), 1);
        EXPECT_EQ(bancario.value("ID_PLANOCONTA").asInt64(), 61);
        bancario.setValue("DT_MOVIMENTO", DateTime::ofDate(2024, 3, dia));
        bancario.setValue("VL_SALDO_ATUAL", saldo);
        ASSERT_TRUE(bancario.post());
    }
    Rows c = con().run("SELECT VL_SALDO_BANCARIO, DT_SALDO FROM CTR_CONTASBANCARIAS WHERE ID_CONTABANCARIA = 1");
    EXPECT_EQ(c.rows[0][0].asFloat(), 700.0);
    EXPECT_TRUE(c.rows[0][1].sameAs(DateTime::ofDate(2024, 3, 3)));

    sql("INSERT INTO CTR_CONTASCAIXA (ID_CONTACAIXA, TX_DESCRICAO) VALUES (1, 'Caixa')");
    // Opened after the insert so that the new cash account is among its rows and can be located.
    Dataset& caixas = aberto("dtmController.tblContasCaixa");
    ASSERT_TRUE(caixas.locate("ID_CONTACAIXA", 1));
    Dataset& caixa = ds("dtmController.tblCaixa");
    caixa.open();
    caixa.append();
    caixa.setValue("DT_MOVIMENTO", DateTime::ofDate(2024, 3, 4));
    caixa.setValue("VL_SALDO_ATUAL", 55.5);
    ASSERT_TRUE(caixa.post());
    // Cash accounts follow the same rule, but their balance is in VL_SALDO, where bank accounts
    // use VL_SALDO_BANCARIO.
    c = con().run("SELECT VL_SALDO, DT_SALDO FROM CTR_CONTASCAIXA WHERE ID_CONTACAIXA = 1");
    EXPECT_EQ(c.rows[0][0].asFloat(), 55.5);
    EXPECT_TRUE(c.rows[0][1].sameAs(DateTime::ofDate(2024, 3, 4)));
}

// A receivable that becomes settled pays the payable linked to it, when the payables are open.
TEST_F(TesourariaTest, LiquidacaoDoPagamentoVinculado) {
    sql("INSERT INTO CTR_RECEBIMENTOS (ID_RECEBIMENTO, TP_RECEBIMENTO, TP_SITUACAO, VL_DOCUMENTO) VALUES (5001, 'R', 'A', 80)");
    sql("INSERT INTO CTR_PAGAMENTOS (ID_PAGAMENTO, TP_PAGAMENTO, TP_SITUACAO, VL_DOCUMENTO, ID_RECEBIMENTO) "
        "VALUES (5001, 'R', 'A', 75, 5001)");
    // Opened before the receivable is posted, since the rule works only while the payables are
    // open.
    Dataset& pag = aberto("dtmController.tblPagamentos");
    Dataset& rec = aberto("dtmController.tblRecebimentos");
    ASSERT_TRUE(rec.locate("ID_RECEBIMENTO", 5001));
    rec.edit();
    rec.setValue("VL_RECEBIMENTO", 50.0);   // still open: the payable is left alone
    ASSERT_TRUE(rec.post());
    EXPECT_TRUE(valor("SELECT VL_PAGAMENTO FROM CTR_PAGAMENTOS WHERE ID_PAGAMENTO = 5001").isNull());
    rec.edit();
    // 80 covers the document amount of 80, so this post settles the receivable, where 50 did not.
    rec.setValue("VL_RECEBIMENTO", 80.0);
    rec.setValue("DT_RECEBIMENTO", DateTime::ofDate(2024, 3, 12));
    ASSERT_TRUE(rec.post());
    Rows r = con().run("SELECT VL_PAGAMENTO, DT_PAGAMENTO, TP_SITUACAO FROM CTR_PAGAMENTOS WHERE ID_PAGAMENTO = 5001");
    // The payable is paid with its own amount, 75, not the 80 received. It takes the receivable's
    // payment date and changes to status B.
    EXPECT_EQ(r.rows[0][0].asFloat(), 75.0);
    EXPECT_TRUE(r.rows[0][1].sameAs(DateTime::ofDate(2024, 3, 12)));
    EXPECT_EQ(r.rows[0][2].asString(), "B");
    // The open payables dataset is left on the payable that was settled.
    EXPECT_EQ(pag.value("ID_PAGAMENTO").asInt64(), 5001);
}

TEST_F(TesourariaTest, PrazosEContasDoPlano) {
    struct Caso {
        const char* dataset;
        const char* coluna;
        int64_t digitado, gravado;
    };
    // Values outside the range are moved to the nearest limit instead of being refused:
    // instalments lie between 1 and 12, the first term is at least 0 and the day at most 31.
    const Caso casos[] = {
        {"dtmController.tblPrazosPagamentoParc", "NR_PARCELAS", 0, 1},
        {"dtmController.tblPrazosPagamentoParc", "NR_PARCELAS", 13, 12},
        {"dtmController.tblPrazosPagamentoParc", "NR_PRAZO_1", -1, 0},
        {"dtmController.tblPrazosPagamentoFixo", "NR_DIA", 32, 31},
    };
    for (const Caso& k : casos) {
        Dataset& t = aberto(k.dataset);
        t.append();
        t.setValue(k.coluna, k.digitado);
        ASSERT_TRUE(t.post());
        // A column name cannot be bound as a parameter, so it is joined into the text; the key is
        // bound. Both datasets store in this one table.
        EXPECT_EQ(valor(std::string("SELECT ") + k.coluna + " FROM CTR_PRAZOSPAGAMENTO WHERE ID_PRAZOPAGAMENTO = ?",
                        {t.value("ID_PRAZOPAGAMENTO")}).asInt64(), k.gravado) << k.coluna << " " << k.digitado;
    }

    // deleting a supplier, a bank or a cash account deletes its account in the chart of accounts
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (601, 'Fornecedor')");
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (602, 'Banco')");
    sql("INSERT INTO CTR_PLANOCONTAS (ID_PLANOCONTA, TX_TITULO) VALUES (603, 'Caixa')");
    sql("INSERT INTO CTR_FORNECEDORES (ID_FORNECEDOR, TX_NOME, ID_PLANOCONTA) VALUES (601, 'F', 601)");
    sql("INSERT INTO CTR_CONTASBANCARIAS (ID_CONTABANCARIA, TX_DESCRICAO, ID_PLANOCONTA) VALUES (602, 'B', 602)");
    sql("INSERT INTO CTR_CONTASCAIXA (ID_CONTACAIXA, TX_DESCRICAO, ID_PLANOCONTA) VALUES (603, 'C', 603)");
    // Each owner row and its chart account were given the same number, so one id serves for the
    // locate and for the final count.
    const std::tuple<const char*, const char*, int> contas[] = {
        {"dtmController.tblFornecedores", "ID_FORNECEDOR", 601},
        {"dtmController.tblContasBancarias", "ID_CONTABANCARIA", 602},
        {"dtmController.tblContasCaixa", "ID_CONTACAIXA", 603},
    };
    for (auto [dataset, chave, id] : contas) {
        Dataset& t = aberto(dataset);
        ASSERT_TRUE(t.locate(chave, id)) << dataset;
        ASSERT_TRUE(t.deleteRecord());
        EXPECT_EQ(contar("CTR_PLANOCONTAS WHERE ID_PLANOCONTA = " + std::to_string(id)), 0) << dataset;
    }
}

// A rule whose source dataset is closed refuses the post: nothing is stored half-filled.
TEST_F(TesourariaTest, RegraComOrigemFechadaRecusaAGravacao) {
    // fechado is the dataset the rule reads from; tabela is where no new row may appear.
    struct Caso {
        const char* dataset;
        const char* fechado;
        const char* tabela;
    };
    const Caso casos[] = {
        {"dtmController.tblCheques", "dtmController.tblContasBancarias", "CTR_CHEQUES"},
        {"dtmController.tblBancario", "dtmController.tblContasBancarias", "CTR_BANCARIO"},
        {"dtmController.tblCaixa", "dtmController.tblContasCaixa", "CTR_CAIXA"},
        {"dtmController.tblContratosRecebimentos", "dtmController.tblClientes", "CTR_RECEBIMENTOS"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dataset);
        // Closed before the append, so that the rule finds its source closed by the time of the
        // post.
        ds(c.fechado).close();
        Dataset& t = ds(c.dataset);
        t.open();
        const int64_t antes = contar(c.tabela);
        t.append();
        // Caught by hand because the message has to name the closed state, not just be thrown.
        // ADD_FAILURE does not leave the test, so the cancel below still runs.
        try {
            t.post();
            ADD_FAILURE() << "posted";
        } catch (const mk::Error& e) {
            EXPECT_NE(std::string(e.what()).find("fechado"), std::string::npos) << e.what();
        }
        // The refused record is still pending; cancel drops it before the rows are counted and the
        // next case begins.
        t.cancel();
        EXPECT_EQ(contar(c.tabela), antes);
    }
}

}  // namespace
}  // namespace mk::test
