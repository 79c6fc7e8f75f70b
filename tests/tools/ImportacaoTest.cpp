#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ModulosToolTest.h"
#include "db/Dataset.h"
#include "support/Planilhas.h"
#include "support/Xls.h"
#include "tools/ImportacaoExcel.h"
#include "tools/ImportarAtendimentos.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

using Linhas = std::vector<std::vector<XlsCelula>>;

// Front end that presses "Cancelar" once the given number of rows is done.
class CancelaUi : public RecordingUi {
public:
    // A negative value never cancels. With 2, step 1 answers true and step 2 answers false, so two
    // rows are done before the stop.
    long cancelarEm = -1;
    std::string titulo;
    // Stays 0 when an import is refused before its first row, which is what the refusal tests
    // check.
    long passos = 0;
    bool aberta = false;
    void progressOpen(const std::string& t, long) override { titulo = t, aberta = true; }
    bool progressStep(long feito, long total) override {
        ++passos;
        lastPosition = feito, lastTotal = total;
        return cancelarEm < 0 || feito < cancelarEm;
    }
    void progressClose() override { aberta = false; }
};

// The block opens with a blank line, so it has five lines. The tests build on that: the call
// import adds a blank line and a reminder, seven in all, and ImportacaoExcel logs two lines before
// its errors, which puts the first error at ui.logs[2].
std::vector<std::string> contagem(long r, long a, long m, long e) {
    return {"", "Registros ....... " + std::to_string(r), "Adicionados ..... " + std::to_string(a),
            "Modificados ..... " + std::to_string(m), "Erros ........... " + std::to_string(e)};
}

// min keeps the start from going before begin() when v has fewer than n lines; the whole vector is
// returned then.
std::vector<std::string> cauda(const std::vector<std::string>& v, size_t n) {
    return std::vector<std::string>(v.end() - long(std::min(n, v.size())), v.end());
}

class ImportarAtendimentosTest : public ModulosToolTest {
protected:
    void SetUp() override {
        ModulosToolTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so this check keeps the
        // inserts from running on a half-built fixture.
        if (HasFatalFailure()) return;
        cliente(10, "O", "A10");
        cliente(11, "O", "A11");
        // The counter is replaced by a known value: the next identifier is 501, and the tests
        // expect calls numbered from there.
        exec("DELETE FROM SIS_CODIGOS WHERE TX_TABELA = 'CAB_ATENDIMENTOS'");
        exec("INSERT INTO SIS_CODIGOS (TX_TABELA, ID_CODIGO) VALUES ('CAB_ATENDIMENTOS', 500)");
    }
    void TearDown() override {
        // the modules first: a box shown while they close counts too
        cable.reset();
        controller.reset();
        customer.reset();
        // The import has to report through ui. A box in frontEnd was raised by the connection
        // instead, and fails whichever test caused it.
        for (const auto& b : frontEnd.boxes) ADD_FAILURE() << "box of the connection: " << win1252ToUtf8(b.text);
        ModulosToolTest::TearDown();
    }
    Dataset& atendimentos() { return cable->tbl("tblAtendimentos"); }
    // Hides the inherited ctx(), so that the tool gets this fixture's ui, the one that can cancel.
    ToolContext ctx() { return ToolContext{*session, ui}; }

    CancelaUi ui;
};

TEST_F(ImportarAtendimentosTest, AppendsThroughTheCallDatasetAndGoesOnPastBadRows) {
    const std::string arq = dataDir + ".xls";
    const DateTime d1 = DateTime::ofDate(2009, 3, 5, 8, 30), d2 = DateTime::ofDate(2009, 3, 6);
    gravarXls(arq, {
        {xlsTexto("ID_CLIENTE"), xlsTexto("DT_INICIO"), xlsTexto("TP_CHAMADO"), xlsTexto("NR_ESPERA"),
         xlsTexto("OUTRA"), xlsTexto("TL_DESCRICAO", true), xlsTexto("tp_situacao")},
        {xlsRk(10), xlsDataHora(d1), xlsTexto("R"), xlsTexto("1.234"), xlsTexto("x"), xlsTexto("Sem sinal", true), xlsTexto("A")},
        {xlsRk(10), xlsTexto("06/03/2009"), xlsTexto("R"), xlsTexto("abc")},                 // not a number
        {xlsRk(999), xlsData(d2), xlsTexto("R")},                                             // no such subscriber
        {xlsRk(11), xlsData(d2), xlsTexto("I"), xlsNumero(2.5)},                              // not whole
        {xlsNumero(11), xlsData(d2), xlsTexto("I"), xlsRk(3), {}, xlsTexto("Ação", true)},
    });
    ImportarAtendimentos tool(ctx(), *cable);
    tool.abrirAtendimentos();
    EXPECT_TRUE(atendimentos().active());
    const ContagemImportacao n = tool.importar(arq);
    EXPECT_EQ(n.lidos, 5);
    EXPECT_EQ(n.adicionados, 2);
    EXPECT_EQ(cable->tbl("tblComentarios").master(), &atendimentos());   // linked again
    EXPECT_EQ(n.erros, 3);

    const Rows r = query("SELECT ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, TP_CHAMADO, NR_ESPERA, TL_DESCRICAO, "
                         "TP_SITUACAO, ID_USUARIO, DT_ATUALIZACAO FROM CAB_ATENDIMENTOS ORDER BY ID_ATENDIMENTO");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][0].asInteger(), 501);   // from the counter; failed rows used theirs too
    EXPECT_EQ(r.rows[0][1].asInteger(), 10);
    EXPECT_EQ(r.rows[0][2].asDateTime(), d1);
    EXPECT_EQ(r.rows[0][4].asInteger(), 1234);
    EXPECT_EQ(r.rows[0][5].asString(), "Sem sinal");
    EXPECT_TRUE(r.rows[0][6].isNull());         // header in lower case: not a field name
    EXPECT_EQ(r.rows[1][1].asInteger(), 11);
    EXPECT_EQ(r.rows[1][5].asString(), W("Ação"));
    EXPECT_EQ(r.rows[1][7].asInteger(), 0);
    EXPECT_FALSE(r.rows[1][8].isNull());

    ASSERT_EQ(ui.logs.size(), 3u + 7u);
    EXPECT_EQ(win1252ToUtf8(ui.logs[0]), "Erro: linha 3, coluna NR_ESPERA - 'abc' não é um valor inteiro válido.");
    EXPECT_EQ(ui.logs[1].rfind("Erro: linha 4 - ", 0), 0u) << ui.logs[1];
    EXPECT_NE(ui.logs[1].find("FK_CAB_ATENDIMENTOS_CLIENTE"), std::string::npos) << ui.logs[1];
    EXPECT_EQ(win1252ToUtf8(ui.logs[2]), "Erro: linha 5, coluna NR_ESPERA - '2,5' não é um valor inteiro válido.");
    std::vector<std::string> fim = contagem(5, 2, 0, 3);
    fim.push_back("");
    fim.push_back("Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS.");
    EXPECT_EQ(cauda(ui.logs, 7), fim);
    ASSERT_EQ(ui.messages.size(), 1u);   // one box for all the failed rows
    EXPECT_EQ(win1252ToUtf8(ui.messages[0]), "3 linhas não puderam ser importadas; veja as linhas de erro no registro.");
    EXPECT_EQ(ui.titulo, "Importando....");
    EXPECT_FALSE(ui.aberta);
    EXPECT_EQ(ui.lastPosition, 5);
    EXPECT_EQ(ui.lastTotal, 5);
    // the three failed rows are in the daily error log too
    const std::string log = win1252ToUtf8(todayLog());
    EXPECT_NE(log.find("Erro: linha 3, coluna NR_ESPERA - 'abc' não é um valor inteiro válido."), std::string::npos) << log;
    EXPECT_NE(log.find("FK_CAB_ATENDIMENTOS_CLIENTE"), std::string::npos) << log;
    EXPECT_NE(log.find("Erro: linha 5, coluna NR_ESPERA - '2,5'"), std::string::npos) << log;
}

