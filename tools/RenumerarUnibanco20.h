#pragma once
// "Renumerar Boletos Unibanco 20": every receivable whose slip number (CD_CREDITO) has exactly 18
// characters gets the 14-character number made of its characters 4 to 9, "000" and its
// characters 14 to 18. Rows are read and posted through the receivables dataset, so its record
// rules run on each of them.
#include <string>

#include "tools/ToolUi.h"

namespace mk {

class Dataset;
class ModuloDados;

class RenumerarUnibanco20 {
public:
    // modulo: the financial data module; its receivables dataset tblRecebimentos is read and
    // posted, its statement replaced by kSql for good.
    RenumerarUnibanco20(ToolContext ctx, ModuloDados& modulo);

    void iniciar();   // Button1Click
    bool running() const { return running_; }

    // The new number of a slip number of 18 characters; any other number comes back unchanged.
    static std::string novoNumero(const std::string& numero);

    static const char* const kSql;

private:
    ToolContext ctx_;
    ModuloDados& modulo_;
    Dataset& tbl_;
    bool running_ = false;
};

}  // namespace mk
