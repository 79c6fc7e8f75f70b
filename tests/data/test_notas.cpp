// Fiscal-note datasets of the cable data module: identifiers, numbering, deletion, calculated fields
// and the authentication code.
#include <array>

#include "ModulosFixture.h"
#include "util/Funcoes.h"
#include "convenio115/Convenio115.h"
#include "util/Md5.h"

namespace mk::test {
namespace {

const char* const kCnpjEmpresa = "11.222.333/0001-81";

// The helpers work on current records: assinante() makes a subscriber current, nota() adds a note
// to that subscriber and item() adds to the current note. They have to be called in this order.
class NotasTest : public ModulosTest {
protected:
    void SetUp() override {
        ModulosTest::SetUp();
        if (HasFatalFailure()) return;
        // The company's CNPJ closes the authentication code, so its row must exist before a code
        // is calculated. The statement works whether or not the row is already there.
        sql("UPDATE OR INSERT INTO SIS_EMPRESA (ID_EMPRESA, TX_NOME, TX_CNPJ) VALUES (1, 'Empresa', ?) "
            "MATCHING (ID_EMPRESA)", {kCnpjEmpresa});
    }

    // A new subscriber made current in the subscriber dataset.
    int64_t assinante(const std::string& tipo, const std::string& cpf, const std::string& cnpj) {
        const int64_t id = ++ultimo_;
        sql("INSERT INTO CTR_CLIENTES (ID_CLIENTE, TX_NOME, TP_CLIENTE, TX_CPF, TX_CNPJ) VALUES (?, ?, ?, ?, ?)",
            {id, "Assinante " + std::to_string(id), tipo, cpf, cnpj});
        Dataset& c = ds("dtmController.tblClientes");
        // The subscriber was inserted by SQL, so a dataset that is already open has to be read
        // again before locate can find it.
        c.close();
        c.open();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns the key.
        EXPECT_TRUE(c.locate("ID_CLIENTE", id));
        return id;
    }
    Dataset& notas() { return aberto("dtmCable.tblNotas"); }
    Dataset& itens() { return aberto("dtmCable.tblNotasItens"); }

    int64_t nota(const DateTime& emissao, const std::string& cdNota = {}, const std::string& cfop = {}) {
        Dataset& n = notas();
        n.append();
        n.setValue("DT_EMISSAO", emissao);
        // A number given here is a proposal that the post of a new note replaces; use
        // mudarNumero() to fix one.
        if (!cdNota.empty()) n.setValue("CD_NOTA", cdNota);
        if (!cfop.empty()) n.setValue("CD_CFOP", cfop);
        EXPECT_TRUE(n.post());
        return n.value("ID_NOTA").asInt64();
    }
    void item(double servico, double base, double pr) {
        Dataset& i = itens();
        i.append();
        i.setValue("TX_SERVICO", "TV");
        i.setValue("VL_SERVICO", servico);
        i.setValue("VL_BASECALCULO", base);
        i.setValue("PR_ICMS", pr);
        ASSERT_TRUE(i.post());
    }
    // The note's calculated fields once its items are stored.
    Dataset& recalculada() {
        Dataset& n = notas();
        // The note's values were worked out before its items were posted; the refresh has them
        // calculated again.
        n.refresh();
        return n;
    }
    // Numbering takes place when a note is inserted and an edit keeps what it finds, so a chosen
    // number can be set in a second step.
    void mudarNumero(const std::string& cdNota) {
        Dataset& n = notas();
        n.edit();
        n.setValue("CD_NOTA", cdNota);
        ASSERT_TRUE(n.post());
    }

