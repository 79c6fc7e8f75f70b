/*
 * Supplies the datasets of the cable-TV and internet side of the business: contracts, plans,
 * services, work orders, customer contacts and fiscal notes. definicoes() describes the tables as
 * data, the constructor hands those descriptions to ModuloDados and hangs handlers on three of the
 * datasets plus the note items, and from then on dataset events drive the code. Note handlers
 * assign the number, remove the items before a delete and compute totals and the authentication
 * key. DataModuleCreate() runs after construction, fills empty reference tables and opens the
 * configuration row. Several datasets follow the current customer of dtmController, which Startup
 * creates before this module.
 */
#include "data/dtmCable.h"

#include "db/OperacaoRecusada.h"
#include "convenio115/Autenticacao.h"
#include "convenio115/Campos.h"
#include "data/Regras.h"
#include "util/Funcoes.h"
#include "util/Text.h"

// Declarations name only the members they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mk {

// Pure data, built anew on each call; the constructor consumes it once. The dataset, column and
// calculated-field names are plain strings that the handlers below repeat, so a renamed entry
// compiles but no longer matches its handler. Members are given by designated initializers, which
// C++ requires in the order DefinicaoDataset declares them.
std::vector<DefinicaoDataset> TdtmCable::definicoes() {
    // A detail dataset names its master, the parameter in its WHERE and the linking column:
    // tblNotasItens filters on :ID_NOTA, taken from tblNotas. Names with a module prefix, such as
    // dtmController.tblClientes, belong to another module; names without one belong here.
    // tblInterrupcoes and tblInterrupcoesAtuais read the same table, the second limited to rows
    // whose DT_TERMINO is null. tblPlanos and tblOrdens declare their numbering here, while
    // tblNotas gets its number in tblNotasBeforePost, because its series depends on the issue
    // date.
    return {
        {
            .nome = "tblConfiguracao",
            .tabela = "CAB_CONFIGURACAO",
            .select = "SELECT * FROM CAB_CONFIGURACAO",
            .chave = "ID_CONFIGURACAO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblContratos",
            .tabela = "CAB_CONTRATOS",
            .select = "SELECT * FROM CAB_CONTRATOS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .chave = "ID_CONTRATO",
            .contador = "CAB_CONTRATOS",
            .padroes = {valor("NR_PONTOS", 1), valor("TP_SITUACAO", "P")},
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
            .lookups = {{"TX_PLANO", 60, "tblPlanos", "ID_PLANO", "TX_DESCRICAO", "ID_PLANO"},
                        {"TP_INSTALACAO", 1, "tblPlanos", "ID_PLANO", "TP_INSTALACAO", "ID_PLANO"}},
        },
        {
            .nome = "tblPlanos",
            .tabela = "CAB_PLANOS",
            .select = "SELECT * FROM CAB_PLANOS",
            .order = "ORDER BY CD_PLANO",
            .chave = "ID_PLANO",
            .contador = "CAB_PLANOS",
            .padroes = {valor("TP_INSTALACAO", "C"), valor("TP_SITUACAO", "A")},
            .numeracao = Numeracao::SeVazio,
            .colunaNumero = "CD_PLANO",
            .contadorNumero = "CAB_PLANOS",
            .lookups = {{"TX_GRUPO", 60, "tblGrupos", "ID_GRUPO", "TX_DESCRICAO", "ID_GRUPO"}},
        },
        {
            .nome = "tblPlanosValores",
            .tabela = "CAB_PLANOS_VALORES",
            .select = "SELECT * FROM CAB_PLANOS_VALORES",
            .where = "WHERE ID_PLANO = :ID_PLANO",
            .order = "ORDER BY DT_REFERENCIA",
            .chave = "ID_VALOR",
            .contador = "CAB_PLANOS_VALORES",
            .mestre = "tblPlanos",
            .parametro = "ID_PLANO",
            .vinculo = "ID_PLANO",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblContratosReajustes",
            .tabela = "CAB_CONTRATOS_REAJUSTES",
            .select = "SELECT * FROM CAB_CONTRATOS_REAJUSTES",
            .where = "WHERE ID_CONTRATO = :ID_CONTRATO",
            .chave = "ID_ITEM",
            .contador = "CAB_CONTRATOS_REAJUSTES",
            .mestre = "tblContratos",
            .parametro = "ID_CONTRATO",
            .vinculo = "ID_CONTRATO",
        },
        {
            .nome = "tblServicos",
            .tabela = "CAB_SERVICOS",
            .select = "SELECT * FROM CAB_SERVICOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_SERVICO",
            .contador = "CAB_SERVICOS",
            .padroes = {valor("TP_SITUACAO", "A"), valor("TP_ALTERACAO", "E"), valor("TP_ASSINANTE", "N"), valor("TP_INSTALACAO", "N"), valor("TP_CONTRATO", "N"), valor("TP_CONEXAO", "N"), valor("TP_DESCONEXAO", "N"), valor("TP_ENDERECO_ATUAL", "N"), valor("TP_ENDERECO_NOVO", "N"), valor("TP_PLANO_ATUAL", "N"), valor("TP_PLANO_NOVO", "N"), valor("VL_SERVICO", 0), valor("TP_PARCELADO", "N"), valor("NR_PARCELAS", 0), valor("TP_ADICIONAL", "N")},
        },
        {
            .nome = "tblCancelamentos",
            .tabela = "CAB_CANCELAMENTOS",
            .select = "SELECT * FROM CAB_CANCELAMENTOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_CANCELAMENTO",
            .contador = "CAB_CANCELAMENTOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblAtendentes",
            .tabela = "CAB_ATENDENTES",
            .select = "SELECT * FROM CAB_ATENDENTES",
            .order = "ORDER BY TX_NOME",
            .chave = "ID_ATENDENTE",
            .contador = "CAB_ATENDENTES",
            .padroes = {valor("TP_SITUACAO", "A")},
            .lookups = {{"TX_USUARIO", 60, "dtmSistema.tblUsuarios", "ID_USUARIO", "TX_NOME", "ID_ATENDENTE_USUARIO"}},
        },
        {
            .nome = "tblModems",
            .tabela = "CAB_MODEMS",
            .select = "SELECT * FROM CAB_MODEMS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_MODEM",
            .contador = "CAB_MODEMS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblTecnicos",
            .tabela = "CAB_TECNICOS",
            .select = "SELECT * FROM CAB_TECNICOS",
            .order = "ORDER BY TX_NOME",
            .chave = "ID_TECNICO",
            .contador = "CAB_TECNICOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblVendedores",
            .tabela = "CAB_VENDEDORES",
            .select = "SELECT * FROM CAB_VENDEDORES",
            .order = "ORDER BY TX_NOME",
            .chave = "ID_VENDEDOR",
            .contador = "CAB_VENDEDORES",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblTiposAtendimento",
            .tabela = "CAB_TIPOSATENDIMENTO",
            .select = "SELECT * FROM CAB_TIPOSATENDIMENTO",
            .order = "ORDER BY CASE" "\n"
                      "WHEN CD_TIPOATENDIMENTO IS NOT NULL THEN 1 ELSE 2" "\n"
                      "END, CD_TIPOATENDIMENTO, TX_DESCRICAO",
            .chave = "ID_TIPOATENDIMENTO",
            .contador = "CAB_TIPOSATENDIMENTO",
        },
        {
            .nome = "tblAreasAtendimento",
            .tabela = "CAB_AREAS",
            .select = "SELECT * FROM CAB_AREAS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_AREA",
            .contador = "CAB_AREAS",
        },
        {
            .nome = "tblInterrupcoes",
            .tabela = "CAB_INTERRUPCOES",
            .select = "SELECT * FROM CAB_INTERRUPCOES",
            .order = "ORDER BY DT_INICIO",
            .chave = "ID_INTERRUPCAO",
            .contador = "CAB_INTERRUPCOES",
        },
        {
            .nome = "tblInterrupcoesAtuais",
            .tabela = "CAB_INTERRUPCOES",
            .select = "SELECT * FROM CAB_INTERRUPCOES",
            .where = "WHERE DT_TERMINO IS NULL",
            .order = "ORDER BY DT_INICIO",
            .chave = "ID_INTERRUPCAO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblAtendimentos",
            .tabela = "CAB_ATENDIMENTOS",
            .select = "SELECT * FROM CAB_ATENDIMENTOS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY DT_INICIO",
            .chave = "ID_ATENDIMENTO",
            .contador = "CAB_ATENDIMENTOS",
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .lookups = {{"TX_TIPOATENDIMENTO", 60, "tblTiposAtendimento", "ID_TIPOATENDIMENTO", "TX_DESCRICAO", "ID_TIPOATENDIMENTO"},
                        {"TX_AREA", 60, "tblAreasAtendimento", "ID_AREA", "TX_DESCRICAO", "ID_AREA"}},
        },
        {
            .nome = "tblComentarios",
            .tabela = "CAB_COMENTARIOS",
            .select = "SELECT * FROM CAB_COMENTARIOS",
            .where = "WHERE ID_ATENDIMENTO = :ID_ATENDIMENTO",
            .order = "ORDER BY DT_COMENTARIO",
            .chave = "ID_COMENTARIO",
            .contador = "CAB_COMENTARIOS",
            .mestre = "tblAtendimentos",
            .parametro = "ID_ATENDIMENTO",
            .vinculo = "ID_ATENDIMENTO",
        },
        {
            .nome = "tblOrdens",
            .tabela = "CAB_ORDENS",
            .select = "SELECT * FROM CAB_ORDENS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY DT_EMISSAO DESC",
            .chave = "ID_ORDEM",
            .contador = "CAB_ORDENS",
            .padroes = {valor("TP_SITUACAO", "A"), valor("TP_INSTALACAO", "C")},
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .numeracao = Numeracao::SeVazio,
            .colunaNumero = "CD_ORDEM",
            .contadorNumero = "CAB_ORDENS",
            .obrigatorios = {"ID_ATENDENTE"},
            .lookups = {{"TX_SERVICO", 60, "tblServicos", "ID_SERVICO", "TX_DESCRICAO", "ID_SERVICO"},
                        {"TX_ATENDENTE", 60, "tblAtendentes", "ID_ATENDENTE", "TX_NOME", "ID_ATENDENTE"},
                        {"TX_CONTRATO", 40, "tblPlanos", "ID_PLANO", "TX_DESCRICAO", "ID_PLANO_ATUAL"}},
            .calculados = {{"TX_SITUACAO", Calculado::Tipo::Texto, 40}},
        },
        {
            .nome = "tblHistorico",
            .tabela = "CAB_HISTORICO",
            .select = "SELECT * FROM CAB_HISTORICO ORDER BY DT_REFERENCIA",
            .chave = "ID_HISTORICO",
            .contador = "CAB_HISTORICO",
        },
        {
            .nome = "tblObservacoes",
            .tabela = "CAB_OBSERVACOES",
            .select = "SELECT * FROM CAB_OBSERVACOES",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY DT_ATUALIZACAO DESC",
            .chave = "ID_OBSERVACAO",
            .contador = "CAB_OBSERVACAO",
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .lookups = {{"TX_USUARIO", 60, "dtmSistema.tblUsuarios", "ID_USUARIO", "TX_NOME", "ID_USUARIO"}},
            .calculados = {{"TX_LINHA_1", Calculado::Tipo::Texto, 75}},
        },
        {
            .nome = "tblGrupos",
            .tabela = "CAB_GRUPOS",
            .select = "SELECT * FROM CAB_GRUPOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_GRUPO",
            .contador = "CAB_GRUPOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblTrabalhos",
            .tabela = "CAB_TRABALHOS",
            .select = "SELECT * FROM CAB_TRABALHOS",
            .order = "ORDER BY DT_TRABALHO",
            .chave = "ID_TRABALHOS",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblCondominios",
            .tabela = "CAB_CONDOMINIOS",
            .select = "SELECT * FROM CAB_CONDOMINIOS",
            .order = "ORDER BY TX_NOME",
            .chave = "ID_CONDOMINIO",
            .contador = "CAB_CONDOMINIOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblAjustes",
            .tabela = "CAB_AJUSTES",
            .select = "SELECT * FROM CAB_AJUSTES",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .chave = "ID_AJUSTE",
            .contador = "CAB_AJUSTES",
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblNotas",
            .tabela = "CAB_NOTAS",
            .select = "SELECT * FROM CAB_NOTAS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY DT_EMISSAO",
            .chave = "ID_NOTA",
            .contador = "CAB_NOTAS",
            .mestre = "dtmController.tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .calculados = {{"TX_CFOP", Calculado::Tipo::Texto, 100}, {"CD_CHAVE", Calculado::Tipo::Texto, 32},
                           {"VL_TOTAL", Calculado::Tipo::Numero}, {"VL_BASECALCULO", Calculado::Tipo::Numero},
                           {"VL_ICMS", Calculado::Tipo::Numero}, {"PR_ICMS", Calculado::Tipo::Numero}},
        },
        {
            .nome = "tblNotasItens",
            .tabela = "CAB_NOTAS_ITENS",
            .select = "SELECT * FROM CAB_NOTAS_ITENS",
            .where = "WHERE ID_NOTA = :ID_NOTA",
            .order = "ORDER BY ID_ITEM",
            .chave = "ID_ITEM",
            .contador = "CAB_NOTAS_ITENS",
            .mestre = "tblNotas",
            .parametro = "ID_NOTA",
            .vinculo = "ID_NOTA",
            .calculados = {{"VL_ICMS", Calculado::Tipo::Numero}},
        },
    };
}

