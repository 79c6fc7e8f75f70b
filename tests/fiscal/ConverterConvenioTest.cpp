// Loading an old-layout delivery and writing it again in the new layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

#include "ConvenioTestes.h"
#include "db/Settings.h"
#include "util/IniFile.h"
#include "util/Md5.h"
#include "util/Text.h"

namespace mk {
namespace {

namespace fs = std::filesystem;
using teste::TelaGravada;

// The fragment is UTF-8 from the source, the text is Windows-1252 from the converter; comparing
// them without the conversion would fail on any accent.
bool contem(const std::string& texto, const std::string& trechoUtf8) {
    return texto.find(W(trechoUtf8)) != std::string::npos;
}

// Field of a record by 1-based position.
std::string campo(const std::string& registro, size_t pos, size_t tam) { return registro.substr(pos - 1, tam); }

// Common state of the conversion tests, created anew for each one. A test changes the default rows
// first, then calls entregaSimples to write them, and then loads and generates with a converter
// from novo. Rows changed after the writing do not reach the files.
class ConverterConvenioTest : public ::testing::Test {
protected:
    // The converter gets the window and the replacement documents of the fixture and takes over a
    // random source with the given draws. The default of a single 0 makes each drawn registration
    // or phone predictable.
    std::unique_ptr<ConverterConvenio> novo(std::vector<unsigned> sorteios = {0}) {
        return std::make_unique<ConverterConvenio>(tela, substitutos,
                                                   std::make_unique<teste::FonteSequencia>(std::move(sorteios)));
    }

    // The records of the three generated files, without their line ends.
    struct Saida {
        std::vector<std::string> mestre, item, destinatario;
    };
    // The generated files are listed as master, item, recipient, which is the order of the members
    // above but not the order in which a delivery is loaded. Reading through linhasCrLf also
    // checks the line ends.
    Saida ler(const ConverterConvenio& c) {
        const auto a = c.arquivosGerados();
        return {teste::linhasCrLf(a[0]), teste::linhasCrLf(a[1]), teste::linhasCrLf(a[2])};
    }

    // Three documents of numbers 10, 20, 30 with a control file of January 2017.
    void entregaSimples(const std::vector<ItemAntigo>& itens, const ControleAntigo* controle) {
        // Sets mestre, the path the tests pass to carregar. Calling it again overwrites the
        // earlier delivery.
        mestre = teste::gravarEntrega(pasta.caminho(), mestres, destinatarios, itens, controle).mestre;
    }

    teste::PastaTemporaria pasta;
    TelaGravada tela;
    DocumentosSubstitutosFixos substitutos{teste::kCpfSubstituto, teste::kCnpjSubstituto};
    // Document 10 belongs to a person, with the CPF stored after three zeros, and the other two to
    // companies, so both branches of the master rule run on the default rows.
    std::vector<MestreAntigo> mestres = {teste::mestreFixo(10, "000" + teste::cpfValido(1)),
                                         teste::mestreFixo(20, teste::cnpjValido(2)),
                                         teste::mestreFixo(30, teste::cnpjValido(3))};
    std::vector<DestinatarioAntigo> destinatarios = {teste::destinatarioFixo(), teste::destinatarioFixo(),
                                                     teste::destinatarioFixo()};
    // Its state is RJ, while the rows and the master file's name say ES, so a test can tell which
    // source was used.
    ControleAntigo controle = teste::controleFixo();
    fs::path mestre;
};

// Follows a load from outside: the texts shown, the bar, the buttons and the rows kept.
TEST_F(ConverterConvenioTest, LoadingShowsProgressAndEnablesTheButtons) {
    // Four items for three documents, so the item count differs from the other two files and the
    // bar's final values can be traced to it.
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30), teste::itemFixo(30, 2)}, &controle);
    auto c = novo();
    // Before a load just the first button is enabled. The second follows a successful load, and
    // the third also needs a control file.
    EXPECT_EQ(c->estadoBotoes(), (EstadoBotoesConvenio{true, false, false}));
    ASSERT_TRUE(c->carregar(mestre));
    EXPECT_EQ(c->estadoBotoes(), (EstadoBotoesConvenio{true, true, true}));
    EXPECT_TRUE(tela.mensagens.empty());
    // One text for each line of the three row files, in the order they are loaded, then the
    // success text. The control file is read without a text of its own.
    const std::vector<std::string> esperados = {
        "Carregando arquivo Mestre - 1/3", "Carregando arquivo Mestre - 2/3", "Carregando arquivo Mestre - 3/3",
        "Carregando arquivo Destinatario - 1/3", "Carregando arquivo Destinatario - 2/3",
        "Carregando arquivo Destinatario - 3/3", "Carregando arquivo Item - 1/4", "Carregando arquivo Item - 2/4",
        "Carregando arquivo Item - 3/4", "Carregando arquivo Item - 4/4", "Arquivos carregados com sucesso!"};
    EXPECT_EQ(tela.textos, esperados);
    // The bar is set again for each file and ends with the values of the item file.
    EXPECT_EQ(tela.maximo, 4);
    EXPECT_EQ(tela.posicao, 4);
    // At least one repaint for each of the 11 texts, so that the window shows them during the
    // load.
    EXPECT_GE(tela.repinturas, 11);
    ASSERT_EQ(c->mestres().size(), 3u);
    // The ID is the line number, counted from 1.
    EXPECT_EQ(c->mestres()[2].ID, 3);
    EXPECT_EQ(c->destinatarios()[1].Mestre, 2);
    // In a loaded item this field is the item's own line, 4, and not that of its document, which
    // is the third master. Items find their document by its number when the files are generated.
    EXPECT_EQ(c->itens()[3].Mestre, 4);
    ASSERT_TRUE(c->controle().has_value());
    EXPECT_EQ(c->controle()->UF, "RJ");
    // The master rule ran on every row.
    EXPECT_EQ(c->mestres()[0].CNPJCPF, teste::cpfValido(1));
    // The fixture wrote type 1 for this person, so the 3 was set during the load.
    EXPECT_EQ(c->mestres()[0].TipoAssinante, 3);
    EXPECT_EQ(c->mestres()[1].TipoAssinante, 1);
}

