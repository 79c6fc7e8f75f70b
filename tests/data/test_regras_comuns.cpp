// The common record rules of the data modules, on the real server.
#include "ModulosFixture.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

// Adds to the common fixture the configuration rows that the default values of new records are
// drawn from.
class RegrasComunsTest : public ModulosTest {
protected:
    // Writes fixed keys with UPDATE OR INSERT ... MATCHING, so it works whether or not the rows
    // already exist. Its numbers come back in the expected defaults: the percentages in the
    // PR_BOLETO_ columns, 7 in ID_FUNCAO and contract 900 in ID_LANCAMENTO. Call it before opening
    // the datasets that depend on them.
    void configuracoes() {
        sql("UPDATE OR INSERT INTO CTR_CONFIGURACAO (ID_CONFIGURACAO, PR_JUROS, PR_MULTA, PR_DESCONTO_DIA, "
            "PR_DESCONTO_FIXO, CD_CONTA_ATIVO, CD_CONTA_PASSIVO, CD_CONTA_RECEITAS, CD_CONTA_DESPESAS) "
            "VALUES (1, 0.33, 2, 0.1, 1.5, '1', '2', '3', '4') MATCHING (ID_CONFIGURACAO)");
        sql("UPDATE OR INSERT INTO CRM_CONFIGURACAO (ID_CONFIGURACAO, ID_FUNCAO_ATENDENTE) VALUES (1, 7) "
            "MATCHING (ID_CONFIGURACAO)");
        sql("UPDATE OR INSERT INTO CTR_CONTRATOS_CLIENTES (ID_CONTRATO, TX_DESCRICAO) VALUES (900, 'Contrato') "
            "MATCHING (ID_CONTRATO)");
    }
};

// Every dataset that draws a key takes the next value of its counter, and the counter holds it at once.
TEST_F(RegrasComunsTest, ChaveDoContadorEmTodosOsDatasets) {
    int testados = 0;
    // The casts bring the three modules to one pointer type, which the braced list needs in order
    // to deduce its element type.
    for (ModuloDados* m : {static_cast<ModuloDados*>(customer.get()), static_cast<ModuloDados*>(controller.get()),
                           static_cast<ModuloDados*>(cable.get())}) {
        for (const std::string& nome : m->nomesDatasets()) {
            const DefinicaoDataset& d = m->definicao(nome);
            Dataset& t = m->tbl(nome);
            ASSERT_TRUE(t.open()) << m->nome() << "." << nome;   // every statement runs on the schema
            // A dataset without a counter is only checked for opening; it skips the key test and
            // is left open.
            if (d.contador.empty()) continue;
            SCOPED_TRACE(m->nome() + "." + nome);
            // The counter must be read before append, because append itself draws the key; no post
            // is involved.
            const int64_t antes = contador(d.contador);
            t.append();
            EXPECT_EQ(t.value(d.chave).asInt64(), antes + 1);
            EXPECT_EQ(contador(d.contador), antes + 1);
            // The row is dropped but the number stays spent, so running this loop advances each
            // counter by one.
            t.cancel();
            t.close();
            ++testados;
        }
    }
    // Keeps the test from passing with nothing checked: if the definitions lost their counters,
    // the loop would skip every dataset without a failure.
    EXPECT_GT(testados, 50);
}

