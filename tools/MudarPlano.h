#pragma once
// "Mudança de Plano": every contract of one plan moves to another plan (only ID_PLANO changes).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/Dataset.h"
#include "tools/ToolUi.h"

namespace mk {

class MudarPlano {
public:
    struct Plano {
        int64_t id = 0;
        std::string descricao;
        int64_t quantidade = 0;   // contracts of the plan (origin list only)
    };

    explicit MudarPlano(ToolContext ctx);

    // The two lists, read when the window is created.
    std::vector<Plano> planosOrigem();    // plans with at least one contract, with their count
    std::vector<Plano> planosDestino();   // every plan

    // Button1Click: refused with mk::Error, before anything changes, until both plans are chosen
    // and while either of them does not exist. Returns the number of contracts moved.
    int mudar(std::optional<int64_t> origem, std::optional<int64_t> destino);
    bool running() const { return running_; }
    // Posts and deletions of the last run refused by the database (reported by the error handler).
    int recusados() const { return recusados_; }

    static const char* const kSqlOrigem;
    static const char* const kSqlDestino;
    static const char* const kSqlContratos;

private:
    ToolContext ctx_;
    Dataset qryContratos_;
    bool running_ = false;
    int recusados_ = 0;
};

}  // namespace mk
