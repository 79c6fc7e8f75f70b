// Demonstration data: the script is reproducible, loads into a database made from the schema on
// the server, and holds what the tools work on (both bases, protocols, slips, adjustments).
#include <gtest/gtest.h>

#include <sstream>

#include "demo/DemoData.h"
#include "support/TestDatabase.h"
#include "util/Errors.h"
#include "util/Text.h"

using mk::W;
using namespace mk::demo;

namespace {

// Checks the generated demonstration script first as text and then as data in a real database. The
// helpers fix the options, "today" included, so the expected numbers and dates below hold on any
// day. The server fixture loads one script for its tests, and the summary returned by the writer
// serves as the expected counts for the queries. The last test builds its own database, because it
// needs a script with notes.
Opcoes opcoesTeste() {
    Opcoes o;
    o.assinantes = 300;
    o.percentualParalelos = 25;
    o.hoje = mk::DateTime::ofDate(2024, 6, 14);
    return o;
}

// Keeps the whole script in memory, so two runs can be compared as strings. The summary is copied
// out only when the caller passes a place for it.
std::string script(const Opcoes& o, Resumo* resumo = nullptr) {
    std::ostringstream out;
    const Resumo r = escreverScript(out, o);
    if (resumo) *resumo = r;
    return out.str();
}

int64_t count(mk::Connection& c, const std::string& sql) {
    return c.selectValue(sql).asInteger();
}

TEST(DemoDataScript, SameOptionsSameScriptOtherSeedOtherData) {
    const Opcoes o = opcoesTeste();
    EXPECT_EQ(script(o), script(o));
    Opcoes outra = o;
    // The seed must differ from the default one, or both scripts would be equal.
    outra.semente = 7;
    EXPECT_NE(script(o), script(outra));
}

TEST(DemoDataScript, RefusesOptionsOutOfRange) {
    // Each case puts one option out of range and leaves the other two at ordinary values, so a
    // refusal points to that option.
    const struct {
        int assinantes, paralelos, meses;
    } casos[] = {{0, 20, 6}, {400001, 20, 6}, {10, -1, 6}, {10, 101, 6}, {10, 20, -1}, {10, 20, 61}};
    for (const auto& c : casos) {
        Opcoes o = opcoesTeste();
        o.assinantes = c.assinantes;
        o.percentualParalelos = c.paralelos;
        o.mesesCobranca = c.meses;
        std::ostringstream out;
        EXPECT_THROW(escreverScript(out, o), mk::Error) << c.assinantes << " " << c.paralelos << " " << c.meses;
    }
}

TEST(DemoDataScript, CheckDigits) {
    // The argument is the number without its two check digits. For 111444777 the weights 10 to 2
    // sum to 162, which leaves 8 when divided by 11, so the first digit is 11 - 8 = 3. With that
    // digit and the weights 11 to 2 the sum is 204, the remainder 6 and the second digit 5.
    EXPECT_EQ(cpfFormatado(111444777), "111.444.777-35");
    EXPECT_EQ(cpfFormatado(529982247), "529.982.247-25");
    // Twelve digits do not fit in 32 bits, hence the unsigned long long literal.
    EXPECT_EQ(cnpjFormatado(112223330001ull), "11.222.333/0001-81");
}

class DemoDataOnServer : public ::testing::Test {
protected:
    // Runs once for the whole group, since building and loading the database is slow work to
    // repeat. The tests share the result and therefore must only read from it.
    static void SetUpTestSuite() {
        db = new mk::test::TestDatabase();
        db->runScript(script(opcoesTeste(), &resumo));
        // The raw pointer takes over the connection, and TearDownTestSuite has to delete it.
        conn = db->connect().release();
    }
    static void TearDownTestSuite() {
        // The connection goes before the database it is open on.
        delete conn;
        delete db;
    }
    static mk::test::TestDatabase* db;
    static mk::Connection* conn;
    static Resumo resumo;
};
mk::test::TestDatabase* DemoDataOnServer::db = nullptr;
mk::Connection* DemoDataOnServer::conn = nullptr;
Resumo DemoDataOnServer::resumo;

TEST_F(DemoDataOnServer, BothBasesWithTheirAccountsAndContracts) {
    mk::Connection& c = *conn;
    // 25 % of 300 subscribers is 75 for the parallel base, which leaves 225 for the main one.
    EXPECT_EQ(resumo.assinantesPrincipal, 225);
    EXPECT_EQ(resumo.assinantesParalelos, 75);
    // The main base uses identifiers up to 225 and the parallel base starts at 100001, so the two
    // ranges cannot meet.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'O' AND ID_CLIENTE <= 225"), 225);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'P' AND ID_CLIENTE >= 100001"), 75);
    // Every subscriber's own account carries its identifier.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES C JOIN CTR_PLANOCONTAS P ON P.ID_PLANOCONTA = C.ID_CLIENTE "
                       "WHERE C.ID_PLANOCONTA = C.ID_CLIENTE"),
              300);
    // Codes: six digits, unique within each base.
    EXPECT_EQ(count(c, "SELECT COUNT(DISTINCT CD_CLIENTE) FROM CTR_CLIENTES WHERE TP_CADASTRO = 'O'"), 225);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE CHAR_LENGTH(CD_CLIENTE) <> 6"), 0);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CAB_CONTRATOS"), resumo.contratos);
    // At least one contract for each of the 300 subscribers; the query below makes sure that none
    // is left without, which the total alone would not show.
    EXPECT_GE(resumo.contratos, 300);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES C WHERE NOT EXISTS "
                       "(SELECT 1 FROM CAB_CONTRATOS K WHERE K.ID_CLIENTE = C.ID_CLIENTE)"),
              0);
    // Text in Windows-1252 survives the load.
    EXPECT_EQ(c.selectValue("SELECT TX_DESCRICAO FROM CAB_PLANOS WHERE ID_PLANO = 2").asString(), W("TV FAMÍLIA"));
    EXPECT_EQ(c.selectValue("SELECT TX_NOME FROM SIS_EMPRESA").asString(), "TV A CABO VALE DO SOL LTDA");
    EXPECT_EQ(c.selectValue("SELECT CD_VERSAO FROM SIS_VERSAO").asString(), "2.80");
}

