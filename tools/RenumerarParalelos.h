#pragma once
// "Renumerar Assinantes Paralelos": codes from 100001 for the parallel-base subscribers, in
// identifier order, staged and committed like the main-base renumbering.
#include <memory>

#include "tools/PreviewList.h"
#include "tools/StagingStore.h"
#include "tools/ToolUi.h"

namespace mk {

class Connection;

class RenumerarParalelos {
public:
    explicit RenumerarParalelos(ToolContext ctx);
    ~RenumerarParalelos();

    void abrir();        // btnAbrirClick: step 1
    void renumerar();    // btnRenumerarClick: step 2, from the list's current row
    void efetivar();     // Button1Click: step 3

    // id_cliente, codigo_antigo, codigo_novo
    PreviewList& lista() { return lista_; }
    StagingStore& staging() { return staging_; }
    bool running() const { return running_; }

    static const char* const kSql;

private:
    void lerLista();

    ToolContext ctx_;
    std::unique_ptr<Connection> ZConnection_;
    PreviewList lista_;
    StagingStore staging_;
    bool running_ = false;
};

}  // namespace mk