// Runs a generated delivery of 60 documents with 3 items each through the whole conversion and
// checks each record's length, code, number and references.
TEST_F(ConverterConvenioTest, GeneratedDeliveryConvertsEndToEnd) {
    OpcoesEntregaSintetica o;
    o.documentos = 60;
    o.itensPorDocumento = 3;
    o.semente = 42;
    const EntregaSintetica e = gerarEntregaSintetica(pasta / "entrega", o);
    // Several different draws, so values that need one vary along the delivery but are the same on
    // each run.
    auto c = novo({3, 1, 4, 1, 5, 9, 2, 6});
    ASSERT_TRUE(c->carregar(e.mestre));
    ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
    EXPECT_EQ(tela.ultimoTexto(), "Arquivos gerados com sucesso!");
    const auto gerando = std::find(tela.textos.begin(), tela.textos.end(), "Gerando Arquivos...");
    ASSERT_NE(gerando, tela.textos.end());
    // The text just before "Gerando Arquivos..." must be the last document's, which shows that the
    // conversion of all 60 ended before that step was announced.
    EXPECT_EQ(*(gerando - 1), "Gerando Convenio 60/60");
    EXPECT_EQ(tela.maximo, 60);
    EXPECT_EQ(tela.posicao, 60);

    const auto arquivos = c->arquivosGerados();
    // The name joins the state, the issuer's 14 digits, model 21, series 001, year and month 1701,
    // then N01 and the letter of the file.
    EXPECT_EQ(arquivos[0].filename(), "ES12345678000195210011701N01M.001");
    EXPECT_EQ(arquivos[1].filename(), "ES12345678000195210011701N01I.001");
    EXPECT_EQ(arquivos[2].filename(), "ES12345678000195210011701N01D.001");
    EXPECT_EQ(arquivos[0].parent_path(), fs::absolute(pasta / "entrega"));
    const Saida s = ler(*c);
    ASSERT_EQ(s.mestre.size(), 60u);
    ASSERT_EQ(s.item.size(), 180u);
    ASSERT_EQ(s.destinatario.size(), 60u);
    size_t semMunicipio = 0, comDdd = 0;
    for (size_t k = 0; k < 60; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.mestre[k].size(), 425u);
        // The last 32 characters are the MD5 of all that precedes them: 425 - 32 = 393. Changing
        // any earlier field without a new code would break this.
        EXPECT_EQ(s.mestre[k].substr(393), md5Hex(s.mestre[k].substr(0, 393)));
        EXPECT_EQ(std::stoul(campo(s.mestre[k], 95, 9)), k + 1);
        // The master points to the position of its first item in the item file. With three items
        // per document, the second one (k = 1) starts at 4.
        EXPECT_EQ(std::stoul(campo(s.mestre[k], 201, 9)), 3 * k + 1);   // first item reference
        // Fatal, because substr(255) throws when the record is shorter than that.
        ASSERT_EQ(s.destinatario[k].size(), 287u);
        EXPECT_EQ(s.destinatario[k].substr(255), md5Hex(s.destinatario[k].substr(0, 255)));
        // Counts the recipients without a town code, to be compared with the number of notes at
        // the end.
        semMunicipio += campo(s.destinatario[k], 244, 7) == "       ";
        // Eight digits only before the first town of the table, ten with its area code.
        const size_t fone = trim(campo(s.destinatario[k], 184, 12)).size();
        EXPECT_TRUE(fone == 10u || fone == 8u) << fone;
        comDdd += fone == 10u;
    }
    // Both kinds must occur in the delivery; with none or all of the towns known, half of the rule
    // would go untested.
    EXPECT_GT(semMunicipio, 0u);
    EXPECT_LT(semMunicipio, 60u);
    EXPECT_GT(comDdd, 50u);
    // Items come out grouped by document, three in a row: k = 0, 1, 2 are items 1 to 3 of document
    // 1, and k = 3 starts document 2.
    for (size_t k = 0; k < 180; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.item[k].size(), 331u);
        EXPECT_EQ(s.item[k].substr(299), md5Hex(s.item[k].substr(0, 299)));
        EXPECT_EQ(std::stoul(campo(s.item[k], 47, 3)), k % 3 + 1);
        EXPECT_EQ(std::stoul(campo(s.item[k], 34, 9)), k / 3 + 1);
    }
    // One note for each town outside the table.
    EXPECT_EQ(size_t(std::count_if(tela.notas.begin(), tela.notas.end(),
                                   [](const std::string& n) { return contem(n, "fora da tabela"); })),
              semMunicipio);
}

// The two files are matched in different ways: the recipient belongs to the master on the same
// line, while items are gathered by document number, keep their order in the file and are numbered
// again from 1.
TEST_F(ConverterConvenioTest, RecipientsByLineAndItemsByNumberInFileOrder) {
    destinatarios[0].RazaoSocial = "PRIMEIRA";
    destinatarios[1].RazaoSocial = "SEGUNDA";
    destinatarios[2].RazaoSocial = "TERCEIRA";
    // Items interleaved, with loaded item numbers that are not 1, 2, 3.
    std::vector<ItemAntigo> itens = {teste::itemFixo(20, 7), teste::itemFixo(10, 5), teste::itemFixo(30, 9),
                                     teste::itemFixo(10, 2), teste::itemFixo(20, 7), teste::itemFixo(10, 1)};
    // The letter gives the order in the loaded file and the digits the document, so the expected
    // output can be read from the codes.
    const char* codigos[] = {"A20", "B10", "C30", "D10", "E20", "F10"};
    for (size_t k = 0; k < itens.size(); ++k) itens[k].CodigoServico = codigos[k];
    entregaSimples(itens, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    ASSERT_TRUE(c->gerar());
    const Saida s = ler(*c);
    ASSERT_EQ(s.item.size(), 6u);
    // Document 10 collects the second, fourth and sixth line of the input. The loaded numbers 5, 2
    // and 1 become 1, 2 and 3, and so have no influence on the order.
    const std::vector<std::pair<std::string, std::string>> esperado = {
        {"B10", "001"}, {"D10", "002"}, {"F10", "003"}, {"A20", "001"}, {"E20", "002"}, {"C30", "001"}};
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(trim(campo(s.item[k], 50, 10)), esperado[k].first) << k;
        EXPECT_EQ(campo(s.item[k], 47, 3), esperado[k].second) << k;
    }
    // First item positions 1, 4 and 6: document 10 has three items and document 20 has two, so 1 +
    // 3 = 4 and 4 + 2 = 6.
    EXPECT_EQ(campo(s.mestre[0], 201, 9), "000000001");
    EXPECT_EQ(campo(s.mestre[1], 201, 9), "000000004");
    EXPECT_EQ(campo(s.mestre[2], 201, 9), "000000006");
    EXPECT_EQ(trim(campo(s.destinatario[0], 29, 35)), "PRIMEIRA");
    EXPECT_EQ(trim(campo(s.destinatario[2], 29, 35)), "TERCEIRA");
    // The name in the master record comes from the recipient line. The loaded master had another
    // one.
    EXPECT_EQ(trim(campo(s.mestre[1], 29, 35)), "SEGUNDA");
}

