// Importing and verifying fiscal notes through the note datasets, on the server.
#include <array>
#include <fstream>
#include <stdexcept>

#include "data/ModulosFixture.h"
#include "fiscal/ImportarNotas.h"
#include "fiscal/VerificarNotas.h"
#include "util/Funcoes.h"

namespace mk::test {
namespace {

// Runs the note importer and the verification walk against a test database, and checks them
// through log lines, callbacks and stored rows. Import tests build fixed-width master and item
// files in a temporary directory, import them and query the tables. Walk tests insert subscribers,
// notes and items by SQL, start from a subscriber code and check where the walk stopped and what
// it repaired. The datasets are shared by the fixture and the code under test, so tests also check
// the row they are left on. This class stands in for the screen: it records log lines, messages
// and the busy flag, and answers no to every confirmation.
class Tela : public ToolUi {
public:
    std::vector<std::string> linhas, mensagens;
    bool ocupado = false;
    void status(const std::string&) override {}
    void progress(const std::string&, long, long) override {}
    void log(const std::string& l) override { linhas.push_back(l); }
    bool confirm(const std::string&) override { return false; }
    void message(BoxKind, const std::string& t) override { mensagens.push_back(t); }
    void repaint() override {}
    void busy(bool on) override { ocupado = on; }
};

// Old-layout lines with the fields the import reads.
std::string por(std::string linha, size_t de, const std::string& texto) {
    // Columns count from 1, so column 82 is offset 81. As many characters are replaced as are
    // written, so the line keeps its length while the text fits before its end. A column more than
    // one past the end makes replace throw.
    linha.replace(de - 1, texto.size(), texto);
    return linha;
}
// Adding 0.5 before the cast rounds to the nearest cent instead of cutting, which holds for zero
// and positive amounts: 35.5 gives 3550, then padded to the n columns of the field.
std::string cents(double v, int n) { return FormatarZeros(int64_t(v * 100 + 0.5), n); }

// A master line of 258 columns, blank where no field is written. The total goes in twice, at 136
// and 148, and a zero amount at 160; the three fields of 12 touch, so a wider amount would run
// into its neighbour. An empty doc leaves the document columns blank.
std::string linhaMestre(const std::string& doc, const std::string& ident, const std::string& data,
                        const std::string& numero, double total) {
    std::string l(258, ' ');
    l = por(l, 1, doc);
    l = por(l, 70, ident);
    l = por(l, 82, data);
    l = por(l, 95, numero);
    l = por(l, 136, cents(total, 12));
    l = por(l, 148, cents(total, 12));
    l = por(l, 160, cents(0, 12));
    return l;
}
// An item line of 254 columns, tied to its master line by the document alone. The rate is written
// in hundredths of a percent, so 25 becomes 2500 in four columns.
std::string linhaItem(const std::string& doc, const std::string& descricao, double total, double base, int aliquota) {
    std::string l(254, ' ');
    l = por(l, 1, doc);
    l = por(l, 60, descricao);
    l = por(l, 132, cents(total, 11));
    l = por(l, 165, cents(base, 11));
    l = por(l, 176, cents(0, 11));
    l = por(l, 209, FormatarZeros(aliquota * 100, 4));
    return l;
}

class NotasFiscaisTest : public ModulosTest {
protected:
    // A failed ASSERT in the base SetUp only leaves that function, so the check keeps the deletes
    // from running on a fixture that is not ready. Items go before notes so that none is left
    // without its note. Subscribers are not deleted here, which is why their codes must keep
    // growing.
    void SetUp() override {
        ModulosTest::SetUp();
        if (HasFatalFailure()) return;
        sql("DELETE FROM CAB_NOTAS_ITENS");
        sql("DELETE FROM CAB_NOTAS");
        pasta = std::make_unique<TempDir>();
    }

    // A subscriber; its CD_CLIENTE sorts after those of the tests before.
    int64_t assinante(const std::string& identificacao, const std::string& cadastro = "2012-05-01",
                      const std::string& situacao = "A") {
        const int64_t id = ++ultimo_;
        sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO, DT_CADASTRO, TP_SITUACAO) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {id, codigo(id), "Assinante " + std::to_string(id), identificacao, cadastro, situacao});
        return id;
    }
    // The fixed width of six digits makes the text order of the codes the same as the order of the
    // ids, and the walk tests depend on that order.
    static std::string codigo(int64_t id) { return FormatarZeros(id, 6); }

    // Stores a note without items; the walk would give it one, so tests that want a clean note add
    // items themselves. The id comes from the CAB_NOTAS counter, while the note number is '1' for
    // every note made here.
    int64_t nota(int64_t cliente, const std::string& emissao = "2012-10-05") {
        const int64_t id = session->ProximoCodigo("CAB_NOTAS");
        sql("INSERT INTO CAB_NOTAS (ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO) VALUES (?, ?, '1', ?)",
            {id, cliente, emissao});
        return id;
    }
    // The amounts are bound as doubles and not first rounded to the four decimals of the currency
    // type. The walk tests need this: values such as 30.00055 are what make the sum of rounded
    // items differ from the rounded sum.
    int64_t item(int64_t nota, const std::string& servico, double vlServico, double base, double pr) {
        const int64_t id = session->ProximoCodigo("CAB_NOTAS_ITENS");
        sql("INSERT INTO CAB_NOTAS_ITENS (ID_ITEM, ID_NOTA, TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            {id, nota, servico, vlServico, base, pr});
        return id;
    }
    int64_t itensDa(int64_t nota) {
        return valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {nota}).asInt64();
    }