TEST_F(ImportarAtendimentosTest, CancelStopsAfterTheCurrentRowAndDamagedFileImportsNothing) {
    const std::string arq = dataDir + ".xls";
    Linhas linhas = {{xlsTexto("ID_CLIENTE"), xlsTexto("TP_CHAMADO")}};
    for (int i = 0; i < 6; ++i) linhas.push_back({xlsRk(10), xlsTexto("R")});
    gravarXls(arq, linhas);
    // Step 2 answers false, so four of the six rows are left unread and the two already stored
    // stay. The tool is used here without a previous abrirAtendimentos, which importar does not
    // need.
    ui.cancelarEm = 2;
    ImportarAtendimentos tool(ctx(), *cable);
    const ContagemImportacao n = tool.importar(arq);
    EXPECT_TRUE(n.cancelada);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS").asInteger(), 2);
    EXPECT_EQ(cauda(ui.logs, 7)[1], "Registros ....... 2");
    EXPECT_EQ(cauda(ui.logs, 7)[2], "Adicionados ..... 2");

    ui.clear();
    // The temporary stream closes at the end of the statement, so the cut file is on disk before
    // it is read. The error comes before any row: the count stays at 2 and not even the closing
    // lines are logged.
    std::ofstream(dataDir + "b.xls", std::ios::binary) << gerarXls(linhas).substr(0, 2000);
    EXPECT_THROW(tool.importar(dataDir + "b.xls"), FileError);
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS").asInteger(), 2);
}

// The call dataset opened again every N appended rows (N = 2 over 5 rows): every row stored with
// its own identifier; the comments stay off the calls while the rows are appended and are linked
// (and opened) again once at the end.
TEST_F(ImportarAtendimentosTest, ReopenedEveryNRowsStoresEveryRowAndLinksTheDetailsAgain) {
    const std::string arq = dataDir + ".xls";
    Linhas linhas = {{xlsTexto("ID_CLIENTE"), xlsTexto("TP_CHAMADO"), xlsTexto("NR_ESPERA")}};
    for (int i = 1; i <= 5; ++i) linhas.push_back({xlsRk(10 + i % 2), xlsTexto("R"), xlsRk(i)});
    gravarXls(arq, linhas);
    ImportarAtendimentos tool(ctx(), *cable);
    tool.reabrirACada = 2;
    tool.abrirAtendimentos();
    Dataset& comentarios = cable->tbl("tblComentarios");
    comentarios.open();
    int aberturas = 0, aberturasComentarios = 0;
    // The hooks are set after both datasets were opened, so they count only the openings made by
    // importar. Row 5 does not complete a group of two, so no third opening follows it.
    atendimentos().afterOpen = [&](Dataset&) { ++aberturas; };
    comentarios.afterOpen = [&](Dataset&) { ++aberturasComentarios; };
    const ContagemImportacao n = tool.importar(arq);
    // The lambdas refer to counters local to this test, while the datasets live until TearDown.
    // The hooks are removed so that no later opening can write to a variable that is gone.
    atendimentos().afterOpen = nullptr;
    comentarios.afterOpen = nullptr;

    EXPECT_EQ(aberturas, 2);   // after rows 2 and 4
    EXPECT_EQ(aberturasComentarios, 1);
    EXPECT_EQ(n.lidos, 5);
    EXPECT_EQ(n.adicionados, 5);
    EXPECT_EQ(n.erros, 0);
    const Rows r = query("SELECT ID_ATENDIMENTO, ID_CLIENTE, NR_ESPERA FROM CAB_ATENDIMENTOS ORDER BY ID_ATENDIMENTO");
    ASSERT_EQ(r.rows.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(r.rows[i][0].asInteger(), 501 + long(i));
        // The cast applies to i + 1 and % binds before the outer sum, so i = 0 expects 10 + 1 % 2
        // = 11. That matches the rows written above, where i starts at 1.
        EXPECT_EQ(r.rows[i][1].asInteger(), 10 + long(i + 1) % 2);
        EXPECT_EQ(r.rows[i][2].asInteger(), long(i + 1));
    }
    EXPECT_EQ(comentarios.master(), &atendimentos());
    EXPECT_TRUE(comentarios.active());
    EXPECT_TRUE(atendimentos().active());
    EXPECT_EQ(atendimentos().state(), DatasetState::Browse);
    EXPECT_TRUE(ui.messages.empty());
}

