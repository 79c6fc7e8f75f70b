/*
 * Runs the billing-address tool against subscribers inserted straight into CTR_CLIENTES and checks
 * the stored columns, the listing in ui.logs and the counters it returns. ajustar compares the
 * billing line with an address composed from street, number and complement and sets the flag on a
 * match, while verificar lists and stores nothing. Both take their bounds as text and refuse bad
 * ones by throwing. The database tests insert rows with assinante, run a fresh tool() and read the
 * result back through linha.
 */
#include <gtest/gtest.h>

#include "ModulosToolTest.h"
#include "tools/EnderecosCobranca.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

// The pointers are only borrowed: assinante copies the text during the call, so a c_str() of a
// string that outlives the call is enough. In the two numbers, {} is null.
struct Endereco {
    const char* endereco;
    Value numero;
    const char* complemento;      // nullptr: empty
    const char* cobEndereco;
    Value cobNumero;
    const char* cobComplemento;
    const char* cobPrincipal;
};

class EnderecosCobrancaTest : public ModulosToolTest {
protected:
    // Subscriber id with code "C" + id: the listing follows the codes.
    void assinante(int id, const Endereco& e) {
        // A null pointer must become a null Value here, since building a std::string from nullptr
        // is undefined. TX_COB_BAIRRO is left out of the INSERT, so finding CENTRO in it later
        // proves that the main address was copied.
        auto txt = [](const char* s) { return s ? Value(std::string(s)) : Value(); };
        exec("INSERT INTO CTR_CLIENTES (ID_CLIENTE, CD_CLIENTE, TP_CADASTRO, TX_NOME, TX_ENDERECO, NR_NUMERO, "
             "TX_COMPLEMENTO, TX_BAIRRO, TX_COB_ENDERECO, NR_COB_NUMERO, TX_COB_COMPLEMENTO, TP_COB_PRINCIPAL, "
             "TP_ENT_PRINCIPAL) VALUES (?, ?, 'O', 'X', ?, ?, ?, 'CENTRO', ?, ?, ?, ?, 'N')",
             {id, "C" + std::to_string(id), txt(e.endereco), e.numero, txt(e.complemento), txt(e.cobEndereco),
              e.cobNumero, txt(e.cobComplemento), txt(e.cobPrincipal)});
    }
    // Callers index the result, so the column order matters: [1] is the billing street and [4] the
    // flag.
    std::vector<std::string> linha(int id) {
        const Rows r = query("SELECT TX_COMPLEMENTO, TX_COB_ENDERECO, NR_COB_NUMERO, TX_COB_COMPLEMENTO, "
                             "TP_COB_PRINCIPAL, TX_COB_BAIRRO FROM CTR_CLIENTES WHERE ID_CLIENTE = ?",
                             {id});
        std::vector<std::string> v;
        for (const Value& x : r.rows.at(0)) v.push_back(x.isNull() ? "<null>" : x.asString());
        return v;
    }
    EnderecosCobranca tool() { return EnderecosCobranca(ctx(), registro); }
};

