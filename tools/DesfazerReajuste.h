#pragma once
// "Desfazer Reajuste": every contract of a plan adjusted on a date gets back the price data of
// its newest adjustment-history row, which is then deleted.
#include <cstdint>

#include "db/Dataset.h"
#include "tools/ToolUi.h"
#include "util/DateTime.h"

namespace mk {

class DesfazerReajuste {
public:
    explicit DesfazerReajuste(ToolContext ctx);

    // Button1Click: returns the number of contracts restored. A plan that does not exist is an
    // error before anything changes.
    int desfazer(int64_t idPlano, const DateTime& dataReajuste);
    bool running() const { return running_; }
    // Posts and deletions of the last run refused by the database (reported by the error handler).
    int recusados() const { return recusados_; }

    static const char* const kSqlContratos;
    static const char* const kSqlReajustes;

private:
    ToolContext ctx_;
    Dataset qryContratos_;
    Dataset qryReajustes_;
    bool running_ = false;
    int recusados_ = 0;
};

}  // namespace mk