TEST_F(DemoDataOnServer, CountersFollowTheKeys) {
    mk::Connection& c = *conn;
    const std::pair<const char*, const char*> tabelas[] = {
        {"CTR_CLIENTES", "ID_CLIENTE"},         {"CTR_PLANOCONTAS", "ID_PLANOCONTA"},
        {"CAB_CONTRATOS", "ID_CONTRATO"},       {"CAB_CONTRATOS_REAJUSTES", "ID_ITEM"},
        {"CAB_ATENDIMENTOS", "ID_ATENDIMENTO"}, {"CTR_RECEBIMENTOS", "ID_RECEBIMENTO"},
        {"CAB_PLANOS", "ID_PLANO"},
    };
    for (const auto& [tabela, chave] : tabelas) {
        const int64_t maximo = count(c, std::string("SELECT MAX(") + chave + ") FROM " + tabela);
        // MAX over an empty table is null and reads as 0, so this also catches a table that was
        // never filled.
        EXPECT_GT(maximo, 0) << tabela;
        // The counter holds the last key in use, not the next free one.
        EXPECT_EQ(count(c, std::string("SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = '") + tabela + "'"),
                  maximo)
            << tabela;
    }
}

TEST_F(DemoDataOnServer, ProtocolsRankTheRecentMainBaseCallsOfEachDay) {
    mk::Connection& c = *conn;
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS"), resumo.atendimentos);
    // The start date lies 180 days before the fixed today of 14 June 2024. Only main-base calls
    // take part in the ranking, and the identifier settles ties between calls with the same start,
    // so the order is stable.
    const mk::Rows rows = c.select(
        "SELECT A.CD_PROTOCOLO, A.DT_INICIO FROM CAB_ATENDIMENTOS A JOIN CTR_CLIENTES C ON C.ID_CLIENTE = A.ID_CLIENTE "
        "WHERE C.TP_CADASTRO = 'O' AND A.DT_INICIO >= '2023-12-17' ORDER BY A.DT_INICIO, A.ID_ATENDIMENTO");
    // With few or no rows the loop below would prove little.
    ASSERT_GT(rows.rows.size(), 20u);
    std::string dia;
    int rank = 0;
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        const mk::DateTime inicio = rows.value(i, "DT_INICIO").asDateTime();
        const std::string d = mk::formatDateCompact(inicio, "ddmmyyyy");
        // The rank restarts at 1 whenever the day changes. The first call of 17 December 2023 must
        // carry 171220230001 and the second 171220230002. An empty dia makes the very first row
        // start at 1 too.
        rank = d == dia ? rank + 1 : 1;
        dia = d;
        // Eight digits of date, four of rank and the terminator need 13 bytes.
        char esperado[16];
        std::snprintf(esperado, sizeof esperado, "%s%04d", d.c_str(), rank);
        EXPECT_EQ(rows.value(i, "CD_PROTOCOLO").asString(), esperado);
    }
    // Older calls still carry the numbers of the old system; some parallel subscribers had
    // calls finished at the end of 2008.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE DT_INICIO < '2023-12-01' "
                       "AND CHAR_LENGTH(CD_PROTOCOLO) = 10"),
              0);
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS A JOIN CTR_CLIENTES C ON C.ID_CLIENTE = A.ID_CLIENTE "
                       "WHERE C.TP_CADASTRO = 'P' AND A.DT_TERMINO BETWEEN '2008-11-01' AND '2008-12-31 23:59:59'"),
              0);
    // A finished call must have an end date.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE TP_SITUACAO = 'E' AND DT_TERMINO IS NULL"), 0);
}