// The line to match is the trimmed street, a comma and blank, the number, a blank and the
// complement: RUA A, 15 and CASA 2 give "RUA A, 15 CASA 2". The last blank stays without a
// complement, so "RUA C, 7" does not match and is listed.
TEST_F(EnderecosCobrancaTest, AdjustingSetsTheFlagWhereTheBillingLineIsTheComposedAddress) {
    struct Caso {
        Endereco e;
        bool listado;
        std::vector<std::string> depois;   // complement, billing street, number, complement, flag, district
    };
    const Caso casos[] = {
        // equal: flag set, the record rule copies the main address into the billing columns
        {{"RUA A", 15, "CASA 2", "RUA A, 15 CASA 2", {}, nullptr, "N"}, false,
         {"CASA 2", "RUA A", "15", "CASA 2", "S", "CENTRO"}},
        // street trimmed; an empty complement composes to a trailing blank
        {{"  RUA B ", 7, nullptr, "RUA B, 7 ", {}, nullptr, "N"}, false,
         {"<null>", "  RUA B ", "7", "<null>", "S", "CENTRO"}},
        {{"RUA C", 7, nullptr, "RUA C, 7", {}, nullptr, "N"}, true, {"<null>", "RUA C, 7", "<null>", "<null>", "N", "<null>"}},
        // letter case differs: listed, only its trailing " 0" goes
        {{"RUA D", 9, "AP 1", "rua d, 9 AP 1 0", {}, nullptr, "N"}, true,
         {"AP 1", "rua d, 9 AP 1", "<null>", "<null>", "N", "<null>"}},
        // complement ending in " 0", billing elsewhere
        {{"RUA E", 3, "CASA 0", "OUTRA RUA", 40, "FUNDOS", "N"}, true,
         {"CASA", "OUTRA RUA", "40", "FUNDOS", "N", "<null>"}},
        // the composition is made before the complement is cleaned
        {{"RUA F", 4, "BL 0", "RUA F, 4 BL 0", {}, nullptr, "N"}, false, {"BL", "RUA F", "4", "BL", "S", "CENTRO"}},
        // an empty number counts as 0
        {{"RUA G", {}, "X ", "RUA G, 0 X ", {}, nullptr, "N"}, false, {"X", "RUA G", "<null>", "X", "S", "CENTRO"}},
    };
    // Ids 10 to 16 give codes of equal length, so C10 to C16 sort alike as text and as numbers,
    // and listados can be built in id order.
    int id = 10;
    for (const Caso& c : casos) assinante(id++, c.e);
    assinante(99, {"RUA Z", 1, nullptr, "RUA Z, 1 0", {}, nullptr, "N"});   // outside the range

    const auto r = tool().ajustar("10", std::to_string(id - 1));

    std::vector<std::string> listados;
    id = 10;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.e.cobEndereco);
        EXPECT_EQ(linha(id), c.depois);
        if (c.listado) listados.push_back("C" + std::to_string(id));
        ++id;
    }
    EXPECT_EQ(ui.logs, listados);
    // This line ends in " 0" too, so it would have been shortened had the range not been
    // respected.
    EXPECT_EQ(linha(99)[1], "RUA Z, 1 0");
    EXPECT_EQ(r.lidos, 7);
    EXPECT_EQ(r.recusados, 0);
    // Row 10 was written and has an update time. Row 12 was listed with nothing to shorten and has
    // none: an unchanged record is not stored again.
    EXPECT_FALSE(scalar("SELECT DT_ATUALIZACAO FROM CTR_CLIENTES WHERE ID_CLIENTE = 10").isNull());
    EXPECT_TRUE(scalar("SELECT DT_ATUALIZACAO FROM CTR_CLIENTES WHERE ID_CLIENTE = 12").isNull());
    EXPECT_EQ(ui.statuses.front(), "Selecionando os clientes");
    EXPECT_EQ(ui.statuses.back(), "Verificando: 100,00%");
    // the contract dataset follows the current subscriber
    Dataset& contratos = cable->tbl("tblContratos");
    EXPECT_TRUE(contratos.active());
    EXPECT_EQ(contratos.param("ID_CLIENTE").asInt64(), controller->tbl("tblClientes").value("ID_CLIENTE").asInt64());
    EXPECT_TRUE(frontEnd.boxes.empty());
}

TEST_F(EnderecosCobrancaTest, VerifyingListsBillingLinesOverThirtyEightCharactersWithoutNumberOrComplement) {
    // The limit is 38 characters after trimming: l39 has 3 + 36 = 39 and is listed, while l38 with
    // three blanks around it has 41 and is not.
    const std::string l38(38, 'R'), l39 = "RUA" + std::string(36, 'X');
    struct Caso {
        std::string cob;
        Value numero;
        const char* complemento;
        bool listado;
    };
    const Caso casos[] = {
        {l38, {}, nullptr, false},
        {l39, {}, nullptr, true},
        {"  " + l38 + " ", {}, "  ", false},   // counted without surrounding blanks
        {l39, 12, nullptr, false},
        {l39, {}, "AP 2", false},
        {l39 + " ", {}, " ", true},
    };
    int id = 1;
    std::vector<std::string> esperado;
    for (const Caso& c : casos) {
        assinante(id, {"RUA", 1, nullptr, c.cob.c_str(), c.numero, c.complemento, "N"});
        // The log shows the billing line as stored, so the trailing blank of the last case is
        // expected here although it is not counted.
        if (c.listado) esperado.push_back("C" + std::to_string(id) + " - " + c.cob);
        ++id;
    }
    const auto r = tool().verificar("1", "6");
    EXPECT_EQ(ui.logs, esperado);
    EXPECT_EQ(r.gravados, 0);
    EXPECT_EQ(ui.statuses.back(), "Verificando: 100,00%");
}