// Takes one document of each kind through the load and the generation, and checks that the three
// files agree on the document used.
TEST_F(ConverterConvenioTest, DocumentsTypesAndReplacements) {
    std::string cpfRuim = teste::cpfValido(5);
    // Raises the last check digit by one, with 9 going to 0, so the CPF keeps its form but is
    // never valid.
    cpfRuim.back() = char('0' + (cpfRuim.back() - '0' + 1) % 10);
    const std::string cnpjRuim = std::string("11222333000182");
    struct Caso {
        const char* nome;
        std::string documento, ie;
        std::string docEsperado, ieEsperada;   // master fields 1 and 2
        const char* indicador;                 // field 23 (TipoDocumento + 1)
        const char* tipo;                      // field 24
    };
    // The two company cases differ: a registration of 14 zeros is replaced by a drawn one during
    // the load, while a blank one is kept then and written as ISENTO. A CPF takes 14 positions
    // with three zeros in front, also when it is the replacement. The short document is replaced
    // by the CPF, yet keeps the company type it was read with.
    const std::vector<Caso> casos = {
        {"person", "000" + teste::cpfValido(1), "ISENTO", "000" + teste::cpfValido(1), "ISENTO        ", "2", "03"},
        {"company, zero IE", teste::cnpjValido(2), "00000000000000", teste::cnpjValido(2), "234567891     ", "1", "01"},
        {"company, blank IE", teste::cnpjValido(4), "              ", teste::cnpjValido(4), "ISENTO        ", "1", "01"},
        {"invalid CPF", "000" + cpfRuim, "ISENTO", std::string("000") + teste::kCpfSubstituto, "ISENTO        ", "2", "03"},
        {"invalid CNPJ", cnpjRuim, "0823456790", teste::kCnpjSubstituto, "0823456790    ", "1", "01"},
        {"short document", "12345", "ISENTO", std::string("000") + teste::kCpfSubstituto, "ISENTO        ", "1", "01"},
    };
    mestres.clear();
    destinatarios.clear();
    std::vector<ItemAntigo> itens;
    for (size_t k = 0; k < casos.size(); ++k) {
        mestres.push_back(teste::mestreFixo(int64_t(k + 1), casos[k].documento));
        mestres.back().IE = casos[k].ie;
        // The same type for all rows, so the "03" of the persons must come from the conversion.
        mestres.back().TipoAssinante = 1;
        destinatarios.push_back(teste::destinatarioFixo());
        itens.push_back(teste::itemFixo(int64_t(k + 1)));
    }
    // A 5-digit document is not 14 characters: the subscriber type read (1) stays.
    entregaSimples(itens, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
    const Saida s = ler(*c);
    ASSERT_EQ(s.mestre.size(), casos.size());
    for (size_t k = 0; k < casos.size(); ++k) {
        SCOPED_TRACE(casos[k].nome);
        EXPECT_EQ(campo(s.mestre[k], 1, 14), casos[k].docEsperado);
        // The recipient and item fixtures carry no useful document of their own, so this value was
        // taken from the master.
        EXPECT_EQ(campo(s.destinatario[k], 1, 14), casos[k].docEsperado);
        EXPECT_EQ(campo(s.item[k], 1, 14), casos[k].docEsperado);
        EXPECT_EQ(campo(s.mestre[k], 15, 14), casos[k].ieEsperada);
        EXPECT_EQ(campo(s.destinatario[k], 15, 14), casos[k].ieEsperada);
        EXPECT_EQ(campo(s.mestre[k], 222, 1), casos[k].indicador);
        EXPECT_EQ(campo(s.mestre[k], 223, 2), casos[k].tipo);
    }
    // One note for each of the three replaced documents, in file order; the valid ones leave none.
    ASSERT_EQ(tela.notas.size(), 3u);
    // The note shows the CPF with 11 digits, as the master rule left it, and not with the three
    // zeros of the file.
    EXPECT_TRUE(contem(tela.notas[0], "Nota Fiscal 4 (linha 4): CNPJ/CPF '" + cpfRuim + "' inválido"));
    EXPECT_TRUE(contem(tela.notas[1], "substituído por 11222333000181"));
}

// The two replacement documents are checked when generation starts, even if no document of the
// delivery needs them. The delivery here is a good one, so each failure comes from the settings of
// the case.
TEST_F(ConverterConvenioTest, ReplacementDocumentsAreCheckedFirst) {
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
    struct Caso {
        const char* nome;
        std::string cpf, cnpj, trecho;
    };
    // A valid CNPJ in the place of the CPF is refused too: the kind is checked as well as the
    // check digits.
    const std::vector<Caso> casos = {
        {"not configured", "", teste::kCnpjSubstituto, "CPF e CNPJ substitutos não configurados (cpf_substituto, cnpj_substituto)."},
        {"invalid CPF", "11144477736", teste::kCnpjSubstituto, "CNPJ/CPF: 11144477736 inválido"},
        {"CNPJ where the CPF goes", teste::kCnpjSubstituto, teste::kCnpjSubstituto, "CPF substituto inválido"},
        {"invalid CNPJ", teste::kCpfSubstituto, "11222333000180", "CNPJ/CPF: 11222333000180 inválido"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        tela.mensagens.clear();
        DocumentosSubstitutosFixos ruins(caso.cpf, caso.cnpj);
        ConverterConvenio c(tela, ruins, std::make_unique<teste::FonteSequencia>(std::vector<unsigned>{0}));
        // Loading still succeeds, as the replacements play no part in it.
        ASSERT_TRUE(c.carregar(mestre));
        EXPECT_FALSE(c.gerar());
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].tipo, BoxKind::Error);
        EXPECT_TRUE(contem(tela.mensagens[0].texto, caso.trecho)) << win1252ToUtf8(tela.mensagens[0].texto);
        // Master, recipient, item and control: the folder holds just the delivery, so nothing was
        // written before the refusal.
        EXPECT_EQ(std::distance(fs::directory_iterator(pasta.caminho()), fs::directory_iterator()), 4);
    }

    // The settings give the values.
    Settings settings;
    settings.set(DocumentosSubstitutosSettings::kCpf, teste::kCpfSubstituto);
    settings.set(DocumentosSubstitutosSettings::kCnpj, teste::kCnpjSubstituto);
    const DocumentosSubstitutosSettings deSettings(settings);
    // Compared only when the environment variable is unset, so that a machine which defines it
    // does not change the result of the test.
    if (!std::getenv("MARROWKITE_CPF_SUBSTITUTO")) {
        EXPECT_EQ(deSettings.cpfSubstituto(), teste::kCpfSubstituto);
    }
    if (!std::getenv("MARROWKITE_CNPJ_SUBSTITUTO")) {
        EXPECT_EQ(deSettings.cnpjSubstituto(), teste::kCnpjSubstituto);
    }
}