    // Binary mode keeps each line ending as exactly CR LF on every platform. An empty list still
    // creates a file, of zero length. The stream closes on return, so the content is complete
    // before the importer opens it.
    std::string arquivo(const std::string& nome, const std::vector<std::string>& linhas) {
        const std::string caminho = pasta->path() + nome;
        std::ofstream f(caminho, std::ios::binary);
        for (const auto& l : linhas) f << l << "\r\n";
        return caminho;
    }
    // Each call overwrites the same two files, M.001 and I.001, and uses a new importer. The
    // datasets it works on belong to the fixture, so a selection made earlier still applies.
    bool importar(const std::vector<std::string>& mestre, const std::vector<std::string>& itens) {
        ImportarNotas imp(tela, *controller, *cable);
        return imp.importar(arquivo("M.001", mestre), arquivo("I.001", itens));
    }
    // Walk from a code, recording the codes it visits and its repairs.
    bool verificar(const std::string& de) {
        VerificarNotas v(tela, *controller, *cable);
        // Both callbacks append to fixture members that are not cleared here, so a test that walks
        // more than once and checks them must clear them in between.
        v.aoMudarCodigo = [this](const std::string& c) {
            visitados.push_back(c);
            // a walk that restarts on the same note for ever fails here instead of hanging
            if (visitados.size() > 500) throw std::runtime_error("the walk does not end");
        };
        v.aoReparar = [this](const std::string& r) { reparos.push_back(r); };
        // True means the walk got to the end, false that it stopped on a check. The stop and the
        // code are copied out because v dies with this call. They are assigned only after the
        // walk: a caller may pass codigoFinal itself as de, and it is a reference.
        const bool fim = v.iniciar(de);
        parada = v.parada();
        codigoFinal = v.codigo();
        return fim;
    }

    Tela tela;
    std::unique_ptr<TempDir> pasta;
    std::vector<std::string> visitados, reparos;
    VerificarNotas::Parada parada;
    std::string codigoFinal;
    // Shared by all tests of the process and never reset, so no two tests use the same subscriber
    // id or code.
    static inline int64_t ultimo_ = 0;
};

// ---- import

TEST_F(NotasFiscaisTest, ImportaPorChaveDoDocumentoComSerieDoMesEResumo) {
    const int64_t a = assinante("987654321");
    const int64_t b = assinante("555");
    // The document is the link to the items although the two files pad it differently: 11 digits
    // and blanks here, zeros on the left there. A blank document pairs with one of all zeros. The
    // subscriber is found by the identification without its punctuation, so "987.654.321-" finds
    // 987654321.
    const std::vector<std::string> mestre = {
        linhaMestre("11144477735   ", "987.654.321-", "20121005", "000012345", 100),
        linhaMestre("22233344455566", "404", "20121006", "000012346", 7),   // nobody has 404
        linhaMestre("              ", "555", "20121007", "000012347", 35.5),
    };
    // PERDIDO belongs to the note whose subscriber does not exist. It must be logged as not
    // imported and must not end up under the note before or after it.
    const std::vector<std::string> itens = {
        linhaItem("00011144477735", "TV", 60, 60, 25),
        linhaItem("00011144477735", "INTERNET", 40, 40, 12),
        linhaItem("22233344455566", "PERDIDO", 7, 7, 25),
        linhaItem("00000000000000", "TV PLUS", 35.5, 35.5, 25),
    };
    ASSERT_TRUE(importar(mestre, itens)) << (tela.mensagens.empty() ? "" : tela.mensagens[0]);

    // The middle part of a note's line is the year and month followed by the last four digits of
    // the file's number: 201210 and 2345 give 2012102345. The summary counts stored notes only, so
    // it has 2 notes and 100 + 35.5 = 135,50, without the 7 of the refused one.
    const std::vector<std::string> log = {
        "000012345-2012102345-987654321", "   >TV", "   >INTERNET",
        "ERRO: 404", W("   >PERDIDO (não importado: nota não gravada)"),
        "000012347-2012102347-555", "   >TV PLUS",
        "", "Quantidade", "2", "Valor Geral", "135,50"};
    EXPECT_EQ(tela.linhas, log);
    EXPECT_EQ(tela.mensagens, std::vector<std::string>{W("Fim da Importação")});
    EXPECT_FALSE(tela.ocupado);

    const Rows notas = con().run("SELECT ID_NOTA, ID_CLIENTE, CD_NOTA, DT_EMISSAO FROM CAB_NOTAS ORDER BY ID_NOTA");
    ASSERT_EQ(notas.rows.size(), 2u);
    EXPECT_EQ(notas.rows[0][1].asInt64(), a);
    EXPECT_EQ(notas.rows[1][1].asInt64(), b);
    // numbers of the series of the month, not those of the file
    const int64_t ultimo = StrToInt64(valor("SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'CAB_NOTAS_1210'").asString());
    // The series is named after the year and month of issue, 1210 for October 2012. Its counter
    // holds the last number given, so two notes of one import have that number and the one before.
    EXPECT_EQ(StrToInt64(notas.rows[0][2].asString()), ultimo - 1);
    EXPECT_EQ(StrToInt64(notas.rows[1][2].asString()), ultimo);
    EXPECT_EQ(notas.rows[0][3].asDateTime(), DateTime::ofDate(2012, 10, 5));
    EXPECT_EQ(itensDa(notas.rows[0][0].asInt64()), 2);
    EXPECT_EQ(itensDa(notas.rows[1][0].asInt64()), 1);
    EXPECT_EQ(contar("CAB_NOTAS_ITENS"), 3);
    // Checks the scaling of the item fields: 4000 cents come back as 40, and the rate written as
    // 1200 comes back as 12.
    const Rows i = con().run("SELECT TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS FROM CAB_NOTAS_ITENS "
                             "WHERE TX_SERVICO = 'INTERNET'");
    ASSERT_EQ(i.rows.size(), 1u);
    EXPECT_EQ(i.rows[0][1].asCurrency(), Currency::fromInt(40));
    EXPECT_EQ(i.rows[0][2].asCurrency(), Currency::fromInt(40));
    EXPECT_DOUBLE_EQ(i.rows[0][3].asFloat(), 12);
}