TEST_F(EnderecosCobrancaTest, BoundsThatAreNotIntegersAreAnErrorBeforeAnythingChanges) {
    // This address matches exactly, so a flag still at N proves that no adjustment ran. The status
    // is posted before the bounds are refused, hence four entries for two pairs of bounds and two
    // operations.
    assinante(1, {"RUA A", 1, nullptr, "RUA A, 1 ", {}, nullptr, "N"});
    for (const auto& [de, ate] : std::vector<std::pair<std::string, std::string>>{{"", "5"}, {"1", "x"}}) {
        EXPECT_THROW(tool().ajustar(de, ate), Error);
        EXPECT_THROW(tool().verificar(de, ate), Error);
    }
    EXPECT_EQ(linha(1)[4], "N");
    EXPECT_EQ(ui.statuses, std::vector<std::string>(4, "Selecionando os clientes"));
}

TEST_F(EnderecosCobrancaTest, BadOrInvertedBoundsAreRefusedNamingTheFields) {
    assinante(1, {"RUA A", 1, nullptr, "RUA A, 1 ", {}, nullptr, "N"});
    const struct {
        const char* de;
        const char* ate;
        const char* mensagem;
    } casos[] = {
        {"", "5", "Código Inicial: '' não é um valor inteiro válido."},
        {"1", "x", "Código Final: 'x' não é um valor inteiro válido."},
        {"5", "1", "Intervalo inválido: Código Final (1) é anterior a Código Inicial (5). Corrija os campos e tente de novo."},
    };
    for (const auto& c : casos) {
        for (bool ajuste : {true, false}) {
            SCOPED_TRACE(std::string(c.de) + ".." + c.ate + (ajuste ? " ajustar" : " verificar"));
            try {
                if (ajuste) tool().ajustar(c.de, c.ate);
                else tool().verificar(c.de, c.ate);
                ADD_FAILURE() << "not refused";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()), W(c.mensagem));
            }
        }
    }
    EXPECT_EQ(linha(1)[4], "N");
    EXPECT_TRUE(ui.logs.empty());
}

// Counts take the singular only for 1, so 0 reads "0 listados". gravados is still 5 in the second
// call, but a verification does not mention it. Refusals appear when there are some.
TEST_F(EnderecosCobrancaTest, EndLineSaysWhatWasDone) {
    EnderecosCobranca::Resultado r;
    r.lidos = 7;
    r.listados = 1;
    r.gravados = 5;
    EXPECT_EQ(EnderecosCobranca::linhaFinal(r, true),
              W("Ajuste concluído: 7 clientes lidos, 1 listado, 5 alterações gravadas."));
    r.lidos = 1;
    r.listados = 0;
    r.recusados = 2;
    EXPECT_EQ(EnderecosCobranca::linhaFinal(r, false), W("Verificação concluída: 1 cliente lido, 0 listados, 2 recusadas."));
}

TEST_F(EnderecosCobrancaTest, LockedSubscriberIsReportedAndTheRunGoesOn) {
    assinante(1, {"RUA A", 1, nullptr, "RUA A, 1 ", {}, nullptr, "N"});
    assinante(2, {"RUA B", 2, nullptr, "RUA B, 2 ", {}, nullptr, "N"});
    // decltype does not evaluate its operand, so this names the result type without running an
    // adjustment.
    decltype(tool().ajustar("1", "2")) r;
    comLinhaTravada("UPDATE CTR_CLIENTES SET TX_NOME = 'EM USO' WHERE ID_CLIENTE = 1",
                    [&] { r = tool().ajustar("1", "2"); });
    EXPECT_EQ(r.recusados, 1);
    EXPECT_EQ(r.gravados, 1);
    EXPECT_EQ(linha(1)[4], "N");
    EXPECT_EQ(linha(2)[4], "S");
    EXPECT_EQ(frontEnd.boxes.size(), 1u);
    EXPECT_TRUE(frontEnd.endings.empty());
    frontEnd.boxes.clear();
}

}  // namespace
}  // namespace mk::test
