#include "convenio115/Autenticacao.h"

#include "convenio115/Campos.h"
#include "util/Md5.h"

namespace mk::conv115 {

namespace {

std::string ajustar(const std::string& texto, size_t n, Corte corte)
{
    if (texto.size() < n)
        return std::string(n - texto.size(), '0') + texto;
    return corte == Corte::Inicio ? texto.substr(0, n) : texto.substr(texto.size() - n);
}

std::string centavos(Currency v, Corte corte)
{
    // every digit of the amount (a currency value has at most 19), then cut to 12
    return corte == Corte::Inicio ? Valor(v, 2, 12) : ajustar(Valor(v, 2, 24), 12, corte);
}

}  // namespace

std::string AutenticacaoDocumento(const PartesAutenticacao& p, Corte corte)
{
    const std::string texto = ajustar(p.documento, 14, corte) + ajustar(p.numero, 9, corte) +
                              centavos(p.valorTotal, corte) + centavos(p.bcIcms, corte) +
                              centavos(p.icms, corte) + p.emissao + p.cnpjEmitente;
    return md5Hex(texto);
}

}  // namespace mk::conv115
