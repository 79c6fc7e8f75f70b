// Start-up work of the cable data module on an empty database, and the cable rules of its datasets.
#include "ModulosFixture.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk::test {
namespace {

class CaboInicioTest : public ModulosTest {};

// One row that the start-up work is expected to put in CAB_SERVICOS. In flags each letter belongs
// to one column in the order listed below: "ATASNNSNNNE" means TP_ASSINANTE A, TP_INSTALACAO T,
// TP_CONTRATO A, TP_CONEXAO S, TP_ENDERECO_NOVO S, TP_ALTERACAO E and N in the others.
struct ServicoEsperado {
    const char* descricao;
    int tipo;   // 0: empty
    // TP_ASSINANTE, TP_INSTALACAO, TP_CONTRATO, TP_CONEXAO, TP_DESCONEXAO, TP_ENDERECO_ATUAL,
    // TP_ENDERECO_NOVO, TP_PLANO_ATUAL, TP_PLANO_NOVO, TP_ADICIONAL, TP_ALTERACAO
    const char* flags;
    double valor;
};

// The order of the rows matters: the row at position i is compared with the service whose key is i
// + 1, so COLOCAR TRAP, third here, must have ID_SERVICO 3.
const ServicoEsperado kServicos[] = {
    {"ALTERAÇÃO CONTRATUAL", 9, "NNNNNNNNNNE", 0},
    {"CHUVISCOS", 5, "NNNNNNNNNNE", 0},
    {"COLOCAR TRAP", 0, "NNNNNNNNNNE", 0},
    {"CONEXÃO MUDANÇA DE ENDEREÇO", 9, "ATASNNSNNNE", 50},
    {"DESCONEXÃO CANCELAMENTO", 2, "ITXNSNNNNNA", 0},
    {"DESCONEXÃO CANCELAMENT0 INTERNET", 2, "NIXNSNNNNNA", 0},
    {"DESCONEXÃO FALTA DE PAGAMENTO", 0, "BTCNSNNNNNE", 0},
    {"DESCONEXÃO MUDANÇA DE ENDEREÇO", 9, "ITINSNNNNNA", 0},
    {"DESCONEXÃO TEMPORÁRIA", 9, "ITINSNNNNNA", 0},
    {"INSTALAÇÃO TV", 6, "ACASNNNNNNE", 0},
    {"INSTALAÇÃO INTERNET", 6, "AIASNNNNNNE", 0},
    {"INSTALAÇÃO PONTO ADICIONAL", 9, "NCNNNNNNNSE", 50},
    {"MUDANÇA DE PACOTE TV", 9, "NCANNNNSSNE", 0},
    {"MUDANÇA DE PACOTE INTERNET", 9, "NIANNNNSSNE", 0},
    {"MUDANÇA PONTO INTERNO TV", 9, "NNNNNNNNNNE", 25},
    {"MUDANÇA PONTO INTERNO INTERNET", 9, "NNNNNNNNNNE", 25},
    {"RECLAMAÇÕES VARIADAS", 5, "NNNNNNNNNNE", 0},
    {"RECLAMAÇÕES DECODIFICADOR", 5, "NNNNNNNNNNE", 0},
    {"RECLAMAÇÕES INTERNET", 5, "NNNNNNNNNNE", 0},
    {"RECONEXÃO", 9, "ATANNNNNNNE", 20},
    {"RECONEXÃO PAGAMENTO", 9, "ATANNNNNNNE", 20},
    {"REINSTALAÇÃO", 0, "NTNNNNNNNNE", 0},
    {"SEM SINAL", 5, "NNNNNNNNNNE", 0},
    {"SINTONIA", 9, "NCNNNNNNNNE", 5},
    {"VISTORIA", 0, "NNNNNNNNNNE", 0},
};

// Position plus one is the key of the type and also the number used in ServicoEsperado::tipo: 9 is
// "Solicitação de serviço", 5 is "Solicitação de reparo".
const char* const kTipos[] = {
    "Informações ou esclarecimentos", "Desativação do serviço", "Erro em cobrança", "Interrupção de sinal",
    "Solicitação de reparo", "Instalação de serviço", "Reclamação de conteúdo da programação",
    "Reclamação indevida", "Solicitação de serviço", "Outras reclamações", "Recebimento de Cobrança",
};

// One test: the database of this suite starts empty and every step depends on the one before.
TEST_F(CaboInicioTest, PrimeiraESegundaPartida) {
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME) VALUES (1, 'Ana')");
    // Three cases for the sign-up date: contract 1 has just a contract date, contract 2 has
    // neither date, and contract 3 has both. The two dates of contract 3 differ, so overwriting
    // its sign-up date would show.
    sql("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, DT_CONTRATO) VALUES (1, 1, '2009-05-10')");
    sql("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE) VALUES (2, 1)");
    sql("INSERT INTO CAB_CONTRATOS (ID_CONTRATO, ID_CLIENTE, DT_CONTRATO, DT_ADESAO) "
        "VALUES (3, 1, '2010-01-01', '2009-12-01')");

