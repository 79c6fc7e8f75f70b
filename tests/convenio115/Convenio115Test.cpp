/*
 * Generates deliveries of three fixed-width files (master, item and recipient) and checks them
 * byte by byte. A typical test prepares a component on a temporary folder, adds documents, calls
 * Gerar and reads the records back through lerEntrega, then cuts out fields by 1-based position.
 * The delivery's year and month choose the layout: up to 12/2016 the old one, from 01/2017 the
 * new, wider one. Gerar also writes into the documents it is given, so several tests inspect them
 * afterwards. The closing tests drive TConvenio115Gravacao, which takes documents one at a time
 * and puts the files in place only on Concluir.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "Apoio.h"
#include "convenio115/Convenio115.h"
#include "support/Umask.h"
#include "util/Errors.h"
#include "util/Text.h"

using namespace mk;
using namespace mk::teste;
namespace fs = std::filesystem;

namespace {

// Records of one delivery in file order, without their CR LF.
struct Entrega {
    std::vector<std::string> mestre, item, destinatario;
};

// The file names are worked out from the component's present fields, so call this after Gerar and
// before changing the state, series, period or status. A file that cannot be read marks the test
// as failed and leaves an empty list, which is why callers check the sizes before indexing.
Entrega lerEntrega(const TConvenio115& c, const PastaTemporaria& p)
{
    Entrega e;
    e.mestre = linhasCRLF(lerArquivo(p.caminho() / c.NomeArquivoMestre()));
    e.item = linhasCRLF(lerArquivo(p.caminho() / c.NomeArquivoItem()));
    e.destinatario = linhasCRLF(lerArquivo(p.caminho() / c.NomeArquivoDestinatario()));
    return e;
}

// Field at 1-based position and width.
std::string campo(const std::string& linha, size_t pos, size_t largura)
{
    // substr throws when the position lies beyond the end of the line, but merely returns less
    // text when the line ends inside the field; the comparison then fails on the length.
    return linha.substr(pos - 1, largura);
}

// Drops the 32 hexadecimal characters that close each record, leaving the text they were computed
// from. The line must have at least 32 characters for this to mean anything.
std::string semCodigo(const std::string& linha) { return linha.substr(0, linha.size() - 32); }

// One fully filled document, issued 15/01/2017.
TConvenio115Mestre& notaCompleta(TConvenio115& c)
{
    // The values are chosen so that a skipped conversion shows: lower-case states, accents,
    // punctuation in numbers, and amounts with more decimals than some fields keep. The tests that
    // spell out whole records repeat these values by hand, so a change here has to be carried over
    // to them.
    TConvenio115Mestre& m = c.Mestre.Add();
    m.TipoUtilizacao = TTipoUtilizacaoConv115::TVAssinatura;
    m.TipoAssinante = TTipoAssinanteConv115::ResidencialPessoaFisica;
    m.ClasseConsumo = TClasseConsumoConv115::ResidencialPessoaFisica;
    m.DataEmissao = DateTime::ofDate(2017, 1, 15, 10, 30);
    m.Numero = 123;
    m.ValorTotal = Currency::parse("99,90");
    m.BCICMS = Currency::parse("99,90");
    m.ICMS = Currency::parse("9,99");
    m.OutrosValores = Currency::parse("1,5");
    m.AnoMesApuracao = "1701";
    m.TerminalTelefonico = "2225221234";
    m.UFTerminal = "rj";
    // Written as the value plus one: 1 appears as "2" at position 222 of the new master record,
    // and 0 as "1".
    m.TipoDocumento = 1;
    m.TerminalPrincipal = "2225220000";
    m.NumeroFatura = "FAT-9";
    m.InformacoesAdicionais = "Obs";
    TConvenio115Destinatario& d = m.Destinatario;
    d.CNPJCPF = "529.982.247-25";
    d.RazaoSocial = W("José da Conceição");
    d.Logradouro = W("Rua Ângelo");
    // Only the digits reach the five-character house number field, so "12A" becomes "00012".
    d.Numero = "12A";
    d.Complemento = "Apto 1";
    d.CEP = "28.600-000";
    d.Bairro = "Centro";
    d.Municipio = W("São João");
    d.UF = "rj";
    d.Telefone = "(22) 2522-1234";
    d.CodigoAssinante = "CLI001";
    d.CodigoMunicipio = "3303401";
    TConvenio115Item& i = m.Itens.Add();
    i.CFOP = "5307";
    i.Ordem = 1;
    i.CodigoServico = "TV01";
    i.DescricaoServico = W("Pacote Básico");
    i.CodigoClassificacao = "0103";
    i.Unidade = "UN";
    i.QuantidadeContratada = Currency::parse("1");
    i.QuantidadePrestada = Currency::parse("1,5");
    // Only the new layout carries this quantity, with three decimals: 2,0005 is rounded to 2,001
    // and written as "000000002001".
    i.QuantidadeFaturada = Currency::parse("2,0005");
    i.Total = Currency::parse("99,90");
    i.Desconto = Currency::parse("0,10");
    i.BCICMS = Currency::parse("99,90");
    i.ICMS = Currency::parse("9,99");
    i.AliquotaICMS = Currency::parse("10");
    i.AnoMesApuracao = "1701";
    i.NumeroContrato = "C-77";
    // Exactly representable in binary, so with six decimals it is a true tie: 7812.5 is rounded
    // away from zero to 7813.
    i.Tarifa = 0.0078125;
    i.AliquotaPIS = Currency::parse("0,65");
    i.PIS = Currency::parse("0,6494");
    i.AliquotaCOFINS = Currency::parse("3");
    i.COFINS = Currency::parse("2,997");
    i.DescontoJudicial = true;
    // Exemption type 8 is written as "99", while types 0 to 7 use their own number, as the field
    // rules below check for 0 and 7.
    i.TipoIsencao = TTipoIsencaoConv115::Tipo8;
    return m;
}

}  // namespace

TEST(Convenio115, InitialValues)
{
    TConvenio115 c;
    EXPECT_EQ(c.Versao(), "0.1.0.0");
    EXPECT_EQ(c.SalvarEm.get(), "");
    EXPECT_EQ(c.Modelo, 0);
    EXPECT_EQ(c.Ano, 0);
    EXPECT_EQ(c.Mes, 0);
    EXPECT_EQ(c.Status, scv115Normal);
    // Starts at 1, which is why an ordinary delivery in the new layout has a name ending in N01
    // without the caller setting anything.
    EXPECT_EQ(c.NumeroArquivoSubstituido, 1);
    EXPECT_FALSE(c.Ordernar);
    EXPECT_EQ(c.Mestre.Count(), 0);
    TConvenio115Mestre& m = c.Mestre.Add();
    EXPECT_EQ(m.Situacao, TSituacaoConv115::Normal);
    EXPECT_EQ(m.TipoUtilizacao.get(), TTipoUtilizacaoConv115::SemClassificacao);
    EXPECT_EQ(m.TipoAssinante.get(), TTipoAssinanteConv115::SemClassificacao);
    EXPECT_EQ(m.Itens.Count(), 0);
    EXPECT_EQ(m.Itens.Add().Situacao, TSituacaoConv115::Normal);
    EXPECT_EQ(Descricao(TTipoUtilizacaoConv115::ProvimentoInternet), W("Provimento de acesso à Internet"));
    EXPECT_EQ(Descricao(TTipoAssinanteConv115::Outros), "Outros");
    EXPECT_EQ(Descricao(TSituacaoConv115::Substituido), W("Substituído"));

    // A trailing slash is added only when it is absent, and the initial empty folder stays empty
    // so that generation can still tell that none was given.
    c.SalvarEm = "/tmp/entrega";
    EXPECT_EQ(c.SalvarEm.get(), "/tmp/entrega/");
    c.SalvarEm = "/tmp/outra/";
    EXPECT_EQ(c.SalvarEm.get(), "/tmp/outra/");
}

TEST(Convenio115, RefusedAssignmentsKeepThePreviousValue)
{
    TConvenio115 c;
    TConvenio115Mestre& m = c.Mestre.Add();
    TConvenio115Item& i = m.Itens.Add();
    // Valid values go in first. The checks after the refusals read them back, so a setter that
    // stored before validating would be caught.
    m.TipoUtilizacao = TTipoUtilizacaoConv115::Telefonia;
    m.TipoAssinante = TTipoAssinanteConv115::Comercial;
    m.Destinatario.CNPJCPF = "11.222.333/0001-81";
    i.CodigoClassificacao = "0199";

    // Turns the outcome of an assignment into text, so that one comparison covers both the refusal
    // and its message. Only Error is caught; another kind of exception ends the test as a failure.
    auto mensagem = [](auto&& f) {
        try {
            f();
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("(accepted)");
    };
    EXPECT_EQ(mensagem([&] { m.TipoUtilizacao = TTipoUtilizacaoConv115::SemClassificacao; }),
              W("Tipo de utilização inválido!"));
    EXPECT_EQ(mensagem([&] { m.TipoUtilizacao = static_cast<TTipoUtilizacaoConv115>(7); }),
              W("Tipo de utilização inválido!"));
    EXPECT_EQ(mensagem([&] { m.TipoAssinante = TTipoAssinanteConv115::SemClassificacao; }),
              W("Tipo de assinante inválido!"));
    EXPECT_EQ(mensagem([&] { m.Destinatario.CNPJCPF = "123.456.789-00"; }),
              W("CNPJ/CPF: 123.456.789-00 inválido"));
    EXPECT_EQ(mensagem([&] { m.Destinatario.CNPJCPF = "11.222.333/0001-82"; }),
              W("CNPJ/CPF: 11.222.333/0001-82 inválido"));
    // The message quotes the rejected text, so an empty number leaves two blanks in a row before
    // the last word.
    EXPECT_EQ(mensagem([&] { m.Destinatario.CNPJCPF = ""; }), W("CNPJ/CPF:  inválido"));
    // These sit just outside the accepted set: one past the end of groups 01, 03 and 11 (0106,
    // 0316, 1108), ordinal zero, a group 12 that does not exist, 98 instead of 99, lengths of
    // three and five, a letter, and empty text.
    for (const char* codigo : {"0106", "0000", "0100", "0316", "1108", "1200", "0198", "103", "01030", "01a3", ""})
        EXPECT_EQ(mensagem([&] { i.CodigoClassificacao = codigo; }), W("Classificação do ítem inválida")) << codigo;

    EXPECT_EQ(m.TipoUtilizacao.get(), TTipoUtilizacaoConv115::Telefonia);
    EXPECT_EQ(m.TipoAssinante.get(), TTipoAssinanteConv115::Comercial);
    EXPECT_EQ(m.Destinatario.CNPJCPF.get(), "11.222.333/0001-81");   // stored with its punctuation
    EXPECT_EQ(i.CodigoClassificacao.get(), "0199");

    for (const char* codigo : {"0101", "0105", "0315", "0399", "0610", "1107", "1199"}) {
        EXPECT_EQ(mensagem([&] { i.CodigoClassificacao = codigo; }), "(accepted)") << codigo;
        EXPECT_EQ(i.CodigoClassificacao.get(), codigo);
    }

    // Groups 01 to 11 with 5, 5, 15, 7, 2, 10, 9, 8, 7, 5, 7 codes plus their "99".
    int aceitos = 0;
    // Tries each four-digit text from "0000" to "9999". The group sizes add up to 80, and one "99"
    // for each of the 11 groups makes 91, so the total catches a code wrongly added or lost that
    // the hand-picked samples miss.
    for (int n = 0; n <= 9999; ++n) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04d", n);
        aceitos += ClassificacaoValida(buf) ? 1 : 0;
    }
    EXPECT_EQ(aceitos, 91);
}

TEST(Convenio115, LayoutChoiceAndFileNames)
{
    struct Caso {
        int ano, mes;
        TStatusArquivoConv115 status;
        int substituido;
        const char* serie;
        const char* cnpj;
        TLayoutConv115 layout;
        const char* base;   // name without the type letter and ".001"
    };
    // An old name is the state, the series in three digits, the period as yymm and the status
    // letter; the replacement number 4 leaves no trace in it. A new name is RJ, 11222333000181,
    // 21, 001, 1701, S and 03: state, CNPJ digits, model, series, period, status and a two-digit
    // replacement number. An empty CNPJ becomes fourteen zeros.
    const Caso casos[] = {
        {2012, 10, scv115Normal, 1, "001", "11.222.333/0001-81", TLayoutConv115::Antigo, "RJ0011210N"},
        {2016, 12, scv115Normal, 1, "1", "11.222.333/0001-81", TLayoutConv115::Antigo, "RJ0011612N"},
        {2016, 12, scv115Substituto, 4, "1", "11.222.333/0001-81", TLayoutConv115::Antigo, "RJ0011612S"},
        {2017, 1, scv115Normal, 1, "1", "11.222.333/0001-81", TLayoutConv115::Novo,
         "RJ11222333000181210011701N01"},
        {2017, 1, scv115Substituto, 3, "001", "11.222.333/0001-81", TLayoutConv115::Novo,
         "RJ11222333000181210011701S03"},
        {2018, 5, scv115Normal, 1, "1", "", TLayoutConv115::Novo, "RJ00000000000000210011805N01"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.base);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), k.ano, k.mes);
        c.Status = k.status;
        c.NumeroArquivoSubstituido = k.substituido;
        c.Serie = k.serie;
        c.CnpjEmitente = k.cnpj;
        novaNota(c, 1, 1);
        EXPECT_EQ(c.Layout(), k.layout);
        std::string base = k.base;
        // The names are already available before Gerar, since they depend on the component's
        // fields and not on the files.
        EXPECT_EQ(c.NomeArquivoMestre(), base + "M.001");
        EXPECT_EQ(c.NomeArquivoItem(), base + "I.001");
        EXPECT_EQ(c.NomeArquivoDestinatario(), base + "D.001");
        c.Gerar();
        std::vector<std::string> esperado = {base + "D.001", base + "I.001", base + "M.001"};
        // Comparing the whole listing also proves that no temporary file is left next to the
        // three.
        EXPECT_EQ(pasta.conteudo(), esperado);
        Entrega e = lerEntrega(c, pasta);
        size_t mestre = k.layout == TLayoutConv115::Antigo ? 258 : 425;
        // ASSERT stops the test here; with EXPECT the next line would index an empty vector when
        // nothing was written.
        ASSERT_EQ(e.mestre.size(), 1u);
        EXPECT_EQ(e.mestre[0].size(), mestre);
    }
}

// Whole records, built here field by field, for both layouts.
TEST(Convenio115, RecordsFieldByField)
{
    // An eleven-digit CPF is filled with zeros on the left to the fourteen places of a CNPJ.
    const std::string documento = "00052998224725";
    const std::string nome = pd("Jose da Conceicao", 35);
    // MD5 over the text of seven fields exactly as they are written: document, number, total, ICMS
    // base, ICMS, date of issue and issuer's CNPJ. The same code is expected in both layouts,
    // because the document is dated 2017 even when it goes into the 12/2016 delivery.
    const std::string codigo7 = md5Referencia(documento + "000000123" + "000000009990" + "000000009990" +
                                              "000000000999" + "20170115" + "11222333000181");
    const std::string comum = documento + "ISENTO        " + nome + "RJ";
    // The series is padded with blanks here ("  1"), unlike in the file names. The "000000001"
    // after the period is the position of the document's first item in the item file.
    const std::string meioMestre = "00" + pd("CLI001", 12) + "20170115" + "21" + "  1" + "000000123" + codigo7 +
                                   "000000009990" + "000000009990" + "000000000999" + "000000000000" +
                                   "000000000150" + "N" + "1701" + "000000001" + pd("2225221234", 12);
    // The old layout puts the class of consumption in front of the type of use. The new one writes
    // "0" there and gives the subscriber type two digits of its own, "03", further on.
    const std::string mestreAntigo = comum + "3" + "3" + meioMestre + "     ";
    // The part shared with the old layout ends at position 221, and the new fields follow. The
    // other amounts (1,5) appear a second time at position 273, and the five blanks before the
    // record code are kept in both layouts.
    const std::string mestreNovo = comum + "0" + "3" + meioMestre + "2" + "03" + "00" + pe("2225220000", 12, ' ') +
                                   "11222333000181" + pd("FAT-9", 20) + "000000000150" + "00000000" + "00000000" +
                                   std::string(50, ' ') + "00000000" + pd("Obs", 30) + "     ";

    const std::string inicioItem = documento + "RJ";
    const std::string meioItem = "3" + std::string("00") + "20170115" + "21" + "  1" + "000000123" + "5307" + "001" +
                                 pd("TV01", 10) + pd("Pacote Basico", 40) + "0103" + pd("UN", 6);
    const std::string valoresItem = std::string("00000009990") + "00000000010" + "00000000000" + "00000009990" +
                                    "00000000999" + "00000000000" + "00000000000" + "1000" + "N" + "1701";
    // The contracted and supplied quantities take 11 digits in the old layout and 12 in the new,
    // so the positions after them differ by two between the layouts.
    const std::string itemAntigo = inicioItem + "3" + meioItem + "00000001000" + "00000001500" + valoresItem + "     ";
    // Each trailing amount has its own scale: the tariff has six decimals, while the PIS and
    // COFINS rates and amounts have four. That turns 0,65 into "006500" and 2,997 into
    // "00000029970".
    const std::string itemNovo = inicioItem + "0" + meioItem + "000000001000" + "000000001500" + valoresItem +
                                 pe("C-77", 15, ' ') + "000000002001" + "00000007813" + "006500" + "00000006494" +
                                 "030000" + "00000029970" + "J" + "99" + "     ";

    // The municipality keeps its accents as Windows-1252 bytes, while the name, street, complement
    // and district are folded to plain letters. The telephone loses its punctuation and is padded
    // on the right.
    const std::string inicioDest = documento + "ISENTO        " + nome + pd("Rua Angelo", 45) + "00012" +
                                   pd("Apto 1", 15) + "28600000" + pd("Centro", 15) + pd(W("São João"), 30) + "RJ" +
                                   pd("2225221234", 12) + pd("CLI001", 12) + pd("2225221234", 12) + "RJ";
    const std::string destAntigo = inicioDest + "     ";
    // The recipient record writes the series with zeros, "001", although the master and item
    // records of the same document use blanks.
    const std::string destNovo = inicioDest + "20170115" + "21" + "001" + "000000123" + "3303401" + "     ";

    struct Caso { int ano, mes; std::string mestre, item, destinatario; };
    // The same document goes into both deliveries; only the period differs, so each difference
    // between the expected records comes from the layout.
    const Caso casos[] = {
        {2016, 12, mestreAntigo, itemAntigo, destAntigo},
        {2017, 1, mestreNovo, itemNovo, destNovo},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ano);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), k.ano, k.mes);
        notaCompleta(c);
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        ASSERT_EQ(e.mestre.size(), 1u);
        ASSERT_EQ(e.item.size(), 1u);
        ASSERT_EQ(e.destinatario.size(), 1u);
        EXPECT_EQ(semCodigo(e.mestre[0]), k.mestre);
        EXPECT_EQ(semCodigo(e.item[0]), k.item);
        EXPECT_EQ(semCodigo(e.destinatario[0]), k.destinatario);
    }
}

TEST(Convenio115, RecordWidthsAndCodes)
{
    struct Caso { int ano, mes; size_t mestre, item, destinatario; };
    // The widths include the 32-character record code. The 2023 case shows that the new layout
    // stays in force after its first year.
    const Caso casos[] = {{2016, 12, 258, 254, 258}, {2017, 1, 425, 331, 287}, {2023, 7, 425, 331, 287}};
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ano);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), k.ano, k.mes);
        notaCompleta(c);
        novaNota(c, 77, 3);
        // The name is longer than its 35-character field; without the cut the master and recipient
        // records would exceed the fixed width.
        novaNota(c, 78, 2).Destinatario.RazaoSocial = W("Nome muito comprido, bem maior que trinta e cinco letras");
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        ASSERT_EQ(e.mestre.size(), 3u);
        // The items of all documents share one file: 1 + 3 + 2 = 6.
        ASSERT_EQ(e.item.size(), 6u);
        ASSERT_EQ(e.destinatario.size(), 3u);
        for (const auto& [linhas, largura] : {std::pair{&e.mestre, k.mestre}, std::pair{&e.item, k.item},
                                              std::pair{&e.destinatario, k.destinatario}}) {
            for (const std::string& l : *linhas) {
                EXPECT_EQ(l.size(), largura);
                // The record code is the MD5 of every byte before it.
                EXPECT_EQ(l.substr(l.size() - 32), md5Referencia(semCodigo(l))) << l;
            }
        }
    }
}

TEST(Convenio115, DocumentCodeFollowsTheDateOfIssue)
{
    struct Caso { int ano, mes; DateTime emissao; bool seteParts; };
    // The choice between five and seven parts depends on the date of issue, not on the period of
    // the delivery. The cases cross the two around the turn of 2017: one minute before the new
    // year still gives five parts in a new-layout file, and 2 January gives seven in an old-layout
    // one.
    const Caso casos[] = {
        {2017, 1, DateTime::ofDate(2016, 12, 31, 23, 59), false},   // new layout, five parts
        {2016, 12, DateTime::ofDate(2017, 1, 2), true},             // old layout, seven parts
        {2017, 2, DateTime::ofDate(2017, 1, 1), true},
        {2016, 11, DateTime::ofDate(2016, 11, 5), false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.emissao.day);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), k.ano, k.mes);
        TConvenio115Mestre& m = novaNota(c, 4567, 1);
        m.DataEmissao = k.emissao;
        // A dot separates thousands here, so this is 1234,56 and enters the MD5 as "000000123456".
        // The negative base below enters without its sign, because the code is computed over the
        // written text of the fields.
        m.ValorTotal = Currency::parse("1.234,56");
        m.BCICMS = Currency::parse("-1.000");
        m.ICMS = Currency::parse("180,5");
        std::string texto = std::string("00011144477735") + "000004567" + "000000123456" + "000000100000" +
                            "000000018050";
        if (k.seteParts) {
            char data[16];
            std::snprintf(data, sizeof data, "%04d%02d%02d", k.emissao.year, k.emissao.month, k.emissao.day);
            texto += std::string(data) + "11222333000181";
        }
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        ASSERT_EQ(e.mestre.size(), 1u);
        // Position 104, width 32, is the document code inside the master record. It is distinct
        // from the record code at the end of the line.
        EXPECT_EQ(campo(e.mestre[0], 104, 32), md5Referencia(texto));
    }
}

TEST(Convenio115, FieldRules)
{
    // Each case alters one thing in the complete document and reads one field back. The positions
    // count from 1 and belong to the new layout, as the loop generates for 01/2017. Fields that
    // move between layouts would need other positions for an earlier period.
    struct Caso {
        const char* nome;
        std::function<void(TConvenio115Mestre&)> preparar;
        char arquivo;   // 'M', 'I' or 'D'
        size_t pos, largura;
        std::string esperado;
    };
    // Some expectations follow from small rules. An amount of 12345678901,23 has 13 digits and
    // keeps the first 12. The º in the complement has no plain form, so it leaves a second blank.
    // Subscriber type 9 and exemption 8 both become "99", whereas subscriber type 8 stays "08". A
    // house number without digits gives five zeros, and a state registration of blanks counts as
    // empty, hence ISENTO.
    const std::vector<Caso> casos = {
        {"ISENTO in master", [](auto& m) { m.Destinatario.IE = ""; }, 'M', 15, 14, "ISENTO        "},
        {"ISENTO in recipient", [](auto& m) { m.Destinatario.IE = "  "; }, 'D', 15, 14, "ISENTO        "},
        {"IE digits", [](auto& m) { m.Destinatario.IE = "123.456.789"; }, 'M', 15, 14, "123456789     "},
        {"IE digits in recipient", [](auto& m) { m.Destinatario.IE = "123.456.789"; }, 'D', 15, 14,
         "123456789     "},
        {"IE cut", [](auto& m) { m.Destinatario.IE = "1234567890123456"; }, 'M', 15, 14, "12345678901234"},
        {"name folded", [](auto& m) { m.Destinatario.RazaoSocial = W("São João"); }, 'M', 29, 35,
         pd("Sao Joao", 35)},
        {"recipient name folded", [](auto& m) { m.Destinatario.RazaoSocial = W("São João"); }, 'D', 29, 35,
         pd("Sao Joao", 35)},
        {"street folded", [](auto& m) { m.Destinatario.Logradouro = W("Praça São João"); }, 'D', 64, 45,
         pd("Praca Sao Joao", 45)},
        {"complement folded", [](auto& m) { m.Destinatario.Complemento = W("Fundos nº 2"); }, 'D', 114, 15,
         pd("Fundos n  2", 15)},
        {"district folded", [](auto& m) { m.Destinatario.Bairro = W("São João"); }, 'D', 137, 15,
         pd("Sao Joao", 15)},
        {"municipality unchanged", [](auto& m) { m.Destinatario.Municipio = W("São João"); }, 'D', 152, 30,
         pd(W("São João"), 30)},
        {"description folded", [](auto& m) { m.Itens[0].DescricaoServico = W("Ação São João"); }, 'I', 60, 40,
         pd("Acao Sao Joao", 40)},
        {"amount cut on the right", [](auto& m) { m.ValorTotal = Currency::parse("12345678901,23"); }, 'M', 136,
         12, "123456789012"},
        {"negative amount", [](auto& m) { m.OutrosValores = Currency::parse("-5,5"); }, 'M', 184, 12,
         "000000000550"},
        {"negative amount, second copy", [](auto& m) { m.OutrosValores = Currency::parse("-5,5"); }, 'M', 273, 12,
         "000000000550"},
        {"item amount cut", [](auto& m) { m.Itens[0].Total = Currency::parse("1234567890,12"); }, 'I', 134, 11,
         "12345678901"},
        {"item negative discount", [](auto& m) { m.Itens[0].Desconto = Currency::parse("-0,3"); }, 'I', 145, 11,
         "00000000030"},
        {"subscriber type 9", [](auto& m) { m.TipoAssinante = TTipoAssinanteConv115::Outros; }, 'M', 223, 2,
         "99"},
        {"subscriber type 1", [](auto& m) { m.TipoAssinante = TTipoAssinanteConv115::Comercial; }, 'M', 223, 2,
         "01"},
        {"subscriber type 8", [](auto& m) { m.TipoAssinante = TTipoAssinanteConv115::Igrejas; }, 'M', 223, 2,
         "08"},
        {"exemption 8", [](auto& m) { m.Itens[0].TipoIsencao = TTipoIsencaoConv115::Tipo8; }, 'I', 293, 2, "99"},
        {"exemption 7", [](auto& m) { m.Itens[0].TipoIsencao = TTipoIsencaoConv115::Tipo7; }, 'I', 293, 2, "07"},
        {"exemption 0", [](auto& m) { m.Itens[0].TipoIsencao = TTipoIsencaoConv115::Tipo0; }, 'I', 293, 2, "00"},
        {"no judicial discount", [](auto& m) { m.Itens[0].DescontoJudicial = false; }, 'I', 292, 1, " "},
        {"document kind", [](auto& m) { m.TipoDocumento = 0; }, 'M', 222, 1, "1"},
        {"situation cancelled", [](auto& m) { m.Situacao = TSituacaoConv115::Cancelado; }, 'M', 196, 1, "S"},
        {"situation replaced", [](auto& m) { m.Itens[0].Situacao = TSituacaoConv115::Substituido; }, 'I', 215, 1,
         "R"},
        {"situation C", [](auto& m) { m.Situacao = TSituacaoConv115::Complementar; }, 'M', 196, 1, "C"},
        {"state upper case", [](auto& m) { m.Destinatario.UF = "es"; }, 'I', 15, 2, "ES"},
        {"phone digits on the left", [](auto& m) { m.Destinatario.Telefone = "(27) 3333-4444"; }, 'D', 184, 12,
         "2733334444  "},
        {"CFOP and ordinal", [](auto& m) { m.Itens[0].CFOP = "307"; m.Itens[0].Ordem = 7; }, 'I', 43, 7,
         "0307007"},
        {"contract number on the left", [](auto& m) { m.Itens[0].NumeroContrato = "123"; }, 'I', 220, 15,
         pe("123", 15, ' ')},
        {"main terminal on the left", [](auto& m) { m.TerminalPrincipal = "99"; }, 'M', 227, 12,
         pe("99", 12, ' ')},
        {"house number digits", [](auto& m) { m.Destinatario.Numero = "S/N"; }, 'D', 109, 5, "00000"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        // The change is made after prepararComponente and notaCompleta, so it overrides their
        // values and is the last word before generation.
        k.preparar(notaCompleta(c));
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        // There is one document with one item, so the first line of the chosen file is the record
        // under test.
        const std::string& linha = k.arquivo == 'M' ? e.mestre[0] : k.arquivo == 'I' ? e.item[0] : e.destinatario[0];
        EXPECT_EQ(campo(linha, k.pos, k.largura), k.esperado);
    }
}

TEST(Convenio115, SeriesPadding)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2017, 1);
    c.Serie = "1";
    TConvenio115Mestre& m = notaCompleta(c);
    // Completion writes the component's series into the document, so the last check of this test
    // expects "1" in it after Gerar.
    m.Serie = "999";   // replaced by the component's series
    c.Gerar();
    // Model 21, series 001 and period 1701 stand side by side in the new name. The adjacent
    // literals join into one search text and only make the boundary visible.
    EXPECT_NE(c.NomeArquivoMestre().find("21001" "1701"), std::string::npos);
    Entrega e = lerEntrega(c, pasta);
    EXPECT_EQ(campo(e.mestre[0], 92, 3), "  1");
    EXPECT_EQ(campo(e.item[0], 31, 3), "  1");
    EXPECT_EQ(campo(e.destinatario[0], 232, 3), "001");
    EXPECT_EQ(m.Serie, "1");
}

TEST(Convenio115, MunicipalityCodeKeepsTheRecordLengthWhenEmpty)
{
    struct Caso {
        const char* codigo;
        size_t tamanho;
        const char* campo19;   // positions 244-250
    };
    // An empty code is written as seven blanks; any other value as it stands, shifting what follows.
    const Caso casos[] = {{"", 287, "       "}, {"3303401", 287, "3303401"}, {"33034", 285, "33034  "}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.codigo);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        notaCompleta(c).Destinatario.CodigoMunicipio = caso.codigo;
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        const std::string& r = e.destinatario.at(0);
        // "33034" is two characters short, so the record has 285 instead of 287, and reading seven
        // characters at 244 picks up two of the five blanks that follow. The record code is still
        // right, because it covers whatever text was written.
        ASSERT_EQ(r.size(), caso.tamanho);
        EXPECT_EQ(campo(r, 244, 7), caso.campo19);
        EXPECT_EQ(r.substr(r.size() - 32), md5Referencia(r.substr(0, r.size() - 32)));
    }
}

TEST(Convenio115, CompletionCopiesTheFields)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2016, 12);
    TConvenio115Mestre& m = novaNota(c, 55, 2);
    m.ClasseConsumo = TClasseConsumoConv115::PoderPublico;
    m.TipoUtilizacao = TTipoUtilizacaoConv115::ProvimentoInternet;
    m.Destinatario.CNPJCPF = "11.444.777/0001-61";
    m.Destinatario.UF = "ES";
    // Neither value may survive: model and issuer come from the component, as does the series.
    m.Modelo = 1;
    m.CnpjEmitente = "x";
    c.Gerar();
    EXPECT_EQ(m.Modelo, 21);
    EXPECT_EQ(m.Serie, "1");
    EXPECT_EQ(m.CnpjEmitente, "11.222.333/0001-81");
    EXPECT_EQ(m.ReferenciaItem, 1);
    // The items are given only their own data, and the document's identity is copied into them
    // during Gerar. Changes to the copied fields of an item before that call are therefore lost.
    for (const TConvenio115Item& i : m.Itens) {
        EXPECT_EQ(i.CNPJCPF, "11.444.777/0001-61");
        EXPECT_EQ(i.UF, "ES");
        EXPECT_EQ(i.DataEmissao, m.DataEmissao);
        EXPECT_EQ(i.Modelo, 21);
        EXPECT_EQ(i.Serie, "1");
        EXPECT_EQ(i.Numero, 55);
        EXPECT_EQ(i.ClasseConsumo, TClasseConsumoConv115::PoderPublico);
        EXPECT_EQ(i.TipoUtilizacao, TTipoUtilizacaoConv115::ProvimentoInternet);
    }
    Entrega e = lerEntrega(c, pasta);
    // CNPJ, state, class 2, type of use 4 and "00". It is read from the second item to show that
    // completion does not stop at the first.
    EXPECT_EQ(campo(e.item[1], 1, 20), "11444777000161ES2400");
}

TEST(Convenio115, ItemReferencesWithAndWithoutSorting)
{
    struct Caso { bool ordenar; std::vector<int64_t> mestres; std::vector<int64_t> referencias; std::vector<int64_t> itens; };
    // References count item lines from 1 in the order the documents were added: 30 has two items
    // and starts at 1, 10 starts at 3 and 20 at 4. With sorting the documents keep those numbers
    // and only their order changes, so 10, 20, 30 carry 3, 4, 1. The item file itself follows the
    // sorted order.
    const Caso casos[] = {
        {false, {30, 10, 20}, {1, 3, 4}, {30, 30, 10, 20, 20, 20}},
        {true, {10, 20, 30}, {3, 4, 1}, {10, 20, 20, 20, 30, 30}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.ordenar);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 3);
        c.Ordernar = k.ordenar;
        novaNota(c, 30, 2);
        novaNota(c, 10, 1);
        novaNota(c, 20, 3);
        c.Gerar();
        Entrega e = lerEntrega(c, pasta);
        ASSERT_EQ(e.mestre.size(), 3u);
        ASSERT_EQ(e.destinatario.size(), 3u);
        ASSERT_EQ(e.item.size(), 6u);
        for (size_t i = 0; i < 3; ++i) {
            // The document number at 95 and the item reference at 201 belong to the master record;
            // the recipient record repeats the number at 235. Checking all three shows that the
            // files are ordered alike.
            EXPECT_EQ(campo(e.mestre[i], 95, 9), pe(std::to_string(k.mestres[i]), 9, '0'));
            EXPECT_EQ(campo(e.mestre[i], 201, 9), pe(std::to_string(k.referencias[i]), 9, '0'));
            EXPECT_EQ(campo(e.destinatario[i], 235, 9), pe(std::to_string(k.mestres[i]), 9, '0'));
            // Sorting rearranges the component's own list, so an index taken before Gerar may
            // point to another document afterwards.
            EXPECT_EQ(c.Mestre[static_cast<int>(i)].Numero, k.mestres[i]);
            EXPECT_EQ(c.Mestre[static_cast<int>(i)].ReferenciaItem, k.referencias[i]);
        }
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(campo(e.item[i], 34, 9), pe(std::to_string(k.itens[i]), 9, '0'));
    }
}

TEST(Convenio115, LinesAreWindows1252WithCrLf)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2017, 1);
    notaCompleta(c);
    notaCompleta(c).Numero = 124;
    c.Gerar();
    for (const std::string& nome : {c.NomeArquivoMestre(), c.NomeArquivoItem(), c.NomeArquivoDestinatario()}) {
        std::string bytes = lerArquivo(pasta.caminho() / nome);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << nome;
        EXPECT_EQ(linhasCRLF(bytes).size(), 2u) << nome;
        // 0xC3 begins the UTF-8 form of letters such as ã and é. In Windows-1252 it is the letter
        // Ã, which the test data does not contain, so finding it means that text was written
        // unconverted.
        EXPECT_EQ(bytes.find('\xC3'), std::string::npos) << "UTF-8 in " << nome;
    }
    std::string destinatarios = lerArquivo(pasta.caminho() / c.NomeArquivoDestinatario());
    // The municipality is the field to look at, since it keeps its accents; 0xE3 is ã in
    // Windows-1252.
    EXPECT_NE(destinatarios.find("S\xE3o Jo\xE3o"), std::string::npos);
    // A line break inside a field must not split the record.
    PastaTemporaria outra;
    TConvenio115 d;
    prepararComponente(d, outra.str(), 2017, 1);
    TConvenio115Mestre& m = notaCompleta(d);
    // CR and LF are blanked one for one, so the pair leaves two blanks and the field keeps its
    // width. The three fields changed here reach three different files, one of them through the
    // municipality, which is not folded.
    m.Destinatario.RazaoSocial = "Linha\r\nQuebrada";
    m.Destinatario.Municipio = "Rio\nBonito";
    m.Itens[0].Unidade = "\r\n";
    d.Gerar();
    Entrega e = lerEntrega(d, outra);
    ASSERT_EQ(e.mestre.size(), 1u);
    ASSERT_EQ(e.item.size(), 1u);
    ASSERT_EQ(e.destinatario.size(), 1u);
    EXPECT_EQ(campo(e.mestre[0], 29, 35), pd("Linha  Quebrada", 35));
    EXPECT_EQ(campo(e.destinatario[0], 152, 30), pd("Rio Bonito", 30));
    EXPECT_EQ(campo(e.item[0], 104, 6), "      ");
    EXPECT_EQ(e.item[0].size(), 331u);
}

// The files hold subscribers' data: never readable by others, whatever the umask.
TEST(Convenio115, FilesAreNotReadableByOthers)
{
    struct Caso {
        mode_t umask;
        int modo;
    };
    // The expected mode is 0640 minus the bits in the umask: 022 and 027 remove nothing from it,
    // and 077 removes the group's read bit, giving 0600. With umask 0 others still get no access,
    // so the limit cannot come from the umask alone.
    for (const Caso& k : {Caso{022, 0640}, Caso{077, 0600}, Caso{0, 0640}, Caso{027, 0640}}) {
        SCOPED_TRACE(k.umask);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        notaCompleta(c);
        {
            // The inner block limits the changed umask to the generation; the folder is created
            // before it and the modes are read after it.
            test::Umask m(k.umask);
            c.Gerar();
        }
        for (const std::string& nome : {c.NomeArquivoMestre(), c.NomeArquivoItem(), c.NomeArquivoDestinatario()})
            EXPECT_EQ(test::modo((pasta.caminho() / nome).string()), k.modo) << nome;
    }
}

// A link planted at a final name is replaced, never written through.
TEST(Convenio115, LinkAtAFinalNameIsReplacedNotFollowed)
{
    PastaTemporaria pasta, fora;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2017, 1);
    notaCompleta(c);
    const fs::path alvo = fora.caminho() / "alvo";
    gravarArquivo(alvo, "intacto");
    // The target lies in a second folder, so writing through the link would change "alvo". The
    // test expects that file untouched and an ordinary file under the master name.
    fs::create_symlink(alvo, pasta.caminho() / c.NomeArquivoMestre());
    c.Gerar();
    EXPECT_EQ(lerArquivo(alvo), "intacto");
    EXPECT_FALSE(fs::is_symlink(pasta.caminho() / c.NomeArquivoMestre()));
    EXPECT_EQ(lerEntrega(c, pasta).mestre.size(), 1u);
}

// The names begin with the state code, which may come from a delivery's control file: only the
// 27 codes are taken, and anything else is refused before a file is created.
TEST(Convenio115, OnlyStateCodesNameTheFiles)
{
    struct Caso {
        std::string uf;
        std::string serie;
        bool aceito;
    };
    // The state must match a code exactly: lower case, a trailing blank, one letter or the unknown
    // "BR" are all refused. This is stricter than for the states inside documents, which are
    // merely put in upper case. The last two cases show that the series is checked as well, since
    // it is also part of the name.
    const Caso casos[] = {
        {"AC", "1", true}, {"SP", "1", true}, {"TO", "001", true}, {"DF", "1", true},
        {"x/", "1", false}, {"../", "1", false}, {"/", "1", false}, {"rj", "1", false}, {"", "1", false},
        {"XX", "1", false}, {"R", "1", false}, {"RJ ", "1", false}, {"RJ/", "1", false}, {"BR", "1", false},
        {"RJ", "/1", false}, {"RJ", "..\\", false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE("UF '" + k.uf + "' serie '" + k.serie + "'");
        PastaTemporaria pasta, fora;
        // A link shipped with the delivery, where a name such as "x/..." would lead.
        std::filesystem::create_directory_symlink(fora.caminho(), pasta.caminho() / "x");
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        c.UF = k.uf;
        c.Serie = k.serie;
        notaCompleta(c);
        if (k.aceito) {
            c.Gerar();
            EXPECT_EQ(pasta.conteudo().size(), 4u);   // the three files and the link
        } else {
            EXPECT_THROW(c.Gerar(), Error);
            // Only the link made above may be there: the refusal has to come before even a
            // temporary file is created.
            EXPECT_EQ(pasta.conteudo(), std::vector<std::string>{"x"});
            // Writing document by document does not go through Gerar, so its constructor has to
            // refuse the same names by itself.
            EXPECT_THROW(TConvenio115Gravacao g(c), Error);
        }
        // With the state "x/" the path would run through the link into this folder, so it must
        // stay empty in the refused cases as well as in the accepted ones.
        EXPECT_TRUE(fora.conteudo().empty());
    }
    for (const char* uf : {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"})
        EXPECT_TRUE(TConvenio115::UFValida(uf)) << uf;
}

TEST(Convenio115, ValidationMessagesLeaveTheFolderAlone)
{
    // The messages end with the subscriber code and name, as novaNota builds them from the number
    // 456.
    const std::string cliente2 = " - Cliente: C456/Cliente 456";
    struct Caso {
        const char* nome;
        std::function<void(TConvenio115&)> preparar;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"no folder", [](TConvenio115& c) { c.SalvarEm = ""; }, W("Pasta não informada para gravar os arquivos!")},
        {"no masters", [](TConvenio115& c) { c.Mestre.Clear(); }, W("Nenhum registro Mestre informado!")},
        {"no items", [](TConvenio115& c) { c.Mestre[1].Itens.Clear(); },
         W("Detalhe não informado para a Nota Fiscal: 456") + cliente2},
        {"items checked before the type of use",
         [](TConvenio115& c) {
             // The document lacks both items and type of use; the expected message shows which
             // check comes first.
             c.Mestre.Clear();
             novaNota(c, 456, 0, false);
         },
         W("Detalhe não informado para a Nota Fiscal: 456") + cliente2},
        {"class of consumption before 2017",
         [](TConvenio115& c) { c.Mestre[1].ClasseConsumo = TClasseConsumoConv115::SemClassificacao; },
         W("Tipo de assinante inválido para a Nota Fiscal: 456") + cliente2},
        {"subscriber type before 2017",
         [](TConvenio115& c) {
             // Document 456 has its class and type of use but no subscriber type. The old layout
             // refuses that with the same text it uses for a missing class, so the message does
             // not tell the two apart.
             c.Mestre.Clear();
             novaNota(c, 123, 1);
             novaNota(c, 456, 1, false).TipoUtilizacao = TTipoUtilizacaoConv115::Telefonia;
         },
         W("Tipo de assinante inválido para a Nota Fiscal: 456") + cliente2},
        {"type of use",
         [](TConvenio115& c) {
             // Added after two valid documents, with the subscriber type filled in, so the type of
             // use is the only thing wrong. The name is quoted with its accent, not folded as in
             // the records.
             TConvenio115Mestre& m = novaNota(c, 456, 1, false);
             m.TipoAssinante = TTipoAssinanteConv115::Comercial;
             m.Destinatario.CodigoAssinante = "X9";
             m.Destinatario.RazaoSocial = W("Razão");
         },
         W("Tipo de utilização inválido para a Nota Fiscal: 456 - Cliente: X9/Razão")},
        {"type of use also from 2017",
         [](TConvenio115& c) {
             // The period is changed after the earlier file was written under its 2016 name, so
             // the listing expected at the end still holds that name.
             c.Ano = 2017;
             c.Mes = 1;
             c.Mestre.Clear();
             novaNota(c, 456, 1, false);
         },
         W("Tipo de utilização inválido para a Nota Fiscal: 456") + cliente2},
        {"first failing document in list order",
         [](TConvenio115& c) {
             // Both documents fail, and the message names 123, the first in the list; validation
             // stops there.
             c.Mestre[0].Itens.Clear();
             c.Mestre[1].Itens.Clear();
         },
         W("Detalhe não informado para a Nota Fiscal: 123 - Cliente: C123/Cliente 123")},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2016, 12);
        novaNota(c, 123, 1);
        novaNota(c, 456, 2);
        // Stands for an earlier delivery. It has to be written before k.preparar, which may clear
        // the folder setting or move the period and so change the name.
        gravarArquivo(pasta.caminho() / c.NomeArquivoMestre(), "anterior\r\n");
        k.preparar(c);
        try {
            c.Gerar();
            ADD_FAILURE() << "generated";
        } catch (const FileError& e) {
            // A file error counts as a failure of the test: these documents have to be refused by
            // validation, with the folder left untouched.
            ADD_FAILURE() << e.what();
        } catch (const Error& e) {
            EXPECT_EQ(std::string(e.what()), k.mensagem);
        }
        EXPECT_EQ(pasta.conteudo(), std::vector<std::string>{"RJ0011612NM.001"});
        EXPECT_EQ(lerArquivo(pasta.caminho() / "RJ0011612NM.001"), "anterior\r\n");
    }
}

TEST(Convenio115, NewLayoutNeedsNoClassOfConsumption)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2017, 1);
    TConvenio115Mestre& m = novaNota(c, 1, 1, false);
    // Neither the class nor the subscriber type is given. Before 2017 either gap is refused; in
    // the new layout the document is accepted and the subscriber type is written as "00". The type
    // of use is still required, so it is set below.
    m.ClasseConsumo = TClasseConsumoConv115::SemClassificacao;
    m.TipoUtilizacao = TTipoUtilizacaoConv115::Multimidia;
    c.Gerar();
    Entrega e = lerEntrega(c, pasta);
    EXPECT_EQ(campo(e.mestre[0], 223, 2), "00");
}

TEST(Convenio115, GenerationIsAllOrNothing)
{
    // The recipient file's name is taken by a folder: nothing may change.
    {
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2016, 12);
        novaNota(c, 1, 2);
        gravarArquivo(pasta.caminho() / c.NomeArquivoMestre(), "mestre anterior\r\n");
        gravarArquivo(pasta.caminho() / c.NomeArquivoItem(), "item anterior\r\n");
        // A folder under the recipient's name cannot be replaced by a file. Master and item have
        // earlier contents, so a run that replaced them before meeting the obstacle, and did not
        // put them back, would show in the checks below.
        fs::create_directory(pasta.caminho() / c.NomeArquivoDestinatario());
        EXPECT_THROW(c.Gerar(), FileError);
        std::vector<std::string> esperado = {"RJ0011612ND.001", "RJ0011612NI.001", "RJ0011612NM.001"};
        EXPECT_EQ(pasta.conteudo(), esperado);
        EXPECT_EQ(lerArquivo(pasta.caminho() / c.NomeArquivoMestre()), "mestre anterior\r\n");
        EXPECT_EQ(lerArquivo(pasta.caminho() / c.NomeArquivoItem()), "item anterior\r\n");
        EXPECT_TRUE(fs::is_directory(pasta.caminho() / c.NomeArquivoDestinatario()));
    }
    // Same with no earlier delivery: the folder stays empty apart from the obstacle.
    {
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        novaNota(c, 1, 1);
        fs::create_directory(pasta.caminho() / c.NomeArquivoDestinatario());
        try {
            c.Gerar();
            ADD_FAILURE() << "generated";
        } catch (const FileError& e) {
            // The message has to name the file that could not be put in place, since three are
            // written together.
            EXPECT_NE(std::string(e.what()).find(c.NomeArquivoDestinatario()), std::string::npos) << e.what();
        }
        EXPECT_EQ(pasta.conteudo(), std::vector<std::string>{c.NomeArquivoDestinatario()});
    }
    // A missing folder.
    {
        PastaTemporaria pasta;
        TConvenio115 c;
        // Gerar does not create the destination: the parent folder must still be empty afterwards.
        prepararComponente(c, (pasta.caminho() / "nao_existe").string(), 2017, 1);
        novaNota(c, 1, 1);
        EXPECT_THROW(c.Gerar(), FileError);
        EXPECT_TRUE(pasta.conteudo().empty());
    }
    // A successful generation replaces an earlier delivery and leaves nothing else behind.
    {
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2016, 12);
        novaNota(c, 1, 2);
        gravarArquivo(pasta.caminho() / c.NomeArquivoMestre(), "mestre anterior\r\n");
        c.Gerar();
        std::vector<std::string> esperado = {"RJ0011612ND.001", "RJ0011612NI.001", "RJ0011612NM.001"};
        EXPECT_EQ(pasta.conteudo(), esperado);
        Entrega e = lerEntrega(c, pasta);
        EXPECT_EQ(e.mestre.size(), 1u);
        EXPECT_EQ(e.item.size(), 2u);
    }
}

TEST(Convenio115, SecondGenerationWritesTheSameDocuments)
{
    PastaTemporaria pasta;
    TConvenio115 c;
    prepararComponente(c, pasta.str(), 2017, 1);
    // Document 2 is added first, so the first run numbers its items from 1 and gives document 1
    // the reference 3. Sorting then leaves the list as 1, 2. The second run numbers in that order
    // and gives 1 and 2, so the master file changes while the item file stays the same.
    novaNota(c, 2, 2);
    novaNota(c, 1, 1);
    c.Ordernar = true;
    c.Gerar();
    std::string primeiro = lerArquivo(pasta.caminho() / c.NomeArquivoItem());
    std::string mestre = lerArquivo(pasta.caminho() / c.NomeArquivoMestre());
    c.Gerar();
    EXPECT_EQ(lerArquivo(pasta.caminho() / c.NomeArquivoItem()), primeiro);
    // The references kept from the first completion now follow the sorted order.
    Entrega e = lerEntrega(c, pasta);
    EXPECT_EQ(campo(e.mestre[0], 201, 9), "000000001");
    EXPECT_EQ(campo(e.mestre[1], 201, 9), "000000002");
    EXPECT_NE(lerArquivo(pasta.caminho() / c.NomeArquivoMestre()), mestre);
    // The files of the previous run do not stand in for documents: an emptied list is refused.
    c.Mestre.Clear();
    EXPECT_THROW(c.Gerar(), Error);
}

TEST(Convenio115, DocumentByDocumentWritesWhatGerarWrites)
{
    // The same documents through Gerar and through TConvenio115Gravacao, in both layouts.
    for (int ano : {2016, 2017}) {
        SCOPED_TRACE(ano);
        PastaTemporaria inteira, aos_poucos;
        TConvenio115 a;
        prepararComponente(a, inteira.str(), ano, ano == 2016 ? 12 : 1);
        for (auto [numero, itens] : {std::pair{30, 2}, {10, 1}, {20, 3}})
            novaNota(a, numero, itens);
        a.Gerar();

        TConvenio115 b;
        prepararComponente(b, aos_poucos.str(), ano, ano == 2016 ? 12 : 1);
        // Bound to b, whose folder, period and issuer apply to the documents written through it.
        TConvenio115Gravacao g(b);
        for (auto [numero, itens] : {std::pair{30, 2}, {10, 1}, {20, 3}}) {
            // This component is left unprepared on purpose. The files can match those of a only if
            // Gravar completes the document from b, and only if nothing is needed from it once it
            // is gone.
            TConvenio115 origem;   // each document made, written and dropped
            TConvenio115Mestre& m = novaNota(origem, numero, itens);
            g.Gravar(m);
        }
        EXPECT_EQ(g.Documentos(), 3);
        EXPECT_EQ(g.Itens(), 6);
        // Until Concluir only the hidden temporary files exist.
        ASSERT_EQ(aos_poucos.conteudo().size(), 3u);
        // The leading dot keeps unfinished files apart from delivered ones; conteudo lists hidden
        // entries too, so it sees them.
        for (const std::string& nome : aos_poucos.conteudo())
            EXPECT_EQ(nome[0], '.') << nome;
        g.Concluir();
        for (const std::string& nome : {a.NomeArquivoMestre(), a.NomeArquivoItem(), a.NomeArquivoDestinatario()})
            EXPECT_EQ(lerArquivo(aos_poucos.caminho() / nome), lerArquivo(inteira.caminho() / nome)) << nome;
        // Equal listings mean that Concluir left none of the temporary names behind.
        EXPECT_EQ(aos_poucos.conteudo(), inteira.conteudo());
    }
}

TEST(Convenio115, DocumentByDocumentFailuresLeaveTheFolderAsItWas)
{
    struct Caso {
        const char* nome;
        // The steps must end in an Error; a case that returns normally is reported as "no
        // failure".
        std::function<void(TConvenio115&, TConvenio115Gravacao&)> passos;   // documents made on the component
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"a document without items after a good one",
         [](TConvenio115& c, TConvenio115Gravacao& g) {
             g.Gravar(novaNota(c, 1, 2));
             // The good document has already gone to the temporary files when this one is refused,
             // so those have to be discarded as well.
             g.Gravar(novaNota(c, 2, 0));
         },
         "Detalhe não informado para a Nota Fiscal: 2 - Cliente: C2/Cliente 2"},
        {"nothing written", [](TConvenio115&, TConvenio115Gravacao& g) { g.Concluir(); },
         "Nenhum registro Mestre informado!"},
        {"a record that cannot be made, then Concluir",
         [](TConvenio115& c, TConvenio115Gravacao& g) {
             TConvenio115Mestre& m = novaNota(c, 1, 1);
             // No situation has this value, so the record fails while it is being made. The error
             // is swallowed here to show that the writer remembers it: Concluir refuses to deliver
             // files that may be incomplete.
             m.Situacao = static_cast<TSituacaoConv115>(7);
             try {
                 g.Gravar(m);
             } catch (const Error&) {
             }
             g.Concluir();
         },
         "A gravação foi interrompida por uma falha anterior."},
        {"sorting asked for",
         [](TConvenio115& c, TConvenio115Gravacao& g) {
             // Set after g was constructed, so the check has to happen in Gravar. Documents
             // written as they arrive cannot be put in order of number afterwards.
             c.Ordernar = true;
             g.Gravar(novaNota(c, 1, 1));
         },
         "A ordenação por número exige todos os documentos: gere com Gerar."},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PastaTemporaria pasta;
        TConvenio115 c;
        prepararComponente(c, pasta.str(), 2017, 1);
        gravarArquivo(pasta.caminho() / c.NomeArquivoMestre(), "mestre anterior\r\n");
        {
            // The inner block destroys g before the folder is listed; by then its temporary files
            // must be gone, even though Concluir did not succeed.
            TConvenio115Gravacao g(c);
            try {
                caso.passos(c, g);
                ADD_FAILURE() << "no failure";
            } catch (const Error& e) {
                // The expected text is held as UTF-8 in the table and converted here, since the
                // messages carry Windows-1252 accents.
                EXPECT_EQ(e.what(), W(caso.mensagem));
            }
        }
        EXPECT_EQ(pasta.conteudo(), std::vector<std::string>{c.NomeArquivoMestre()});
        EXPECT_EQ(lerArquivo(pasta.caminho() / c.NomeArquivoMestre()), "mestre anterior\r\n");
    }
    // Without a folder nothing is created.
    TConvenio115 semPasta;
    EXPECT_THROW(
        {
            try {
                TConvenio115Gravacao g(semPasta);
            } catch (const Error& e) {
                EXPECT_EQ(e.what(), W("Pasta não informada para gravar os arquivos!"));
                // Rethrown so that EXPECT_THROW still sees the exception after its text has been
                // compared.
                throw;
            }
        },
        Error);
}