// Looks towns up without a converter. The name returned is the spelling of the table, whatever was
// read.
TEST(ConverterConvenioMunicipios, TableInAnyCaseAndAccents) {
    struct Caso {
        std::string lido;
        const char* codigo;
        std::string nome;
        const char* ddd;
    };
    // Case, accents and surrounding blanks do not matter. The misspelt "Nova Firburgo" finds the
    // same town as the right spelling and comes back corrected.
    const std::vector<Caso> casos = {
        {"VITORIA", "3205309", W("Vitória"), "27"},
        {W("Vitória"), "3205309", W("Vitória"), "27"},
        {W("  vitória      "), "3205309", W("Vitória"), "27"},
        {W("VITÓRIA"), "3205309", W("Vitória"), "27"},
        {W("são mateus"), "3204906", W("São Mateus"), "27"},
        {W("Petrópolis"), "3303906", W("Petrópolis"), "24"},
        {W("TERESÓPOLIS"), "3305802", W("Teresópolis"), "21"},
        {"Nova Firburgo", "3303401", "Nova Friburgo", "22"},
        {"NOVA FRIBURGO", "3303401", "Nova Friburgo", "22"},
        {W("Barra de São Francisco"), "3200904", W("Barra de São Francisco"), "27"},
        {"lauro de freitas", "2919207", "Lauro de Freitas", "71"},
        {"Colatina", "3201506", "Colatina", "27"},
        {"Guarapari", "3202405", "Guarapari", "27"},
        {"Linhares", "3203205", "Linhares", "27"},
        {"Serra", "3205002", "Serra", "27"},
        {"Itaperuna", "3302205", "Itaperuna", "22"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(win1252ToUtf8(c.lido));
        const MunicipioConvenio* m = procurarMunicipio(c.lido);
        // Fatal, since a town that is not found gives a null pointer, which the next lines would
        // follow.
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->codigo, c.codigo);
        EXPECT_EQ(m->nome, c.nome);
        EXPECT_STREQ(m->ddd, c.ddd);
    }
    // The whole name must match: "SERRA NEGRA" is not Serra, and "VITORIA DA CONQUISTA" is not
    // Vitória. An empty name finds nothing, and neither does one beginning with "Ñ".
    for (const std::string& fora : std::vector<std::string>{"Cachoeiro de Itapemirim", "SERRA NEGRA", "VITORIA DA CONQUISTA", "", W("Ñova Friburgo")})
        EXPECT_EQ(procurarMunicipio(fora), nullptr) << fora;
}