    // SetUp constructs the module but does not run its start-up work, so the rows above can be
    // prepared first.
    cable->DataModuleCreate();

    Rows tipos = con().run("SELECT ID_TIPOATENDIMENTO, CD_TIPOATENDIMENTO, TX_DESCRICAO, DT_ATUALIZACAO "
                           "FROM CAB_TIPOSATENDIMENTO ORDER BY ID_TIPOATENDIMENTO");
    // The size is asserted, not just expected, because the loop below indexes the rows.
    ASSERT_EQ(tipos.rows.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(tipos.rows[i][0].asInt64(), int64_t(i + 1));
        EXPECT_EQ(tipos.rows[i][1].asString(), FormatarZeros(int64_t(i + 1), 2));
        EXPECT_EQ(win1252ToUtf8(tipos.rows[i][2].asString()), kTipos[i]);
        EXPECT_FALSE(tipos.rows[i][3].isNull());
    }
    // The counter holds the last key given out, not the next free one.
    EXPECT_EQ(contador("CAB_TIPOSATENDIMENTO"), 11);

    Rows areas = con().run("SELECT ID_AREA, TX_DESCRICAO FROM CAB_AREAS ORDER BY ID_AREA");
    const char* const nomesAreas[] = {"SAC", "Gerência", "Cobrança", "Técnica"};
    ASSERT_EQ(areas.rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(areas.rows[i][0].asInt64(), int64_t(i + 1));
        EXPECT_EQ(win1252ToUtf8(areas.rows[i][1].asString()), nomesAreas[i]);
    }

    Rows serv = con().run(
        "SELECT ID_SERVICO, TX_DESCRICAO, ID_TIPOATENDIMENTO, TP_ASSINANTE, TP_INSTALACAO, TP_CONTRATO, TP_CONEXAO, "
        "TP_DESCONEXAO, TP_ENDERECO_ATUAL, TP_ENDERECO_NOVO, TP_PLANO_ATUAL, TP_PLANO_NOVO, TP_ADICIONAL, "
        "TP_ALTERACAO, VL_SERVICO, TP_SITUACAO, TP_PARCELADO, NR_PARCELAS, ID_USUARIO, DT_ATUALIZACAO "
        "FROM CAB_SERVICOS ORDER BY ID_SERVICO");
    ASSERT_EQ(serv.rows.size(), 25u);
    for (size_t i = 0; i < 25; ++i) {
        const auto& r = serv.rows[i];
        const ServicoEsperado& e = kServicos[i];
        SCOPED_TRACE(e.descricao);
        EXPECT_EQ(r[0].asInt64(), int64_t(i + 1));
        EXPECT_EQ(win1252ToUtf8(r[1].asString()), e.descricao);
        // A 0 in the table must be NULL in the database, not a stored zero.
        if (e.tipo) EXPECT_EQ(r[2].asInt64(), e.tipo);
        else EXPECT_TRUE(r[2].isNull());
        std::string flags;
        // Columns 3 to 13 of the query are the eleven letters from TP_ASSINANTE to TP_ALTERACAO.
        // The query, this range and the flags strings have to change together.
        for (size_t k = 3; k <= 13; ++k) flags += r[k].asString();
        EXPECT_EQ(flags, e.flags);
        EXPECT_EQ(r[14].asFloat(), e.valor);
        EXPECT_EQ(r[15].asString(), "A");
        EXPECT_EQ(r[16].asString(), "N");
        EXPECT_EQ(r[17].asInt64(), 0);
        EXPECT_EQ(r[18].asInt64(), 0);
        // The change time comes from the fixture's fixed clock, which is why an exact comparison
        // works.
        EXPECT_TRUE(r[19].sameAs(agora));
    }

    // sign-up date completed from the contract date; an empty contract date leaves it empty
    EXPECT_TRUE(valor("SELECT DT_ADESAO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 1").sameAs(DateTime::ofDate(2009, 5, 10)));
    EXPECT_TRUE(valor("SELECT DT_ADESAO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 2").isNull());
    EXPECT_TRUE(valor("SELECT DT_ADESAO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 3").sameAs(DateTime::ofDate(2009, 12, 1)));

    // LIST joins the values of all rows, so "1" proves both that there is a single row and that
    // its key is 1.
    EXPECT_EQ(valor("SELECT LIST(ID_CONFIGURACAO) FROM CAB_CONFIGURACAO").asString(), "1");
    EXPECT_TRUE(cable->tbl("tblConfiguracao").active());
    EXPECT_FALSE(cable->tbl("tblServicos").active());

