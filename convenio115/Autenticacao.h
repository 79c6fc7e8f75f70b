#pragma once
// Authentication code of a fiscal document (MD5 of its key fields), shared by the Convênio 115
// master record and the fiscal-note records.
#include <string>

#include "util/Currency.h"

namespace mk::conv115 {

// Which end of a part longer than its width is kept.
enum class Corte { Inicio, Fim };

// The parts of the code, in their order.
struct PartesAutenticacao {
    std::string documento;      // digits of the recipient's CPF or CNPJ (14)
    std::string numero;         // document number (9)
    Currency valorTotal;        // in cents (12)
    Currency bcIcms;            // in cents (12)
    Currency icms;              // in cents (12)
    std::string emissao;        // "yyyymmdd", or empty when the code carries no date
    std::string cnpjEmitente;   // issuer's CNPJ, written as given
};

// MD5, 32 upper-case hexadecimal digits, of the concatenation of the parts (Windows-1252 bytes).
// The first five parts are padded on the left with "0" to their widths; a longer part keeps the
// end `corte` names. The amounts lose their sign.
std::string AutenticacaoDocumento(const PartesAutenticacao& partes, Corte corte);

}  // namespace mk::conv115
