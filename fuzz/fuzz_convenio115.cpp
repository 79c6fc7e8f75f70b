// Fuzz target of the Convênio 115 records: arbitrary field values must give records of the
// layout's width, with no line break inside, and amounts of the field's width.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>

#include "convenio115/Campos.h"
#include "convenio115/Convenio115.h"
#include "convenio115/Documentos.h"
#include "util/Errors.h"

using namespace mk;

namespace {

// Aborting instead of using assert keeps the checks in builds that define NDEBUG, and libFuzzer
// reports the abort as a crash together with the input that caused it.
void verificar(bool condicao)
{
    if (!condicao)
        std::abort();
}

std::string texto(FuzzedDataProvider& d) { return d.ConsumeRandomLengthString(60); }
// Every 64-bit pattern is a possible raw amount, so negative and extreme values reach the
// fixed-width fields too.
Currency valor(FuzzedDataProvider& d) { return Currency::fromRaw(d.ConsumeIntegral<int64_t>()); }

// The signed line keeps the record's width, has no line break and a code over its own text.
void linha(const std::string& r)
{
    // The signed line is the record plus 32 characters of MD5, so a record of 226 gives a line of
    // 258. Signing a.Registro again must give the same code, which shows that the code belongs to
    // the text kept in the result and not to some other form of r.
    TConvenio115AssinaturaMD5 a = AssinarRegistro(r);
    std::string l = a.Linha();
    verificar(l.size() == r.size() + 32);
    verificar(l.find_first_of("\r\n") == std::string::npos);
    verificar(AssinarRegistro(a.Registro).MD5 == a.MD5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    FuzzedDataProvider d(dados, tamanho);
    TConvenio115 c;
    // Near the end of the input this returns fewer than two bytes, so short and empty values are
    // tried as well.
    c.UF = d.ConsumeBytesAsString(2);
    c.Modelo = d.ConsumeIntegralInRange(0, 99);
    c.Serie = d.ConsumeRandomLengthString(5);
    c.Ano = d.ConsumeIntegralInRange(2000, 2099);
    c.Mes = d.ConsumeIntegralInRange(1, 12);
    c.CnpjEmitente = texto(d);
    // Asked after the fields of c are filled, because the answer decides which record widths the
    // checks at the end expect.
    const bool novo = c.Layout() == TLayoutConv115::Novo;

    TConvenio115Mestre& m = c.Mestre.Add();
    m.Modelo = c.Modelo;
    m.Serie = c.Serie;
    m.CnpjEmitente = c.CnpjEmitente;
    m.ClasseConsumo = static_cast<TClasseConsumoConv115>(d.ConsumeIntegralInRange(0, 6));
    // Both ranges include values that the assignment may refuse with an Error. If the first one
    // throws, the second is skipped and consumes no input, so TipoAssinante keeps its initial
    // value and the following fields are fed from earlier bytes.
    try {
        m.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(d.ConsumeIntegralInRange(-2, 9));
        m.TipoAssinante = static_cast<TTipoAssinanteConv115>(d.ConsumeIntegralInRange(-2, 12));
    } catch (const Error&) {
    }
    // The day stops at 28 so that every year and month drawn makes a valid date, February
    // included.
    m.DataEmissao = DateTime::ofDate(d.ConsumeIntegralInRange(1900, 2099), d.ConsumeIntegralInRange(1, 12),
                                     d.ConsumeIntegralInRange(1, 28));
    m.Numero = d.ConsumeIntegralInRange<int64_t>(0, 999999999);
    m.ValorTotal = valor(d);
    m.BCICMS = valor(d);
    m.ICMS = valor(d);
    m.OperacoesIsentas = valor(d);
    m.OutrosValores = valor(d);
    m.Situacao = static_cast<TSituacaoConv115>(d.ConsumeIntegralInRange(0, 3));
    m.AnoMesApuracao = d.ConsumeBytesAsString(4);
    // Exhausted input gives fewer than four bytes, and the zeros bring the field back to its fixed
    // four characters: "2" becomes "2000" and an empty value becomes "0000".
    while (m.AnoMesApuracao.size() < 4)
        m.AnoMesApuracao += '0';
    m.TerminalTelefonico = texto(d);
    m.UFTerminal = texto(d);
    m.ReferenciaItem = d.ConsumeIntegralInRange<int64_t>(1, 999999999);
    m.TipoDocumento = d.ConsumeIntegralInRange(0, 8);
    m.TerminalPrincipal = texto(d);
    m.NumeroFatura = texto(d);
    m.InformacoesAdicionais = texto(d);
    TConvenio115Destinatario& t = m.Destinatario;
    std::string documento = texto(d);
    // A text that fails the document check is not assigned, so the records are then built with the
    // field as it was created.
    if (ValidarCNPJCPF(documento))
        t.CNPJCPF = documento;
    // The order of this list decides which input bytes feed which field, so inserting a field in
    // the middle changes what saved inputs mean.
    for (std::string* s : {&t.IE, &t.RazaoSocial, &t.Logradouro, &t.Numero, &t.Complemento, &t.UF, &t.CEP,
                           &t.Bairro, &t.Municipio, &t.Telefone, &t.CodigoAssinante})
        *s = texto(d);
    t.CodigoMunicipio = "3303401";

    TConvenio115Item& i = m.Itens.Add();
    i.CNPJCPF = t.CNPJCPF;
    i.UF = t.UF;
    i.CFOP = texto(d);
    i.Ordem = d.ConsumeIntegralInRange(1, 999);
    i.CodigoServico = texto(d);
    i.DescricaoServico = texto(d);
    // A refused code leaves the field with its earlier value, and the item record is still built
    // and checked.
    try {
        i.CodigoClassificacao = d.ConsumeBytesAsString(4);
    } catch (const Error&) {
    }
    i.Unidade = texto(d);
    for (Currency* v : {&i.QuantidadeContratada, &i.QuantidadePrestada, &i.QuantidadeFaturada, &i.Total,
                        &i.Desconto, &i.Acrescimos, &i.BCICMS, &i.ICMS, &i.OperacoesIsentas, &i.OutrosValores,
                        &i.AliquotaICMS, &i.AliquotaPIS, &i.PIS, &i.AliquotaCOFINS, &i.COFINS})
        *v = valor(d);
    // Draws any finite double, up to about 1.8e308 in either direction but never NaN or infinity.
    // The last check of this function still wants exactly 11 characters for it.
    i.Tarifa = d.ConsumeFloatingPoint<double>();
    i.AnoMesApuracao = m.AnoMesApuracao;
    i.NumeroContrato = texto(d);
    i.DescontoJudicial = d.ConsumeBool();
    i.TipoIsencao = static_cast<TTipoIsencaoConv115>(d.ConsumeIntegralInRange(0, 8));

    // The recipient record is built from the master, which holds the recipient, so all three calls
    // must come after m, t and i are filled.
    std::string rm = c.RegistroMestre(m);
    std::string ri = c.RegistroItem(i);
    std::string rd = c.RegistroDestinatario(m);
    // A document kind above 8 would widen its one-character field.
    verificar(rm.size() == (novo ? 393u : 226u));
    verificar(ri.size() == (novo ? 299u : 222u));
    verificar(rd.size() == (novo ? 255u : 226u));
    linha(rm);
    linha(ri);
    linha(rd);
    verificar(conv115::Valor(i.Tarifa, 6, 11).size() == 11);
    return 0;
}