namespace {

// Initial row of tblTiposAtendimento. The id is written as the key itself, since the seed services
// refer to it by number.
struct TipoAtendimento {
    int id;
    const char* codigo;
    const char* descricao;   // UTF-8
};

// Keep the ids stable: Servico::tipoAtendimento points at them. For example, "SEM SINAL" carries 5
// and so lands on "Solicitação de reparo". Renumbering a row here without the services would link
// them to another type.
const TipoAtendimento kTiposAtendimento[] = {
    {1, "01", "Informações ou esclarecimentos"},
    {2, "02", "Desativação do serviço"},
    {3, "03", "Erro em cobrança"},
    {4, "04", "Interrupção de sinal"},
    {5, "05", "Solicitação de reparo"},
    {6, "06", "Instalação de serviço"},
    {7, "07", "Reclamação de conteúdo da programação"},
    {8, "08", "Reclamação indevida"},
    {9, "09", "Solicitação de serviço"},
    {10, "10", "Outras reclamações"},
    {11, "11", "Recebimento de Cobrança"},
};

// Only descriptions are seeded, with no fixed keys, and nothing else in this module refers to an
// area by number.
const char* const kAreas[] = {"SAC", "Gerência", "Cobrança", "Técnica"};

// Initial row of tblServicos, stored as differences from the padroes of that dataset, so a change
// to those defaults also changes what the seeded services contain.
struct Servico {
    const char* descricao;   // UTF-8
    // Must be an id of kTiposAtendimento, or 0 to leave ID_TIPOATENDIMENTO unset.
    int tipoAtendimento;     // 0: empty
    // Column names must exist in CAB_SERVICOS. "MUDANÇA PONTO INTERNO TV" lists only VL_SERVICO =
    // 25.0, so its flags keep the defaults, such as TP_CONEXAO "N" and TP_PARCELADO "N".
    std::vector<std::pair<const char*, Value>> colunas;   // columns that differ from the defaults
};

// Returns a reference to one shared list, which stays valid until the program ends.
const std::vector<Servico>& sementeServicos() {
    // Built on the first call, so a start that finds services already in the table never
    // constructs the list.
    static const std::vector<Servico> s = {
        {"ALTERAÇÃO CONTRATUAL", 9, {}},
        {"CHUVISCOS", 5, {}},
        {"COLOCAR TRAP", 0, {}},
        {"CONEXÃO MUDANÇA DE ENDEREÇO", 9,
         {{"TP_ASSINANTE", "A"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "A"}, {"TP_CONEXAO", "S"},
          {"TP_ENDERECO_NOVO", "S"}, {"VL_SERVICO", 50.0}}},
        {"DESCONEXÃO CANCELAMENTO", 2,
         {{"TP_ASSINANTE", "I"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "X"}, {"TP_ALTERACAO", "A"},
          {"TP_DESCONEXAO", "S"}}},
        {"DESCONEXÃO CANCELAMENT0 INTERNET", 2,
         {{"TP_INSTALACAO", "I"}, {"TP_CONTRATO", "X"}, {"TP_ALTERACAO", "A"}, {"TP_DESCONEXAO", "S"}}},
        {"DESCONEXÃO FALTA DE PAGAMENTO", 0,
         {{"TP_ASSINANTE", "B"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "C"}, {"TP_DESCONEXAO", "S"}}},
        {"DESCONEXÃO MUDANÇA DE ENDEREÇO", 9,
         {{"TP_ASSINANTE", "I"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "I"}, {"TP_ALTERACAO", "A"},
          {"TP_DESCONEXAO", "S"}}},
        {"DESCONEXÃO TEMPORÁRIA", 9,
         {{"TP_ASSINANTE", "I"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "I"}, {"TP_ALTERACAO", "A"},
          {"TP_DESCONEXAO", "S"}}},
        {"INSTALAÇÃO TV", 6, {{"TP_ASSINANTE", "A"}, {"TP_INSTALACAO", "C"}, {"TP_CONTRATO", "A"}, {"TP_CONEXAO", "S"}}},
        {"INSTALAÇÃO INTERNET", 6,
         {{"TP_ASSINANTE", "A"}, {"TP_INSTALACAO", "I"}, {"TP_CONTRATO", "A"}, {"TP_CONEXAO", "S"}}},
        {"INSTALAÇÃO PONTO ADICIONAL", 9, {{"TP_INSTALACAO", "C"}, {"TP_ADICIONAL", "S"}, {"VL_SERVICO", 50.0}}},
        {"MUDANÇA DE PACOTE TV", 9,
         {{"TP_INSTALACAO", "C"}, {"TP_CONTRATO", "A"}, {"TP_PLANO_ATUAL", "S"}, {"TP_PLANO_NOVO", "S"}}},
        {"MUDANÇA DE PACOTE INTERNET", 9,
         {{"TP_INSTALACAO", "I"}, {"TP_CONTRATO", "A"}, {"TP_PLANO_ATUAL", "S"}, {"TP_PLANO_NOVO", "S"}}},
        {"MUDANÇA PONTO INTERNO TV", 9, {{"VL_SERVICO", 25.0}}},
        {"MUDANÇA PONTO INTERNO INTERNET", 9, {{"VL_SERVICO", 25.0}}},
        {"RECLAMAÇÕES VARIADAS", 5, {}},
        {"RECLAMAÇÕES DECODIFICADOR", 5, {}},
        {"RECLAMAÇÕES INTERNET", 5, {}},
        {"RECONEXÃO", 9, {{"TP_ASSINANTE", "A"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "A"}, {"VL_SERVICO", 20.0}}},
        {"RECONEXÃO PAGAMENTO", 9,
         {{"TP_ASSINANTE", "A"}, {"TP_INSTALACAO", "T"}, {"TP_CONTRATO", "A"}, {"VL_SERVICO", 20.0}}},
        {"REINSTALAÇÃO", 0, {{"TP_INSTALACAO", "T"}}},
        {"SEM SINAL", 5, {}},
        {"SINTONIA", 9, {{"TP_INSTALACAO", "C"}, {"VL_SERVICO", 5.0}}},
        {"VISTORIA", 0, {}},
    };
    return s;
}

}  // namespace

