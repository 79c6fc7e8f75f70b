#include "tools/RenumerarUnibanco20.h"

#include "db/Dataset.h"
#include "tools/ToolSupport.h"

namespace mk {

const char* const RenumerarUnibanco20::kSql = "SELECT * FROM CTR_RECEBIMENTOS";

std::string RenumerarUnibanco20::novoNumero(const std::string& numero) {
    if (numero.size() != 18) return numero;
    return numero.substr(3, 6) + "000" + numero.substr(13, 5);
}

void RenumerarUnibanco20::iniciar() {
    StepGuard step(running_);
    ToolUi& ui = ctx_.ui;
    ui.status("Abrindo a tabela de recebimentos...");
    ui.repaint();

    tbl_.setSql(kSql);
    tbl_.open();
    tbl_.first();
    const long total = tbl_.recordCount();
    while (!tbl_.eof()) {
        const std::string numero = tbl_.value("CD_CREDITO").asString();
        if (numero.size() == 18) {
            tbl_.edit();
            tbl_.setValue("CD_CREDITO", novoNumero(numero));
            // A refused post is reported by the connection error handler; the run goes on.
            tbl_.post();
        }
        const long posicao = tbl_.recNo();
        ui.progress(textoProgresso("Renumerando: ", posicao, total), posicao, total);
        ui.repaint();
        tbl_.next();
    }
}

}  // namespace mk
