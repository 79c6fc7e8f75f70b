#pragma once
// "Inicializar Banco de Dados CABLE": the financial configuration row and the base chart of
// accounts of a new cable-module database, through the customer data module's datasets.
#include "tools/ToolUi.h"

namespace mk {

class RegistroModulos;

class InicializarCable {
public:
    struct Conta {
        const char* classificacao;
        const char* titulo;       // UTF-8
        const char* tipoConta;    // TP_CONTA
        const char* tipoAcesso;   // TP_ACESSO
    };
    static const Conta kContas[69];

    struct Resultado {
        bool configuracaoCriada = false;
        bool configuracaoRecusada = false;
        bool contadorRecusado = false;
        int contasCriadas = 0;
        int contasRecusadas = 0;
        bool ok() const { return !configuracaoRecusada && !contadorRecusado && contasRecusadas == 0; }
    };

    static const char* const kSqlContadores;
    static const long kContadorInicial = 500000;

    InicializarCable(ToolContext ctx, RegistroModulos& modulos) : ctx_(ctx), modulos_(modulos) {}

    // Iniciarlizar1Click. verificar: the check item "Verificar se ja foi Inicializado". Ends with
    // the final box: success, or a warning with how many accounts were not created.
    Resultado inicializar(bool verificar);

    static std::string mensagemFinal(const Resultado& r);

private:
    ToolContext ctx_;
    RegistroModulos& modulos_;
};

}  // namespace mk