// A row the workbook reader cannot read (a number cell holding text, in a hand-made .xlsx) is
// counted as read and failed, logged with its row number, and the rows after it are imported.
TEST_F(ImportarAtendimentosTest, RowTheReaderCannotReadIsCountedWithItsLine) {
    const std::string arq = dataDir + "ilegivel.xlsx";
    // Neither rows nor cells carry a reference attribute, so their positions follow from their
    // order, and the bad cell is row 3, column 2. The error arises while reading the sheet, hence
    // a column number instead of the field name NR_ESPERA.
    gravarZip(arq, xlsxMinimo(folhaXlsx(
                       "<row><c t=\"inlineStr\"><is><t>ID_CLIENTE</t></is></c><c t=\"inlineStr\"><is><t>NR_ESPERA</t>"
                       "</is></c></row>"
                       "<row><c><v>10</v></c><c><v>1</v></c></row>"
                       "<row><c><v>10</v></c><c><v>abc</v></c></row>"
                       "<row><c><v>11</v></c><c><v>3</v></c></row>")));
    ImportarAtendimentos tool(ctx(), *cable);
    const ContagemImportacao n = tool.importar(arq);
    EXPECT_EQ(n.lidos, 3);
    EXPECT_EQ(n.adicionados, 2);
    EXPECT_EQ(n.erros, 1);
    EXPECT_FALSE(n.parou);
    ASSERT_FALSE(ui.logs.empty());
    EXPECT_EQ(win1252ToUtf8(ui.logs[0]), "Erro: linha 3 - número inválido na coluna 2");
    std::vector<std::string> fim = contagem(3, 2, 0, 1);
    fim.push_back("");
    fim.push_back("Lembre-se de executar a rotina de RENUMERAR PROTOCOLOS.");
    EXPECT_EQ(cauda(ui.logs, 7), fim);
    EXPECT_EQ(ui.messages.size(), 1u);
    // The unreadable row moves the progress as well, so the position still reaches the total.
    EXPECT_EQ(ui.lastPosition, 3);
    EXPECT_EQ(ui.lastTotal, 3);
    const Rows r = query("SELECT ID_CLIENTE, NR_ESPERA FROM CAB_ATENDIMENTOS ORDER BY ID_ATENDIMENTO");
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0][1].asInteger(), 1);
    EXPECT_EQ(r.rows[1][0].asInteger(), 11);
    EXPECT_EQ(r.rows[1][1].asInteger(), 3);
    EXPECT_NE(win1252ToUtf8(todayLog()).find("Erro: linha 3 - número inválido na coluna 2"), std::string::npos);
}

class ImportacaoExcelTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        semear();
    }
    void semear() {
        exec("DELETE FROM CAB_PLANOS");
        for (int id = 1; id <= 3; ++id)
            exec("INSERT INTO CAB_PLANOS (ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO) VALUES (?, ?, ?, ?, 10)",
                 {id, id == 3 ? "B" : "A", id == 2 ? "I" : "C", "P" + std::to_string(id)});
    }
    // Gives "description|value|date", or "-" when there is no such plan. A null value or date
    // leaves its part empty, so a freshly seeded plan 1 reads "P1|10|".
    std::string plano(int id) {
        const Rows r = query("SELECT TX_DESCRICAO, VL_PLANO, DT_REFERENCIA FROM CAB_PLANOS WHERE ID_PLANO = ?", {id});
        if (r.rows.empty()) return "-";
        return r.rows[0][0].asString() + "|" + r.rows[0][1].asString() + "|" + formatDate(r.rows[0][2].asDateTime());
    }
    // Each call takes a new number, so one test can write several files without overwriting any.
    // Binary mode keeps the line ends as given, and the temporary stream has closed the file
    // before its name is returned.
    std::string texto(const std::string& conteudo) {
        const std::string arq = dataDir + std::to_string(++arquivos) + ".txt";
        std::ofstream(arq, std::ios::binary) << conteudo;
        return arq;
    }
    std::string planilha(const Linhas& linhas) {
        const std::string arq = dataDir + std::to_string(++arquivos) + ".xls";
        gravarXls(arq, linhas);
        return arq;
    }
    static constexpr const char* kSql = "SELECT ID_PLANO, CD_PLANO, TP_INSTALACAO, TX_DESCRICAO, VL_PLANO, DT_REFERENCIA FROM CAB_PLANOS";
    ToolContext ctx() { return ToolContext{*session, ui}; }
    CancelaUi ui;
    int arquivos = 0;
};

