#include "tools/RenumerarUnibanco20.h"

#include <utility>
#include <vector>

#include "data/ModuloDados.h"
#include "db/Dataset.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"

namespace mk {

namespace {

// The datasets of the module that follow `mestre` do not reopen at every row while the loop runs
// (as with the controls disabled); afterwards they follow the master's current row again.
class DetalhesEmEspera {
public:
    DetalhesEmEspera(ModuloDados& modulo, Dataset& mestre) : mestre_(mestre) {
        for (const std::string& nome : modulo.nomesDatasets()) {
            Dataset& d = modulo.tbl(nome);
            if (d.master() != &mestre) continue;
            detalhes_.emplace_back(&d, modulo.definicao(nome).parametros());
            d.setMaster(nullptr, {});
        }
    }
    ~DetalhesEmEspera() {
        for (auto& [d, campos] : detalhes_) {
            d->setMaster(&mestre_, campos);
            try {
                if (mestre_.active()) d->open();
            } catch (...) {   // the detail stays closed; the master's rows are what counts here
            }
        }
    }
    DetalhesEmEspera(const DetalhesEmEspera&) = delete;
    DetalhesEmEspera& operator=(const DetalhesEmEspera&) = delete;

private:
    Dataset& mestre_;
    std::vector<std::pair<Dataset*, std::vector<std::string>>> detalhes_;
};

}  // namespace

RenumerarUnibanco20::RenumerarUnibanco20(ToolContext ctx, ModuloDados& modulo)
    : ctx_(ctx), modulo_(modulo), tbl_(modulo.tbl("tblRecebimentos")) {}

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

    DetalhesEmEspera detalhes(modulo_, tbl_);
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
        verificarCancelamento(ui, posicao, total);
        tbl_.next();
    }
}

}  // namespace mk