// Counter names that differ from the table, and datasets that share a table's counter.
TEST_F(RegrasComunsTest, ContadoresComNomesProprios) {
    struct Caso {
        const char* dataset;
        const char* chave;
        const char* contador;
        const char* tabela;   // the counter named like the table, which must not move
    };
    // The first two counters are named differently from their tables. In the others both names
    // agree, and the last four datasets form two pairs that share one counter.
    const Caso casos[] = {
        {"dtmCable.tblObservacoes", "ID_OBSERVACAO", "CAB_OBSERVACAO", "CAB_OBSERVACOES"},
        {"dtmCustomer.tblAcoes", "ID_ACAO", "CRM_ACAO", "CRM_ACOES"},
        {"dtmCustomer.tblAtendentes", "ID_FUNCIONARIO", "HMN_FUNCIONARIOS", "HMN_FUNCIONARIOS"},
        {"dtmController.tblRecebimentos", "ID_RECEBIMENTO", "CTR_RECEBIMENTOS", "CTR_RECEBIMENTOS"},
        {"dtmController.tblContratosRecebimentos", "ID_RECEBIMENTO", "CTR_RECEBIMENTOS", "CTR_RECEBIMENTOS"},
        {"dtmController.tblPrazosRecebimentoParc", "ID_PRAZORECEBIMENTO", "CTR_PRAZOSRECEBIMENTO", "CTR_PRAZOSRECEBIMENTO"},
        {"dtmController.tblPrazosRecebimentoFixo", "ID_PRAZORECEBIMENTO", "CTR_PRAZOSRECEBIMENTO", "CTR_PRAZOSRECEBIMENTO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dataset);
        const int64_t antes = contador(c.contador);
        // Where the two names agree, the counter does move, so the check that the table's own
        // counter stands still applies only when they differ.
        const bool outro = std::string(c.tabela) != c.contador;
        const int64_t tabelaAntes = contador(c.tabela);
        Dataset& t = aberto(c.dataset);
        t.append();
        t.cancel();   // a cancelled row spends its key all the same
        t.append();
        // The first append took antes + 1 and lost it to the cancel; the second takes antes + 2.
        EXPECT_EQ(t.value(c.chave).asInt64(), antes + 2);
        EXPECT_EQ(contador(c.contador), antes + 2);
        if (outro) EXPECT_EQ(contador(c.tabela), tabelaAntes);
        t.cancel();
    }
    // consecutive keys from the shared counter
    Dataset& a = aberto("dtmController.tblRecebimentos");
    Dataset& b = aberto("dtmController.tblContratosRecebimentos");
    a.append();
    b.append();
    EXPECT_EQ(b.value("ID_RECEBIMENTO").asInt64(), a.value("ID_RECEBIMENTO").asInt64() + 1);
    a.cancel();
    b.cancel();
}

TEST_F(RegrasComunsTest, ValoresPadraoDeUmaLinhaNova) {
    configuracoes();
    // The returned dataset is not used here; it is opened because the default of 7 for ID_FUNCAO
    // comes from this configuration.
    aberto("dtmCustomer.tblConfiguracao");
    Dataset& contratos = aberto("dtmController.tblContratosClientes");
    // The contract must be the current row before an instalment is appended, since the new row
    // takes its ID_LANCAMENTO, 900, from it.
    ASSERT_TRUE(contratos.locate("ID_CONTRATO", 900));

    // This is the fixture's date at midnight. Columns that expect agora keep the full time,
    // DT_EMISSAO keeps hours and minutes only, and HR_HISTORICO holds "14:37" as text.
    const DateTime hoje = DateTime::ofDate(2024, 3, 15);
    struct Caso {
        const char* dataset;
        const char* coluna;
        Value esperado;
    };
    const Caso casos[] = {
        {"dtmCable.tblContratos", "NR_PONTOS", 1},
        {"dtmCable.tblContratos", "TP_SITUACAO", "P"},
        {"dtmCable.tblPlanos", "TP_INSTALACAO", "C"},
        {"dtmCable.tblPlanos", "TP_SITUACAO", "A"},
        {"dtmCable.tblServicos", "TP_ALTERACAO", "E"},
        {"dtmCable.tblServicos", "TP_PLANO_NOVO", "N"},
        {"dtmCable.tblServicos", "TP_ADICIONAL", "N"},
        {"dtmCable.tblServicos", "VL_SERVICO", 0.0},
        {"dtmCable.tblServicos", "NR_PARCELAS", 0},
        {"dtmCable.tblOrdens", "TP_SITUACAO", "A"},
        {"dtmCable.tblOrdens", "TP_INSTALACAO", "C"},
        {"dtmCable.tblOrdens", "DT_EMISSAO", DateTime::ofDate(2024, 3, 15, 14, 37, 0)},
        {"dtmCable.tblGrupos", "TP_SITUACAO", "A"},
        {"dtmController.tblClientes", "TP_CADASTRO", "O"},
        {"dtmController.tblClientes", "TP_TABELA", "A"},
        {"dtmController.tblClientes", "DT_CADASTRO", hoje},
        {"dtmController.tblClientes", "TP_ENT_PRINCIPAL", "S"},
        {"dtmController.tblFornecedores", "DT_CADASTRO", agora},
        {"dtmController.tblPlanoContas", "TP_APROPRIACAO", "D"},
        {"dtmController.tblCentrosCusto", "TP_CONTABILIZAR", "S"},
        {"dtmController.tblRecebimentos", "DT_LANCAMENTO", hoje},
        {"dtmController.tblRecebimentos", "TP_LANCAMENTO", "CTR"},
        {"dtmController.tblRecebimentos", "PR_BOLETO_JUROS", 0.33},
        {"dtmController.tblRecebimentos", "PR_BOLETO_MULTA", 2.0},
        {"dtmController.tblRecebimentos", "PR_BOLETO_DESCONTO_DIA", 0.1},
        {"dtmController.tblRecebimentos", "PR_BOLETO_DESCONTO_FIXO", 1.5},
        {"dtmController.tblContratosRecebimentos", "ID_LANCAMENTO", 900},
        {"dtmController.tblContratosRecebimentos", "TP_LANCAMENTO", "CNC"},
        {"dtmController.tblPrazosRecebimentoParc", "TP_PRAZO", "P"},
        {"dtmController.tblPrazosRecebimentoParc", "NR_PRAZO_1", 1},
        {"dtmController.tblPrazosRecebimentoFixo", "TP_PRAZO", "F"},
        {"dtmCustomer.tblPotenciais", "DT_CADASTRO", agora},
        {"dtmCustomer.tblPotenciaisHistorico", "DT_HISTORICO", hoje},
        {"dtmCustomer.tblPotenciaisHistorico", "HR_HISTORICO", "14:37"},
        {"dtmCustomer.tblClientesHistorico", "HR_HISTORICO", "14:37"},
        {"dtmCustomer.tblAtendentes", "ID_FUNCAO", 7},
        {"dtmCustomer.tblAtendentes", "TP_SITUACAO", "A"},
    };
    for (const Caso& c : casos) {
        Dataset& t = aberto(c.dataset);
        t.append();
        EXPECT_TRUE(t.value(c.coluna).sameAs(c.esperado))
            << c.dataset << "." << c.coluna << " = " << t.value(c.coluna).asString() << ", expected "
            << c.esperado.asString();
        // The defaults are there right after append, so nothing is posted; the cancel ends the
        // insertion before the next case uses the same dataset.
        t.cancel();
    }
}

// A detail row added while its master is being inserted stores the master first (with its number
// and stamps) and leaves it in editing; the detail takes the master's key.
TEST_F(RegrasComunsTest, MestrePrimeiro) {
    // The two key names are kept apart because the master's key column and the detail's link
    // column are read from different datasets, even though they have the same name in the cases
    // below.
    struct Caso {
        const char* mestre;
        const char* detalhe;
        const char* chaveMestre;
        const char* vinculo;
        const char* tabelaMestre;
        const char* tabelaDetalhe;
        const char* chaveDetalhe;
    };
    const Caso casos[] = {
        {"dtmController.tblClientes", "dtmController.tblClientesContatos", "ID_CLIENTE", "ID_CLIENTE", "CTR_CLIENTES",
         "CTR_CLIENTES_CONTATOS", "ID_CONTATO"},
        {"dtmController.tblClientes", "dtmCable.tblContratos", "ID_CLIENTE", "ID_CLIENTE", "CTR_CLIENTES",
         "CAB_CONTRATOS", "ID_CONTRATO"},
        {"dtmController.tblClientes", "dtmCable.tblAjustes", "ID_CLIENTE", "ID_CLIENTE", "CTR_CLIENTES", "CAB_AJUSTES",
         "ID_AJUSTE"},
        {"dtmCable.tblPlanos", "dtmCable.tblPlanosValores", "ID_PLANO", "ID_PLANO", "CAB_PLANOS", "CAB_PLANOS_VALORES",
         "ID_VALOR"},
        {"dtmController.tblIndices", "dtmController.tblIndicesPercentuais", "ID_INDICE", "ID_INDICE", "CTR_INDICES",
         "CTR_INDICES_PERCENTUAIS", "ID_PERCENTUAL"},
        {"dtmController.tblFornecedores", "dtmController.tblFornecedoresContatos", "ID_FORNECEDOR", "ID_FORNECEDOR",
         "CTR_FORNECEDORES", "CTR_FORNECEDORES_CONTATOS", "ID_CONTATO"},
        {"dtmCustomer.tblPotenciais", "dtmCustomer.tblPotenciaisHistorico", "ID_POTENCIAL", "ID_POTENCIAL",
         "CRM_POTENCIAIS", "CRM_POTENCIAIS_HISTORICO", "ID_HISTORICO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.detalhe);
        Dataset& m = aberto(c.mestre);
        Dataset& d = aberto(c.detalhe);
        m.append();
        // The key is drawn on append, so it is known while the table still has no such row; the
        // count of 0 below confirms that.
        const int64_t chave = m.value(c.chaveMestre).asInt64();
        const std::string sqlMestre = std::string("SELECT COUNT(*) FROM ") + c.tabelaMestre + " WHERE " + c.chaveMestre + " = ?";
        EXPECT_EQ(valor(sqlMestre, {chave}).asInt64(), 0);

        // This append is what triggers the storing of the master. Without it the detail would
        // refer to a key that is not in the master's table yet.
        d.append();
        EXPECT_EQ(valor(sqlMestre, {chave}).asInt64(), 1) << "master stored first";
        // The master goes to Edit and not to Browse, so the user can go on typing in it and a
        // later post updates the row already stored.
        EXPECT_EQ(m.state(), DatasetState::Edit);
        EXPECT_EQ(m.value(c.chaveMestre).asInt64(), chave);
        // A filled stamp shows that this early storing went through the master's posting rules and
        // was not a bare insert.
        EXPECT_FALSE(valor(std::string("SELECT DT_ATUALIZACAO FROM ") + c.tabelaMestre + " WHERE " + c.chaveMestre +
                           " = ?", {chave}).isNull());
        EXPECT_EQ(d.value(c.vinculo).asInt64(), chave);
        const int64_t chaveDetalhe = d.value(c.chaveDetalhe).asInt64();
        ASSERT_TRUE(d.post());
        EXPECT_EQ(valor(std::string("SELECT ") + c.vinculo + " FROM " + c.tabelaDetalhe + " WHERE " + c.chaveDetalhe +
                        " = ?", {chaveDetalhe}).asInt64(), chave);
        // The detail shows only the rows of its current master, so exactly the new one is counted.
        EXPECT_EQ(d.recordCount(), 1);
        // The master is still in editing and has to be posted before the next case, which may
        // append to the same dataset again.
        ASSERT_TRUE(m.post());
    }
    // the customer got its code when it was stored first
    Dataset& clientes = ds("dtmController.tblClientes");
    EXPECT_FALSE(clientes.value("CD_CLIENTE").isNull());

    // without the rule a master being inserted stays so
    Dataset& cli = aberto("dtmController.tblClientes");
    Dataset& atend = aberto("dtmCable.tblAtendimentos");
    cli.append();
    // This dataset also belongs to the cable module, but it has no master-first rule, so appending
    // to it leaves the customer unsaved.
    atend.append();
    EXPECT_EQ(cli.state(), DatasetState::Insert);
    atend.cancel();
    cli.cancel();
}

// Document numbers: on a new row only; "if empty" keeps a typed code, "always" replaces it; a numbering
// switched off gives nothing; a counter that is not a number abandons the post.
TEST_F(RegrasComunsTest, NumeroDoDocumento) {
    // With the table emptied each numbering starts at 00001; the later query for CAB_PLANOS shows
    // that its row is there again once numbers have been drawn.
    sql("DELETE FROM SIS_NUMERACAO");
    // Orders cannot be posted without an attendant, so one is needed before the loop.
    sql("INSERT INTO CAB_ATENDENTES (ID_ATENDENTE, TX_NOME) VALUES (500, 'Ana')");
    struct Caso {
        const char* dataset;
        const char* coluna;
        const char* digitado;   // nullptr: left empty
        const char* esperado;   // nullptr: empty
    };
    // Plans, orders and customers keep a typed code; suppliers replace it, so "F-9" becomes 00001.
    // Order matters, as the cases share the numbering of their table: "P-7" uses up 00001, and the
    // two plans left empty get 00002 and 00003.
    const Caso casos[] = {
        {"dtmCable.tblPlanos", "CD_PLANO", "P-7", "P-7"},   // draws 00001 all the same
        {"dtmCable.tblPlanos", "CD_PLANO", nullptr, "00002"},
        {"dtmCable.tblPlanos", "CD_PLANO", nullptr, "00003"},
        {"dtmCable.tblOrdens", "CD_ORDEM", nullptr, "00001"},
        {"dtmCable.tblOrdens", "CD_ORDEM", "OS-1", "OS-1"},
        {"dtmController.tblClientes", "CD_CLIENTE", nullptr, "00001"},
        {"dtmController.tblClientes", "CD_CLIENTE", "777", "777"},
        {"dtmController.tblFornecedores", "CD_FORNECEDOR", "F-9", "00001"},
        {"dtmController.tblFornecedores", "CD_FORNECEDOR", nullptr, "00002"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.dataset) + " " + (c.digitado ? c.digitado : "(empty)"));
        Dataset& t = aberto(c.dataset);
        t.append();
        // Asking for the field first lets one loop serve all the tables, including those without
        // an attendant column.
        if (t.hasField("ID_ATENDENTE")) t.setValue("ID_ATENDENTE", 500);
        if (c.digitado) t.setValue(c.coluna, c.digitado);
        ASSERT_TRUE(t.post());
        EXPECT_EQ(t.value(c.coluna).asString(), c.esperado ? c.esperado : "");
    }
    // a typed code wins, but its number was drawn all the same and stays in the module's buffer
    EXPECT_EQ(cable->bufferNumeracao(), "00002");
    EXPECT_EQ(controller->bufferNumeracao(), "00002");

    // editing an existing row draws no key and no number; only the stamps change
    Dataset& planos = ds("dtmCable.tblPlanos");
    // The dataset is still on the last plan posted by the loop, the one with code 00003.
    const int64_t chave = planos.value("ID_PLANO").asInt64();
    // This counter supplies the ID_PLANO keys; the codes come from SIS_NUMERACAO. Both are
    // checked, because an edit must move neither.
    const int64_t codigos = contador("CAB_PLANOS");
    // The clock moves to the next day so that the new stamp can be told apart from the one written
    // on insertion.
    agora = DateTime::ofDate(2024, 3, 16, 8, 0, 0);
    planos.edit();
    planos.setValue("TX_DESCRICAO", "Plano editado");
    ASSERT_TRUE(planos.post());
    EXPECT_EQ(valor("SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'CAB_PLANOS'").asString(), "00003");
    EXPECT_EQ(contador("CAB_PLANOS"), codigos);
    EXPECT_EQ(valor("SELECT CD_PLANO FROM CAB_PLANOS WHERE ID_PLANO = ?", {chave}).asString(), "00003");
    EXPECT_TRUE(valor("SELECT DT_ATUALIZACAO FROM CAB_PLANOS WHERE ID_PLANO = ?", {chave}).sameAs(agora));

    // numbering switched off: the code stays empty
    sql("UPDATE SIS_NUMERACAO SET TP_AUTOMATICO = 'N' WHERE TX_TABELA = 'CAB_PLANOS'");
    planos.append();
    ASSERT_TRUE(planos.post());
    // The post succeeds without a code: numbering switched off is not an error.
    EXPECT_TRUE(planos.value("CD_PLANO").isNull());

    // a counter that does not hold a number: conversion error, the row stays as typed
    sql("UPDATE SIS_NUMERACAO SET TP_AUTOMATICO = 'S', CD_NUMERACAO = 'abc' WHERE TX_TABELA = 'CAB_PLANOS'");
    planos.append();
    planos.setValue("TX_DESCRICAO", "Sem número");
    // The exception comes from post and not from append, so the code, unlike the key, is drawn
    // only when the row is stored.
    EXPECT_THROW(planos.post(), ConversionError);
    // The failed post must leave the row in insertion, so that the user can correct or cancel it
    // without typing it again.
    EXPECT_EQ(planos.state(), DatasetState::Insert);
    EXPECT_EQ(planos.value("TX_DESCRICAO").asString(), "Sem número");
    planos.cancel();
}

// Stamps are written last, after the dataset's own checks, with the user and the computer's clock.
TEST_F(RegrasComunsTest, CarimbosPorUltimo) {
    servicos.idUsuario = 7;
    Value usuarioVisto, dataVista;
    // This check runs among the dataset's own rules before posting and records what they can see:
    // both columns are still null, so the stamps come after them. It holds references to the two
    // locals and is valid only for posts made within this test.
    cable->regras("tblCancelamentos").antesPostar.push_back([&](Dataset& d) {
        usuarioVisto = d.value("ID_USUARIO");
        dataVista = d.value("DT_ATUALIZACAO");
    });
    Dataset& t = aberto("dtmCable.tblCancelamentos");
    t.append();
    t.setValue("TX_DESCRICAO", "Mudança");
    ASSERT_TRUE(t.post());
    EXPECT_TRUE(usuarioVisto.isNull());
    EXPECT_TRUE(dataVista.isNull());
    const int64_t chave = t.value("ID_CANCELAMENTO").asInt64();
    Rows r = con().run("SELECT ID_USUARIO, DT_ATUALIZACAO, TP_SITUACAO FROM CAB_CANCELAMENTOS WHERE ID_CANCELAMENTO = ?",
                       {chave});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asInt64(), 7);
    EXPECT_TRUE(r.rows[0][1].sameAs(agora));
    EXPECT_EQ(r.rows[0][2].asString(), "A");

    // a dataset without the stamp rule leaves them alone
    Dataset& trab = aberto("dtmCable.tblTrabalhos");
    trab.append();
    trab.setValue("ID_TRABALHOS", 1);
    ASSERT_TRUE(trab.post());
    // The row itself was stored, so a null here means that the stamp was not written.
    EXPECT_TRUE(valor("SELECT DT_ATUALIZACAO FROM CAB_TRABALHOS WHERE ID_TRABALHOS = 1").isNull());
}