// An item file with no lines is valid input: both notes are stored without items, the import
// returns true, and the last log line is the sum 10 + 20.
TEST_F(NotasFiscaisTest, ArquivoDeItensVazioGuardaNotasSemItens) {
    assinante("777001");
    ASSERT_TRUE(importar({linhaMestre("11144477735", "777001", "20121101", "000000001", 10),
                          linhaMestre("11144477735", "777001", "20121102", "000000002", 20)},
                         {}));
    EXPECT_EQ(contar("CAB_NOTAS"), 2);
    EXPECT_EQ(contar("CAB_NOTAS_ITENS"), 0);
    EXPECT_EQ(tela.linhas.back(), "30,00");
}

TEST_F(NotasFiscaisTest, SelecaoEstreitadaSoAchaOsAssinantesDela) {
    assinante("888001", "2012-06-01", "A");
    assinante("888002", "2011-06-01", "A");   // registered before the period
    // The temporary verifier is gone after this statement, but the selection it made stays on the
    // shared subscriber dataset. The importer searches that dataset as it finds it, so 888002,
    // registered in 2011, counts as unknown although its row is in the table.
    VerificarNotas(tela, *controller, *cable).localizar("");
    ASSERT_TRUE(importar({linhaMestre("", "888001", "20121001", "000000001", 1),
                          linhaMestre("", "888002", "20121001", "000000002", 2)},
                         {}));
    EXPECT_EQ(tela.linhas[0], "000000001-2012100001-888001");
    EXPECT_EQ(tela.linhas[1], "ERRO: 888002");
    EXPECT_EQ(contar("CAB_NOTAS"), 1);
}

TEST_F(NotasFiscaisTest, LinhaQueNaoConverteParaComMensagemDoArquivoELinha) {
    assinante("999001");
    const std::string boa = linhaMestre("", "999001", "20121001", "000000001", 1);
    struct Caso {
        const char* nome;
        std::vector<std::string> mestre, itens;
        const char* arquivo;
        const char* trecho;
    };
    // The short line ends at column 120, before the amounts; the date has month 13; the others put
    // letters in a number field. The first, second and fourth cases each store one good note
    // before they stop, and the third fails on its first line, which makes the 3 notes counted
    // after the loop.
    const Caso casos[] = {
        {"linha curta", {boa, boa.substr(0, 120)}, {}, "M.001", "linha 2"},
        {"data", {boa, por(boa, 82, "20121399")}, {}, "M.001", "linha 2"},
        {"valor", {por(boa, 136, "12A")}, {}, "M.001", "linha 1"},
        {"item", {boa}, {linhaItem("00000000000000", "TV", 1, 1, 25), por(linhaItem("00000000000000", "TV", 1, 1, 25), 165, "x")},
         "I.001", "linha 2"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A new screen for each case, so that exactly one message can be expected and the busy
        // flag starts as false.
        tela = Tela();
        EXPECT_FALSE(importar(c.mestre, c.itens));
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_NE(tela.mensagens[0].find(pasta->path() + c.arquivo), std::string::npos) << tela.mensagens[0];
        EXPECT_NE(tela.mensagens[0].find(c.trecho), std::string::npos) << tela.mensagens[0];
        EXPECT_FALSE(tela.ocupado);
    }
    // what was stored before the stop stays stored
    EXPECT_EQ(contar("CAB_NOTAS"), 3);
    // A master file that does not exist makes the import return false, not throw.
    ImportarNotas imp(tela, *controller, *cable);
    EXPECT_FALSE(imp.importar(pasta->path() + "nao-existe.001", pasta->path() + "I.001"));
}

TEST_F(NotasFiscaisTest, ImportacaoSoReabreAsNotasDoAssinanteAchado) {
    // each note found moves the subscriber dataset: its other detail datasets are not read again
    std::vector<std::string> mestre;
    for (int k = 0; k < 8; ++k) {
        const std::string ident = "77100" + std::to_string(k);
        assinante(ident);
        mestre.push_back(linhaMestre("", ident, "20121001", FormatarZeros(k + 1, 9), 1));
    }
    // The datasets are opened before the handler is set, so these openings are not counted. With
    // eight notes for eight subscribers, a detail dataset that followed each search would open
    // about eight times; at most one opening is allowed.
    Dataset& clientes = aberto("dtmController.tblClientes");
    Dataset& contatos = aberto("dtmController.tblClientesContatos");
    Dataset& contratos = aberto("dtmCable.tblContratos");
    int aberturas = 0;
    contatos.afterOpen = [&aberturas](Dataset&) { ++aberturas; };
    ASSERT_TRUE(importar(mestre, {}));
    EXPECT_EQ(contar("CAB_NOTAS"), 8);
    EXPECT_LE(aberturas, 1);
    // afterwards they follow the subscriber again, on its current row
    EXPECT_EQ(contatos.master(), &clientes);
    EXPECT_EQ(contratos.master(), &clientes);
    EXPECT_EQ(contatos.param("ID_CLIENTE").asInt64(), clientes.value("ID_CLIENTE").asInt64());
    // The last note belongs to the subscriber made with k = 7, and the dataset stays on that row
    // after the import.
    EXPECT_EQ(clientes.value("CD_IDENTIFICACAO").asString(), "771007");
}

TEST_F(NotasFiscaisTest, ImportacaoAchaOPrimeiroDeCodigosRepetidos) {
    // the first in the dataset's order (by name) takes the note, as a search from the top finds it
    const int64_t segundo = ++ultimo_;
    // The row that sorts first by name gets the higher id, so a search in id order would pick the
    // other subscriber and fail the test.
    const int64_t primeiro = ++ultimo_;
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO) VALUES (?, ?, ?, '772')",
        {segundo, codigo(segundo), "ZZ REPETIDO"});
    sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TX_NOME, CD_IDENTIFICACAO) VALUES (?, ?, ?, '772')",
        {primeiro, codigo(primeiro), "AA REPETIDO"});
    // Rows inserted by SQL do not appear in a dataset that is already open; closing it makes the
    // next opening read them.
    ds("dtmController.tblClientes").close();
    ASSERT_TRUE(importar({linhaMestre("", "772", "20121001", "000000001", 1)}, {}));
    EXPECT_EQ(valor("SELECT ID_CLIENTE FROM CAB_NOTAS").asInt64(), primeiro);
}

