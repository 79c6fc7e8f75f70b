#pragma once
// "Renumerar Novos Assinantes": consecutive codes, written straight into CD_CLIENTE, for the
// main-base subscribers from a typed internal identifier on, in identifier order.
#include <memory>
#include <string>

#include "tools/Renumeracao.h"

namespace mk {

class RenumerarNovosAssinantes : public Renumeracao {
public:
    explicit RenumerarNovosAssinantes(ToolContext ctx);

    // btnAbrirClick: idCliente is the text of edtID_CLIENTE (an integer; ConversionError otherwise).
    void abrir(const std::string& idCliente);
    // btnRenumerarClick: codigo is the text of edtCD_CLIENTE, the first new code; from the
    // list's current row to its end; then the list is opened again with idCliente.
    void renumerar(const std::string& codigo, const std::string& idCliente);

    // lista(): id_cliente, codigo_antigo, codigo_novo (the staged code, shown only)

    static const char* const kSql;

private:
    void lerLista(const std::string& idCliente);
};

}  // namespace mk
