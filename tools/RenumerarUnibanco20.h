#pragma once
// "Renumerar Boletos Unibanco 20": every receivable whose slip number (CD_CREDITO) has exactly 18
// characters gets the 14-character number made of its characters 4 to 9, "000" and its
// characters 14 to 18. Rows are read and posted through the receivables dataset, so its record
// rules run on each of them.
#include <string>

#include "tools/ToolUi.h"

namespace mk {

class Dataset;

class RenumerarUnibanco20 {
public:
    // tblRecebimentos: the receivables dataset of the financial data module; its statement is
    // replaced by kSql and stays so.
    RenumerarUnibanco20(ToolContext ctx, Dataset& tblRecebimentos) : ctx_(ctx), tbl_(tblRecebimentos) {}

    void iniciar();   // Button1Click
    bool running() const { return running_; }

    // The new number of a slip number of 18 characters; any other number comes back unchanged.
    static std::string novoNumero(const std::string& numero);

    static const char* const kSql;

private:
    ToolContext ctx_;
    Dataset& tbl_;
    bool running_ = false;
};

}  // namespace mk