TEST_F(ImportacaoExcelTest, ModesWithOneAndTwoKeyColumns) {
    // Header names match here whatever their case, unlike in the call import. NADA is not a field
    // of the opened command, and its column is ignored.
    const std::string cab = "ID_PLANO\tcd_plano\tTp_Instalacao\tTX_DESCRICAO\tVL_PLANO\tDT_REFERENCIA\tNADA\r\n";
    struct Caso {
        const char* nome;
        bool adicionar, atualizar;
        const char* chave;
        std::string linhas;
        long adicionados, modificados;
        std::vector<std::string> planos;   // ids 1..5
    };
    const std::vector<Caso> casos = {
        {"append", true, false, "", "4\tC\tC\tNovo\t\"R$ 1.234,56\"\t05/03/2009\tx\r\n", 1, 0,
         {"P1|10|", "P2|10|", "P3|10|", "Novo|1234,56|05/03/2009", "-"}},
        {"update one key", false, true, "CD_PLANO", "3\tB\tC\tMudou\t7,5\t\t\r\n9\tZ\tC\tSem\t1\t\t\r\n", 0, 1,
         {"P1|10|", "P2|10|", "Mudou|7,5|", "-", "-"}},
        {"update two keys", false, true, "cd_plano; TP_INSTALACAO", "2\tA\tI\tDois\t2\t01/01/2020 10:00\t\r\n", 0, 1,
         {"P1|10|", "Dois|2|01/01/2020", "P3|10|", "-", "-"}},
        {"both, one key", true, true, "ID_PLANO", "2\tA\tI\tDois\t2\t\t\r\n4\tD\tC\tQuatro\t4\t\t\r\n", 1, 1,
         {"P1|10|", "Dois|2|", "P3|10|", "Quatro|4|", "-"}},
        {"both, two keys", true, true, "CD_PLANO;TP_INSTALACAO",
         "1\tA\tC\tUm\t1\t\t\r\n5\tC\tI\tCinco\t5\t\t\r\n5\tC\tI\tCinco de novo\t6\t\t\r\n", 1, 2,
         {"Um|1|", "P2|10|", "P3|10|", "-", "Cinco de novo|6|"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The table is restored before abrir, which reads the target and reports how many records
        // it has: 3 in each case. Clearing ui before abrir as well makes the statuses of a run
        // begin with "Conectando...".
        semear();
        ui.clear();
        ImportacaoExcel tool(ctx());
        tool.abrir(kSql);
        const auto n = tool.importar(ImportacaoExcel::Origem::Texto, texto(cab + c.linhas), c.adicionar, c.atualizar, c.chave);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->adicionados, c.adicionados);
        EXPECT_EQ(n->modificados, c.modificados);
        EXPECT_EQ(n->erros, 0);
        std::vector<std::string> planos;
        for (int id = 1; id <= 5; ++id) planos.push_back(plano(id));
        EXPECT_EQ(planos, c.planos);
        EXPECT_TRUE(ui.messages.empty());
    }
    // the status texts and log lines of the last run
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Conectando...", "Abrindo a tabela...", "Tabela aberta: 3 registros",
                                                     "Importando...", W("Fim da importação.")}));
    // Opening the table shows up in the statuses only; the log belongs to the import. With no
    // failed row, the blank line here is followed directly by the blank line that opens contagem.
    std::vector<std::string> log = {"Importando...", ""};
    for (const auto& l : contagem(3, 1, 2, 0)) log.push_back(l);
    EXPECT_EQ(ui.logs, log);
    EXPECT_EQ(ui.titulo, "Importando...");
}