// A key is drawn on insertion: a cancelled insert consumes it.
TEST_F(RegrasComunsTest, InsercaoCanceladaConsomeAChave) {
    Dataset& t = aberto("dtmCable.tblModems");
    const int64_t antes = contador("CAB_MODEMS");
    t.append();
    EXPECT_EQ(t.value("ID_MODEM").asInt64(), antes + 1);
    t.cancel();
    t.append();
    EXPECT_EQ(t.value("ID_MODEM").asInt64(), antes + 2);
    ASSERT_TRUE(t.post());
    // The cancelled number stays as a gap in the table: antes + 1 has no row, and the row posted
    // afterwards has antes + 2.
    EXPECT_EQ(contar("CAB_MODEMS WHERE ID_MODEM = " + std::to_string(antes + 1)), 0);
    EXPECT_EQ(contar("CAB_MODEMS WHERE ID_MODEM = " + std::to_string(antes + 2)), 1);
}

// Required columns are checked when the row is stored; the row stays in insertion.
TEST_F(RegrasComunsTest, OrdemSemAtendenteRecusada) {
    Dataset& t = aberto("dtmCable.tblOrdens");
    t.append();
    // A try block is used instead of EXPECT_THROW because the text of the message is checked as
    // well. ADD_FAILURE only records the failure and does not throw, so the handler below does not
    // swallow it.
    try {
        t.post();
        ADD_FAILURE() << "posted without an attendant";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), W("Campo 'ID_ATENDENTE' deve ter um valor"));
    }
    EXPECT_EQ(t.state(), DatasetState::Insert);
    sql("UPDATE OR INSERT INTO CAB_ATENDENTES (ID_ATENDENTE, TX_NOME) VALUES (501, 'Bia') MATCHING (ID_ATENDENTE)");
    // The same unsaved row is completed and posted again; the refused post neither lost it nor
    // ended the insertion.
    t.setValue("ID_ATENDENTE", 501);
    EXPECT_TRUE(t.post());
    EXPECT_EQ(t.state(), DatasetState::Browse);
}