TEST_F(DemoDataOnServer, SlipsDebitTheSubscribersAccounts) {
    mk::Connection& c = *conn;
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS"), resumo.recebimentos);
    EXPECT_GT(resumo.recebimentos, 1000);
    // A slip reaches its subscriber through the debited account, so each of those accounts must
    // belong to one.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS R WHERE NOT EXISTS "
                       "(SELECT 1 FROM CTR_CLIENTES C WHERE C.ID_PLANOCONTA = R.ID_CONTA_DEBITO)"),
              0);
    // Settled slips have their receipt; open ones have none.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE (TP_SITUACAO = 'B') <> "
                       "(DT_RECEBIMENTO IS NOT NULL)"),
              0);
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE TP_SITUACAO = 'A'"), 0);
    // Old slips carry 18-character numbers (rewritten by the UNIBANCO 20 tool), new ones 14.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 18"), 0);
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 14"), 0);
    // Some old numbers hold blanks; a few are one character short or long (left alone by the tool).
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 18 "
                       "AND CD_CREDITO LIKE '% %'"),
              0);
    // These lengths, 17 and 19, surround the regular 18.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 17"), 0);
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE CHAR_LENGTH(CD_CREDITO) = 19"), 0);
    // Finished calls without attendance date, with and without a scheduled date.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE TP_SITUACAO = 'E' AND DT_ATENDIMENTO IS NULL "
                       "AND DT_AGENDAMENTO IS NOT NULL"),
              0);
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CAB_ATENDIMENTOS WHERE TP_SITUACAO = 'E' AND DT_ATENDIMENTO IS NULL "
                       "AND DT_AGENDAMENTO IS NULL"),
              0);
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CTR_RECEBIMENTOS WHERE TP_RECEBIMENTO <> 'R' OR VL_DOCUMENTO <= 0"), 0);
}

TEST_F(DemoDataOnServer, AdjustmentsAndAddressesTheToolsCorrect) {
    mk::Connection& c = *conn;
    // This year's adjustment: the contract holds the new price, its history row the old one.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CAB_CONTRATOS WHERE DT_REAJUSTE = '2024-03-01'"), resumo.reajustes);
    // The equality above would also hold with no adjustments at all, so this rules out an empty
    // case.
    EXPECT_GT(resumo.reajustes, 0);
    // The join is not limited to one year, so the current price must be above the price in each
    // history row of the contract.
    EXPECT_EQ(count(c, "SELECT COUNT(*) FROM CAB_CONTRATOS K JOIN CAB_CONTRATOS_REAJUSTES H "
                       "ON H.ID_CONTRATO = K.ID_CONTRATO WHERE K.VL_MENSALIDADE <= H.VL_MENSALIDADE"),
              0);
    // Contracts adjusted in each of the last three years keep two history rows.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM (SELECT ID_CONTRATO FROM CAB_CONTRATOS_REAJUSTES "
                       "GROUP BY ID_CONTRATO HAVING COUNT(*) = 2)"),
              0);
    // Billing addresses: most follow the main one; some need the address tools.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_COB_PRINCIPAL = 'S'"), 150);
    // Here the whole address sits in the street field, longer than 38 characters, while number and
    // complement are null.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE CHAR_LENGTH(TRIM(TX_COB_ENDERECO)) > 38 "
                       "AND NR_COB_NUMERO IS NULL AND TX_COB_COMPLEMENTO IS NULL"),
              0);
    // These billing addresses are marked as different from the main one but only repeat it in a
    // single line. COALESCE is needed because a null complement would make the whole text null and
    // the row would drop out: "RUA A", 10 and no complement give "RUA A, 10 ".
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_COB_PRINCIPAL = 'N' AND TX_COB_ENDERECO = "
                       "TRIM(TX_ENDERECO) || ', ' || NR_NUMERO || ' ' || COALESCE(TX_COMPLEMENTO, '')"),
              0);
    // The same repetition, but in lower case. The last condition leaves out rows whose text equals
    // the original spelling, so the difference in case is real.
    EXPECT_GT(count(c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_COB_PRINCIPAL = 'N' AND TX_COB_ENDERECO = "
                       "LOWER(TRIM(TX_ENDERECO) || ', ' || NR_NUMERO || ' ' || COALESCE(TX_COMPLEMENTO, '')) "
                       "AND TX_COB_ENDERECO <> TRIM(TX_ENDERECO) || ', ' || NR_NUMERO || ' ' || "
                       "COALESCE(TX_COMPLEMENTO, '')"),
              0);
}

}  // namespace

