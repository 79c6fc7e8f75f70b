#pragma once
// "Renumerar Novos Assinantes": consecutive codes, written straight into CD_CLIENTE, for the
// main-base subscribers from a typed internal identifier on, in identifier order.
#include <memory>
#include <string>

#include "tools/PreviewList.h"
#include "tools/StagingStore.h"
#include "tools/ToolUi.h"

namespace mk {

class Connection;

class RenumerarNovosAssinantes {
public:
    explicit RenumerarNovosAssinantes(ToolContext ctx);
    ~RenumerarNovosAssinantes();

    // btnAbrirClick: idCliente is the text of edtID_CLIENTE (an integer; ConversionError otherwise).
    void abrir(const std::string& idCliente);
    // btnRenumerarClick: codigo is the text of edtCD_CLIENTE, the first new code; from the
    // list's current row to its end; then the list is opened again with idCliente.
    void renumerar(const std::string& codigo, const std::string& idCliente);

    // id_cliente, codigo_antigo, codigo_novo (the staged code, shown only)
    PreviewList& lista() { return lista_; }
    bool running() const { return running_; }

    static const char* const kSql;

private:
    void lerLista(const std::string& idCliente);

    ToolContext ctx_;
    std::unique_ptr<Connection> ZConnection_;
    PreviewList lista_;
    StagingStore staging_;
    bool running_ = false;
};

}  // namespace mk
