/*
 * Runs two tools against a test database through a recording user interface: one rebuilds the call
 * numbers of a range of days, the other deletes calls by their number. The tests seed subscribers
 * and calls, run a tool, then compare the rows, the log lines and the recorder's state. Locks and
 * cancel requests are arranged beforehand to show which rows survive a change that fails or is
 * stopped.
 */
#include <gtest/gtest.h>

#include "ToolTestSupport.h"
#include "tools/ApagarProtocolos.h"
#include "tools/RenumerarProtocolos.h"
#include "tools/Simulacao.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk::test {
namespace {

// Parentheses matter: they build thirty dashes, while braces would pick the initializer-list
// constructor and give a string of two characters.
const std::string kTracos(30, '-');

class RenumerarProtocolosTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        // A fatal assertion only leaves the function it stands in, so a failed base setup has to
        // be noticed here before anything is seeded.
        if (HasFatalFailure()) return;
        cliente(10, "O", "A10");
        cliente(40, "P", "P40");
    }
    static DateTime dia(int d, int h = 0, int mi = 0, int s = 0) { return DateTime::ofDate(2009, 3, d, h, mi, s); }
};

TEST_F(RenumerarProtocolosTest, EachDayRanksItsMainBaseCallsByOpeningTime) {
    atendimento(1, 10, dia(5, 10), "OLD1");
    atendimento(2, 10, dia(5, 8), "OLD2");
    atendimento(3, 10, dia(5, 23, 59, 59), "OLD3");
    atendimento(4, 40, dia(5, 9), "PX");          // parallel base: left out of the ranking
    atendimento(5, 10, dia(7), "OLD5");
    atendimento(6, 10, dia(4, 12), "OLD6");       // before the range
    atendimento(7, 10, dia(8), "OLD7");           // after the range

    RenumerarProtocolos tool(ctx());
    // The range starts at 14:30, yet the calls of 08:00 and 10:00 that day are ranked too: the
    // start's time of day is ignored. A number is day, month, year and a rank of at least four
    // digits, so call 2, the earliest on 5 March, becomes 05 03 2009 0001.
    tool.renumerar(dia(5, 14, 30), dia(7));
    EXPECT_EQ(protocolo(2), "050320090001");
    EXPECT_EQ(protocolo(1), "050320090002");
    EXPECT_EQ(protocolo(3), "050320090003");
    EXPECT_EQ(protocolo(4), "PX");
    EXPECT_EQ(protocolo(5), "070320090001");
    EXPECT_EQ(protocolo(6), "OLD6");
    EXPECT_EQ(protocolo(7), "OLD7");
    // One line per renumbered call, old number first, and a row of dashes closing each day: 4
    // calls over 3 days give 7 lines.
    EXPECT_EQ(ui.logs, (std::vector<std::string>{
                           "OLD2 - 050320090001 - R - 10 - 3 - C - 05/03/09 08:00:00",
                           "OLD1 - 050320090002 - R - 10 - 3 - C - 05/03/09 10:00:00",
                           "OLD3 - 050320090003 - R - 10 - 3 - C - 05/03/09 23:59:59",
                           kTracos,
                           kTracos,   // a day without calls
                           "OLD5 - 070320090001 - R - 10 - 3 - C - 07/03/09 00:00:00",
                           kTracos,
                       }));
    // Progress while it runs: one position per day.
    EXPECT_TRUE(ui.sawStatus("Renumerando: 06/03/2009"));
    EXPECT_EQ(ui.lastPosition, 3);
    EXPECT_EQ(ui.lastTotal, 3);
    EXPECT_GE(ui.repaints, 7);

    // Again over the same range: the same numbers.
    ui.clear();
    // This run starts from numbers already rewritten; ranks come from the opening times, so old
    // and new agree in the log.
    tool.renumerar(dia(5), dia(7));
    EXPECT_EQ(ui.logs[0], "050320090001 - 050320090001 - R - 10 - 3 - C - 05/03/09 08:00:00");
    EXPECT_EQ(protocolo(3), "050320090003");
}

TEST_F(RenumerarProtocolosTest, RangeEndingBeforeItStartsIsRefusedNamingTheFields) {
    atendimento(1, 10, dia(5, 10), "OLD1");
    RenumerarProtocolos tool(ctx());
    try {
        tool.renumerar(dia(6), dia(5));
        ADD_FAILURE() << "an inverted range was not refused";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), W("Intervalo inválido: Data Final (05/03/2009) é anterior a Data Inicial "
                                           "(06/03/2009). Corrija os campos e tente de novo."));
    }
    EXPECT_FALSE(tool.running());
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_EQ(protocolo(1), "OLD1");
}