// Only wires things up: no dataset is opened here and no SQL is issued by this body. Database work
// waits for DataModuleCreate(), which the owner must call afterwards.
TdtmCable::TdtmCable(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro)
    : ModuloDados("dtmCable", conexao, servicos, registro) {
    // The temporary vector lives for the whole loop, so its elements can be moved out instead of
    // copied.
    for (DefinicaoDataset& d : definicoes()) adicionar(std::move(d));
    // The lambdas capture this, so the module must keep its address as long as the handlers can
    // run; Startup holds it through a unique_ptr. Handlers are attached by dataset name, which
    // must match the .nome of a definition.
    regras("tblOrdens").novaLinha.push_back([this](Dataset& ds) { tblOrdensNewRecord(ds); });
    regras("tblOrdens").calcular.push_back([this](Dataset& ds) { tblOrdensCalcFields(ds); });
    regras("tblObservacoes").calcular.push_back([this](Dataset& ds) { tblObservacoesCalcFields(ds); });
    // Posting and deleting a note both need work before the row itself is written: the number must
    // be in the row, and the items must be gone.
    regras("tblNotas").antesPostar.push_back([this](Dataset& ds) { tblNotasBeforePost(ds); });
    regras("tblNotas").antesExcluir.push_back([this](Dataset& ds) { tblNotasBeforeDelete(ds); });
    regras("tblNotas").calcular.push_back([this](Dataset& ds) { tblNotasCalcFields(ds); });
    regras("tblNotasItens").calcular.push_back([this](Dataset& ds) { tblNotasItensCalcFields(ds); });
    // Registration comes last, so that other modules looking up dtmCable find it with its datasets
    // and handlers already in place.
    registro.registrar(*this);
}