// With neither mode chosen, importar gives a message and an empty optional, whereas an unusable
// key throws. The key " ; " has only blanks around a separator and counts as none. CD_PLANO is a
// field of the target but not in this file, and NAO_EXISTE is in neither.
TEST_F(ImportacaoExcelTest, RefusalsBeforeAnythingIsRead) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    const std::string arq = texto("ID_PLANO\tTX_DESCRICAO\r\n9\tX\r\n");
    // both boxes unchecked
    EXPECT_FALSE(tool.importar(ImportacaoExcel::Origem::Texto, arq, false, false, "ID_PLANO").has_value());
    EXPECT_EQ(ui.messages, std::vector<std::string>{W("Marque o tipo de importação")});
    // updating without a key, or with a key the file or the target lacks
    for (const char* chave : {"", " ; ", "CD_PLANO", "NAO_EXISTE"}) {
        ui.clear();
        try {
            tool.importar(ImportacaoExcel::Origem::Texto, arq, true, true, chave);
            ADD_FAILURE() << "accepted key '" << chave << "'";
        } catch (const Error& e) {
            EXPECT_NE(win1252ToUtf8(e.what()).find("chave"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ui.passos, 0);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS").asInteger(), 3);
    EXPECT_TRUE(tool.aberto());
}

TEST_F(ImportacaoExcelTest, BadRowStopsTheTextButNotTheWorkbook) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    auto n = tool.importar(ImportacaoExcel::Origem::Texto,
                           texto("ID_PLANO\tVL_PLANO\n4\t1\n5\t1.5\n6\t2\n"), true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->parou);
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(n->erros, 1);
    ASSERT_GT(ui.logs.size(), 2u);
    EXPECT_EQ(win1252ToUtf8(ui.logs[2]), "Erro: linha 3, coluna VL_PLANO - '1.5' não é um número válido.");
    EXPECT_EQ(plano(6), "-");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(win1252ToUtf8(ui.messages[0]), "A importação parou na linha 3:\r'1.5' não é um número válido.");

    // the target stays open: the workbook goes into the same result set and goes on past its bad rows
    ui.clear();
    n = tool.importar(ImportacaoExcel::Origem::Excel,
                      planilha({{xlsTexto("ID_PLANO"), xlsTexto("VL_PLANO"), xlsTexto("TX_DESCRICAO")},
                                {xlsRk(4), xlsNumero(2), xlsTexto("dup")},   // key already there
                                {xlsRk(7), xlsTexto("R$ 9,90"), xlsTexto("sete")},
                                {xlsRk(8), xlsData(DateTime::ofDate(2020, 1, 1)), xlsTexto("oito")},
                                {xlsRk(9), xlsNumero(1), xlsTexto("nove")}}),
                      true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_FALSE(n->parou);
    EXPECT_EQ(n->lidos, 4);
    EXPECT_EQ(n->adicionados, 2);
    EXPECT_EQ(n->erros, 2);
    EXPECT_EQ(plano(7), "sete|9,9|");
    EXPECT_EQ(plano(9), "nove|1|");
    ASSERT_GT(ui.logs.size(), 3u);
    EXPECT_EQ(win1252ToUtf8(ui.logs[3]), "Erro: linha 4, coluna VL_PLANO - '01/01/2020' não é um número válido.");
    EXPECT_EQ(ui.messages.size(), 1u);
    // The progress title has four dots for a workbook and three for a text file; the tests fix
    // both.
    EXPECT_EQ(ui.titulo, "Importando....");
    // 3 seeded plans, 1 from the text and 2 from the workbook. The rows that failed leave nothing
    // behind in the open result set.
    EXPECT_EQ(tool.qrySql()->recordCount(), 6);
}

TEST_F(ImportacaoExcelTest, SameDataInTheThreeWorkbookFormatsImportsTheSame) {
    const LinhasPlanilha linhas = {
        {pTexto("ID_PLANO"), pTexto("CD_PLANO"), pTexto("TX_DESCRICAO"), pTexto("VL_PLANO"), pTexto("DT_REFERENCIA")},
        {pNumero(4), pTexto("A"), pTexto("quatro"), pNumero(9.9), pData(DateTime::ofDate(2009, 3, 5))},
        {pNumero(5), pTexto("B"), pTexto("cinco"), pTexto("R$ 1.234,56"), pDataHora(DateTime::ofDate(2009, 3, 6, 10, 20, 30))},
        {pNumero(6), pTexto("C"), pTexto("seis"), pTexto("abc")},   // not a number
        {},
        {pNumero(7), pTexto("D"), pTexto("Ação"), pNumero(12), pTexto("07/03/2009")},
        {pNumero(2), {}, pTexto("dois"), pNumero(11)},   // key found: updated
        {pNumero(8), pTexto("E"), pTexto("oito"), pNumero(1), pNumero(2.5)},   // a date cell without a date format
    };
    struct Resultado {
        long lidos, adicionados, modificados, erros;
        std::vector<std::string> log, planos;
    };
    auto importar = [&](const std::string& arq) {
        semear();
        ImportacaoExcel tool(ctx());
        tool.abrir(kSql);
        // Cleared after abrir, so that what ui holds comes from the import alone and can be
        // compared between formats as a whole.
        ui.clear();
        const auto n = tool.importar(ImportacaoExcel::Origem::Excel, arq, true, true, "ID_PLANO");
        Resultado r{n->lidos, n->adicionados, n->modificados, n->erros, ui.logs, {}};
        for (int id = 1; id <= 9; ++id) r.planos.push_back(plano(id));
        return r;
    };
    const std::string base = dataDir + "tres";
    gravarXls(base + ".xls", comoXls(linhas));
    gravarXlsx(base + ".xlsx", linhas);
    gravarOds(base + ".ods", linhas);
    // The .xls result is checked against fixed values first and then serves as the reference for
    // the other two formats.
    const Resultado xls = importar(base + ".xls");
    EXPECT_EQ(xls.lidos, 6);
    EXPECT_EQ(xls.adicionados, 4);
    EXPECT_EQ(xls.modificados, 1);
    EXPECT_EQ(xls.erros, 1);
    // The plain number 2.5 in the date column means two and a half days after 30/12/1899, which is
    // 01/01/1900 at noon; plano shows only the day.
    EXPECT_EQ(xls.planos, (std::vector<std::string>{"P1|10|", "dois|11|", "P3|10|", "quatro|9,9|05/03/2009",
                                                    "cinco|1234,56|06/03/2009", "-", W("Ação|12|07/03/2009"),
                                                    "oito|1|01/01/1900", "-"}));
    EXPECT_EQ(win1252ToUtf8(xls.log.at(2)), "Erro: linha 4, coluna VL_PLANO - 'abc' não é um número válido.");
    for (const char* ext : {".xlsx", ".ods"}) {
        SCOPED_TRACE(ext);
        const Resultado r = importar(base + ext);
        EXPECT_EQ(r.lidos, xls.lidos);
        EXPECT_EQ(r.adicionados, xls.adicionados);
        EXPECT_EQ(r.modificados, xls.modificados);
        EXPECT_EQ(r.erros, xls.erros);
        EXPECT_EQ(r.log, xls.log);
        EXPECT_EQ(r.planos, xls.planos);
    }

    // a damaged workbook: refused before any row, nothing stored
    semear();
    const std::string cortado = dataDir + "cortado.xlsx";
    {
        // The enclosing block closes both streams before the copy is imported. A zip package keeps
        // its directory at the end, so losing the last 100 bytes makes it unreadable.
        std::ifstream in(base + ".xlsx", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(cortado, std::ios::binary) << bytes.substr(0, bytes.size() - 100);
    }
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    try {
        tool.importar(ImportacaoExcel::Origem::Excel, cortado, true, true, "ID_PLANO");
        ADD_FAILURE() << "damaged workbook imported";
    } catch (const FileError& e) {
        EXPECT_NE(win1252ToUtf8(e.what()).find("danificado"), std::string::npos) << e.what();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS").asInteger(), 3);
    // An import of the whole file would have turned this plan into "dois|11|".
    EXPECT_EQ(plano(2), "P2|10|");
}

TEST_F(ImportacaoExcelTest, XlsxAndOdsCellKindsReachTheColumns) {
    // kinds the .xls writer of the tests has not: rich text, booleans, times, inline strings, a
    // merged area (only its top-left cell holds the value)
    const LinhasPlanilha linhas = {
        {pTexto("ID_PLANO"), pTexto("TX_DESCRICAO"), pTexto("VL_PLANO"), pTexto("DT_REFERENCIA"), pTexto("CD_PLANO")},
        {pNumero(4), pRico({"Sem ", "sinal", " no ponto"}), pLogico(true), pHora(10, 20, 30), pTexto("M")},
        {pNumero(5), pTexto("cinco"), pLogico(false), pDataHora(DateTime::ofDate(2009, 3, 5, 23, 59, 59)), {}},
    };
    OpcoesPlanilha mescla;
    mescla.mesclas = {{1, 4, 2, 1}};   // CD_PLANO of rows 2 and 3
    mescla.textoCoberto = "escondido";   // .ods: hidden text in the covered cell, never read
    OpcoesPlanilha emLinha;
    emLinha.textosEmLinha = true;
    struct Caso {
        const char* nome;
        std::function<void(const std::string&)> gravar;
    };
    // The lambdas refer to linhas and the options, which must outlive the loop below. The second
    // file has no merged area and checks inline strings instead.
    const std::vector<Caso> casos = {
        {"x.xlsx", [&](const std::string& a) { gravarXlsx(a, linhas, mescla); }},
        {"y.xlsx", [&](const std::string& a) { gravarXlsx(a, linhas, emLinha); }},
        {"z.ods", [&](const std::string& a) { gravarOds(a, linhas, mescla); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        semear();
        const std::string arq = dataDir + c.nome;
        c.gravar(arq);
        ImportacaoExcel tool(ctx());
        tool.abrir(kSql);
        const auto n = tool.importar(ImportacaoExcel::Origem::Excel, arq, true, false, "");
        EXPECT_EQ(n->adicionados, 2);
        EXPECT_EQ(n->erros, 0);
        // The rich text pieces are joined, true becomes 1 and a time without a date falls on day
        // zero, 30/12/1899. plano leaves the time out, so it is checked separately below.
        EXPECT_EQ(plano(4), "Sem sinal no ponto|1|30/12/1899");
        EXPECT_EQ(plano(5), "cinco|0|05/03/2009");
        EXPECT_EQ(query("SELECT CD_PLANO, DT_REFERENCIA FROM CAB_PLANOS WHERE ID_PLANO = 4").rows.at(0)[1].asDateTime(),
                  DateTime::ofDate(1899, 12, 30, 10, 20, 30));
        const Rows cd = query("SELECT COALESCE(CD_PLANO, '') FROM CAB_PLANOS WHERE ID_PLANO IN (4, 5) ORDER BY ID_PLANO");
        EXPECT_EQ(cd.rows.at(0)[0].asString(), "M");
        // Plan 5 must get neither the M of the merged area's first cell nor the text hidden
        // beneath it.
        EXPECT_EQ(cd.rows.at(1)[0].asString(), "");
    }
}

// A number the column (or the program's money type) cannot hold fails its row only: the counters
// are given and the next row is imported.
TEST_F(ImportacaoExcelTest, OutOfRangeNumbersFailTheirRowOnly) {
    struct Caso {
        const char* nome;
        XlsCelula id, velocidade;   // ID_PLANO INTEGER, NR_VELOCIDADE NUMERIC(9,3)
        const char* erro;           // beginning of the row's error (UTF-8)
    };
    // NUMERIC(9,3) is held as a 32-bit integer of thousandths: 99999999 would be 99999999000,
    // above the limit of 2147483647, while the 2147483.5 of the last row is 2147483500 and fits.
    // The two integer cases lie one above and one below the INTEGER range. The text expected for
    // 1e15 stops at the quote, so it leaves open how that number is written.
    const Caso casos[] = {
        {"money text", xlsRk(11), xlsTexto("99999999999999999"), "Erro: linha 2, coluna NR_VELOCIDADE - '99999999999999999'"},
        {"money number", xlsRk(12), xlsNumero(1e15), "Erro: linha 3, coluna NR_VELOCIDADE - '"},
        {"beyond the column", xlsRk(13), xlsNumero(99999999), "Erro: linha 4, coluna NR_VELOCIDADE - '99999999'"},
        {"integer", xlsNumero(2147483648.0), xlsNumero(1), "Erro: linha 5, coluna ID_PLANO - '2147483648'"},
        {"integer text", xlsTexto("-2147483649"), xlsNumero(1), "Erro: linha 6, coluna ID_PLANO - '-2147483649'"},
    };
    Linhas linhas = {{xlsTexto("ID_PLANO"), xlsTexto("NR_VELOCIDADE"), xlsTexto("TX_DESCRICAO")}};
    for (const Caso& c : casos) linhas.push_back({c.id, c.velocidade, xlsTexto(c.nome)});
    linhas.push_back({xlsRk(14), xlsNumero(2147483.5), xlsTexto("fits")});
    ImportacaoExcel tool(ctx());
    tool.abrir("SELECT ID_PLANO, NR_VELOCIDADE, TX_DESCRICAO FROM CAB_PLANOS");
    const auto n = tool.importar(ImportacaoExcel::Origem::Excel, planilha(linhas), true, false, "");
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->parou);
    EXPECT_EQ(n->lidos, 6);
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(n->erros, 5);
    for (const Caso& c : casos) {
        bool achou = false;
        // rfind from position 0 matches only at the beginning of the line, so the wording after
        // the quoted value is left open.
        for (const std::string& l : ui.logs) achou = achou || win1252ToUtf8(l).rfind(c.erro, 0) == 0;
        EXPECT_TRUE(achou) << c.nome;
    }
    EXPECT_EQ(scalar("SELECT TX_DESCRICAO FROM CAB_PLANOS WHERE ID_PLANO = 14").asString(), "fits");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS WHERE ID_PLANO BETWEEN 11 AND 13").asInt64(), 0);
    EXPECT_TRUE(frontEnd.boxes.empty());
}

// Number cells (no date format, no text) into a date column, scaled NUMERIC columns (INTEGER and
// SMALLINT underneath) and a boolean column: the values stored are the cells' values.
TEST_F(ImportacaoExcelTest, NumberCellsIntoDateScaledAndBooleanColumns) {
    exec("CREATE TABLE TESTE_TIPOS (ID INTEGER NOT NULL PRIMARY KEY, DT DATE, VL3 NUMERIC(9,3), "
         "VL1 NUMERIC(4,1), LG BOOLEAN)");
    struct Caso {
        int id;
        double dt, vl3, vl1, lg;
        const char* esperado;   // DT|VL3|VL1|LG as stored, or the row's error (UTF-8)
    };
    // The row with a given ID is on line ID + 1. VL1 holds tenths in 16 bits: 3276.7 is 32767 and
    // fits, 3276.8 is 32768 and does not, and -3276.8 is the lowest value. VL3 ends at 2147483.647
    // in the same way, and -2147483.649 is one step too low. Dates are days since 30/12/1899 with
    // the time as fraction, so 40452.75 is 01/10/2010 18:00. For the boolean, 2.5 counts as true.
    const Caso casos[] = {
        {1, 2.5, 1234.567, 12.3, 1, "01/01/1900 12:00:00|1234,567|12,3|TRUE"},
        {2, 40452, -0.001, -3276.8, 0, "01/10/2010|-0,001|-3276,8|FALSE"},
        {3, 40452.75, 2147483.647, 3276.7, 2.5, "01/10/2010 18:00:00|2147483,647|3276,7|TRUE"},
        {4, 1, 1, 3276.8, 1, "Erro: linha 5, coluna VL1 - '3276,8'"},
        {5, 1, -2147483.649, 1, 1, "Erro: linha 6, coluna VL3 - '-2147483,649'"},
    };
    Linhas linhas = {{xlsTexto("ID"), xlsTexto("DT"), xlsTexto("VL3"), xlsTexto("VL1"), xlsTexto("LG")}};
    for (const Caso& c : casos)
        linhas.push_back({xlsRk(c.id), xlsNumero(c.dt), xlsNumero(c.vl3), xlsNumero(c.vl1), xlsNumero(c.lg)});
    ImportacaoExcel tool(ctx());
    tool.abrir("SELECT ID, DT, VL3, VL1, LG FROM TESTE_TIPOS");
    const auto n = tool.importar(ImportacaoExcel::Origem::Excel, planilha(linhas), true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->lidos, 5);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id);
        const Rows r = query("SELECT DT, VL3, VL1, CASE WHEN LG THEN 'TRUE' ELSE 'FALSE' END FROM TESTE_TIPOS "
                             "WHERE ID = ?", {c.id});
        // An expected text that begins with "Erro" marks a case that must leave no row and appear
        // in the log; the comparison of stored values is skipped for it.
        if (std::string(c.esperado).rfind("Erro", 0) == 0) {
            EXPECT_TRUE(r.rows.empty());
            bool achou = false;
            for (const std::string& l : ui.logs) achou = achou || win1252ToUtf8(l).rfind(c.esperado, 0) == 0;
            EXPECT_TRUE(achou) << c.esperado;
            continue;
        }
        // Gathered for the assertion below, so that an absent row is reported together with the
        // import's own error lines.
        std::string log;
        for (const std::string& l : ui.logs) log += win1252ToUtf8(l) + "\n";
        ASSERT_EQ(r.rows.size(), 1u) << log;
        const DateTime d = r.rows[0][0].asDateTime();
        // The time is included only when it is not midnight, which is how the expected texts are
        // written.
        const std::string data = d.hour || d.minute || d.second ? formatDateTime(d) : formatDate(d);
        EXPECT_EQ(data + "|" + r.rows[0][1].asString() + "|" + r.rows[0][2].asString() + "|" + r.rows[0][3].asString(),
                  c.esperado);
    }
    EXPECT_EQ(n->adicionados, 3);
    EXPECT_EQ(n->erros, 2);
}

// A target whose rows cannot be written (rows of two tables, or grouped rows) is refused before
// any row is read.
TEST_F(ImportacaoExcelTest, ReadOnlyTargetIsRefused) {
    // abrir accepts both commands, and only importar refuses them. The second has no ID_PLANO
    // field, yet it gives the same error, so whether the target can be written is checked before
    // the key is looked up.
    const char* const comandos[] = {
        "SELECT P.ID_PLANO, P.TX_DESCRICAO, C.ID_CONTRATO FROM CAB_PLANOS P LEFT JOIN CAB_CONTRATOS C ON C.ID_PLANO = P.ID_PLANO",
        "SELECT CD_PLANO, COUNT(*) AS N FROM CAB_PLANOS GROUP BY CD_PLANO",
    };
    // If the import ran, the first row would change plan 1 and the second would add plan 9; both
    // are checked after the loop.
    const std::string arq = texto("ID_PLANO\tTX_DESCRICAO\tCD_PLANO\r\n1\tmudou\tA\r\n9\tnovo\tZ\r\n");
    for (const char* sql : comandos) {
        SCOPED_TRACE(sql);
        ui.clear();
        ImportacaoExcel tool(ctx());
        tool.abrir(sql);
        ASSERT_TRUE(tool.aberto());
        try {
            tool.importar(ImportacaoExcel::Origem::Texto, arq, true, true, "ID_PLANO");
            ADD_FAILURE() << "read-only target accepted";
        } catch (const Error& e) {
            EXPECT_EQ(win1252ToUtf8(e.what()), "Os registros do comando aberto não podem ser alterados.");
        }
        EXPECT_EQ(ui.passos, 0);
    }
    EXPECT_EQ(plano(1), "P1|10|");
    EXPECT_EQ(plano(9), "-");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS").asInteger(), 3);
}

// A header that names a field twice: the first of its columns feeds the field, the other is not
// read. The header line repeated further down (two files joined) is a data row that fails.
TEST_F(ImportacaoExcelTest, RepeatedHeaders) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    // The "abc" under the second VL_PLANO would fail its row if it were read, but the row is
    // stored with 4. The repeated header line fails at its first column and gives a single error
    // line, although VL_PLANO could not be converted either.
    const auto n = tool.importar(ImportacaoExcel::Origem::Excel,
                                 planilha({{xlsTexto("ID_PLANO"), xlsTexto("TX_DESCRICAO"), xlsTexto("VL_PLANO"),
                                            xlsTexto("TX_DESCRICAO"), xlsTexto("VL_PLANO")},
                                           {xlsRk(4), xlsTexto("primeira"), xlsNumero(4), xlsTexto("segunda"), xlsTexto("abc")},
                                           {xlsTexto("ID_PLANO"), xlsTexto("TX_DESCRICAO"), xlsTexto("VL_PLANO"),
                                            xlsTexto("TX_DESCRICAO"), xlsTexto("VL_PLANO")},
                                           {xlsRk(5), xlsTexto("cinco"), xlsNumero(5)}}),
                                 true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->lidos, 3);
    EXPECT_EQ(n->adicionados, 2);
    EXPECT_EQ(n->erros, 1);
    EXPECT_EQ(plano(4), "primeira|4|");
    EXPECT_EQ(plano(5), "cinco|5|");
    ASSERT_EQ(ui.logs.size(), 2u + 1u + 5u);
    EXPECT_EQ(win1252ToUtf8(ui.logs[2]), "Erro: linha 3, coluna ID_PLANO - 'ID_PLANO' não é um valor inteiro válido.");
}

// A line the text reader cannot split (a quote left open) is counted, logged with its number, and
// stops the text import there.
TEST_F(ImportacaoExcelTest, LineTheTextReaderCannotSplitStopsWithItsNumber) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    const auto n = tool.importar(ImportacaoExcel::Origem::Texto,
                                 texto("ID_PLANO\tTX_DESCRICAO\r\n4\tquatro\r\n5\t\"cinco\r\n6\tseis\r\n"), true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->parou);
    EXPECT_EQ(n->lidos, 2);
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(n->erros, 1);
    ASSERT_GT(ui.logs.size(), 2u);
    EXPECT_EQ(win1252ToUtf8(ui.logs[2]), "Erro: linha 3 - aspas sem fechamento no campo 2");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(win1252ToUtf8(ui.messages[0]), "A importação parou na linha 3:\raspas sem fechamento no campo 2");
    EXPECT_EQ(plano(4), "quatro||");
    EXPECT_EQ(plano(5), "-");
    EXPECT_EQ(plano(6), "-");
}

// A cell of blanks is empty, in a text file and in a workbook.
TEST_F(ImportacaoExcelTest, BlankCellsAreEmpty) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    auto n = tool.importar(ImportacaoExcel::Origem::Texto,
                           texto("ID_PLANO\tTX_DESCRICAO\tVL_PLANO\tDT_REFERENCIA\n21\t   \t  \t \n"), true, false, "");
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(n->erros, 0);
    n = tool.importar(ImportacaoExcel::Origem::Excel,
                      planilha({{xlsTexto("ID_PLANO"), xlsTexto("TX_DESCRICAO"), xlsTexto("VL_PLANO"), xlsTexto("DT_REFERENCIA")},
                                {xlsRk(22), xlsTexto("  "), xlsTexto(" "), xlsTexto("   ")}}),
                      true, false, "");
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(n->erros, 0);
    // One query covers both imports: 21 came from the text file and 22 from the workbook. Blanks
    // reach the number and date columns as nulls instead of failing the row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS WHERE ID_PLANO IN (21, 22) AND TX_DESCRICAO IS NULL AND "
                     "VL_PLANO IS NULL AND DT_REFERENCIA IS NULL").asInt64(), 2);
}

