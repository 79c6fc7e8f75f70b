#pragma once
// Billing addresses over a range of subscriber identifiers, read (and posted) through the
// customer data module's subscriber dataset, so that its record rules run:
// - "Ajustar Endereços de Cobrança": sets TP_COB_PRINCIPAL where the billing street line is the
//   composed main address, cleans a trailing " 0", lists the subscribers whose billing differs;
// - "Verificar Endereços": lists billing street lines longer than 38 characters that have
//   neither a billing number nor a billing complement.
#include <string>

#include "tools/ToolUi.h"

namespace mk {

class RegistroModulos;

class EnderecosCobranca {
public:
    struct Resultado {
        long lidos = 0;        // subscribers of the range
        long listados = 0;     // lines added to the list
        long gravados = 0;     // posts written
        long recusados = 0;    // posts refused (reported by the connection error handler)
    };

    static const char* const kSqlClientes;
    static const size_t kLimiteCobranca = 38;

    EnderecosCobranca(ToolContext ctx, RegistroModulos& modulos) : ctx_(ctx), modulos_(modulos) {}

    // Button1Click of each window. The bounds are the texts of the two boxes; one that is not an
    // integer is an error (mk::Error) once the first status is shown, before anything is read or changed.
    Resultado ajustar(const std::string& inicial, const std::string& final_);
    Resultado verificar(const std::string& inicial, const std::string& final_);
    bool running() const { return running_; }
    // Last line of a run: what was done and how many subscribers.
    static std::string linhaFinal(const Resultado& r, bool ajuste);

    // Trimmed street, ", ", the number as an integer, one blank, the complement as stored.
    static std::string enderecoComposto(const std::string& endereco, int64_t numero, const std::string& complemento);
    // Whether the text ends with a blank and the digit zero.
    static bool terminaEmZero(const std::string& texto);
    // Whether a billing address exceeds the limit with neither number nor complement.
    static bool excedente(const std::string& endereco, const std::string& numero, const std::string& complemento);

private:
    template <class PorLinha>
    Resultado percorrer(const std::string& inicial, const std::string& final_, PorLinha porLinha);

    ToolContext ctx_;
    RegistroModulos& modulos_;
    bool running_ = false;
};

}  // namespace mk