TdtmCable::~TdtmCable() = default;

// Fills the issue time as soon as the new row exists. The clock comes from the services rather
// than directly from the system; 14:35:27 is stored as 14:35:00.
void TdtmCable::tblOrdensNewRecord(Dataset& ds) {
    ds.setValue("DT_EMISSAO", regras::emissaoOrdem(servicos().now()));
}

// Derives the readable status from the stored letter, so TP_SITUACAO "I" shows "Impressa" and an
// unknown letter shows an empty text.
void TdtmCable::tblOrdensCalcFields(Dataset& ds) {
    ds.setValue("TX_SITUACAO", regras::situacaoOrdem(ds.value("TP_SITUACAO").asString()));
}

// A long observation gives 60 characters plus "...", 63 in total, which fits the 75 declared for
// TX_LINHA_1.
void TdtmCable::tblObservacoesCalcFields(Dataset& ds) {
    ds.setValue("TX_LINHA_1", regras::primeiraLinhaObservacao(ds.value("TX_OBSERVACAO").asString()));
}

// ---- fiscal notes

void TdtmCable::tblNotasBeforePost(Dataset& ds) {
    // Numbers are given to new notes only; editing an existing note keeps its number even if
    // DT_EMISSAO changes. Without a numbering service the row is posted with whatever CD_NOTA it
    // already has.
    if (ds.state() != DatasetState::Insert || !servicos().proximaNumeracao) return;
    // One counter per issue month: a note issued in March 2024 uses the series "CAB_NOTAS_2403",
    // and April starts on another one. DT_EMISSAO must therefore be filled in before the post.
    const std::string serie = "CAB_NOTAS_" + formatDateCompact(ds.value("DT_EMISSAO").asDateTime(), "yymm");
    ds.setValue("CD_NOTA", servicos().proximaNumeracao(serie));
}

