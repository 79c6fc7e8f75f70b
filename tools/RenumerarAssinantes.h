#pragma once
// "Renumerar Assinantes e Contratos": new six-digit codes for the main-base subscribers with a
// TV or Combo contract and new contract numbers, in contract-date order, in three steps:
// open the list, stage the new numbers, commit them.
#include <memory>
#include <string>

#include "tools/Renumeracao.h"

namespace mk {

// Step 3 of the renumbering tools: every staged subscriber code goes into CD_CLIENTE and every
// staged contract number into CD_CONTRATO, one row at a time through the main connection. A
// row whose update fails (reported by the connection error handler) stays staged; the others
// leave the staging.
void efetivarRenumeracao(ToolContext& ctx, StagingStore& staging);

class RenumerarAssinantes : public Renumeracao {
public:
    explicit RenumerarAssinantes(ToolContext ctx);

    void abrir();        // btnAbrirClick: step 1
    void renumerar();    // btnRenumerarClick: step 2
    void efetivar();     // Button1Click: step 3

    // lista(): id_cliente, id_contrato, codigo_antigo, codigo_novo, data_contrato, contrato_antigo,
    // contrato_novo

    static const char* const kSql;   // list statement

private:
    void lerLista(bool comStatus);
};

}  // namespace mk