    // Static, so that the keys go on rising from test to test, although each test has a fixture
    // object of its own.
    static inline int64_t ultimo_ = 0;
};

const DateTime kEmissao = DateTime::ofDate(2012, 10, 5);

TEST_F(NotasTest, NovaNotaTomaIdentificadorAssinanteENumeroDaSerieDoMes) {
    const int64_t cliente = assinante("F", "111.444.777-35", "");
    const int64_t id = nota(kEmissao, "999");
    EXPECT_EQ(contador("CAB_NOTAS"), id);
    EXPECT_EQ(notas().value("ID_CLIENTE").asInt64(), cliente);
    const std::string primeiro = notas().value("CD_NOTA").asString();
    // Each month has its own series, named by two digits of the year and two of the month: October
    // 2012 gives 1210. The row holds the last number given.
    EXPECT_EQ(valor("SELECT CD_NUMERACAO FROM SIS_NUMERACAO WHERE TX_TABELA = 'CAB_NOTAS_1210'").asString(), primeiro);
    EXPECT_EQ(primeiro.size(), 5u);

    nota(kEmissao.addDays(1), "12345");
    // The second note falls in the same month and takes the next number of the series; the
    // proposed "12345" is ignored.
    EXPECT_EQ(StrToInt64(notas().value("CD_NOTA").asString()), StrToInt64(primeiro) + 1);

    // an edit keeps the number
    ASSERT_TRUE(notas().locate("ID_NOTA", id));
    notas().edit();
    // The new date belongs to another month, yet the note keeps the number from its first series.
    notas().setValue("DT_EMISSAO", DateTime::ofDate(2013, 1, 2));
    ASSERT_TRUE(notas().post());
    EXPECT_EQ(valor("SELECT CD_NOTA FROM CAB_NOTAS WHERE ID_NOTA = ?", {id}).asString(), primeiro);

    item(10, 10, 25);
    EXPECT_EQ(contador("CAB_NOTAS_ITENS"), itens().value("ID_ITEM").asInt64());
    EXPECT_EQ(itens().value("ID_NOTA").asInt64(), id);
}

struct CasoTotais {
    const char* nome;
    std::vector<std::array<double, 3>> itens;   // service, base, rate
    double total, base, pr, icms;
    std::vector<double> icmsItens;
};

// The note's rate is the plain mean of the item rates, and its tax is the total base times that
// rate: (25 + 12) / 2 = 18.5 and 200 x 18.5% = 37. In the last case 33.33 x 25% = 8.3325 is kept
// as 8.33, and the total comes from the service values, not from the base. Without items the rate
// is 0.
TEST_F(NotasTest, TotaisEIcmsDaNota) {
    const CasoTotais casos[] = {
        {"sem itens", {}, 0, 0, 0, 0, {}},
        {"25% e 12%", {{{100, 100, 25}}, {{100, 100, 12}}}, 200, 200, 18.5, 37, {25, 12}},
        {"33,33 a 25%", {{{40, 33.33, 25}}}, 40, 33.33, 25, 8.33, {8.33}},
    };
    assinante("J", "", "11.222.333/0001-81");
    for (const CasoTotais& c : casos) {
        SCOPED_TRACE(c.nome);
        nota(kEmissao);
        for (const auto& i : c.itens) item(i[0], i[1], i[2]);
        for (size_t k = 0; k < c.icmsItens.size(); ++k) {
            // Record numbers start at 1, while k starts at 0.
            itens().setRecNo(int(k) + 1);
            EXPECT_EQ(itens().value("VL_ICMS").asCurrency(), Currency::fromDouble(c.icmsItens[k]));
        }
        Dataset& n = recalculada();
        EXPECT_EQ(n.value("VL_TOTAL").asCurrency(), Currency::fromDouble(c.total));
        EXPECT_EQ(n.value("VL_BASECALCULO").asCurrency(), Currency::fromDouble(c.base));
        EXPECT_DOUBLE_EQ(n.value("PR_ICMS").asFloat(), c.pr);
        EXPECT_EQ(n.value("VL_ICMS").asCurrency(), Currency::fromDouble(c.icms));
    }
}

TEST_F(NotasTest, DescricaoDoCfop) {
    const std::pair<const char*, const char*> casos[] = {
        {"5.307", "Prestação de serviço de comunicação a não contribuinte"},
        {"5303", "Prestação de serviço de comunicação a estabelecimento comercial"},
        {"6.307", ""},
        {"ABC", ""},
    };
    assinante("F", "111.444.777-35", "");
    // A code is found with or without the point. 6.307 shares its last three digits with a known
    // code, but the first digit counts too, so the text stays empty.
    for (const auto& [cfop, texto] : casos) {
        SCOPED_TRACE(cfop);
        nota(kEmissao, {}, cfop);
        EXPECT_EQ(recalculada().value("TX_CFOP").asString(), W(texto));
    }
}

struct CasoChave {
    const char* tipo;
    const char* cpf;
    const char* cnpj;
    const char* cdNota;
    std::string documento, numero;   // the parts as the code carries them
};

// The code is the MD5 of parts of fixed width. The document takes 14 digits: the CPF filled with
// zeros for type F, the CNPJ for J, and zeros for X even though both are present. The number takes
// nine characters, filled from the left or cut to the last nine, so "ABCDEFGHIJ" becomes
// "BCDEFGHIJ".
TEST_F(NotasTest, CodigoDeAutenticacao) {
    const CasoChave casos[] = {
        {"F", "111.444.777-35", "", "1234", "00011144477735", "000001234"},
        {"J", "111.444.777-35", "11.222.333/0001-81", "ABCDEFGHIJ", "11222333000181", "BCDEFGHIJ"},
        {"X", "111.444.777-35", "11.222.333/0001-81", "7", "00000000000000", "000000007"},
        {"F", "", "", "", "00000000000000", "000000000"},
    };
    for (const CasoChave& c : casos) {
        SCOPED_TRACE(c.cdNota);
        assinante(c.tipo, c.cpf, c.cnpj);
        nota(kEmissao);
        mudarNumero(c.cdNota);
        // a note without items: zeros in the three amounts
        const std::string semItens = c.documento + c.numero + std::string(36, '0') + "20121005" + "11222333000181";
        // 14 for the document, 9 for the number, 3 x 12 for the amounts, 8 for the date and 14 for
        // the company's CNPJ make 81.
        ASSERT_EQ(semItens.size(), 81u);
        EXPECT_EQ(recalculada().value("CD_CHAVE").asString(), md5Hex(semItens));
        item(120.5, 100, 25);
        item(0.5, 0.5, 12);
        // Total, base and tax in cents, 12 digits each: 120.50 + 0.50 = 121.00 and 100 + 0.50 =
        // 100.50. The tax is 100.50 x 18.5% = 18.5925, kept as 18.59; adding up the tax of the
        // items would give 25.06 and another code.
        const std::string comItens = c.documento + c.numero + "000000012100" + "000000010050" + "000000001859" +
                                     "20121005" + "11222333000181";
        EXPECT_EQ(recalculada().value("CD_CHAVE").asString(), md5Hex(comItens));
        EXPECT_EQ(recalculada().value("CD_CHAVE").asString().size(), 32u);
    }
}

TEST_F(NotasTest, CodigoIgualAoDoArquivoConvenio115) {
    assinante("F", "111.444.777-35", "");
    nota(DateTime::ofDate(2017, 3, 10));
    mudarNumero("123");
    item(99.9, 80, 25);
    item(10, 10, 12);
    Dataset& n = recalculada();

    TConvenio115Mestre m;
    m.Destinatario.CNPJCPF = "111.444.777-35";
    m.Numero = 123;
    // The amounts are copied from the note, so comparing the codes tests how the parts are laid
    // out, not how the sums are made.
    m.ValorTotal = n.value("VL_TOTAL").asCurrency();
    m.BCICMS = n.value("VL_BASECALCULO").asCurrency();
    m.ICMS = n.value("VL_ICMS").asCurrency();
    m.DataEmissao = DateTime::ofDate(2017, 3, 10);
    m.CnpjEmitente = kCnpjEmpresa;
    // The one check on the sum itself: base 80 + 10 = 90, mean rate 18.5%, tax 16.65.
    EXPECT_EQ(m.ICMS, Currency::fromDouble(16.65));
    EXPECT_EQ(n.value("CD_CHAVE").asString(), TConvenio115::AutenticacaoDocumento(m));
}

TEST_F(NotasTest, ApagarNotaApagaOsItensAntes) {
    assinante("F", "111.444.777-35", "");
    // A second note with its own item shows that the delete stays within the chosen note.
    const int64_t fica = nota(kEmissao);
    item(1, 1, 25);
    const int64_t id = nota(kEmissao);
    item(1, 1, 25);
    item(2, 2, 25);
    item(3, 3, 25);
    const Params p{id};
    ASSERT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", p).asInt64(), 3);
    ASSERT_TRUE(notas().locate("ID_NOTA", id));
    ASSERT_TRUE(notas().deleteRecord());
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", p).asInt64(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS WHERE ID_NOTA = ?", p).asInt64(), 0);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {fica}).asInt64(), 1);
}

