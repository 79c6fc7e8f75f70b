/*
 * Covers a renumbering that writes straight to the database: the list is opened from a typed
 * identifier, then the rows from the selected one down get consecutive codes from a typed first
 * code. Opening has to succeed before renumbering, and a failed opening closes the list again.
 * Input arrives as text, so conversion errors are checked along with locks and the resulting rows.
 */
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "tools/RenumerarNovosAssinantes.h"
#include "util/Errors.h"

namespace mk::test {
namespace {

class RenumerarNovosAssinantesTest : public ToolTest {
protected:
    void seed() {
        cliente(499, "O", "A499");
        cliente(500, "O", "A500");
        cliente(501, "P", "P501");
        cliente(502, "O", "A502");
        cliente(610, "O", "A610");
    }
};

TEST_F(RenumerarNovosAssinantesTest, MainBaseFromTheTypedIdentifierGetsConsecutiveCodes) {
    seed();
    RenumerarNovosAssinantes tool(ctx());
    // 499 lies below the typed identifier and 501 is of the parallel base, so 500, 502 and 610
    // remain.
    tool.abrir("500");
    const PreviewList& l = tool.lista();
    ASSERT_EQ(l.columns(), (std::vector<std::string>{"id_cliente", "codigo_antigo", "codigo_novo"}));
    ASSERT_EQ(l.rowCount(), 3);
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Conectando...", "Abrindo a tabela...",
                                                     "Tabela aberta: 3 registros"}));
    ui.clear();
    tool.renumerar("1200", "500");
    EXPECT_EQ(ui.statuses, (std::vector<std::string>{"Renumerando: 33,33%", "Renumerando: 66,67%",
                                                     "Renumerando: 100,00%", "Conectando...",
                                                     "Abrindo a tabela...", "Tabela aberta: 3 registros"}));
    EXPECT_EQ(codigoCliente(500), "001200");
    EXPECT_EQ(codigoCliente(502), "001201");
    EXPECT_EQ(codigoCliente(610), "001202");
    EXPECT_EQ(codigoCliente(499), "A499");
    EXPECT_EQ(codigoCliente(501), "P501");
    // The list was reopened after the writing, so the new code already stands in the old-code
    // column.
    EXPECT_EQ(l.line(0), "500\t001200\t");
}

TEST_F(RenumerarNovosAssinantesTest, SelectedRowAndSevenDigitCode) {
    seed();
    RenumerarNovosAssinantes tool(ctx());
    tool.abrir("500");
    // Rows count from 0, so row 1 is subscriber 502, and 500 is skipped although the typed
    // identifier names it. Codes are padded to six digits but not cut, hence seven here.
    tool.lista().setCurrent(1);
    tool.renumerar("1234567", "500");
    EXPECT_EQ(codigoCliente(500), "A500");
    EXPECT_EQ(codigoCliente(502), "1234567");
    EXPECT_EQ(codigoCliente(610), "1234568");
}

TEST_F(RenumerarNovosAssinantesTest, BadInputStopsBeforeAnyChange) {
    seed();
    RenumerarNovosAssinantes tool(ctx());
    EXPECT_THROW(tool.abrir(""), ConversionError);
    EXPECT_THROW(tool.abrir("abc"), ConversionError);
    EXPECT_THROW(tool.renumerar("1200", "500"), mk::Error);   // list not open
    tool.abrir("500");
    EXPECT_THROW(tool.renumerar("12a", "500"), ConversionError);
    EXPECT_EQ(codigoCliente(500), "A500");
    EXPECT_FALSE(tool.running());
}

// A failed opening closes the list: the rows of the earlier opening are never renumbered.
TEST_F(RenumerarNovosAssinantesTest, FailedOpeningLeavesTheListClosed) {
    seed();
    RenumerarNovosAssinantes tool(ctx());
    tool.abrir("500");
    ASSERT_EQ(tool.lista().rowCount(), 3);
    // The conversion fails, yet the rows of the first opening are no longer available, so the
    // valid arguments below are refused as well.
    EXPECT_THROW(tool.abrir("50x"), ConversionError);
    EXPECT_FALSE(tool.lista().active());
    EXPECT_THROW(tool.renumerar("1200", "500"), mk::Error);
    for (auto [id, codigo] : {std::pair{500, "A500"}, std::pair{502, "A502"}, std::pair{610, "A610"}})
        EXPECT_EQ(codigoCliente(id), codigo);
}

TEST_F(RenumerarNovosAssinantesTest, LockedSubscriberIsReportedAndTheRunGoesOn) {
    seed();
    RenumerarNovosAssinantes tool(ctx());
    tool.abrir("500");
    comLinhaTravada("UPDATE CTR_CLIENTES SET TX_NOME = 'EM USO' WHERE ID_CLIENTE = 502",
                    [&] { tool.renumerar("1200", "500"); });
    EXPECT_EQ(codigoCliente(500), "001200");
    EXPECT_EQ(codigoCliente(502), "A502");
    // Subscriber 502 uses up 001201 without receiving it; 610 gets the code of its place in the
    // list.
    EXPECT_EQ(codigoCliente(610), "001202");
}

}  // namespace
}  // namespace mk::test