// Shows that the area code passes from one recipient to the next, so the order of the cases is
// part of the test.
TEST_F(ConverterConvenioTest, MunicipalityAreaCodeAndPhones) {
    mestres.clear();
    destinatarios.clear();
    struct Caso {
        std::string municipio, telefone;
        std::string nomeEsperado, codigoEsperado, telefoneEsperado;
    };
    // FonteSequencia{0} arranges "12345678" as "23456781".
    const std::vector<Caso> casos = {
        {"Cachoeiro", "33221100", "", "", "33221100"},                    // no match yet: no area code
        {W("vitória"), "33221100", W("Vitória"), "3205309", "2733221100"},
        {"Aracruz", "33221100", "", "", "2733221100"},                    // area code of the last match
        {W("PETRÓPOLIS"), "0", W("Petrópolis"), "3303906", "2423456781"},
        {"NOVA FIRBURGO", "", "Nova Friburgo", "3303401", "2223456781"},
        {"Serra", "2133334444", "Serra", "3205002", "2133334444"},        // 10 digits stay
        {"Serra", "000000000", "Serra", "3205002", "2723456781"},
    };
    std::vector<ItemAntigo> itens;
    for (size_t k = 0; k < casos.size(); ++k) {
        mestres.push_back(teste::mestreFixo(int64_t(k + 1), teste::cnpjValido(int(k))));
        destinatarios.push_back(teste::destinatarioFixo(casos[k].municipio, casos[k].telefone));
        itens.push_back(teste::itemFixo(int64_t(k + 1)));
    }
    entregaSimples(itens, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
    const Saida s = ler(*c);
    for (size_t k = 0; k < casos.size(); ++k) {
        SCOPED_TRACE(k);
        const std::string& r = s.destinatario[k];
        // Trimmed on the right only, so a value written with blanks in front would be noticed.
        EXPECT_EQ(trimRight(campo(r, 152, 30)), casos[k].nomeEsperado);
        EXPECT_EQ(trimRight(campo(r, 184, 12)), casos[k].telefoneEsperado);
        // A town outside the table: seven blanks keep the record length, and the code covers them.
        ASSERT_EQ(r.size(), 287u);
        // The town code takes positions 244-250, seven digits or seven blanks.
        EXPECT_EQ(campo(r, 244, 7), casos[k].codigoEsperado.empty() ? "       " : casos[k].codigoEsperado);
        EXPECT_EQ(r.substr(255), md5Hex(r.substr(0, 255)));
    }
    const std::vector<std::string> notas = {
        W("Nota Fiscal 1 (linha 1): destinatário 000123/José da Conceição, município 'Cachoeiro' fora da tabela "
          "(corrija o município e converta de novo)"),
        W("Nota Fiscal 3 (linha 3): destinatário 000123/José da Conceição, município 'Aracruz' fora da tabela "
          "(corrija o município e converta de novo)")};
    // Compared as a whole list: two notes, for the first and third rows, in file order, and none
    // for the drawn phones.
    EXPECT_EQ(tela.notas, notas);
}

// Shows which output values are worked out again and which are carried over from the loaded rows.
TEST_F(ConverterConvenioTest, ClassificationExemptAmountsAndReference) {
    // Types of use 3, 4 and 1, while the item fixtures all say 4 with classification 104.
    // Differences in the item output therefore come from the master.
    mestres = {teste::mestreFixo(1, teste::cnpjValido(1), 3), teste::mestreFixo(2, teste::cnpjValido(2), 4),
               teste::mestreFixo(3, teste::cnpjValido(3), 1)};
    std::vector<ItemAntigo> itens = {teste::itemFixo(1, 1, 10000), teste::itemFixo(2, 1, 12345),
                                     teste::itemFixo(3, 1, 500)};
    // A reference month that differs from the document's, to show that the item keeps its own.
    itens[0].AnoMesApuracao = "1612";
    entregaSimples(itens, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
    const Saida s = ler(*c);
    // The classification follows the type of use: 3 gives 0103, 4 gives 0104, and 1 gives 0000.
    EXPECT_EQ(campo(s.item[0], 100, 4), "0103");
    EXPECT_EQ(campo(s.item[1], 100, 4), "0104");
    EXPECT_EQ(campo(s.item[2], 100, 4), "0000");
    // The type of use in the item record is the master's 3 and not the item's loaded 4.
    EXPECT_EQ(campo(s.item[0], 18, 1), "3");
    // Exempt = total - ICMS base: 100,00 - 60,00 and 123,45 - 74,07.
    EXPECT_EQ(campo(s.item[0], 189, 11), "00000004000");
    // 123,45 - 74,07 = 49,38, written in cents.
    EXPECT_EQ(campo(s.item[1], 189, 11), "00000004938");
    EXPECT_EQ(campo(s.item[0], 216, 4), "1612");
    EXPECT_EQ(campo(s.item[0], 43, 4), "5307");
    // Quantities 1,5 and 2,25 in thousandths.
    EXPECT_EQ(campo(s.item[0], 110, 12), "000000001500");
    // 12 digits here against 11 in the old layout, with the same three decimals.
    EXPECT_EQ(campo(s.item[0], 122, 12), "000000002250");
    // Master: exempt = 100,00 - 80,00 (the loaded 7,00 is not used); reference "1701".
    EXPECT_EQ(campo(s.mestre[0], 172, 12), "000000002000");
    EXPECT_EQ(campo(s.mestre[0], 197, 4), "1701");
    EXPECT_EQ(campo(s.mestre[0], 67, 1), "3");
    // Model and series together: the loaded series "  1" is written with zeros, so 21 and 001 give
    // 21001.
    EXPECT_EQ(campo(s.mestre[0], 90, 5), "21001");
    EXPECT_EQ(campo(s.destinatario[0], 230, 5), "21001");
}

// The control file is optional for the conversion, but the identification file cannot be made
// without it.
TEST_F(ConverterConvenioTest, WithoutControlFile) {
    // March for the first document and January for the others, so the period in the file name
    // shows which row it came from.
    mestres[0].DataEmissao = DateTime::ofDate(2017, 3, 2);
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, nullptr);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    // Generation is enabled, identification is not.
    EXPECT_EQ(c->estadoBotoes(), (EstadoBotoesConvenio{true, true, false}));
    EXPECT_FALSE(c->controle().has_value());
    ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
    // State from the master file's name, issuer 14 zeros, period from the first document.
    EXPECT_EQ(c->arquivosGerados()[0].filename(), "ES00000000000000210011703N01M.001");
    EXPECT_TRUE(fs::exists(c->arquivosGerados()[0]));
    // Refused with a false result and without creating an empty file.
    EXPECT_FALSE(c->gerarIdentificacao(pasta / "id.ini"));
    EXPECT_FALSE(fs::exists(pasta / "id.ini"));
}

// A second load with no control file disables the identification button but does not discard the
// earlier control for naming the output.
TEST_F(ConverterConvenioTest, ControlFromAnEarlierLoadStaysForGeneration) {
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    // Removed between two loads of the same converter. A new converter would have nothing to keep.
    fs::remove(ArquivosConvenio::de(mestre).controle);
    ASSERT_TRUE(c->carregar(mestre));
    EXPECT_EQ(c->estadoBotoes(), (EstadoBotoesConvenio{true, true, false}));
    ASSERT_TRUE(c->gerar());
    // State and issuer still come from the first load's control, with the punctuation of the CNPJ
    // removed. Without it the name would start with ES and 14 zeros.
    EXPECT_EQ(c->arquivosGerados()[0].filename(), "RJ11222333000181210011701N01M.001");
}

// A delivery of 2016 loads but cannot be generated. The year is taken from the control file or,
// when there is none, from the first document.
TEST_F(ConverterConvenioTest, PreviousYearDeliveryIsRefused) {
    struct Caso {
        const char* nome;
        bool comControle;
        int anoControle, anoMestre;
    };
    // In the first case the document itself is of 2017, so the refusal can come only from the
    // control.
    for (const Caso& caso : {Caso{"control of 2016", true, 2016, 2017}, Caso{"first document of 2016", false, 0, 2016}}) {
        SCOPED_TRACE(caso.nome);
        teste::PastaTemporaria p;
        tela = TelaGravada();
        // With 0 there is no control file; 2017 just gives the unused row a valid date.
        const ControleAntigo ctl = teste::controleFixo(caso.anoControle == 0 ? 2017 : caso.anoControle, 12);
        std::vector<MestreAntigo> ms = {teste::mestreFixo(1, teste::cnpjValido(1), 4, caso.anoMestre)};
        const fs::path m = teste::gravarEntrega(p.caminho(), ms, {teste::destinatarioFixo()},
                                                {teste::itemFixo(1)}, caso.comControle ? &ctl : nullptr).mestre;
        auto c = novo();
        ASSERT_TRUE(c->carregar(m));
        EXPECT_FALSE(c->gerar());
        ASSERT_EQ(tela.mensagens.size(), 1u);
        // rfind with position 0 compares the start of the text alone, so more may follow the
        // document number.
        EXPECT_EQ(tela.mensagens[0].texto.rfind(W("Tipo de assinante inválido para a Nota Fiscal: 1"), 0), 0u)
            << win1252ToUtf8(tela.mensagens[0].texto);
        EXPECT_EQ(tela.ultimoTexto(), "Gerando Arquivos...");
        // Generated names have the issuer's 14 digits after the state and cannot begin with
        // ES0011, so any such file left behind fails here.
        for (const auto& e : fs::directory_iterator(p.caminho()))
            EXPECT_EQ(e.path().filename().string().rfind("ES0011", 0), 0u) << e.path();
    }
}

TEST_F(ConverterConvenioTest, GenerationErrorsOfTheWriter) {
    // Document 20 has no item; document 30 has type of use 0.
    mestres[2].TipoUtilizacao = 0;
    entregaSimples({teste::itemFixo(10), teste::itemFixo(30)}, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    // Document 20 comes first in the file, yet the message is about document 30: the type of use
    // is checked for all documents before the missing item is noticed.
    EXPECT_FALSE(c->gerar());
    ASSERT_EQ(tela.mensagens.size(), 1u);
    EXPECT_TRUE(contem(tela.mensagens[0].texto, "Tipo de utilização inválido!\rNota Fiscal: 30 (linha 3 do arquivo Mestre)"))
        << win1252ToUtf8(tela.mensagens[0].texto);

    mestres[2].TipoUtilizacao = 4;
    // Written again with the type corrected, which leaves the missing item as the one error.
    entregaSimples({teste::itemFixo(10), teste::itemFixo(30)}, &controle);
    ASSERT_TRUE(c->carregar(mestre));
    EXPECT_FALSE(c->gerar());
    // The window was not cleared, so this is the first message plus the new one.
    ASSERT_EQ(tela.mensagens.size(), 2u);
    // The customer code appears with its blanks, as it was read from its 12 positions.
    EXPECT_EQ(tela.mensagens[1].texto,
              W("Detalhe não informado para a Nota Fiscal: 20 - Cliente: 000123      /") + W("José da Conceição"));
    EXPECT_EQ(tela.ultimoTexto(), "Gerando Arquivos...");
    // A failure in the middle of the writing must not leave partial output under the final names.
    for (const auto& p : c->arquivosGerados()) EXPECT_FALSE(fs::exists(p));
}

// A second run on the same loaded rows must not depend on anything the first one left, such as
// numbers, counters or records kept.
TEST_F(ConverterConvenioTest, GeneratingTwiceWritesTheSameFiles) {
    // A missing phone makes the conversion draw one; the fixed source gives the same draw in both
    // runs.
    destinatarios[1].TelefoneContato = "";
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(20, 2), teste::itemFixo(30)}, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    ASSERT_TRUE(c->gerar());
    const auto arquivos = c->arquivosGerados();
    const std::string m1 = teste::lerTudo(arquivos[0]), i1 = teste::lerTudo(arquivos[1]);
    ASSERT_TRUE(c->gerar());
    EXPECT_EQ(teste::lerTudo(arquivos[0]), m1);
    EXPECT_EQ(teste::lerTudo(arquivos[1]), i1);
    // Three and not six: the count starts again with each run.
    EXPECT_EQ(c->documentosGerados(), 3u);
    EXPECT_EQ(c->convenio().Mestre.Count(), 0);   // written as made, not kept
}

// After a good load, spoils one file and loads again with the same converter. Each failure must
// give one message, disable the buttons and block generation.
TEST_F(ConverterConvenioTest, BadInputStopsLoadingWithAClearMessage) {
    const std::string ok = linhaMestreAntigo(mestres[0]);
    struct Caso {
        const char* nome;
        std::function<void(const ArquivosConvenio&)> estragar;
        std::vector<std::string> trechos;
        // Rows held after the failed load. They show how far it got: the files are read as master,
        // recipient, item, control, and the rows before the bad line stay. A bad second item line
        // thus leaves 3, 3 and 1.
        size_t mestres, destinatarios, itens;
    };
    // Replaces the content of a 1-based line and leaves its CR LF in place. The file must have
    // that many lines; the search for the start does not check it.
    auto substituirLinha = [](const fs::path& p, size_t linha, const std::string& nova) {
        std::string s = teste::lerTudo(p);
        size_t inicio = 0;
        for (size_t k = 1; k < linha; ++k) inicio = s.find("\r\n", inicio) + 2;
        s.replace(inicio, s.find("\r\n", inicio) - inicio, nova);
        teste::gravarTudo(p, s);
    };
    const std::vector<Caso> casos = {
        {"missing recipient file", [](const ArquivosConvenio& a) { fs::remove(a.destinatario); },
         {"Arquivo Destinatario não encontrado:\r", "ES0011701ND.001"}, 3, 0, 0},
        {"missing item file", [](const ArquivosConvenio& a) { fs::remove(a.item); },
         {"Arquivo Item não encontrado:\r", "ES0011701NI.001"}, 3, 3, 0},
        {"empty item file", [](const ArquivosConvenio& a) { teste::gravarTudo(a.item, ""); },
         {"O arquivo Item está vazio:\r", "ES0011701NI.001"}, 3, 3, 0},
        {"empty master file", [](const ArquivosConvenio& a) { teste::gravarTudo(a.mestre, ""); },
         {"O arquivo Mestre está vazio:\r"}, 0, 0, 0},
        {"truncated item line",
         [&](const ArquivosConvenio& a) { substituirLinha(a.item, 2, linhaItemAntigo(teste::itemFixo(20)).substr(0, 100)); },
         {"Erro no arquivo Item, linha 2:\r", "ES0011701NI.001\r", "Linha incompleta: 100 caracteres, esperados 254."}, 3, 3, 1},
        {"non-numeric master line",
         [&](const ArquivosConvenio& a) {
             // Offset 94 is position 95, the document number; nine letters keep the line's length.
             std::string l = linhaMestreAntigo(mestres[1]);
             l.replace(94, 9, "ABCDEFGHI");
             substituirLinha(a.mestre, 2, l);
         },
         {"Erro no arquivo Mestre, linha 2:\r", "Campo Numero (posições 95 a 103): 'ABCDEFGHI' não é um valor inteiro válido."}, 1, 0, 0},
        {"blank line in the recipients", [&](const ArquivosConvenio& a) { substituirLinha(a.destinatario, 3, ""); },
         {"Erro no arquivo Destinatario, linha 3:\r", "Linha incompleta: 0 caracteres"}, 3, 2, 0},
        {"bad control date",
         [&](const ArquivosConvenio& a) {
             std::string l = linhaControleAntigo(controle);
             // Offset 320 is position 321. Month 13 has the right form but is not a date.
             l.replace(320, 8, "20171332");
             teste::gravarTudo(a.controle, l);
         },
         {"Erro no arquivo Controle, linha 1:\r", "Campo DataEmissao (posições 321 a 328): '20171332'"}, 3, 3, 3},
        {"master file is not NM.001", [&](const ArquivosConvenio&) { mestre = mestre.parent_path() / "ES0011701NX.001"; },
         {"O nome do arquivo Mestre deve terminar em NM.001:\r"}, 3, 3, 3},
        {"missing master file", [&](const ArquivosConvenio& a) { fs::remove(a.mestre); },
         {"Arquivo Mestre não encontrado:\r"}, 0, 0, 0},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Writes all the files again and resets mestre, undoing what the previous case spoiled.
        entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
        auto c = novo();
        ASSERT_TRUE(c->carregar(mestre));   // a good load first: the failed one disables the buttons again
        // Must run before the second carregar, as one of the cases changes the path given to it.
        caso.estragar(ArquivosConvenio::de(mestre));
        tela.mensagens.clear();
        EXPECT_FALSE(c->carregar(mestre));
        ASSERT_EQ(tela.mensagens.size(), 1u);
        EXPECT_EQ(tela.mensagens[0].tipo, BoxKind::Error);
        for (const std::string& t : caso.trechos)
            EXPECT_TRUE(contem(tela.mensagens[0].texto, t)) << t << "\n" << win1252ToUtf8(tela.mensagens[0].texto);
        EXPECT_EQ(c->estadoBotoes(), (EstadoBotoesConvenio{true, false, false}));
        EXPECT_EQ(c->mestres().size(), caso.mestres);
        EXPECT_EQ(c->destinatarios().size(), caso.destinatarios);
        EXPECT_EQ(c->itens().size(), caso.itens);
        // The rows left from the failed load must not be converted, even when they look complete.
        EXPECT_FALSE(c->gerar());
    }
}

// The other paths are made by changing the first "NM." of the whole path and not that of the file
// name, so a folder with those letters sends the search elsewhere.
TEST_F(ConverterConvenioTest, NmInTheFolderNameAltersThePathsOfTheOtherFiles) {
    const fs::path m = pasta / "entregasNM.2017" / "ES0011701NM.001";
    const ArquivosConvenio a = ArquivosConvenio::de(m);
    EXPECT_EQ(a.destinatario, pasta / "entregasND.2017" / "ES0011701NM.001");
    EXPECT_EQ(a.item, pasta / "entregasNI.2017" / "ES0011701NM.001");
    EXPECT_EQ(a.controle, pasta / "entregasNC.2017" / "ES0011701NM.001");
    // Only the folder of the master is created. The other three paths point to folders that do not
    // exist, so nothing is written there and the recipient file is then missing.
    teste::gravarEntrega(pasta / "entregasNM.2017", mestres, destinatarios, {teste::itemFixo(10)}, &controle);
    auto c = novo();
    EXPECT_FALSE(c->carregar(m));
    EXPECT_TRUE(contem(tela.mensagens.at(0).texto, "Arquivo Destinatario não encontrado:\r"));
    EXPECT_TRUE(contem(tela.mensagens.at(0).texto, "entregasND.2017/ES0011701NM.001"));
}

// Writes the control data as an INI file, first to a new file and then into one that already has
// content.
TEST_F(ConverterConvenioTest, IdentificationFile) {
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
    auto c = novo();
    ASSERT_TRUE(c->carregar(mestre));
    EXPECT_EQ(c->pastaMestre(), fs::absolute(pasta.caminho()));
    // The name is in Windows-1252, one byte for each accented letter.
    EXPECT_STREQ(ConverterConvenio::kNomeIdentificacao, "identifica\xE7\xE3o.ini");

    // A new file: sections and keys in order.
    const fs::path novoIni = pasta / "novo.ini";
    ASSERT_TRUE(c->gerarIdentificacao(novoIni));
    EXPECT_EQ(tela.ultimoTexto(), W("Identificação gerada com sucesso!"));
    std::vector<std::string> linhas;
    // Splitting at LF and trimming removes the CR as well, and blank lines are skipped, so the
    // test fixes the order of the content but not the spacing between sections.
    for (const std::string& l : split(teste::lerTudo(novoIni), '\n'))
        if (!trim(l).empty()) linhas.push_back(trim(l));
    const std::vector<std::string> esperadas = {
        "[IDENTIFICACAO]", W("RAZAO SOCIAL=Televisão a Cabo Ltda"), "IE=082345679", "CNPJ=11.222.333/0001-81",
        "[ENDERECO]", W("ENDERECO=Avenida Vitória, 100"), "BAIRRO=Centro", W("MUNICIPIO=Vitória"), "CEP=29055-130",
        "UF=RJ", "[RESPONSAVEL]", W("NOME=Fábio Gonçalves"), "CARGO=Contador", "TELEFONE=2733334444",
        "EMAIL=fiscal@example.com.br"};
    EXPECT_EQ(linhas, esperadas);
    // The literal is cut in two because "b" is a hexadecimal digit: in one piece the escape would
    // take it as part of the number.
    EXPECT_NE(teste::lerTudo(novoIni).find("F\xE1" "bio"), std::string::npos);   // Windows-1252 bytes

    // An existing file keeps its other sections and keys.
    const fs::path existente = pasta / "existente.ini";
    // The section is in lower case here, while the converter writes it in capitals; both must be
    // taken as the same section.
    teste::gravarTudo(existente, "; comentario\r\n[OUTRA]\r\nX=1\r\n[identificacao]\r\nCNPJ=velho\r\nEXTRA=manter\r\n");
    ASSERT_TRUE(c->gerarIdentificacao(existente));
    const IniFile ini = IniFile::load(existente.string());
    EXPECT_EQ(ini.readString("OUTRA", "X", ""), "1");
    // A key that the control has no value for is kept, and the old CNPJ beside it is replaced.
    EXPECT_EQ(ini.readString("IDENTIFICACAO", "EXTRA", ""), "manter");
    EXPECT_EQ(ini.readString("IDENTIFICACAO", "CNPJ", ""), "11.222.333/0001-81");
    EXPECT_EQ(ini.readString("RESPONSAVEL", "EMAIL", ""), "fiscal@example.com.br");
    // The start of the file must be unchanged byte for byte, comment included, so the file is
    // edited and not written anew from its values.
    EXPECT_EQ(teste::lerTudo(existente).rfind("; comentario\r\n[OUTRA]\r\nX=1\r\n", 0), 0u);

    // A folder that does not exist: a message, no crash.
    EXPECT_FALSE(c->gerarIdentificacao(pasta / "nao-existe" / "id.ini"));
    EXPECT_EQ(tela.mensagens.back().tipo, BoxKind::Error);
}

// Two recipient lines for three masters: the last master still gets a recipient record, with blank
// fields, a drawn phone and a note.
TEST_F(ConverterConvenioTest, RecipientLinesMissingForSomeMasters) {
    struct Caso {
        const char* municipio;   // town of the recipients present
        const char* telefone;    // phone of the master without its line: FonteSequencia{0} gives "23456781"
    };
    // The drawn phone takes the area code of the last town found: 27 after Vitória, and none when
    // no earlier town was in the table, which leaves eight digits.
    for (const Caso& caso : {Caso{"VITORIA", "2723456781  "}, Caso{"Aracruz", "23456781    "}}) {
        SCOPED_TRACE(caso.municipio);
        // Both cases run in one test, so the notes and messages of the first are dropped here.
        tela = TelaGravada();
        destinatarios = {teste::destinatarioFixo(caso.municipio), teste::destinatarioFixo(caso.municipio)};
        entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
        auto c = novo();
        ASSERT_TRUE(c->carregar(mestre));
        ASSERT_TRUE(c->gerar()) << win1252ToUtf8(tela.mensagens.at(0).texto);
        const Saida s = ler(*c);
        ASSERT_EQ(s.destinatario.size(), 3u);
        const std::string& r = s.destinatario[2];
        ASSERT_EQ(r.size(), 287u);
        EXPECT_EQ(trim(campo(r, 29, 35)), "");
        EXPECT_EQ(campo(r, 184, 12), caso.telefone);
        // Without a recipient there is no town to look up, so the code stays blank and the record
        // keeps its 287 characters.
        EXPECT_EQ(campo(r, 244, 7), "       ");
        EXPECT_TRUE(contem(tela.notas.back(), "Nota Fiscal 30 (linha 3): sem linha no arquivo Destinatario"));
    }
}

TEST_F(ConverterConvenioTest, LineEndsAndFilesLongerThanOneReadBlock) {
    // LF or CR LF, with or without a last line end: the same rows and the same files.
    entregaSimples({teste::itemFixo(10), teste::itemFixo(20), teste::itemFixo(30)}, &controle);
    const ArquivosConvenio a = ArquivosConvenio::de(mestre);
    // Each case overwrites the files, so it starts from these copies and not from the text the
    // previous case left.
    std::map<fs::path, std::string> originais;
    for (const fs::path& p : {a.mestre, a.destinatario, a.item}) originais[p] = teste::lerTudo(p);
    std::string esperado;
    struct Caso {
        const char* nome;
        bool soLf, semFinal;
    };
    for (const Caso& caso : {Caso{"CR LF", false, false}, Caso{"LF", true, false}, Caso{"CR LF, no last end", false, true},
                             Caso{"LF, no last end", true, true}}) {
        SCOPED_TRACE(caso.nome);
        for (const auto& [p, texto] : originais) {
            std::string t = texto;
            if (caso.soLf) t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
            // The last line end is one byte once the CR characters are gone, and two otherwise.
            if (caso.semFinal) t.resize(t.size() - (caso.soLf ? 1 : 2));
            teste::gravarTudo(p, t);
        }
        auto c = novo();
        ASSERT_TRUE(c->carregar(mestre)) << win1252ToUtf8(tela.mensagens.at(0).texto);
        EXPECT_EQ(c->mestres().size(), 3u);
        EXPECT_EQ(c->itens().size(), 3u);
        ASSERT_TRUE(c->gerar());
        std::string saida;
        for (const fs::path& p : c->arquivosGerados()) saida += teste::lerTudo(p);
        // The first case, the delivery as written, sets the reference for the other three.
        if (esperado.empty()) esperado = saida;
        EXPECT_EQ(saida, esperado);
    }

    // Lines that straddle the blocks in which the files are read.
    OpcoesEntregaSintetica o;
    o.documentos = 4100;   // a master file of more than 1 MB
    const EntregaSintetica e = gerarEntregaSintetica(pasta / "grande", o);
    // 4100 lines of 258 characters and their line ends pass 1048576 bytes. The check keeps the
    // test meaningful if the number of documents is lowered.
    ASSERT_GT(fs::file_size(e.mestre), size_t(1) << 20);
    auto c = novo();
    ASSERT_TRUE(c->carregar(e.mestre));
    ASSERT_EQ(c->mestres().size(), 4100u);
    EXPECT_EQ(c->itens().size(), 12300u);
    // The last row is the one most likely to suffer from a line cut wrongly at a block boundary,
    // since an error there shifts what follows.
    EXPECT_EQ(c->mestres()[4099].Numero, 4100);
    EXPECT_EQ(c->itens()[12299].Numero, 4100);
    ASSERT_TRUE(c->gerar());
    const Saida s = ler(*c);
    EXPECT_EQ(s.mestre.size(), 4100u);
    EXPECT_EQ(s.item.size(), 12300u);
    EXPECT_EQ(s.destinatario.size(), 4100u);
    EXPECT_EQ(c->documentosGerados(), 4100u);
    // Output of several blocks: every record in order, with its own code.
    struct Arquivo {
        // Refers to the lists in s, which lives longer than this loop, and so avoids copying
        // thousands of records.
        const std::vector<std::string>& linhas;
        size_t tamanho;
    };
    for (const Arquivo& arq : {Arquivo{s.mestre, 425}, Arquivo{s.item, 331}, Arquivo{s.destinatario, 287}}) {
        // Wrong records are counted and checked once per file, so a general error gives one
        // failure and not thousands. The length is tested first, as cutting the code off a shorter
        // record could throw.
        size_t erradas = 0;
        for (const std::string& r : arq.linhas)
            erradas += r.size() != arq.tamanho || r.substr(arq.tamanho - 32) != md5Hex(r.substr(0, arq.tamanho - 32));
        EXPECT_EQ(erradas, 0u) << arq.tamanho;
    }
    // Numbers are sampled in steps of 97 here and 89 below, enough to see a lost or swapped block.
    // Item k belongs to document k / 3 + 1, so k = 89 must give 30.
    for (size_t k = 0; k < s.mestre.size(); k += 97) EXPECT_EQ(std::stoul(campo(s.mestre[k], 95, 9)), k + 1);
    for (size_t k = 0; k < s.item.size(); k += 89) EXPECT_EQ(std::stoul(campo(s.item[k], 34, 9)), k / 3 + 1);
}

}  // namespace
}  // namespace mk