TEST_F(ImportacaoExcelTest, RowLockedByAnotherConnectionFailsAndTheRestGoesOn) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    std::optional<ContagemImportacao> n;
    // the import's own connection: the failure is its row's error line, not a box
    comLinhaTravada("UPDATE CAB_PLANOS SET TX_DESCRICAO = 'TRAVADO' WHERE ID_PLANO = 2", [&] {
        n = tool.importar(ImportacaoExcel::Origem::Excel,
                          planilha({{xlsTexto("ID_PLANO"), xlsTexto("TX_DESCRICAO")},
                                    {xlsRk(1), xlsTexto("um")},
                                    {xlsRk(2), xlsTexto("dois")},
                                    {xlsRk(3), xlsTexto("tres")}}),
                          false, true, "ID_PLANO");
    }, 0);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->modificados, 2);
    EXPECT_EQ(n->erros, 1);
    ASSERT_EQ(ui.logs.size(), 2u + 1u + 5u);
    // The failure comes from storing the row, so the line has no column name.
    EXPECT_EQ(ui.logs[2].rfind("Erro: linha 3 - ", 0), 0u) << ui.logs[2];
    EXPECT_EQ(plano(1), "um|10|");
    // Neither the import's "dois" nor the "TRAVADO" of the locking update remains.
    EXPECT_EQ(plano(2), "P2|10|");
    EXPECT_EQ(plano(3), "tres|10|");
}

// The answer to step 1 ends the import, so ids 5 and 6 are not stored. Cancelling undoes nothing:
// the 3 seeded plans and id 4 make the 4 rows counted.
TEST_F(ImportacaoExcelTest, CancelKeepsTheRowsStored) {
    ImportacaoExcel tool(ctx());
    tool.abrir(kSql);
    ui.cancelarEm = 1;
    const auto n = tool.importar(ImportacaoExcel::Origem::Texto, texto("ID_PLANO\n4\n5\n6\n"), true, false, "");
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(n->cancelada);
    EXPECT_EQ(n->adicionados, 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CAB_PLANOS").asInteger(), 4);
}

}  // namespace
}  // namespace mk::test