    // a second start adds nothing
    sql("UPDATE CAB_CONTRATOS SET DT_ADESAO = NULL WHERE ID_CONTRATO = 1");
    // The new module is constructed before the assignment destroys the old one, so for a moment
    // both exist on the same registry.
    cable = std::make_unique<TdtmCable>(con(), servicos, registro);
    cable->DataModuleCreate();
    EXPECT_EQ(contar("CAB_TIPOSATENDIMENTO"), 11);
    EXPECT_EQ(contar("CAB_AREAS"), 4);
    EXPECT_EQ(contar("CAB_SERVICOS"), 25);
    EXPECT_EQ(contar("CAB_CONFIGURACAO"), 1);
    // Unchanged counters show that the second start did not even draw keys for the tables already
    // filled.
    EXPECT_EQ(contador("CAB_TIPOSATENDIMENTO"), 11);
    EXPECT_EQ(contador("CAB_SERVICOS"), 25);
    // Completing the sign-up date is not tied to filling empty tables: the date cleared above is
    // set again although nothing was inserted.
    EXPECT_TRUE(valor("SELECT DT_ADESAO FROM CAB_CONTRATOS WHERE ID_CONTRATO = 1").sameAs(DateTime::ofDate(2009, 5, 10)));

    // a table emptied later is filled again, with new keys
    sql("DELETE FROM CAB_AREAS");
    cable->DataModuleCreate();
    // The counter stayed at 4 when the rows were deleted, so the four areas return as 5 to 8. The
    // inner ORDER BY hands the rows to LIST in key order.
    EXPECT_EQ(valor("SELECT LIST(ID_AREA) FROM (SELECT ID_AREA FROM CAB_AREAS ORDER BY ID_AREA)").asString(), "5,6,7,8");
}

// Issue time, status text and first line of an observation.
TEST_F(CaboInicioTest, RegrasDasOrdensEObservacoes) {
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME) VALUES (10, 'Bia')");
    sql("INSERT INTO CAB_ATENDENTES (ID_ATENDENTE, TX_NOME) VALUES (10, 'Caio')");
    Dataset& clientes = aberto("dtmController.tblClientes");
    // The order appended below never sets a client. It takes 10 from the record made current here,
    // so this has to come before the append.
    ASSERT_TRUE(clientes.locate("ID_CLIENTE", 10));

    // Seconds and milliseconds are set to show that the issue time is cut to the minute:
    // 9:05:59.750 becomes 9:05:00 and is not rounded up to 9:06.
    agora = DateTime::ofDate(2024, 3, 15, 9, 5, 59, 750);
    Dataset& ordens = aberto("dtmCable.tblOrdens");
    aberto("dtmCable.tblAtendentes");
    ordens.append();
    // Read before the post, so these values are already set by the append.
    EXPECT_EQ(ordens.value("DT_EMISSAO").asDateTime(), DateTime::ofDate(2024, 3, 15, 9, 5, 0));
    EXPECT_EQ(ordens.value("TX_SITUACAO").asString(), "Aguardando");
    ordens.setValue("ID_ATENDENTE", 10);
    ASSERT_TRUE(ordens.post());
    EXPECT_EQ(valor("SELECT ID_CLIENTE FROM CAB_ORDENS WHERE ID_ORDEM = ?", {ordens.value("ID_ORDEM")}).asInt64(), 10);
    // The test sets just ID_ATENDENTE; the name follows from the attendant's record.
    EXPECT_EQ(ordens.value("TX_ATENDENTE").asString(), "Caio");

    const std::pair<const char*, const char*> situacoes[] = {{"I", "Impressa"}, {"E", "Encerrada"}, {"X", "Cancelada"}};
    for (auto [tp, texto] : situacoes) {
        ordens.edit();
        ordens.setValue("TP_SITUACAO", tp);
        ASSERT_TRUE(ordens.post());
        EXPECT_EQ(ordens.value("TX_SITUACAO").asString(), texto);
    }
    ordens.edit();
    // An empty status gives an empty text, not the "Aguardando" of a new order.
    ordens.setValue("TP_SITUACAO", Value());
    ASSERT_TRUE(ordens.post());
    EXPECT_EQ(ordens.value("TX_SITUACAO").asString(), "");

    // The two texts sit on both sides of the limit: 60 characters are shown whole, while 61 are
    // cut to the first 60 and followed by "...".
    const std::string sessenta(60, 'o');
    sql("INSERT INTO CAB_OBSERVACOES (ID_OBSERVACAO, ID_CLIENTE, TX_OBSERVACAO, DT_ATUALIZACAO) VALUES "
        "(1, 10, ?, '2024-01-01')", {sessenta});
    sql("INSERT INTO CAB_OBSERVACOES (ID_OBSERVACAO, ID_CLIENTE, TX_OBSERVACAO, DT_ATUALIZACAO) VALUES "
        "(2, 10, ?, '2024-02-01')", {sessenta + "p"});
    Dataset& obs = ds("dtmCable.tblObservacoes");   // opened with its master, read again
    // The open is called outright because aberto() skips it for a dataset that is already active,
    // and the two rows inserted by SQL have to be read.
    obs.open();
    ASSERT_EQ(obs.recordCount(), 2);
    EXPECT_EQ(obs.value("ID_OBSERVACAO").asInt64(), 2);   // newest change first
    EXPECT_EQ(obs.value("TX_LINHA_1").asString(), sessenta + "...");
    obs.next();
    EXPECT_EQ(obs.value("TX_LINHA_1").asString(), sessenta);
}

}  // namespace
}  // namespace mk::test