// The items go in one statement: when one of them is refused (a lock held elsewhere), the error
// handler reports it and the note keeps all its items.
void TdtmCable::tblNotasBeforeDelete(Dataset& ds) {
    // Uses the connection of the dataset being deleted from, so that the items and the note go
    // through the same one.
    Connection& c = ds.connection();
    try {
        c.run("DELETE FROM CAB_NOTAS_ITENS WHERE ID_NOTA = ?", {ds.value("ID_NOTA")});
    } catch (const DbError& e) {
        // Reporting alone would let the delete of the note go on, leaving items without their
        // note. The exception thrown next stops it after the user has been told.
        c.report(e);   // thrown again when there is no handler
        throw OperacaoRecusada();
    }
    // The items were removed by direct SQL, behind the back of the detail dataset. If it is open
    // it is opened again, so that it does not go on showing deleted rows.
    Dataset& itens = tbl("tblNotasItens");
    if (itens.active()) itens.open();
}

// ICMS of a single item from its own base and rate: 200.00 at 25 percent gives 50.00.
void TdtmCable::tblNotasItensCalcFields(Dataset& ds) {
    ds.setValue("VL_ICMS", regras::icms(ds.value("VL_BASECALCULO").asCurrency(), ds.value("PR_ICMS").asFloat()));
}