// A note the database refuses (its identifier taken): logged with the database's message, its
// items not stored, and the next note stored with its own items (nothing of the refused one).
TEST_F(NotasFiscaisTest, NotaRecusadaPeloBancoLogadaComAMensagemEOImportSegue) {
    const int64_t a = assinante("611");
    const int64_t ocupada = nota(a);   // the identifier the import's first note gets
    // The counter is set one below an id already in use. The import's first note then gets that id
    // and is refused, and the second gets ocupada + 1, which is free.
    sql("UPDATE SIS_CODIGOS SET ID_CODIGO = ? WHERE TX_TABELA = 'CAB_NOTAS'", {ocupada - 1});
    ASSERT_TRUE(importar({linhaMestre("11144477735", "611", "20121001", "000000001", 1),
                          linhaMestre("22233344455", "611", "20121002", "000000002", 2)},
                         {linhaItem("00011144477735", "RECUSADA", 1, 1, 25),
                          linhaItem("00022233344455", "SEGUNDA", 2, 2, 25)}));
    ASSERT_EQ(frontEnd.boxes.size(), 1u);   // the handler's report
    frontEnd.clear();
    ASSERT_GE(tela.linhas.size(), 4u);
    EXPECT_EQ(tela.linhas[0].rfind("ERRO: 611 (nota 000000001 ", 0), 0u) << tela.linhas[0];
    // The log line must be longer than the same text with nothing after the colon, which proves
    // that the database's message was added. \xE3 is the letter ã in Windows-1252, the encoding of
    // the log text.
    EXPECT_GT(tela.linhas[0].size(), std::string("ERRO: 611 (nota 000000001 n\xE3o gravada: )").size());
    EXPECT_EQ(tela.linhas[1], W("   >RECUSADA (não importado: nota não gravada)"));
    EXPECT_EQ(tela.linhas[2], "000000002-2012100002-611");
    EXPECT_EQ(tela.linhas[3], "   >SEGUNDA");
    // The two notes are the one inserted by hand and the second of the file. The first keeps no
    // items, so nothing of the refused note was attached to the row that owns its id.
    EXPECT_EQ(contar("CAB_NOTAS"), 2);
    EXPECT_EQ(itensDa(ocupada), 0);
    EXPECT_EQ(itensDa(ocupada + 1), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE TX_SERVICO = 'RECUSADA'").asInt64(), 0);
}

// The item counter held by another connection: no item is stored without its identifier (or with
// 0), the pending rows are dropped and the failure is logged under its note; the import stops.
TEST_F(NotasFiscaisTest, ContadorQueFalhaNaoDeixaLinhaPendente) {
    assinante("612");
    // Without this call there might be no counter row, and the update below would hold nothing.
    session->ProximoCodigo("CAB_NOTAS_ITENS");   // the counter row exists
    auto outra = database().connect();
    outra->startTransaction();
    // Setting the column to itself changes no value, but the open transaction keeps the row taken
    // until the rollback, so the import cannot draw an item id. Unlike a bad line, this leaves the
    // import as an exception.
    outra->run("UPDATE SIS_CODIGOS SET ID_CODIGO = ID_CODIGO WHERE TX_TABELA = 'CAB_NOTAS_ITENS'");
    EXPECT_THROW(importar({linhaMestre("11144477735", "612", "20121001", "000000001", 1)},
                          {linhaItem("00011144477735", "TV", 1, 1, 25)}),
                 Error);
    outra->rollback();
    frontEnd.clear();
    // Browse means that no insert or edit is pending; a row left half filled could otherwise be
    // posted by a later move or close.
    EXPECT_EQ(cable->tbl("tblNotas").state(), DatasetState::Browse);
    EXPECT_EQ(cable->tbl("tblNotasItens").state(), DatasetState::Browse);
    EXPECT_EQ(contar("CAB_NOTAS_ITENS"), 0);
    ASSERT_GE(tela.linhas.size(), 2u);
    EXPECT_EQ(tela.linhas[1].rfind("   ERRO: ", 0), 0u) << tela.linhas[1];
}

// ---- verification walk

TEST_F(NotasFiscaisTest, PasseioNaoAbreDetalhesDosAssinantesSemFalta) {
    // clean subscribers before the one at fault: neither the notes nor the other details of each are read
    const int64_t inicio = assinante("G0");
    item(nota(inicio), "TV", 10, 10, 25);
    // Ten subscribers whose notes pass every check. If the walk opened datasets for each of them,
    // the counters below would show it.
    for (int k = 0; k < 10; ++k) {
        const int64_t n = nota(assinante("G"));
        item(n, "TV", 10, 10, 25);
        item(n, "INTERNET", 20.04, 20.04, 25);
    }
    // The fault needs three items, because with two the walk repairs the base itself and goes on.
    // As currency the items give 30,0006 + 20,0049 = 50,0055, while the sum of the doubles rounds
    // to 50,0054.
    const int64_t falta = assinante("G9");
    const int64_t n = nota(falta);
    // three items whose base sum differs from the note's: a stop on "VL_BC"
    item(n, "SERVICO", 30, 30.00055, 0);
    item(n, "SERVICO", 20, 20.0049, 0);
    item(n, "SERVICO", 0, 0, 0);

    Dataset& contatos = aberto("dtmController.tblClientesContatos");
    Dataset& notas = ds("dtmCable.tblNotas");
    Dataset& clientes = ds("dtmController.tblClientes");
    int aberturasContatos = 0, aberturasNotas = 0;
    contatos.afterOpen = [&](Dataset&) { ++aberturasContatos; };
    notas.afterOpen = [&](Dataset&) { ++aberturasNotas; };
    EXPECT_FALSE(verificar(codigo(inicio)));
    EXPECT_EQ(parada.checagem, "VL_BC");
    EXPECT_EQ(parada.cdCliente, codigo(falta));
    EXPECT_EQ(parada.idNota, n);
    EXPECT_EQ(notas.value("ID_NOTA").asInt64(), n);
    // every subscriber is still visited, in code order
    ASSERT_EQ(visitados.size(), 12u);
    // Twelve visits are the first subscriber, the ten clean ones and the one at fault.
    EXPECT_EQ(visitados.front(), codigo(inicio));
    // Far fewer openings than subscribers, so clean ones are passed without reading their details.
    // After the stop the links to the subscriber dataset must be back, with the details on the
    // subscriber at fault, since the user goes on from there.
    EXPECT_LE(aberturasNotas, 2);
    EXPECT_LE(aberturasContatos, 1);
    EXPECT_EQ(contatos.master(), &clientes);
    EXPECT_EQ(notas.master(), &clientes);
    EXPECT_EQ(contatos.param("ID_CLIENTE").asInt64(), falta);
}

// At the end of the list the dataset is at eof but its last row is still the current one. Notes
// and items must show that row's data, although the walk keeps them from following while it moves.
TEST_F(NotasFiscaisTest, PasseioAteOFimDeixaNotasNoUltimoAssinante) {
    const int64_t a = assinante("H1");
    item(nota(a), "TV", 10, 10, 25);
    const int64_t b = assinante("H2");
    const int64_t nb = nota(b);
    item(nb, "TV", 7.5, 7.5, 0);
    Dataset& clientes = ds("dtmController.tblClientes");
    EXPECT_TRUE(verificar(codigo(a)));
    ASSERT_TRUE(clientes.eof());
    EXPECT_EQ(clientes.value("ID_CLIENTE").asInt64(), b);
    EXPECT_EQ(ds("dtmCable.tblNotas").value("ID_NOTA").asInt64(), nb);
    EXPECT_EQ(ds("dtmCable.tblNotasItens").value("TX_SERVICO").asString(), "TV");
    EXPECT_EQ(ds("dtmCable.tblContratos").master(), &clientes);
}

// A note without items is repaired, not reported: it gets one TV item with zero amounts, and the
// walk goes on to the next note. The log stays empty because only stops write to it here.
TEST_F(NotasFiscaisTest, NotaSemItensGanhaItemTVEOPasseioSegue) {
    const int64_t c = assinante("A1");
    const int64_t n = nota(c);
    const int64_t seguinte = nota(c, "2012-11-05");
    item(seguinte, "TV", 10, 10, 25);
    EXPECT_TRUE(verificar(codigo(c)));
    const Rows r = con().run("SELECT TX_SERVICO, VL_SERVICO, VL_BASECALCULO, PR_ICMS FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {n});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), "TV");
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(r.rows[0][size_t(k)].asCurrency(), Currency());
    EXPECT_EQ(itensDa(seguinte), 1);
    EXPECT_TRUE(tela.linhas.empty());
    EXPECT_EQ(visitados.front(), codigo(c));
}

TEST_F(NotasFiscaisTest, BaseDeDoisItensReparadaEReinicio) {
    const int64_t c = assinante("B1");
    const int64_t n = nota(c);
    item(n, "INTERNET", 30, 30.00055, 0);   // the sum of the two doubles rounds below the sum of the items
    item(n, "TV", 20, 20.0049, 0);
    EXPECT_TRUE(verificar(codigo(c)));
    const Rows r = con().run("SELECT VL_BASECALCULO FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ? ORDER BY ID_ITEM", {n});
    ASSERT_EQ(r.rows.size(), 2u);
    // The last item's base is rounded to two decimals, 20.0049 to 20.00, and the first takes the
    // rest of the note's sum: 50.0054 - 20.00 = 30.0054. Both now add up to the note's base, so
    // the second pass finds no difference. The two changed rows count as one repair.
    EXPECT_EQ(r.rows[0][0].asCurrency(), Currency::fromDouble(50.0054 - 20.00));
    EXPECT_EQ(r.rows[1][0].asCurrency(), Currency::fromInt(20));
    EXPECT_EQ(reparos.size(), 1u);
    // restarted at the same subscriber
    ASSERT_GE(visitados.size(), 2u);
    EXPECT_EQ(visitados[0], codigo(c));
    EXPECT_EQ(visitados[1], codigo(c));
}

TEST_F(NotasFiscaisTest, ParadasDeixamNotaCorrenteERetomamDoCodigo) {
    struct Caso {
        const char* checagem;
        std::vector<std::array<double, 3>> itens;   // service, base, rate
    };
    // Each case fails one check that the walk does not repair. VL_BC has three items, not two.
    // VL_ICMS mixes the rates 25 and 0 in one note. VL_TOTAL has the same rounding gap of 0,0001
    // in the service values, and its last item is not "TV", so none is deleted.
    const Caso casos[] = {
        {"VL_BC", {{{30, 30.00055, 0}}, {{20, 20.0049, 0}}, {{0, 0, 0}}}},
        {"VL_ICMS", {{{100, 100, 25}}, {{1, 1, 0}}}},
        {"VL_TOTAL", {{{30.00055, 0, 0}}, {{20.0049, 0, 0}}, {{0, 0, 0}}}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.checagem);
        tela = Tela();
        visitados.clear();
        // The walk starts one subscriber earlier and passes a good note first, so the stop must
        // name the subscriber and note at fault and not simply the first ones.
        const int64_t antes = assinante("C0");
        const int64_t c = assinante("C1");
        item(nota(c, "2012-01-01"), "TV", 5, 5, 25);   // a note that passes comes first
        const int64_t n = nota(c, "2012-02-01");
        for (const auto& i : k.itens) item(n, "SERVICO", i[0], i[1], i[2]);

        EXPECT_FALSE(verificar(codigo(antes)));
        EXPECT_EQ(tela.linhas, std::vector<std::string>{k.checagem});
        EXPECT_EQ(parada.checagem, k.checagem);
        EXPECT_EQ(parada.cdCliente, codigo(c));
        EXPECT_EQ(parada.idNota, n);
        EXPECT_EQ(codigoFinal, codigo(c));
        EXPECT_EQ(ds("dtmCable.tblNotas").value("ID_NOTA").asInt64(), n);
        EXPECT_EQ(ds("dtmController.tblClientes").value("CD_CLIENTE").asString(), codigo(c));

        // repaired by hand: the note goes away; the walk resumes at the code it stopped on
        sql("DELETE FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {n});
        sql("DELETE FROM CAB_NOTAS WHERE ID_NOTA = ?", {n});
        // Cleared so that the first entry shows where the second walk began: at the stopped
        // subscriber, not at the one before.
        visitados.clear();
        EXPECT_TRUE(verificar(codigoFinal));
        EXPECT_EQ(visitados.front(), codigo(c));
    }
}

// The items count as 30,0006 + 20,0049 = 50,0055 against a note total of 50,0054. The last item is
// "TV", so it is deleted; INTERNET alone gives 30,0006 on both sides, and the restarted pass goes
// through.
TEST_F(NotasFiscaisTest, ItemTVApagadoQuandoOTotalDifereEReinicio) {
    const int64_t c = assinante("D1");
    const int64_t n = nota(c);
    item(n, "INTERNET", 30.00055, 0, 0);
    item(n, "TV", 20.0049, 0, 0);
    EXPECT_TRUE(verificar(codigo(c)));
    const Rows r = con().run("SELECT TX_SERVICO FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {n});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), "INTERNET");
    ASSERT_GE(visitados.size(), 2u);
    EXPECT_EQ(visitados[1], codigo(c));
    EXPECT_EQ(reparos.size(), 1u);
}

// One item whose base differs from the note's (changed by another user after the note's totals
// were read): its base becomes the sum as the currency type holds it, and the walk restarts at the
// same subscriber. The subscriber's first note has no items, so its notes are checked one by one.
TEST_F(NotasFiscaisTest, BaseDeUmItemReparadaEReinicio) {
    const int64_t c = assinante("K1");
    const int64_t vazia = nota(c, "2012-10-01");
    const int64_t n = nota(c, "2012-11-01");
    const int64_t it = item(n, "TV", 10, 10, 0);
    auto outra = database().connect();
    Dataset& notas = ds("dtmCable.tblNotas");
    bool mudou = false;
    // This runs once the notes are open, with their totals already read from a base of 10. The
    // other connection then changes the item, so the items read afterwards disagree with the note.
    // The flag limits this to one change; the restart opens the notes again and must find stable
    // data.
    notas.afterOpen = [&](Dataset& d) {
        if (mudou || d.param("ID_CLIENTE").asInt64() != c) return;
        outra->run("UPDATE CAB_NOTAS_ITENS SET VL_BASECALCULO = ? WHERE ID_ITEM = ?", {12.34567, it});
        mudou = true;
    };
    const bool fim = verificar(codigo(c));
    // The handler refers to locals of this test, so it is taken off the shared dataset before they
    // go out of scope.
    notas.afterOpen = nullptr;
    EXPECT_TRUE(mudou);
    EXPECT_TRUE(fim);
    EXPECT_EQ(valor("SELECT VL_BASECALCULO FROM CAB_NOTAS_ITENS WHERE ID_ITEM = ?", {it}).asCurrency(),
              Currency::parse("12,3457"));
    EXPECT_EQ(itensDa(vazia), 1);
    // The first repair is the item given to the empty note, which does not restart the walk. Only
    // the second, on the base, does, hence two repairs but just two visits. 12.34567 is stored as
    // 12,3457, the four decimals of the currency type.
    ASSERT_EQ(reparos.size(), 2u);
    EXPECT_EQ(reparos[1], codigo(c) + " nota " + std::to_string(n) + ": VL_BASECALCULO do item := 12,3457");
    EXPECT_EQ(visitados, (std::vector<std::string>{codigo(c), codigo(c)}));
    EXPECT_TRUE(tela.linhas.empty());
}

// Service values whose sum is exactly twice the note's total (each 0,00005 counts as 0,0001; the
// note's sum of both is 0,0001): the last item is deleted although its service is not "TV".
TEST_F(NotasFiscaisTest, TotalPelaMetadeApagaUltimoItemQueNaoETV) {
    const int64_t c = assinante("L1");
    const int64_t n = nota(c);
    item(n, "INTERNET", 0.00005, 0, 0);
    item(n, "TELEFONE", 0.00005, 0, 0);
    // The items count 0,0002 against a note total of 0,0001. With the last one gone both sides are
    // 0,0001, so the restarted pass finds nothing.
    EXPECT_TRUE(verificar(codigo(c)));
    const Rows r = con().run("SELECT TX_SERVICO FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {n});
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0].asString(), "INTERNET");
    ASSERT_EQ(reparos.size(), 1u);
    EXPECT_EQ(reparos[0], codigo(c) + " nota " + std::to_string(n) + W(": último item (TELEFONE) apagado"));
    EXPECT_EQ(visitados, (std::vector<std::string>{codigo(c), codigo(c)}));
    EXPECT_TRUE(tela.linhas.empty());
}

// A repair the database refuses (the item held by another user) stops the walk on its check with
// the note current, instead of restarting on the same note for ever; nothing else is changed.
TEST_F(NotasFiscaisTest, ReparoRecusadoPeloBancoParaNaChecagem) {
    struct Caso {
        const char* nome;
        std::array<double, 2> primeiro, ultimo;   // service value and base of the two items
        size_t travado;                           // 0: the first item held, 1: the last
        const char* checagem;
        std::vector<std::string> depois;          // TX_SERVICO|VL_BASECALCULO of the items left
    };
    // The base repair writes the last item before the first. With the last held, nothing changes;
    // with the first held, the last has already become 20,0000 and stays so, although the repair
    // is not reported as done. In the total case the refused step is the deletion of the TV item.
    const Caso casos[] = {
        {"base, last item held", {30, 30.00055}, {20, 20.0049}, 1, "VL_BC", {"INTERNET|30,0006", "TV|20,0049"}},
        {"base, first item held", {30, 30.00055}, {20, 20.0049}, 0, "VL_BC", {"INTERNET|30,0006", "TV|20,0000"}},
        {"total, TV item held", {30.00055, 0}, {20.0049, 0}, 1, "VL_TOTAL", {"INTERNET|0,0000", "TV|0,0000"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        tela = Tela();
        visitados.clear();
        reparos.clear();
        frontEnd.clear();
        const int64_t c = assinante("M1");
        const int64_t n = nota(c);
        // Elements in braces are evaluated from left to right, so INTERNET gets the lower id and
        // is the first item in ID_ITEM order.
        const int64_t ids[] = {item(n, "INTERNET", k.primeiro[0], k.primeiro[1], 0),
                               item(n, "TV", k.ultimo[0], k.ultimo[1], 0)};
        auto outra = database().connect();
        outra->startTransaction();
        // An update that changes nothing, left uncommitted, plays the other user holding the item.
        outra->run("UPDATE CAB_NOTAS_ITENS SET TX_SERVICO = TX_SERVICO WHERE ID_ITEM = ?", {ids[k.travado]});
        // Starts as true so that an exception, which would skip the assignment, also fails the
        // check for false below.
        bool fim = true;
        EXPECT_NO_THROW(fim = verificar(codigo(c)));
        outra->rollback();

        EXPECT_FALSE(fim);
        EXPECT_EQ(tela.linhas, std::vector<std::string>{k.checagem});
        EXPECT_EQ(parada.checagem, k.checagem);
        EXPECT_EQ(parada.cdCliente, codigo(c));
        EXPECT_EQ(parada.idNota, n);
        EXPECT_EQ(ds("dtmCable.tblNotas").value("ID_NOTA").asInt64(), n);
        // A single visit shows that the walk did not restart after the refusal; a restart would
        // meet the same held item again.
        EXPECT_EQ(visitados, std::vector<std::string>{codigo(c)});
        EXPECT_TRUE(reparos.empty());
        ASSERT_EQ(frontEnd.boxes.size(), 1u);
        // The box text is in Windows-1252 and is converted to compare it with the UTF-8 literal of
        // this source.
        EXPECT_EQ(win1252ToUtf8(frontEnd.boxes[0].text),
                  "Este registro está em uso por outro usuário. Clique OK para continuar");
        EXPECT_TRUE(frontEnd.endings.empty());
        frontEnd.clear();
        std::vector<std::string> depois;
        for (const auto& r : con().run("SELECT TX_SERVICO, VL_BASECALCULO FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ? "
                                       "ORDER BY ID_ITEM", {n}).rows)
            depois.push_back(r[0].asString() + "|" + formatFixed(r[1].asCurrency(), 4));
        EXPECT_EQ(depois, k.depois);
        sql("DELETE FROM CAB_NOTAS_ITENS");
        sql("DELETE FROM CAB_NOTAS");
    }
}

TEST_F(NotasFiscaisTest, MuitosReparosSeguidosNumSoPasseio) {
    // every pass finds the items' sum (0,0001 each) above the note's rounded total and deletes one
    const int64_t c = assinante("F1");
    const int64_t n = nota(c);
    // Each item counts as 0,0001 but adds only 0.00005 to the note: 20 items give 0,0020 against
    // about 0,0010. The gap closes only with one item left, so 19 are deleted, one per pass. The
    // restarts stay well below the limit of 500 visits in verificar.
    for (int k = 0; k < 20; ++k) item(n, "TV", 0.00005, 0, 0);
    EXPECT_TRUE(verificar(codigo(c)));
    EXPECT_EQ(itensDa(n), 1);
    EXPECT_EQ(reparos.size(), 19u);
    EXPECT_TRUE(tela.linhas.empty());
}

TEST_F(NotasFiscaisTest, AcharDataEBotoesManuais) {
    const int64_t c1 = assinante("E1");
    const int64_t c2 = assinante("E2");
    const int64_t c3 = assinante("E3");
    nota(c1, "2012-10-02");
    const int64_t n2 = nota(c2, "2012-10-01");
    item(n2, "TV", 12.5, 10, 25);
    nota(c3, "2012-09-30");
    VerificarNotas v(tela, *controller, *cable);
    Dataset& clientes = ds("dtmController.tblClientes");

    // from the first subscriber: stops at the one whose first note is of 1 October 2012
    v.localizar(codigo(c1));
    ASSERT_EQ(clientes.value("CD_CLIENTE").asString(), codigo(c1));
    // The search goes on from the current subscriber. The first has its note on 2 October and is
    // passed over; the second, on the 1st, matches.
    v.acharData();
    ASSERT_FALSE(clientes.eof());
    EXPECT_EQ(clientes.value("CD_CLIENTE").asString(), codigo(c2));

    // "Copiar" then "Colar" with decimal comma
    const VerificarNotas::ItemTexto t = v.copiar();
    EXPECT_EQ(t.servico, "TV");
    // Copied amounts are text with a decimal comma and no trailing zeros. The tax comes from the
    // base and not from the service value: 25% of 10 is 2,5.
    EXPECT_EQ(t.vlServico, "12,5");
    EXPECT_EQ(t.vlIcms, "2,5");
    v.colar({"NOVO", "1,25", "1,5", "12", ""});
    EXPECT_EQ(itensDa(n2), 2);
    EXPECT_EQ(valor("SELECT VL_BASECALCULO FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ? AND TX_SERVICO = 'NOVO'", {n2})
                  .asCurrency(), Currency::fromDouble(1.5));
    // Text that is not a number throws instead of being stored as zero. The cancel after it drops
    // the row this paste may have begun, so that the deletion below works on stored items.
    EXPECT_THROW(v.colar({"RUIM", "1,x", "0", "0", ""}), ConversionError);
    ds("dtmCable.tblNotasItens").cancel();
    // "Apagar": the current item
    ds("dtmCable.tblNotasItens").last();
    v.apagar();
    EXPECT_EQ(itensDa(n2), 1);

    // from the third on, nothing matches: the list ends past its last subscriber
    v.localizar(codigo(c3));
    // The only subscriber left has its note on 30 September, one day too early. Finding nothing
    // raises no error; the caller sees it by the dataset being at eof.
    v.acharData();
    EXPECT_TRUE(clientes.eof());
}

}  // namespace
}  // namespace mk::test