// Lookup fields resolve through the open datasets they name; a missing row gives an empty text.
TEST_F(RegrasComunsTest, CamposDeBusca) {
    sql("INSERT INTO CAB_PLANOS (ID_PLANO, TX_DESCRICAO, TP_INSTALACAO) VALUES (800, 'TV Total', 'M')");
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME) VALUES (800, 'Lia')");
    sql("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, ID_PLANO) VALUES (800, 800, 800)");
    // Contract 801 has no plan and provides the case of a lookup that finds nothing.
    sql("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE) VALUES (801, 800)");
    Dataset& clientes = aberto("dtmController.tblClientes");
    // Contracts are a detail of the customer, so the customer has to be the current row before
    // they are opened; otherwise the two contracts would not be listed.
    ASSERT_TRUE(clientes.locate("ID_CLIENTE", 800));
    Dataset& contratos = aberto("dtmCable.tblContratos");   // detail of the customer
    ASSERT_EQ(contratos.recordCount(), 2);
    ASSERT_TRUE(contratos.locate("ID_CONTRATO", 800));
    EXPECT_EQ(contratos.value("TX_PLANO").asString(), "");      // tblPlanos is closed
    aberto("dtmCable.tblPlanos");
    // The refresh makes the contracts resolve their lookups again now that tblPlanos is open, and
    // the row is located anew before it is read.
    contratos.refresh();
    ASSERT_TRUE(contratos.locate("ID_CONTRATO", 800));
    EXPECT_EQ(contratos.value("TX_PLANO").asString(), "TV Total");
    EXPECT_EQ(contratos.value("TP_INSTALACAO").asString(), "M");
    ASSERT_TRUE(contratos.locate("ID_CONTRATO", 801));
    EXPECT_EQ(contratos.value("TX_PLANO").asString(), "");
    EXPECT_TRUE(contratos.value("TP_INSTALACAO").isNull());

    // with no customer selected the subscriber details are empty
    clientes.close();
    contratos.open();
    EXPECT_EQ(contratos.recordCount(), 0);
}

}  // namespace
}  // namespace mk::test