// Totals of one note, with the note key as the single parameter. The aliases are the names
// tblNotasCalcFields reads back. PR_ICMS is a plain average over the items, in which the size of
// each base plays no part, and VL_TOTAL sums VL_SERVICO, not the base.
const char* const TdtmCable::kSqlTotaisNota =
    "SELECT SUM(VL_BASECALCULO) AS VL_BASECALCULO,\n"
    "AVG(PR_ICMS) AS PR_ICMS, SUM(VL_SERVICO) AS VL_TOTAL\n"
    "FROM CAB_NOTAS_ITENS WHERE ID_NOTA=?";

// Runs one query per calculated row, then builds the key from the same figures it shows. A change
// to an item thus reaches both the totals and CD_CHAVE the next time the note is calculated.
void TdtmCable::tblNotasCalcFields(Dataset& ds) {
    const Value id = ds.value("ID_NOTA");
    // A new note may not have its key yet; there are no items to add up, and the calculated fields
    // are left alone.
    if (id.isNull()) return;
    Currency total, base;
    double pr = 0;
    const Rows r = conexao().select(kSqlTotaisNota, {id});
    if (!r.rows.empty()) {
        total = r.value(0, "VL_TOTAL").asCurrency();
        base = r.value(0, "VL_BASECALCULO").asCurrency();
        pr = r.value(0, "PR_ICMS").asFloat();
    }
    // Computed from the totals, not by adding up the items' VL_ICMS. Items of 100.00 and 50.00,
    // both at 25 percent, give a base of 150.00, a rate of 25 and ICMS of 37.50.
    const Currency icms = regras::icms(base, pr);
    ds.setValue("VL_TOTAL", total);
    ds.setValue("VL_BASECALCULO", base);
    ds.setValue("PR_ICMS", pr);
    ds.setValue("VL_ICMS", icms);
    ds.setValue("TX_CFOP", regras::descricaoCfop(ds.value("CD_CFOP").asString()));

    // The customer is the current row of the master dataset, not looked up through the note's
    // ID_CLIENTE, so it is the right one while tblNotas follows that master. A TP_CLIENTE other
    // than "F" or "J" leaves the document empty.
    const std::string tipo = valorCorrente("dtmController.tblClientes.TP_CLIENTE").asString();
    std::string documento;
    if (tipo == "F") documento = valorCorrente("dtmController.tblClientes.TX_CPF").asString();
    else if (tipo == "J") documento = valorCorrente("dtmController.tblClientes.TX_CNPJ").asString();
    // The key covers the customer's document, note number, amounts, issue date and issuer, so a
    // change in one of these inputs calls for a new CD_CHAVE. It is computed on display and needs
    // CD_NOTA to be assigned already to be final.
    conv115::PartesAutenticacao p;
    p.documento = SoNumeros(documento);
    p.numero = ds.value("CD_NOTA").asString();
    p.valorTotal = total;
    p.bcIcms = base;
    p.icms = icms;
    p.emissao = conv115::Data(ds.value("DT_EMISSAO").asDateTime());
    p.cnpjEmitente = SoNumeros(cnpjEmpresa());
    ds.setValue("CD_CHAVE", conv115::AutenticacaoDocumento(p, conv115::Corte::Fim));
}