TEST_F(RenumerarProtocolosTest, MoreThan9999CallsInADayGetFiveDigitRanks) {
    // Calls 1000 to 11000 open about one second apart; 10001 seconds are under three hours, so
    // they stay within 1 February.
    exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
         "WHILE (I < 10001) DO BEGIN "
         "INSERT INTO CAB_ATENDIMENTOS (ID_ATENDIMENTO, ID_CLIENTE, DT_INICIO, CD_PROTOCOLO) "
         "VALUES (1000 + :I, 10, CAST('2010-02-01 00:00:00' AS DATE) + :I / 86400.0, 'X'); "
         "I = I + 1; END END");
    RenumerarProtocolos tool(ctx());
    tool.renumerar(DateTime::ofDate(2010, 2, 1), DateTime::ofDate(2010, 2, 1));
    EXPECT_EQ(protocolo(1000), "010220100001");
    EXPECT_EQ(protocolo(1000 + 9998), "010220109999");
    // Rank 10001 needs a fifth digit, so the number grows to 13 characters instead of being cut or
    // wrapping round.
    EXPECT_EQ(protocolo(1000 + 10000), "0102201010001");
    EXPECT_EQ(ui.logs.size(), 10002u);
}

TEST_F(RenumerarProtocolosTest, LockedCallIsReportedAndTheOthersAreRenumbered) {
    atendimento(1, 10, dia(5, 8), "OLD1");
    atendimento(2, 10, dia(5, 9), "OLD2");
    atendimento(3, 10, dia(5, 10), "OLD3");
    RenumerarProtocolos tool(ctx());
    comLinhaTravada("UPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = 'Z' WHERE ID_ATENDIMENTO = 2",
                    [&] { tool.renumerar(dia(5), dia(5)); });
    EXPECT_EQ(protocolo(1), "050320090001");
    EXPECT_EQ(protocolo(2), "OLD2");
    // Call 2 could not be changed but still uses up rank 2, so call 3 gets 0003 rather than moving
    // up.
    EXPECT_EQ(protocolo(3), "050320090003");
}

class ApagarProtocolosTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        if (HasFatalFailure()) return;
        cliente(10, "O", "A10");
        // The three numbers differ only in apostrophes, so a lookup that dropped or doubled the
        // quote would hit the wrong call.
        atendimento(1, 10, DateTime::ofDate(2009, 3, 5), "AB'C");
        atendimento(2, 10, DateTime::ofDate(2009, 3, 5), "ABC");
        atendimento(3, 10, DateTime::ofDate(2009, 3, 5), "AB''C");
    }
    int64_t chamados() { return scalar("SELECT COUNT(*) FROM CAB_ATENDIMENTOS").asInt64(); }
};

TEST_F(ApagarProtocolosTest, ConfirmedDeletionMatchesTheTextExactly) {
    ApagarProtocolos tool(ctx());
    ui.answers = {true, true};
    // True means that the question was answered with yes, not that a row went: the unknown number
    // 999 and the locked call in a later test return true as well.
    EXPECT_TRUE(tool.apagar("AB'C"));
    EXPECT_EQ(ui.questions[0], "Deseja apagar o protocolo AB'C ?");
    EXPECT_EQ(protocolo(1), "");
    EXPECT_EQ(protocolo(2), "ABC");
    EXPECT_EQ(protocolo(3), "AB''C");
    // A number that no call has is reported as such, not as deleted.
    EXPECT_TRUE(tool.apagar("999"));
    EXPECT_EQ(ui.logs, (std::vector<std::string>{"AB'C", "999 - nenhum atendimento com este protocolo: nada foi apagado"}));
    EXPECT_EQ(chamados(), 2);
}

TEST_F(ApagarProtocolosTest, NoDeletesNothingAndLogsNothing) {
    ApagarProtocolos tool(ctx());
    ui.answers = {false};
    EXPECT_FALSE(tool.apagar("ABC"));
    EXPECT_TRUE(ui.logs.empty());
    EXPECT_EQ(chamados(), 3);
}

TEST_F(ApagarProtocolosTest, FailedDeletionIsLoggedAsAFailure) {
    auto lock = travar("UPDATE CAB_ATENDIMENTOS SET TP_CHAMADO = 'Z' WHERE ID_ATENDIMENTO = 2", {});
    ApagarProtocolos tool(ctx());
    ui.answers = {true};
    EXPECT_TRUE(tool.apagar("ABC"));
    lock->rollback();
    ASSERT_EQ(ui.logs.size(), 1u);
    // Finding the prefix at position 0 is a starts-with test; the rest of the line is left open.
    EXPECT_EQ(ui.logs[0].rfind("Erro: apagar o protocolo ABC - ", 0), 0u) << ui.logs[0];
    EXPECT_TRUE(frontEnd.boxes.empty());
    EXPECT_EQ(protocolo(2), "ABC");
}

// A cancel asked for while the question was open: nothing is deleted.
TEST_F(ApagarProtocolosTest, CancelBeforeTheDeletionDeletesNothing) {
    ApagarProtocolos tool(ctx());
    // The answer is yes, so only the cancel can stop the deletion, and 0 of 1 in the log shows
    // that it took effect first.
    ui.answers = {true};
    ui.cancelarNaPergunta = 1;
    EXPECT_THROW(tool.apagar("ABC"), Cancelado);
    EXPECT_TRUE(ui.parada);
    EXPECT_EQ(ui.logs, std::vector<std::string>{W("Cancelado pelo usuário após 0 de 1")});
    EXPECT_EQ(chamados(), 3);
    EXPECT_FALSE(tool.running());
}

}  // namespace
}  // namespace mk::test