// With notes: the rest of the data stays as it is; every active subscriber has one note whose
// item sums are the note's own, and the identification codes follow the order of the script.
TEST(DemoDataNotas, SameBaseWithANoteForEveryActiveSubscriber) {
    Opcoes o = opcoesTeste();
    o.assinantes = 120;
    Resumo sem, com;
    const std::string semNotas = script(o, &sem);
    // Nothing else changes between the two scripts, so equal counts below show that the notes
    // leave the number of contracts, slips and calls alone.
    o.notas = true;
    const std::string comNotas = script(o, &com);
    // Without the option the script does not even mention the table.
    EXPECT_EQ(semNotas.find("CAB_NOTAS"), std::string::npos);
    EXPECT_EQ(sem.contratos, com.contratos);
    EXPECT_EQ(sem.recebimentos, com.recebimentos);
    EXPECT_EQ(sem.atendimentos, com.atendimentos);
    EXPECT_EQ(sem.notas, 0);

    mk::test::TestDatabase db;
    db.runScript(comNotas);
    // Declared after db, so it is destroyed first and the connection closes before the database
    // goes.
    auto c = db.connect();
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CAB_NOTAS"), com.notas);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CAB_NOTAS_ITENS"), com.itensNotas);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CTR_CLIENTES WHERE TP_SITUACAO = 'A'"), com.notas);
    // Equal totals could hide one subscriber with two notes and another with none, so the notes
    // are also counted for each one.
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CTR_CLIENTES C WHERE TP_SITUACAO = 'A' AND "
                        "(SELECT COUNT(*) FROM CAB_NOTAS N WHERE N.ID_CLIENTE = C.ID_CLIENTE) <> 1"), 0);
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CAB_NOTAS N WHERE NOT EXISTS "
                        "(SELECT 1 FROM CAB_NOTAS_ITENS I WHERE I.ID_NOTA = N.ID_NOTA)"), 0);
    // 25 % of every base is exact in cents
    EXPECT_EQ(count(*c, "SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE PR_ICMS <> 25 OR VL_SERVICO <> VL_BASECALCULO "
                        "OR MOD(CAST(VL_BASECALCULO * 100 AS INTEGER), 4) <> 0"), 0);
    // As many different codes as subscribers means that none is missing or repeated; the next
    // check fixes where the numbering starts.
    EXPECT_EQ(count(*c, "SELECT COUNT(DISTINCT CD_IDENTIFICACAO) FROM CTR_CLIENTES"), o.assinantes);
    EXPECT_EQ(c->selectValue("SELECT MIN(CAST(CD_IDENTIFICACAO AS INTEGER)) FROM CTR_CLIENTES").asInteger(),
              kPrimeiraIdentificacao);
    // The counter for notes must follow the largest key as well, as with the other tables.
    EXPECT_EQ(count(*c, "SELECT ID_CODIGO FROM SIS_CODIGOS WHERE TX_TABELA = 'CAB_NOTAS'"),
              count(*c, "SELECT MAX(ID_NOTA) FROM CAB_NOTAS"));
}
