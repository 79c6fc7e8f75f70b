#pragma once
// "Renumerar Assinantes Paralelos": codes from 100001 for the parallel-base subscribers, in
// identifier order, staged and committed like the main-base renumbering.
#include <memory>

#include "tools/Renumeracao.h"

namespace mk {

class RenumerarParalelos : public Renumeracao {
public:
    explicit RenumerarParalelos(ToolContext ctx);

    void abrir();        // btnAbrirClick: step 1
    void renumerar();    // btnRenumerarClick: step 2, from the list's current row
    void efetivar();     // Button1Click: step 3

    // lista(): id_cliente, codigo_antigo, codigo_novo

    static const char* const kSql;

private:
    void lerLista();
};

}  // namespace mk
