/*
 * Computes the authentication code of a document as the MD5 of its parts joined in a fixed order.
 * AutenticacaoDocumento brings the first five parts to fixed widths, and CodigoAutenticacao joins
 * whatever it receives, without separators, and hashes it. The widths therefore mark where each
 * part ends.
 */
#include "convenio115/Autenticacao.h"

#include "convenio115/Campos.h"
#include "convenio115/Convenio115.h"
#include "util/Md5.h"

namespace mk::conv115 {

namespace {

std::string ajustar(const std::string& texto, size_t n, Corte corte)
{
    if (texto.size() < n)
        return std::string(n - texto.size(), '0') + texto;
    return corte == Corte::Inicio ? texto.substr(0, n) : texto.substr(texto.size() - n);
}

// With 1234567890123,45 the digits are 123456789012345: Inicio keeps 123456789012 and Fim keeps
// 456789012345.
std::string centavos(Currency v, Corte corte)
{
    // every digit of the amount (a currency value has at most 19), then cut to 12
    return corte == Corte::Inicio ? Valor(v, 2, 12) : ajustar(Valor(v, 2, 24), 12, corte);
}

}  // namespace

std::string AutenticacaoDocumento(const PartesAutenticacao& p, Corte corte)
{
    return CodigoAutenticacao(ajustar(p.documento, 14, corte), ajustar(p.numero, 9, corte),
                              centavos(p.valorTotal, corte), centavos(p.bcIcms, corte), centavos(p.icms, corte),
                              p.emissao, p.cnpjEmitente);
}

}  // namespace mk::conv115

namespace mk {

std::string CodigoAutenticacao(std::string_view cnpjcpf, std::string_view numero, std::string_view total,
                               std::string_view bcicms, std::string_view icms, std::string_view data,
                               std::string_view cnpjEmitente)
{
    std::string t;
    // An empty date adds nothing to the hashed text.
    for (std::string_view parte : {cnpjcpf, numero, total, bcicms, icms, data, cnpjEmitente})
        t += parte;
    return md5Hex(t);
}

}  // namespace mk