// TX_CNPJ of the company row: the system data module's open company dataset, else the first row.
std::string TdtmCable::cnpjEmpresa() {
    // The lookup may yield null and the dataset may be closed; both cases fall through to the
    // query.
    if (Dataset* e = registro().dataset("dtmSistema.tblEmpresa", this); e && e->active()) {
        // An open but empty company dataset counts as the answer: the result is an empty text and
        // the table is not queried.
        if (e->isEmpty() || !e->hasField("TX_CNPJ")) return {};
        return e->value("TX_CNPJ").asString();
    }
    return conexao().selectValue("SELECT FIRST 1 TX_CNPJ FROM SIS_EMPRESA").asString();
}

// Safe to repeat at every start: each seed block writes only when its table has no rows, so later
// edits by users are kept. Contact types come before services because the services refer to their
// ids.
void TdtmCable::DataModuleCreate() {
    Dataset& tipos = tbl("tblTiposAtendimento");
    tipos.open();
    if (tipos.recordCount() == 0) {
        for (const TipoAtendimento& t : kTiposAtendimento) {
            tipos.append();
            // Written explicitly, although the definition names a counter, so that the ids match
            // those used in sementeServicos().
            tipos.setValue("ID_TIPOATENDIMENTO", t.id);
            tipos.setValue("TX_DESCRICAO", W(t.descricao));
            tipos.setValue("CD_TIPOATENDIMENTO", t.codigo);
            tipos.post();
        }
    }
    tipos.close();

    Dataset& areas = tbl("tblAreasAtendimento");
    areas.open();
    if (areas.recordCount() == 0) {
        for (const char* a : kAreas) {
            areas.append();
            areas.setValue("TX_DESCRICAO", W(a));
            areas.post();
        }
    }
    areas.close();

    Dataset& serv = tbl("tblServicos");
    serv.open();
    if (serv.recordCount() == 0) {
        for (const Servico& s : sementeServicos()) {
            serv.append();
            serv.setValue("TX_DESCRICAO", W(s.descricao));
            // Zero means no contact type; skipping the assignment leaves the column empty instead
            // of storing a reference to a type 0 that does not exist.
            if (s.tipoAtendimento) serv.setValue("ID_TIPOATENDIMENTO", s.tipoAtendimento);
            // Applied after append(), so these values replace the defaults of the new row before
            // post() writes it.
            for (const auto& [coluna, v] : s.colunas) serv.setValue(coluna, v);
            serv.post();
        }
    }
    serv.close();

    // Contracts without an adhesion date take their contract date. Rows already filled are not
    // touched, so running it at each start changes nothing more; a contract with neither date
    // stays null.
    const std::string adesao = "UPDATE CAB_CONTRATOS SET DT_ADESAO = DT_CONTRATO WHERE DT_ADESAO IS NULL";
    // Startup supplies a service that runs the text on the system module's query dataset; without
    // it the module's own connection does the work.
    if (servicos().executarConsulta) servicos().executarConsulta(adesao);
    else conexao().execute(adesao);

    // Unlike the reference tables above, this dataset is left open after start-up.
    Dataset& cfg = tbl("tblConfiguracao");
    cfg.open();
    if (cfg.recordCount() == 0) {
        cfg.append();
        // The definition of tblConfiguracao names no counter, so the key of its first row has to
        // be set by hand.
        cfg.setValue("ID_CONFIGURACAO", 1);
        cfg.post();
    }
}

}  // namespace mk