// An item locked by another connection: the delete is refused and reported, the note keeps every
// item (the lock is on the last one, so deleting item by item would already have removed two).
TEST_F(NotasTest, ApagarNotaComItemTravadoNaoApagaNada) {
    assinante("F", "111.444.777-35", "");
    const int64_t id = nota(kEmissao);
    item(1, 1, 25);
    item(2, 2, 25);
    item(3, 3, 25);
    const Params p{id};
    auto outra = database().connect();
    // The update is left uncommitted, so the second connection holds the lock on the item until
    // its rollback.
    outra->startTransaction();
    outra->run("UPDATE CAB_NOTAS_ITENS SET TX_SERVICO = 'X' WHERE ID_ITEM = "
               "(SELECT MAX(ID_ITEM) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?)", p);
    ASSERT_TRUE(notas().locate("ID_NOTA", id));
    // The refusal comes back as false with one message box, not as an exception.
    EXPECT_FALSE(notas().deleteRecord());
    outra->rollback();
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS WHERE ID_NOTA = ?", p).asInt64(), 1);
    EXPECT_EQ(valor("SELECT COUNT(*) FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", p).asInt64(), 3);
    EXPECT_TRUE(notas().locate("ID_NOTA", id));
    // The message was expected; left in the list, it would make TearDown report a failure.
    frontEnd.clear();
}

}  // namespace
}  // namespace mk::test
