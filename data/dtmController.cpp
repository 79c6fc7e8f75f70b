/*
 * Declares the datasets for customers, suppliers, chart of accounts, receivables, payables,
 * cheques and cash or bank movements, and ties rules to their posts, deletes and calculated
 * columns. The constructor adds the declarations, fills the hook lists by dataset name and then
 * registers the module. From there control arrives through the hooks: a before-post rule adjusts
 * the record in place, an after-post rule carries its result into other datasets, and a
 * calculation rule fills the columns declared as calculados. Two members carry data from a before
 * hook to its after hook: contaExcluida_ for deletes and resto_ for partial payments. Several
 * rules read the current record of another dataset, so that dataset must already stand on the
 * right row.
 */
#include "data/dtmController.h"

#include "data/Regras.h"
#include "util/Text.h"

// Declarations name only the members they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mk {

// Entries use designated initializers, so the members given must follow the order in which
// DefinicaoDataset declares them, and members left out keep their defaults. Several entries read
// one table under different filters: tblPrazosRecebimentoParc takes TP_PRAZO 'P' and
// tblPrazosRecebimentoFixo takes 'F'. These two, like tblRecebimentos with TP_RECEBIMENTO 'R',
// repeat the filter's value in padroes; without it a new record would not match the filter it was
// entered under. Change the filter and the default together.
std::vector<DefinicaoDataset> TdtmController::definicoes() {
    // Masters, lookups and parameters are plain strings, so a misspelt name still compiles. An
    // entry may name a dataset that stands further down: tblRecebimentos looks up
    // tblFormasPagamento, and tblChequesPagamentos has tblCheques as master. A parameter may also
    // be a calculated column of the master: tblCaixaPagamentos binds ID_PLANOCONTA and
    // DT_MOVIMENTO from tblCaixa, which declares ID_PLANOCONTA in calculados. A name with a
    // prefix, such as dtmCustomer.tblSegmentos, points to a dataset of another module.
    return {
        {
            .nome = "tblConfiguracao",
            .tabela = "CTR_CONFIGURACAO",
            .select = "SELECT * FROM  CTR_CONFIGURACAO",
            .chave = "ID_CONFIGURACAO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblClientes",
            .tabela = "CTR_CLIENTES",
            .select = "SELECT * FROM CTR_CLIENTES",
            .order = "ORDER BY TX_NOME",
            .chave = "ID_CLIENTE",
            .contador = "CTR_CLIENTES",
            .padroes = {valor("TP_CADASTRO", "O"), valor("TP_SITUACAO", "A"), valor("TP_TABELA", "A"), hoje("DT_CADASTRO"), valor("TP_COB_PRINCIPAL", "S"), valor("TP_ENT_PRINCIPAL", "S")},
            .numeracao = Numeracao::SeVazio,
            .colunaNumero = "CD_CLIENTE",
            .contadorNumero = "CTR_CLIENTES",
            .lookups = {{"TX_SEGMENTO", 100, "dtmCustomer.tblSegmentos", "ID_SEGMENTO", "TX_DESCRICAO", "ID_SEGMENTO"},
                        {"TX_ATIVIDADE", 100, "dtmCustomer.tblAtividades", "ID_ATIVIDADE", "TX_DESCRICAO", "ID_ATIVIDADE"}},
            .calculados = {{"TX_NOME_COMPLETO", Calculado::Tipo::Texto, 60},
                           {"TX_INSCRICAO", Calculado::Tipo::Texto, 20},
                           {"TX_ENDERECO_COMPLETO", Calculado::Tipo::Texto, 100},
                           {"TX_ESTADOCIVIL", Calculado::Tipo::Texto, 20}},
        },
        {
            .nome = "tblClientesContatos",
            .tabela = "CTR_CLIENTES_CONTATOS",
            .select = "SELECT * FROM CTR_CLIENTES_CONTATOS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY TP_PRINCIPAL DESC",
            .chave = "ID_CONTATO",
            .contador = "CTR_CLIENTES_CONTATOS",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblClientesComerciais",
            .tabela = "CTR_CLIENTES_COMERCIAIS",
            .select = "SELECT * FROM CTR_CLIENTES_COMERCIAIS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .chave = "ID_REFERENCIA",
            .contador = "CTR_CLIENTES_COMERCIAIS",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblClientesBancos",
            .tabela = "CTR_CLIENTES_BANCOS",
            .select = "SELECT * FROM CTR_CLIENTES_BANCOS",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .chave = "ID_REFERENCIA",
            .contador = "CTR_CLIENTES_BANCOS",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblClientesRelacoes",
            .tabela = "CTR_CLIENTES_RELACOES",
            .select = "SELECT" "\n"
                      "CTR_CLIENTES_RELACOES.*," "\n"
                      "CTR_CLIENTES.TX_NOME," "\n"
                      "CTR_CLIENTES.TX_FANTASIA," "\n"
                      "CTR_CLIENTES.CD_CLIENTE" "\n"
                      "FROM CTR_CLIENTES_RELACOES, CTR_CLIENTES",
            .where = "WHERE CTR_CLIENTES_RELACOES.ID_RELACAO = CTR_CLIENTES.ID_CLIENTE" "\n"
                      "AND CTR_CLIENTES_RELACOES.ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY CTR_CLIENTES.TX_NOME",
            .chave = "ID_ITEM",
            .contador = "CTR_CLIENTES_RELACOES",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblClientesCheques",
            .tabela = "CTR_CLIENTES_CHEQUES",
            .select = "SELECT * FROM CTR_CLIENTES_CHEQUES",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .chave = "ID_CHEQUE",
            .contador = "CTR_CLIENTES_CHEQUES",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblClientesSpc",
            .tabela = "CTR_CLIENTES_SPC",
            .select = "SELECT * FROM CTR_CLIENTES_SPC",
            .where = "WHERE ID_CLIENTE = :ID_CLIENTE",
            .order = "ORDER BY DT_SPC",
            .chave = "ID_SPC",
            .contador = "CTR_CLIENTES_SPC",
            .mestre = "tblClientes",
            .parametro = "ID_CLIENTE",
            .vinculo = "ID_CLIENTE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblPlanoContas",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT * FROM CTR_PLANOCONTAS",
            .order = "ORDER BY CD_CLASSIFICACAO, TX_TITULO",
            .chave = "ID_PLANOCONTA",
            .contador = "CTR_PLANOCONTAS",
            .padroes = {valor("TP_CONTACORRENTE", "N"), valor("TP_SITUACAO", "A"), valor("TP_CUSTO", "D"), valor("TP_CONTABILIZAR", "N"), valor("TP_APROPRIACAO", "D")},
        },
        {
            .nome = "tblContasDebito",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'A' AND" "\n"
                      "TP_GRUPO = 'A' AND" "\n"
                      "TP_SITUACAO = 'A'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblContasCredito",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'A' AND" "\n"
                      "TP_GRUPO = 'P' AND" "\n"
                      "TP_SITUACAO = 'A'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblContasReceitas",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'A'  AND" "\n"
                      "TP_GRUPO = 'R' AND" "\n"
                      "TP_SITUACAO = 'A'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
            .calculados = {{"TX_TITULO_RECEITA", Calculado::Tipo::Texto, 60}},
        },
        {
            .nome = "tblContasDespesas",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'A'  AND" "\n"
                      "TP_GRUPO = 'D' AND" "\n"
                      "TP_SITUACAO = 'A'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
            .calculados = {{"TX_TITULO_DESPESA", Calculado::Tipo::Texto, 60}},
        },
        {
            .nome = "tblContasCorrente",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'A' AND" "\n"
                      "TP_CONTACORRENTE = 'S' AND" "\n"
                      "TP_SITUACAO = 'A'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblReceitasSinteticas",
            .tabela = "CTR_PLANOCONTAS",
            .select = "SELECT *" "\n"
                      "FROM CTR_PLANOCONTAS",
            .where = "WHERE" "\n"
                      "TP_CONTA = 'S'  AND" "\n"
                      "TP_GRUPO = 'R'",
            .order = "ORDER BY TX_TITULO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblCentrosCusto",
            .tabela = "CTR_CENTROSCUSTO",
            .select = "SELECT * FROM CTR_CENTROSCUSTO",
            .where = "WHERE TP_SITUACAO = 'A'",
            .order = "ORDER BY CD_CLASSIFICACAO, TX_TITULO",
            .chave = "ID_CENTROCUSTO",
            .contador = "CTR_CENTROSCUSTO",
            .padroes = {valor("TP_SITUACAO", "A"), valor("TP_CONTABILIZAR", "S"), valor("TP_CUSTO", "S"), valor("TP_APROPRIACAO", "D")},
        },
        {
            .nome = "tblRecebimentos",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE TP_RECEBIMENTO = 'R'",
            .order = "ORDER BY DT_VENCIMENTO",
            .chave = "ID_RECEBIMENTO",
            .contador = "CTR_RECEBIMENTOS",
            .padroes = {valor("TP_RECEBIMENTO", "R"), valor("TP_SITUACAO", "A"), hoje("DT_LANCAMENTO"), valor("TP_CONFERIDO", "N"),
                        valor("TP_CONTABILIZAR", "N"), valor("TP_CUSTO", "N"), valor("TP_LANCAMENTO", "CTR"),
                        configuracao("PR_BOLETO_JUROS", "PR_JUROS"), configuracao("PR_BOLETO_MULTA", "PR_MULTA"),
                        configuracao("PR_BOLETO_DESCONTO_DIA", "PR_DESCONTO_DIA"),
                        configuracao("PR_BOLETO_DESCONTO_FIXO", "PR_DESCONTO_FIXO")},
            .lookups = {{"TX_CLIENTE", 60, "tblContasDebito", "ID_PLANOCONTA", "TX_TITULO", "ID_CONTA_DEBITO"},
                        {"TX_CONTACORRENTE", 40, "tblContasCorrente", "ID_PLANOCONTA", "TX_TITULO", "ID_CONTA_CREDITO"},
                        {"TX_CENTROCUSTO", 40, "tblCentrosCusto", "ID_CENTROCUSTO", "TX_TITULO", "ID_CENTROCUSTO"},
                        {"TX_FORMA_CREDITO", 40, "tblFormasRecebimento", "ID_FORMARECEBIMENTO", "TX_DESCRICAO", "ID_FORMA_CREDITO"},
                        {"TX_FORMA_DEBITO", 40, "tblFormasPagamento", "ID_FORMAPAGAMENTO", "TX_DESCRICAO", "ID_FORMA_DEBITO"},
                        {"TX_TIPODOCUMENTO", 40, "tblTiposDocumentos", "ID_TIPODOCUMENTO", "TX_DESCRICAO", "ID_TIPODOCUMENTO"},
                        {"TX_TIPORECEBIMENTO", 40, "tblTiposRecebimento", "ID_TIPORECEBIMENTO", "TX_DESCRICAO", "ID_TIPORECEBIMENTO"},
                        {"TX_CONTA_RECEITA", 20, "tblPlanoContas", "ID_PLANOCONTA", "TX_TITULO", "ID_CONTA_RECEITA"}},
            .calculados = {{"NR_DIAS_ATRASO", Calculado::Tipo::Inteiro, 0},
                           {"VL_DESCONTO_ATUAL", Calculado::Tipo::Numero, 0},
                           {"VL_JUROS_ATUAL", Calculado::Tipo::Numero, 0},
                           {"VL_MULTA_ATUAL", Calculado::Tipo::Numero, 0},
                           {"VL_DEVIDO", Calculado::Tipo::Numero, 0},
                           {"PR_IMPOSTO", Calculado::Tipo::Numero, 0},
                           {"VL_IMPOSTO", Calculado::Tipo::Numero, 0},
                           {"TX_EXTENSO", Calculado::Tipo::Texto, 150}},
        },
        {
            .nome = "tblClientesRecebimentos",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE ID_CONTA_DEBITO = :ID_PLANOCONTA" "\n"
                      "AND TP_RECEBIMENTO='R'",
            .mestre = "tblClientes",
            .parametro = "ID_PLANOCONTA",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
            .lookups = {{"TX_CENTROCUSTO", 40, "tblCentrosCusto", "ID_CENTROCUSTO", "TX_TITULO", "ID_CENTROCUSTO"}},
            .calculados = {{"NR_DIAS_ATRASO", Calculado::Tipo::Inteiro, 0},
                           {"VL_CALCULO_MULTA", Calculado::Tipo::Numero, 0},
                           {"VL_CALCULO_JUROS", Calculado::Tipo::Numero, 0},
                           {"VL_CALCULO_DEBITO", Calculado::Tipo::Numero, 0}},
        },
        {
            .nome = "tblContratosRecebimentos",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE TP_RECEBIMENTO = 'R'" "\n"
                      "AND ID_LANCAMENTO = :ID_CONTRATO" "\n"
                      "AND TP_LANCAMENTO = 'CNC'",
            .order = "ORDER BY DT_VENCIMENTO",
            .chave = "ID_RECEBIMENTO",
            .contador = "CTR_RECEBIMENTOS",
            .padroes = {corrente("ID_LANCAMENTO", "tblContratosClientes.ID_CONTRATO"), valor("TP_LANCAMENTO", "CNC"), valor("TP_RECEBIMENTO", "R")},
            .mestre = "tblContratosClientes",
            .parametro = "ID_CONTRATO",
        },
        {
            .nome = "tblRecebimentosCustos",
            .tabela = "CTR_RECEBIMENTOS_CUSTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS_CUSTOS",
            .where = "WHERE ID_RECEBIMENTO = :ID_RECEBIMENTO",
            .mestre = "tblRecebimentos",
            .parametro = "ID_RECEBIMENTO",
            .vinculo = "ID_RECEBIMENTO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblContratosClientes",
            .tabela = "CTR_CONTRATOS_CLIENTES",
            .select = "SELECT * FROM CTR_CONTRATOS_CLIENTES",
            .chave = "ID_CONTRATO",
            .contador = "CTR_CONTRATOS_CLIENTES",
            .lookups = {{"TX_CLIENTE", 60, "tblClientes", "ID_CLIENTE", "TX_NOME", "ID_CLIENTE"}},
        },
        {
            .nome = "tblIndices",
            .tabela = "CTR_INDICES",
            .select = "SELECT * FROM CTR_INDICES",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_INDICE",
            .contador = "CTR_INDICES",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblIndicesPercentuais",
            .tabela = "CTR_INDICES_PERCENTUAIS",
            .select = "SELECT * FROM CTR_INDICES_PERCENTUAIS",
            .where = "WHERE ID_INDICE = :ID_INDICE",
            .order = "ORDER BY DT_REFERENCIA",
            .chave = "ID_PERCENTUAL",
            .contador = "CTR_INDICES_PERCENTUAIS",
            .mestre = "tblIndices",
            .parametro = "ID_INDICE",
            .vinculo = "ID_INDICE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblPrazosRecebimento",
            .tabela = "CTR_PRAZOSRECEBIMENTO",
            .select = "SELECT * FROM CTR_PRAZOSRECEBIMENTO",
            .where = "WHERE TP_PRAZO = 'P' OR TP_PRAZO = 'F'",
            .order = "ORDER BY TX_DESCRICAO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblPrazosRecebimentoParc",
            .tabela = "CTR_PRAZOSRECEBIMENTO",
            .select = "SELECT * FROM CTR_PRAZOSRECEBIMENTO",
            .where = "WHERE TP_PRAZO = 'P'",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_PRAZORECEBIMENTO",
            .contador = "CTR_PRAZOSRECEBIMENTO",
            .padroes = {valor("TP_PRAZO", "P"), valor("TP_SITUACAO", "A"), valor("NR_PARCELAS", 1), valor("NR_PRAZO_1", 1)},
        },
        {
            .nome = "tblPrazosRecebimentoFixo",
            .tabela = "CTR_PRAZOSRECEBIMENTO",
            .select = "SELECT * FROM CTR_PRAZOSRECEBIMENTO",
            .where = "WHERE TP_PRAZO = 'F'",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_PRAZORECEBIMENTO",
            .contador = "CTR_PRAZOSRECEBIMENTO",
            .padroes = {valor("TP_PRAZO", "F"), valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblFormasRecebimento",
            .tabela = "CTR_FORMASRECEBIMENTO",
            .select = "SELECT *  FROM CTR_FORMASRECEBIMENTO",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_FORMARECEBIMENTO",
            .contador = "CTR_FORMASRECEBIMENTO",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblFormasRecebimentoTaxas",
            .tabela = "CTR_FORMASRECEBIMENTO_TAXAS",
            .select = "SELECT * FROM CTR_FORMASRECEBIMENTO_TAXAS",
            .where = "WHERE ID_FORMARECEBIMENTO = :ID_FORMARECEBIMENTO",
            .chave = "ID_ITEM",
            .contador = "CTR_FORMASRECEBIMENTO_TAXAS",
            .mestre = "tblFormasRecebimento",
            .parametro = "ID_FORMARECEBIMENTO",
            .vinculo = "ID_FORMARECEBIMENTO",
            .lookups = {{"TX_CENTROCUSTO", 40, "tblCentrosCusto", "ID_CENTROCUSTO", "TX_TITULO", "ID_CENTROCUSTO"}},
        },
        {
            .nome = "tblFormasRecebimentoPrazos",
            .tabela = "CTR_FORMASRECEBIMENTO_PRAZOS",
            .select = "SELECT * FROM CTR_FORMASRECEBIMENTO_PRAZOS",
            .where = "WHERE ID_FORMARECEBIMENTO = :ID_FORMARECEBIMENTO",
            .chave = "ID_ITEM",
            .contador = "CTR_FORMASRECEBIMENTO_PRAZOS",
            .mestre = "tblFormasRecebimento",
            .parametro = "ID_FORMARECEBIMENTO",
            .vinculo = "ID_FORMARECEBIMENTO",
            .lookups = {{"TX_PRAZORECEBIMENTO", 40, "tblPrazosRecebimento", "ID_PRAZORECEBIMENTO", "TX_DESCRICAO", "ID_PRAZORECEBIMENTO"}},
        },
        {
            .nome = "tblTiposRecebimento",
            .tabela = "CTR_TIPOSRECEBIMENTO",
            .select = "SELECT *  FROM CTR_TIPOSRECEBIMENTO",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_TIPORECEBIMENTO",
            .contador = "CTR_TIPOSRECEBIMENTO",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblTiposDocumentos",
            .tabela = "CTR_TIPOSDOCUMENTOS",
            .select = "SELECT * FROM CTR_TIPOSDOCUMENTOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_TIPODOCUMENTO",
            .contador = "CTR_TIPOSDOCUMENTOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblMensagens",
            .tabela = "CTR_MENSAGENS",
            .select = "SELECT * FROM CTR_MENSAGENS",
            .order = "ORDER BY TX_MENSAGEM",
            .chave = "ID_MENSAGEM",
            .contador = "CTR_MENSAGENS",
        },
        {
            .nome = "tblAlineas",
            .tabela = "CTR_ALINEAS",
            .select = "SELECT *  FROM CTR_ALINEAS",
            .order = "ORDER BY CD_ALINEA",
            .chave = "ID_ALINEA",
            .contador = "CTR_ALINEAS",
        },
        {
            .nome = "tblFornecedores",
            .tabela = "CTR_FORNECEDORES",
            .select = "SELECT * FROM CTR_FORNECEDORES",
            .chave = "ID_FORNECEDOR",
            .contador = "CTR_FORNECEDORES",
            .padroes = {valor("TP_SITUACAO", "A"), agora("DT_CADASTRO")},
            .numeracao = Numeracao::Sempre,
            .colunaNumero = "CD_FORNECEDOR",
            .contadorNumero = "CTR_FORNECEDORES",
        },
        {
            .nome = "tblFornecedoresContatos",
            .tabela = "CTR_FORNECEDORES_CONTATOS",
            .select = "SELECT * FROM CTR_FORNECEDORES_CONTATOS",
            .where = "WHERE ID_FORNECEDOR = :ID_FORNECEDOR",
            .order = "ORDER BY TP_PRINCIPAL DESC",
            .chave = "ID_CONTATO",
            .contador = "CTR_FORNECEDORES_CONTATOS",
            .mestre = "tblFornecedores",
            .parametro = "ID_FORNECEDOR",
            .vinculo = "ID_FORNECEDOR",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblFornecedoresComerciais",
            .tabela = "CTR_FORNECEDORES_COMERCIAIS",
            .select = "SELECT * FROM CTR_FORNECEDORES_COMERCIAIS",
            .where = "WHERE ID_FORNECEDOR = :ID_FORNECEDOR",
            .chave = "ID_REFERENCIA",
            .contador = "CTR_FORNECEDORES_COMERCIAIS",
            .mestre = "tblFornecedores",
            .parametro = "ID_FORNECEDOR",
            .vinculo = "ID_FORNECEDOR",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblFornecedoresBancos",
            .tabela = "CTR_FORNECEDORES_BANCOS",
            .select = "SELECT * FROM CTR_FORNECEDORES_BANCOS",
            .where = "WHERE ID_FORNECEDOR = :ID_FORNECEDOR",
            .chave = "ID_REFERENCIA",
            .contador = "CTR_FORNECEDORES_BANCOS",
            .mestre = "tblFornecedores",
            .parametro = "ID_FORNECEDOR",
            .vinculo = "ID_FORNECEDOR",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblFornecedoresProdutos",
            .tabela = "STR_PRODUTOS_FORNECEDORES",
            .select = "SELECT" "\n"
                      "STR_PRODUTOS.TX_DESCRICAO," "\n"
                      "STR_PRODUTOS_FORNECEDORES.*" "\n"
                      "FROM STR_PRODUTOS_FORNECEDORES,STR_PRODUTOS",
            .where = "WHERE" "\n"
                      "STR_PRODUTOS_FORNECEDORES.ID_PRODUTO = STR_PRODUTOS.ID_PRODUTO" "\n"
                      "AND ID_FORNECEDOR = :ID_FORNECEDOR",
            .order = "ORDER BY STR_PRODUTOS.TX_DESCRICAO",
            .padroes = {corrente("ID_FORNECEDOR", "tblFornecedores.ID_FORNECEDOR")},
            .mestre = "tblFornecedores",
            .parametro = "ID_FORNECEDOR",
            .mestrePrimeiro = true,
            .obrigatorios = {"ID_PRODUTO", "ID_FORNECEDOR"},
        },
        // ---- payables and treasury
        {
            .nome = "tblPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT * FROM CTR_PAGAMENTOS",
            .where = "WHERE TP_PAGAMENTO = 'R'",
            .order = "ORDER BY DT_VENCIMENTO",
            .chave = "ID_PAGAMENTO",
            .contador = "CTR_PAGAMENTOS",
            .padroes = {valor("TP_PAGAMENTO", "R"), valor("TP_SITUACAO", "A"), hoje("DT_LANCAMENTO"),
                        valor("TP_CONFERIDO", "N"), valor("TP_APROVADO", "N"), valor("TP_CONTABILIZAR", "N"),
                        valor("TP_CUSTO", "N"), valor("TP_LIBERADO", "N"), valor("TP_COBRANCA", "N"),
                        valor("TP_NOTAFISCAL", "N"), valor("TP_LANCAMENTO", "CTR")},
            .calculados = {{"TX_EXTENSO", Calculado::Tipo::Texto, 150}},
        },
        {
            .nome = "tblFornecedoresPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT * FROM CTR_PAGAMENTOS",
            .where = "WHERE ID_CONTA_CREDITO = :ID_PLANOCONTA",
            .mestre = "tblFornecedores",
            .parametro = "ID_PLANOCONTA",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblChequesPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT * FROM CTR_PAGAMENTOS",
            .where = "WHERE ID_CHEQUE = :ID_CHEQUE",
            .chave = "ID_PAGAMENTO",
            .mestre = "tblCheques",
            .parametro = "ID_CHEQUE",
            .vinculo = "ID_CHEQUE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblContratosPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT * FROM CTR_PAGAMENTOS",
            .where = "WHERE TP_PAGAMENTO = 'R'" "\n"
                     "AND ID_LANCAMENTO = :ID_CONTRATO" "\n"
                     "AND TP_LANCAMENTO = 'CNF'",
            .order = "ORDER BY DT_VENCIMENTO",
            .chave = "ID_PAGAMENTO",
            .mestre = "tblContratosFornecedores",
            .parametro = "ID_CONTRATO",
        },
        {
            .nome = "tblCaixaPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT" "\n"
                      "ID_PAGAMENTO," "\n"
                      "DT_PAGAMENTO," "\n"
                      "ID_CONTA_CREDITO," "\n"
                      "ID_CONTA_DEBITO," "\n"
                      "ID_TIPOPAGAMENTO," "\n"
                      "ID_CONTA_DESPESA," "\n"
                      "TX_DESCRICAO," "\n"
                      "VL_PAGAMENTO" "\n"
                      "FROM CTR_PAGAMENTOS",
            .where = "WHERE ID_CONTA_DEBITO = :ID_PLANOCONTA" "\n"
                     "AND DT_PAGAMENTO = :DT_MOVIMENTO",
            .order = "ORDER BY ID_CONTA_CREDITO",
            .mestre = "tblCaixa",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblBancarioPagamentos",
            .tabela = "CTR_PAGAMENTOS",
            .select = "SELECT" "\n"
                      "ID_PAGAMENTO," "\n"
                      "DT_PAGAMENTO," "\n"
                      "DT_DEBITO," "\n"
                      "ID_CONTA_CREDITO," "\n"
                      "ID_CONTA_DEBITO," "\n"
                      "ID_TIPOPAGAMENTO," "\n"
                      "ID_CONTA_DESPESA," "\n"
                      "TX_DESCRICAO," "\n"
                      "VL_PAGAMENTO," "\n"
                      "ID_CHEQUE" "\n"
                      "FROM CTR_PAGAMENTOS",
            .where = "WHERE ID_CONTA_DEBITO = :ID_PLANOCONTA" "\n"
                     "AND DT_DEBITO = :DT_MOVIMENTO",
            .mestre = "tblBancario",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblPagamentosCheques",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE ID_PAGAMENTO = :ID_PAGAMENTO",
            .chave = "ID_RECEBIMENTO",
            .mestre = "tblPagamentos",
            .parametro = "ID_PAGAMENTO",
            .vinculo = "ID_PAGAMENTO",
        },
        {
            .nome = "tblPagamentosCustos",
            .tabela = "CTR_PAGAMENTOS_CUSTOS",
            .select = "SELECT * FROM CTR_PAGAMENTOS_CUSTOS",
            .where = "WHERE ID_PAGAMENTO = :ID_PAGAMENTO",
            .chave = "ID_CUSTO",
            .contador = "CTR_PAGAMENTOS_CUSTOS",
            .mestre = "tblPagamentos",
            .parametro = "ID_PAGAMENTO",
            .vinculo = "ID_PAGAMENTO",
        },
        {
            .nome = "tblContratosFornecedores",
            .tabela = "CTR_CONTRATOS_FORNECEDORES",
            .select = "SELECT * FROM CTR_CONTRATOS_FORNECEDORES",
            .chave = "ID_CONTRATO",
            .contador = "CTR_CONTRATOS_FORNECEDORES",
        },
        {
            .nome = "tblPrazosPagamento",
            .tabela = "CTR_PRAZOSPAGAMENTO",
            .select = "SELECT * FROM CTR_PRAZOSPAGAMENTO",
            .where = "WHERE TP_PRAZO = 'P' OR TP_PRAZO = 'F'",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_PRAZOPAGAMENTO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblPrazosPagamentoParc",
            .tabela = "CTR_PRAZOSPAGAMENTO",
            .select = "SELECT * FROM CTR_PRAZOSPAGAMENTO",
            .where = "WHERE TP_PRAZO = 'P'",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_PRAZOPAGAMENTO",
            .contador = "CTR_PRAZOSPAGAMENTO",
            .padroes = {valor("TP_PRAZO", "P"), valor("TP_SITUACAO", "A"), valor("NR_PARCELAS", 1), valor("NR_PRAZO_1", 1)},
        },
        {
            .nome = "tblPrazosPagamentoFixo",
            .tabela = "CTR_PRAZOSPAGAMENTO",
            .select = "SELECT * FROM CTR_PRAZOSPAGAMENTO",
            .where = "WHERE TP_PRAZO = 'F'",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_PRAZOPAGAMENTO",
            .contador = "CTR_PRAZOSPAGAMENTO",
            .padroes = {valor("TP_PRAZO", "F"), valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblFormasPagamento",
            .tabela = "CTR_FORMASPAGAMENTO",
            .select = "SELECT *  FROM CTR_FORMASPAGAMENTO",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_FORMAPAGAMENTO",
            .contador = "CTR_FORMASPAGAMENTO",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblTiposPagamento",
            .tabela = "CTR_TIPOSPAGAMENTO",
            .select = "SELECT *  FROM CTR_TIPOSPAGAMENTO",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_TIPOPAGAMENTO",
            .contador = "CTR_TIPOSPAGAMENTO",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblContasBancarias",
            .tabela = "CTR_CONTASBANCARIAS",
            .select = "SELECT * FROM CTR_CONTASBANCARIAS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_CONTABANCARIA",
            .contador = "CTR_CONTASBANCARIAS",
            .padroes = {valor("TP_SITUACAO", "A"), valor("TP_DOCUMENTO", "S"), valor("CD_DOCUMENTO", "00000"),
                        valor("TP_IMPRESSAO_CHEQUES", "W")},
        },
        {
            .nome = "tblCheques",
            .tabela = "CTR_CHEQUES",
            .select = "SELECT * FROM CTR_CHEQUES",
            .where = "WHERE ID_CONTABANCARIA = :ID_CONTABANCARIA",
            .order = "ORDER BY CD_CHEQUE",
            .chave = "ID_CHEQUE",
            .contador = "CTR_CHEQUES",
            .padroes = {valor("TP_SITUACAO", "A"), hoje("DT_EMISSAO"), hoje("DT_VENCIMENTO")},
            .mestre = "tblContasBancarias",
            .parametro = "ID_CONTABANCARIA",
            .vinculo = "ID_CONTABANCARIA",
            .calculados = {{"TX_EXTENSO", Calculado::Tipo::Texto, 150}, {"TX_CONTABANCARIA", Calculado::Tipo::Texto, 60}},
        },
        {
            .nome = "tblBancarioEmitidos",
            .tabela = "CTR_CHEQUES",
            .select = "SELECT * FROM CTR_CHEQUES",
            .where = "WHERE ID_CONTABANCARIA = :ID_CONTABANCARIA" "\n"
                     "AND DT_EMISSAO = :DT_MOVIMENTO",
            .order = "ORDER BY CD_CHEQUE",
            .mestre = "tblBancario",
            .parametro = "ID_CONTABANCARIA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblBancarioCompensados",
            .tabela = "CTR_CHEQUES",
            .select = "SELECT * FROM CTR_CHEQUES",
            .where = "WHERE ID_CONTABANCARIA = :ID_CONTABANCARIA" "\n"
                     "AND DT_COMPENSACAO = :DT_MOVIMENTO",
            .order = "ORDER BY CD_CHEQUE",
            .mestre = "tblBancario",
            .parametro = "ID_CONTABANCARIA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblBancario",
            .tabela = "CTR_BANCARIO",
            .select = "SELECT * FROM CTR_BANCARIO",
            .where = "WHERE ID_CONTABANCARIA = :ID_CONTABANCARIA",
            .order = "ORDER BY DT_MOVIMENTO",
            .chave = "ID_MOVIMENTO",
            .contador = "CTR_BANCARIO",
            .padroes = {valor("TP_SITUACAO", "A")},
            .mestre = "tblContasBancarias",
            .parametro = "ID_CONTABANCARIA",
            .vinculo = "ID_CONTABANCARIA",
            .calculados = {{"ID_PLANOCONTA", Calculado::Tipo::Inteiro, 0}},
        },
        {
            .nome = "tblContasCaixa",
            .tabela = "CTR_CONTASCAIXA",
            .select = "SELECT * FROM  CTR_CONTASCAIXA",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_CONTACAIXA",
            .contador = "CTR_CONTASCAIXA",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblCaixa",
            .tabela = "CTR_CAIXA",
            .select = "SELECT * FROM CTR_CAIXA",
            .where = "WHERE ID_CONTACAIXA = :ID_CONTACAIXA",
            .order = "ORDER BY DT_MOVIMENTO",
            .chave = "ID_MOVIMENTO",
            .contador = "CTR_CAIXA",
            .padroes = {valor("TP_SITUACAO", "A")},
            .mestre = "tblContasCaixa",
            .parametro = "ID_CONTACAIXA",
            .vinculo = "ID_CONTACAIXA",
            .calculados = {{"ID_PLANOCONTA", Calculado::Tipo::Inteiro, 0}},
        },
        {
            .nome = "tblCaixaRecebimentos",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE ID_CONTA_CREDITO = :ID_PLANOCONTA" "\n"
                     "AND DT_RECEBIMENTO = :DT_MOVIMENTO",
            .mestre = "tblCaixa",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblBancarioRecebimentos",
            .tabela = "CTR_RECEBIMENTOS",
            .select = "SELECT * FROM CTR_RECEBIMENTOS",
            .where = "WHERE ID_CONTA_CREDITO = :ID_PLANOCONTA" "\n"
                     "AND DT_CREDITO = :DT_MOVIMENTO",
            .mestre = "tblBancario",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblTransferencias",
            .tabela = "CTR_TRANSFERENCIAS",
            .select = "SELECT * FROM CTR_TRANSFERENCIAS",
            .chave = "ID_TRANSFERENCIA",
            .contador = "CTR_TRANSFERENCIAS",
        },
        {
            .nome = "tblChequesTransferencias",
            .tabela = "CTR_TRANSFERENCIAS",
            .select = "SELECT * FROM CTR_TRANSFERENCIAS",
            .where = "WHERE ID_CHEQUE = :ID_CHEQUE",
            .chave = "ID_TRANSFERENCIA",
            .contador = "CTR_TRANSFERENCIAS",
            .padroes = {corrente("DT_TRANSFERENCIA", "tblCheques.DT_EMISSAO"),
                        corrente("ID_CONTA_DEBITO", "tblContasBancarias.ID_PLANOCONTA")},
            .mestre = "tblCheques",
            .parametro = "ID_CHEQUE",
            .vinculo = "ID_CHEQUE",
            .mestrePrimeiro = true,
        },
        {
            .nome = "tblCaixaTransferencias",
            .tabela = "CTR_TRANSFERENCIAS",
            .select = "SELECT" "\n"
                      "ID_TRANSFERENCIA," "\n"
                      "DT_TRANSFERENCIA," "\n"
                      "TX_DESCRICAO," "\n"
                      "ID_CONTA_CREDITO," "\n"
                      "ID_CONTA_DEBITO," "\n"
                      "ID_FORMAPAGAMENTO," "\n"
                      "VL_TRANSFERENCIA" "\n"
                      "FROM CTR_TRANSFERENCIAS",
            .where = "WHERE (ID_CONTA_DEBITO = :ID_PLANOCONTA OR ID_CONTA_CREDITO = :ID_PLANOCONTA)" "\n"
                     "AND DT_TRANSFERENCIA = :DT_MOVIMENTO",
            .mestre = "tblCaixa",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblBancarioTransferencias",
            .tabela = "CTR_TRANSFERENCIAS",
            .select = "SELECT" "\n"
                      "ID_TRANSFERENCIA," "\n"
                      "DT_TRANSFERENCIA," "\n"
                      "TX_DESCRICAO," "\n"
                      "ID_CONTA_CREDITO," "\n"
                      "ID_CONTA_DEBITO," "\n"
                      "ID_FORMAPAGAMENTO," "\n"
                      "VL_TRANSFERENCIA" "\n"
                      "FROM CTR_TRANSFERENCIAS",
            .where = "WHERE (ID_CONTA_DEBITO = :ID_PLANOCONTA OR ID_CONTA_CREDITO = :ID_PLANOCONTA)" "\n"
                     "AND DT_TRANSFERENCIA = :DT_MOVIMENTO",
            .mestre = "tblBancario",
            .parametro = "ID_PLANOCONTA,DT_MOVIMENTO",
            .carimbos = Carimbos::Nenhum,
            .somenteLeitura = true,
        },
        {
            .nome = "tblFinanciamentos",
            .tabela = "CTR_FINANCIAMENTOS",
            .select = "SELECT * FROM CTR_FINANCIAMENTOS",
            .order = "ORDER BY TX_DESCRICAO",
            .chave = "ID_FINANCIAMENTO",
            .contador = "CTR_FINANCIAMENTOS",
            .padroes = {valor("TP_SITUACAO", "A")},
        },
        {
            .nome = "tblCarteiras",
            .tabela = "CTR_CARTEIRAS",
            .select = "SELECT * FROM CTR_CARTEIRAS ORDER BY CD_CARTEIRA",
            .chave = "ID_CARTEIRA",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblRemessas",
            .tabela = "CTR_REMESSAS",
            .select = "SELECT * FROM CTR_REMESSAS",
            .where = "WHERE ID_CONTABANCARIA = :ID_CONTABANCARIA",
            .chave = "ID_REMESSA",
            .contador = "CTR_REMESSAS",
            .padroes = {usuario("ID_USUARIO"), corrente("ID_CONTABANCARIA", "tblContasBancarias.ID_CONTABANCARIA"),
                        agora("DT_CRIACAO")},
            .mestre = "tblContasBancarias",
            .parametro = "ID_CONTABANCARIA",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblPatrimonio",
            .tabela = "CTR_PATRIMONIO",
            .select = "SELECT * FROM CTR_PATRIMONIO",
            .order = "ORDER BY TX_DESCRICAO",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblPatrimonioHistorico",
            .tabela = "CTR_PATRIMONIO_HISTORICO",
            .select = "SELECT * FROM CTR_PATRIMONIO_HISTORICO",
            .order = "ORDER BY DT_ENTRADA",
            .carimbos = Carimbos::Nenhum,
        },
        {
            .nome = "tblPatrimonioManutencao",
            .tabela = "CTR_PATRIMONIO_MANUTENCAO",
            .select = "SELECT * FROM CTR_PATRIMONIO_MANUTENCAO",
            .order = "ORDER BY DT_MANUTENCAO",
            .carimbos = Carimbos::Nenhum,
        },
    };
}

// Hooks belong to a dataset and not to its table: a post through tblContratosRecebimentos does not
// run the rules attached to tblRecebimentos, though both use CTR_RECEBIMENTOS. In this body
// regras(...) is a member function, while regras:: in the handlers is a namespace; the language
// ignores functions when it looks up a name before ::, so the two do not clash.
TdtmController::TdtmController(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro)
    : ModuloDados("dtmController", conexao, servicos, registro) {
    // Must come before the hooks, which address the datasets by name. The temporary list lives
    // until the loop ends, and the non-const reference lets each declaration be moved out instead
    // of copied.
    for (DefinicaoDataset& d : definicoes()) adicionar(std::move(d));
    // Wraps a member function as a callable for the hook lists. f is captured by value because the
    // parameter is gone when a hook finally runs. this is captured as a bare pointer, so the hooks
    // stay valid only while this module object exists at the same address.
    auto liga = [this](void (TdtmController::*f)(Dataset&)) { return [this, f](Dataset& ds) { (this->*f)(ds); }; };
    regras("tblClientes").antesPostar.push_back(liga(&TdtmController::tblClientesBeforePost));
    // The two delete rules work as a pair: the first notes the account number while the row still
    // exists, the second removes that account. A dataset given one of them needs the other too.
    regras("tblClientes").antesExcluir.push_back(liga(&TdtmController::contaBeforeDelete));
    regras("tblClientes").aposExcluir.push_back(liga(&TdtmController::contaAfterDelete));
    regras("tblClientes").calcular.push_back(liga(&TdtmController::tblClientesCalcFields));
    regras("tblFornecedores").antesExcluir.push_back(liga(&TdtmController::contaBeforeDelete));
    regras("tblFornecedores").aposExcluir.push_back(liga(&TdtmController::contaAfterDelete));
    // TP_GRUPO has to be derived before the row is stored, because the views re-read by the
    // after-post rule filter on it.
    regras("tblPlanoContas").antesPostar.push_back(liga(&TdtmController::tblPlanoContasBeforePost));
    regras("tblPlanoContas").aposPostar.push_back(liga(&TdtmController::tblPlanoContasAfterPost));
    regras("tblCentrosCusto").aposPostar.push_back(liga(&TdtmController::tblCentrosCustoAfterPost));
    regras("tblContasReceitas").calcular.push_back(liga(&TdtmController::tblContasReceitasCalcFields));
    regras("tblContasDespesas").calcular.push_back(liga(&TdtmController::tblContasDespesasCalcFields));
    regras("tblRecebimentos").antesPostar.push_back(liga(&TdtmController::tblRecebimentosBeforePost));
    regras("tblRecebimentos").calcular.push_back(liga(&TdtmController::tblRecebimentosCalcFields));
    regras("tblClientesRecebimentos").calcular.push_back(liga(&TdtmController::tblClientesRecebimentosCalcFields));
    regras("tblContratosRecebimentos").antesPostar.push_back(liga(&TdtmController::tblContratosRecebimentosBeforePost));
    regras("tblPrazosRecebimentoParc").antesPostar.push_back(liga(&TdtmController::tblPrazosRecebimentoParcBeforePost));
    regras("tblPrazosRecebimentoFixo").antesPostar.push_back(liga(&TdtmController::tblPrazosRecebimentoFixoBeforePost));
    // Bank and cash accounts carry an ID_PLANOCONTA as customers and suppliers do, so they share
    // the same pair of delete rules.
    for (const char* conta : {"tblContasBancarias", "tblContasCaixa"}) {
        regras(conta).antesExcluir.push_back(liga(&TdtmController::contaBeforeDelete));
        regras(conta).aposExcluir.push_back(liga(&TdtmController::contaAfterDelete));
    }
    // These two rules also form a pair: the first leaves the unpaid rest in resto_, the second
    // turns it into a record of its own.
    regras("tblPagamentos").antesPostar.push_back(liga(&TdtmController::tblPagamentosBeforePost));
    regras("tblPagamentos").aposPostar.push_back(liga(&TdtmController::tblPagamentosAfterPost));
    regras("tblPagamentos").calcular.push_back(liga(&TdtmController::tblPagamentosCalcFields));
    regras("tblCheques").antesPostar.push_back(liga(&TdtmController::tblChequesBeforePost));
    regras("tblCheques").calcular.push_back(liga(&TdtmController::tblChequesCalcFields));
    // The balance is written after the post: a closed account refuses the movement before it is stored.
    regras("tblCaixa").antesPostar.push_back([this](Dataset&) { tbl("tblContasCaixa").requireActive(); });
    // Same check for bank movements, because tblBancarioAfterPost writes the balance into
    // tblContasBancarias.
    regras("tblBancario").antesPostar.push_back([this](Dataset&) { tbl("tblContasBancarias").requireActive(); });
    // Each movement dataset updates the account dataset that is its master, so the balance lands
    // on the account the movement was entered under.
    regras("tblCaixa").aposPostar.push_back(liga(&TdtmController::tblCaixaAfterPost));
    regras("tblBancario").aposPostar.push_back(liga(&TdtmController::tblBancarioAfterPost));
    // Fills ID_PLANOCONTA, which the daily payment, receipt and transfer lists bind as a
    // parameter. Without this rule those lists would have no account to select by.
    regras("tblCaixa").calcular.push_back(liga(&TdtmController::tblCaixaCalcFields));
    regras("tblBancario").calcular.push_back(liga(&TdtmController::tblBancarioCalcFields));
    regras("tblPrazosPagamentoParc").antesPostar.push_back(liga(&TdtmController::tblPrazosPagamentoParcBeforePost));
    regras("tblPrazosPagamentoFixo").antesPostar.push_back(liga(&TdtmController::tblPrazosPagamentoFixoBeforePost));
    // Runs after the post and therefore sees the TP_SITUACAO that tblRecebimentosBeforePost may
    // have changed a moment earlier.
    regras("tblRecebimentos").aposPostar.push_back(liga(&TdtmController::tblRecebimentosAfterPost));
    // Kept last, so that the module enters the registry with its datasets and hooks in place.
    registro.registrar(*this);
}

TdtmController::~TdtmController() = default;

// Opens the configuration on first use and leaves it open for later callers, who then share the
// same dataset and its current record. An open dataset is returned as it is, without a new read,
// so callers must not close it or move it while another rule is using the reference.
Dataset& TdtmController::configuracaoAberta() {
    Dataset& cfg = tbl("tblConfiguracao");
    if (!cfg.active()) cfg.open();
    return cfg;
}

// Takes the date from the services' clock, which gives both receivable calculations the same
// source for today. The const_cast lets this const method call servicos() on a non-const object;
// nothing is assigned through it here.
DateTime TdtmController::dataHoje() const { return const_cast<TdtmController*>(this)->servicos().now().date(); }

namespace {

// Bare column names, without type or address prefix. An entry added here must exist in the
// customer table in three forms, for example TX_CIDADE, TX_COB_CIDADE and TX_ENT_CIDADE, since
// copiarEndereco reads the first and writes one of the others.
const char* const kColunasEndereco[] = {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "ESTADO", "CEP"};

// Builds a real column name from a bare one: NUMERO gets NR_ and the other names get TX_, followed
// by the address prefix. So NUMERO with COB_ gives NR_COB_NUMERO, and CEP with an empty prefix
// gives TX_CEP, the column of the main address.
std::string coluna(const char* nome, const std::string& prefixo) {
    // The copy into a std::string makes the comparison below work on characters; comparing the
    // const char* with a literal would compare addresses.
    const std::string n = nome;
    // The parentheses are needed because + binds tighter than the conditional operator. Without
    // them NUMERO would yield just NR_, with prefix and name lost.
    return (n == "NUMERO" ? "NR_" : "TX_") + prefixo + n;
}

// Copies the main address over the one that destino selects, column by column. Empty source
// columns are written too, so no part of an earlier address remains mixed with the new one.
void copiarEndereco(Dataset& ds, const std::string& destino) {
    for (const char* c : kColunasEndereco) ds.setValue(coluna(c, destino), ds.value(coluna(c, "")));
}

// Turns an empty string into an empty Value, so that a calculated or derived column without
// content reads as null instead of as a text of length zero.
Value texto(const std::string& s) { return s.empty() ? Value() : Value(s); }

}  // namespace

// While a flag is S, the billing or delivery address is written again from the main address at
// each post. A later change of the main address is therefore carried along, and anything typed
// into the copied columns is replaced. With another flag value the separate address stays as
// entered. Both flags start as S through the padroes of tblClientes.
void TdtmController::tblClientesBeforePost(Dataset& ds) {
    if (ds.value("TP_COB_PRINCIPAL").asString() == "S") copiarEndereco(ds, "COB_");
    if (ds.value("TP_ENT_PRINCIPAL").asString() == "S") copiarEndereco(ds, "ENT_");
}

// Remembers the account of the row about to go, since the after-delete rule can no longer read it
// from there. The member is assigned on both branches: a dataset without the column stores an
// empty Value, which also clears a number left by an earlier delete that did not finish. Four
// datasets share this one slot, so a second such delete must not start between a before hook and
// its after hook.
void TdtmController::contaBeforeDelete(Dataset& ds) {
    contaExcluida_ = ds.hasField("ID_PLANOCONTA") ? ds.value("ID_PLANOCONTA") : Value();
}

// Deletes the chart-of-accounts row that belonged to the deleted customer, supplier, bank account
// or cash account. It works from the number kept by contaBeforeDelete and ignores its dataset
// argument, whose current row is already a different one or none.
void TdtmController::contaAfterDelete(Dataset&) {
    const Value conta = contaExcluida_;
    // Cleared before the work below, so the number cannot serve a second time even if opening or
    // deleting fails.
    contaExcluida_ = Value();
    // An owner without an account leaves the chart of accounts untouched.
    if (conta.isNull()) return;
    Dataset& pc = tbl("tblPlanoContas");
    // The chart may not have been opened yet. It is opened here on demand and stays open
    // afterwards.
    if (!pc.active()) pc.open();
    // deleteRecord acts on the current row, so it may run only after locate has found the account.
    // When the account is not there, nothing is deleted and no error is raised.
    if (pc.locate("ID_PLANOCONTA", conta)) pc.deleteRecord();
}

// Fills the four columns declared as calculados of tblClientes from stored ones. The formats live
// in the regras functions; this rule supplies their inputs and turns empty results for
// inscription, full name and marital status into null.
void TdtmController::tblClientesCalcFields(Dataset& ds) {
    ds.setValue("TX_INSCRICAO", texto(regras::inscricao(ds.value("TX_IM").asString(), ds.value("TX_IE").asString())));
    ds.setValue("TX_NOME_COMPLETO",
                texto(regras::nomeCompleto(ds.value("TX_NOME").asString(), ds.value("TX_FANTASIA").asString())));
    // The number is passed as an integer, so an empty NR_NUMERO reaches the rule as zero and not
    // as a missing value.
    ds.setValue("TX_ENDERECO_COMPLETO",
                regras::enderecoCompleto(ds.value("TX_ENDERECO").asString(), ds.value("NR_NUMERO").asInt64(),
                                         ds.value("TX_COMPLEMENTO").asString()));
    ds.setValue("TX_ESTADOCIVIL", texto(regras::estadoCivil(ds.value("TP_ESTADOCIVIL").asString())));
}

// Derives TP_GRUPO from the classification code and the four group prefixes in the configuration,
// replacing whatever the record held. The account views depend on the result: tblContasDebito
// selects group A, tblContasCredito P, tblContasReceitas R and tblContasDespesas D. When the rule
// gives no group, the column becomes null and the account appears in none of these four. Changing
// a prefix in the configuration does not touch stored accounts; each is regrouped at its next
// post.
void TdtmController::tblPlanoContasBeforePost(Dataset& ds) {
    Dataset& cfg = configuracaoAberta();
    // The prefixes are matched by position: assets, liabilities, revenues, expenses. As they are
    // all strings, a swapped pair would still compile and would put accounts in the wrong group.
    const regras::PrefixosGrupo p{cfg.value("CD_CONTA_ATIVO").asString(), cfg.value("CD_CONTA_PASSIVO").asString(),
                                  cfg.value("CD_CONTA_RECEITAS").asString(), cfg.value("CD_CONTA_DESPESAS").asString()};
    ds.setValue("TP_GRUPO", texto(regras::grupoConta(ds.value("CD_CLASSIFICACAO").asString(), p)));
}

// Brings the chart and five views of the same table up to date after a post. The views hold their
// own result sets, so a new title, group or situation would stay unseen in them until they were
// read again.
void TdtmController::tblPlanoContasAfterPost(Dataset&) {
    // Needs no check for an open dataset, because this rule runs as a result of a post on this
    // very one.
    tbl("tblPlanoContas").refresh();
    for (const char* v : {"tblContasDebito", "tblContasCredito", "tblContasCorrente", "tblContasDespesas", "tblContasReceitas"}) {
        Dataset& d = tbl(v);
        // A closed view is skipped and not opened; it reads the current rows whenever it is
        // opened.
        if (d.active()) d.refresh();
    }
}

// The dataset is filtered on TP_SITUACAO 'A' and sorted by classification. Reading it again
// removes a centre that was just set to another situation and puts a recoded one in its proper
// place.
void TdtmController::tblCentrosCustoAfterPost(Dataset&) { tbl("tblCentrosCusto").refresh(); }

// Joins title and classification code into one display text. The title goes first in the call;
// both arguments are strings, so a swap would go unnoticed by the compiler.
void TdtmController::tblContasReceitasCalcFields(Dataset& ds) {
    ds.setValue("TX_TITULO_RECEITA", regras::tituloComClassificacao(ds.value("TX_TITULO").asString(),
                                                                    ds.value("CD_CLASSIFICACAO").asString()));
}

// Uses the same function as the revenue accounts, so both lists show their titles in one format. A
// change of that format belongs in regras::tituloComClassificacao and not here.
void TdtmController::tblContasDespesasCalcFields(Dataset& ds) {
    ds.setValue("TX_TITULO_DESPESA", regras::tituloComClassificacao(ds.value("TX_TITULO").asString(),
                                                                    ds.value("CD_CLASSIFICACAO").asString()));
}

// Completes a receivable before it is stored: credit date, situation and origin. It works on the
// record's own columns, so it needs no other dataset to be open.
void TdtmController::tblRecebimentosBeforePost(Dataset& ds) {
    // The bank day list selects receipts by DT_CREDITO, while the cash list uses DT_RECEBIMENTO.
    // Without this copy a receipt entered with one date would be missing from the bank list. A
    // credit date already typed is kept, and with neither date given the column stays empty.
    if (ds.value("DT_CREDITO").isNull()) ds.setValue("DT_CREDITO", ds.value("DT_RECEBIMENTO"));
    const std::string situacao = ds.value("TP_SITUACAO").asString();
    // Filled by position: received, document, discount, fine, interest. The five share one type,
    // so the order has to match the declaration of ValoresLiquidacao; a swap would compile and
    // give a wrong situation.
    const regras::ValoresLiquidacao v{ds.value("VL_RECEBIMENTO").asCurrency(), ds.value("VL_DOCUMENTO").asCurrency(),
                                      ds.value("VL_DESCONTO").asCurrency(), ds.value("VL_MULTA").asCurrency(),
                                      ds.value("VL_JUROS").asCurrency()};
    // The present situation is an input as well, so the rule can keep it. The amounts come from
    // the record as it is about to be stored, including edits not yet saved.
    const std::string nova = regras::situacaoRecebimento(situacao, ds.value("TP_PRIORIDADE").asString(), v);
    // Written only on a real change, so the column is not touched when the situation stays the
    // same.
    if (nova != situacao) ds.setValue("TP_SITUACAO", nova);
    // A receivable with no origin, either empty or zero, becomes its own origin. One that already
    // names an origin, such as a contract, keeps it. The line relies on ID_RECEBIMENTO having its
    // value by the time this hook runs.
    if (ds.value("ID_LANCAMENTO").asInt64() == 0) ds.setValue("ID_LANCAMENTO", ds.value("ID_RECEBIMENTO"));
}

// Works out what a receivable is worth today: days late, discount, interest, fine, amount due and
// tax. The results depend on the current date and the configuration, which is why they are
// calculated columns and have to be filled again for a later day.
void TdtmController::tblRecebimentosCalcFields(Dataset& ds) {
    const Currency recebido = ds.value("VL_RECEBIMENTO").asCurrency();
    // The amount in words is that of the sum received, not of the document or the amount due.
    ds.setValue("TX_EXTENSO", regras::extensoRecebimento(recebido));
    // This opens the configuration if needed, so showing a receivable may cause a read of
    // CTR_CONFIGURACAO the first time.
    Dataset& cfg = configuracaoAberta();
    // Interest and fine rates come from the configuration's PR_JUROS and PR_MULTA, not from the
    // PR_BOLETO_ columns that padroes fills in the receivable. A change in the configuration
    // therefore alters the amounts shown for existing receivables too. Only the fixed discount is
    // taken from the record.
    const regras::CalculoRecebimento c = regras::calcularRecebimento(
        dataHoje(), ds.value("DT_VENCIMENTO").asDateTime(), ds.value("VL_DOCUMENTO").asCurrency(),
        ds.value("VL_BOLETO_DESCONTO_FIXO").asCurrency(), cfg.value("PR_JUROS").asFloat(), cfg.value("PR_MULTA").asFloat());
    ds.setValue("PR_IMPOSTO", c.prImposto);
    // The calculation is done in Currency and converted here, once it is finished, because the
    // columns are declared as Numero. Keep further arithmetic before this point, so that it does
    // not pick up floating-point error.
    ds.setValue("VL_IMPOSTO", c.imposto.toDouble());
    ds.setValue("NR_DIAS_ATRASO", c.diasAtraso);
    ds.setValue("VL_DESCONTO_ATUAL", c.descontoAtual.toDouble());
    ds.setValue("VL_JUROS_ATUAL", c.jurosAtual.toDouble());
    ds.setValue("VL_MULTA_ATUAL", c.multaAtual.toDouble());
    ds.setValue("VL_DEVIDO", c.devido.toDouble());
}

// Shows the debt of each receivable of the current customer. The rates are the constants
// TaxaJurosDia and TaxaMulta and not those of the configuration, so the figures for one receivable
// need not equal those of tblRecebimentosCalcFields. The dataset is read-only; just the calculated
// columns are filled.
void TdtmController::tblClientesRecebimentosCalcFields(Dataset& ds) {
    const regras::CalculoDebito c = regras::calcularDebito(dataHoje(), ds.value("DT_VENCIMENTO").asDateTime(),
                                                           ds.value("VL_DOCUMENTO").asCurrency(), TaxaJurosDia, TaxaMulta);
    ds.setValue("NR_DIAS_ATRASO", c.diasAtraso);
    ds.setValue("VL_CALCULO_JUROS", c.juros.toDouble());
    ds.setValue("VL_CALCULO_MULTA", c.multa.toDouble());
    ds.setValue("VL_CALCULO_DEBITO", c.debito.toDouble());
}

// Fills an instalment from the customer and the contract at each post, edits included, so values
// typed into these columns through this dataset are replaced. Amount and due date are not among
// them and stay as entered. The rules of tblRecebimentosBeforePost do not run for this dataset.
void TdtmController::tblContratosRecebimentosBeforePost(Dataset& ds) {
    // Both sources must be open: an instalment is never stored without its accounts.
    Dataset& clientes = tbl("tblClientes");
    // Both checks stand before the first setValue, so a refused instalment has not been half
    // filled.
    clientes.requireActive();
    Dataset& contrato = tbl("tblContratosClientes");
    contrato.requireActive();
    // The account debited is that of the current customer. The contract is not asked for its
    // customer here, so tblClientes has to stand on the one the contract belongs to before an
    // instalment is posted.
    ds.setValue("ID_CONTA_DEBITO", clientes.value("ID_PLANOCONTA"));
    // Shortens the copies below; the destination column comes first and the contract's column
    // second. The values pass as Value, so an empty contract column gives an empty instalment
    // column.
    auto copia = [&](const char* destino, const char* origem) { ds.setValue(destino, contrato.value(origem)); };
    copia("ID_CONTA_RECEITA", "ID_CONTA_RECEITA");
    copia("ID_CENTROCUSTO", "ID_CENTROCUSTO");
    // One of two copies whose names differ: the contract's form of receipt is what the receivable
    // calls its form of credit.
    copia("ID_FORMA_CREDITO", "ID_FORMARECEBIMENTO");
    copia("ID_TIPODOCUMENTO", "ID_TIPODOCUMENTO");
    // Instalments bear the start date of the contract as their issue date, whatever day they are
    // generated or edited.
    copia("DT_EMISSAO", "DT_INICIO");
    copia("TX_DESCRICAO", "TX_DESCRICAO");
}

namespace {
// A bound is written only when the typed value (empty read as zero) is outside it.
void limitar(Dataset& ds, const char* coluna, int64_t (*limite)(int64_t)) {
    // An empty column takes part as zero. If the bound function turns 0 into 1, an empty column is
    // stored as 1; if it leaves 0 alone, the column stays empty, because the comparison below
    // finds no difference.
    const int64_t v = ds.value(coluna).asInt64();
    const int64_t l = limite(v);
    if (l != v) ds.setValue(coluna, l);
}
}  // namespace

// Keeps the number of instalments and the first term within the bounds set in regras. Values
// outside are corrected without an error, so the user finds the bounded value after the post. New
// records start with 1 in both columns through padroes.
void TdtmController::tblPrazosRecebimentoParcBeforePost(Dataset& ds) {
    limitar(ds, "NR_PARCELAS", regras::limitarParcelasRecebimento);
    limitar(ds, "NR_PRAZO_1", regras::limitarPrazo);
}

// A fixed term has a day instead of a number of instalments, so that column is the one bounded.
// This dataset declares no default for it: a day left blank goes through the same bound as zero.
void TdtmController::tblPrazosRecebimentoFixoBeforePost(Dataset& ds) {
    limitar(ds, "NR_DIA", regras::limitarDia);
}

// Payables have their own bound for the number of instalments but share the bound for the first
// term with receivables. A change to limitarPrazo therefore affects both sides.
void TdtmController::tblPrazosPagamentoParcBeforePost(Dataset& ds) {
    limitar(ds, "NR_PARCELAS", regras::limitarParcelasPagamento);
    limitar(ds, "NR_PRAZO_1", regras::limitarPrazo);
}

// Uses the same day bound as the receivable terms, so both kinds of fixed term accept the same
// range.
void TdtmController::tblPrazosPagamentoFixoBeforePost(Dataset& ds) {
    limitar(ds, "NR_DIA", regras::limitarDia);
}

// Sets the situation of a payable and splits it when just part was paid. Suppose the document is
// 100, there is no discount, 40 was paid and the rule returns a rest of 60. This record is then
// stored with a document value of 40, fully covered by its payment, while the 60 waits in resto_
// for tblPagamentosAfterPost.
void TdtmController::tblPagamentosBeforePost(Dataset& ds) {
    // Drops the rest of an earlier post that failed before its after hook ran; otherwise that rest
    // would be added to the next payable stored.
    resto_.reset();
    const Currency pago = ds.value("VL_PAGAMENTO").asCurrency();
    const std::string situacao = ds.value("TP_SITUACAO").asString();
    // Decided from the present situation and the amount paid alone; the document value plays no
    // part, so a partial payment is judged in the same way as a full one.
    const std::string nova = regras::situacaoPagamento(situacao, pago);
    if (nova != situacao) ds.setValue("TP_SITUACAO", nova);

    // Has to be computed before VL_DOCUMENTO is overwritten below. Once the document value equals
    // the payment, the original amount is no longer in the record.
    const Currency resto = regras::restoPagamentoParcial(ds.value("VL_DOCUMENTO").asCurrency(),
                                                         ds.value("VL_DESCONTO").asCurrency(), pago);
    // No rest means no split: the record is stored with its description and document value
    // unchanged, and resto_ stays empty.
    if (resto == Currency()) return;
    // Changed before the columns are collected, so the paid record and the one holding the rest
    // get the same marked description.
    ds.setValue("TX_DESCRICAO", regras::descricaoPagamentoParcial(ds.value("TX_DESCRICAO").asString()));
    // The paid record now accounts for the paid part alone. Together with the rest kept in r, no
    // part of the debt is counted twice.
    ds.setValue("VL_DOCUMENTO", pago.toDouble());
    Resto r;
    r.valor = resto;
    // These values are read now because the after-post rule moves on to a new record, from which
    // they could not be read. The list carries ID_LANCAMENTO and TP_LANCAMENTO, so the rest stays
    // tied to the same origin, such as a supplier contract. Payment date and amount are left out
    // on purpose of the split: the new record must start unpaid. A new column that should follow
    // the debt has to be added here.
    for (const char* c : {"ID_CONTA_CREDITO", "ID_CONTA_DESPESA", "ID_CENTROCUSTO", "TX_DESCRICAO", "DT_EMISSAO",
                          "DT_LANCAMENTO", "ID_TIPODOCUMENTO", "CD_CREDITO", "ID_FORMA_CREDITO", "ID_LANCAMENTO",
                          "TP_LANCAMENTO"})
        r.copias.emplace_back(c, ds.value(c));
    // The pair holds a target name and a value from a different column, so the original due date
    // does not pass to the rest.
    r.copias.emplace_back("DT_VENCIMENTO", ds.value("DT_PAGAMENTO"));
    // Assigned as the last step, when the data is complete. A filled resto_ is the signal on which
    // the after-post rule acts.
    resto_ = std::move(r);
}

// The rest of a partial payment becomes a new open payable, due on the payment date.
void TdtmController::tblPagamentosAfterPost(Dataset& ds) {
    // The usual case: the payable was paid in full, not paid at all, or is itself the record that
    // holds a rest.
    if (!resto_) return;
    // Moved into a local because the post below enters both payable hooks again, and the first
    // thing tblPagamentosBeforePost does is to clear resto_.
    const Resto r = std::move(*resto_);
    // Moving from an optional leaves it engaged, so it has to be emptied explicitly. Otherwise the
    // test at the top would still find a rest.
    resto_.reset();
    // Leaves the paid record, which is already stored, and starts a new one in the same dataset.
    // The assignments below include DT_LANCAMENTO and TP_LANCAMENTO, so the original's values take
    // the place of the declared defaults, today and CTR.
    ds.append();
    ds.setValue("VL_DOCUMENTO", r.valor.toDouble());
    for (const auto& [coluna, v] : r.copias) ds.setValue(coluna, v);
    // A nested post: the new record goes through tblPagamentosBeforePost and this method as well.
    // The nesting ends there as long as restoPagamentoParcial returns zero for a record without a
    // payment, a condition to keep when that rule is changed.
    ds.post();
}

// Writes the paid amount in words, with the same function as for receivables. The document value
// is not used, so an unpaid record shows the words for zero as that function gives them.
void TdtmController::tblPagamentosCalcFields(Dataset& ds) {
    ds.setValue("TX_EXTENSO", regras::extensoRecebimento(ds.value("VL_PAGAMENTO").asCurrency()));
}

// Gives a new cheque the next number of its bank account when the account numbers automatically,
// and stores that number as the account's last one.
void TdtmController::tblChequesBeforePost(Dataset& ds) {
    // An edited cheque keeps its number; without this test each correction would use up another
    // one.
    if (ds.state() != DatasetState::Insert) return;
    Dataset& conta = tbl("tblContasBancarias");
    // Number and numbering mode come from the account's current record, so the account dataset
    // must be open, and as the master of tblCheques it stands on the cheque's account.
    conta.requireActive();
    // For accounts not marked A, the number typed by the user stays and the account is not
    // changed.
    if (conta.value("TP_CHEQUE").asString() != "A") return;
    // The account holds the last number used, not the next free one. If the rule turns 000122 into
    // 000123, both the cheque and the account are given 000123, and the following cheque continues
    // from there.
    const std::string numero = regras::proximoCheque(conta.value("CD_CHEQUE").asString());
    ds.setValue("CD_CHEQUE", numero);
    conta.edit();
    conta.setValue("CD_CHEQUE", numero);
    // The account is saved inside the cheque's before-post hook, so it already has the new number
    // when the cheque itself is stored.
    conta.post();
}

// Provides the amount in words and the account's description for a cheque. The description comes
// from the current account record and not from a search by ID_CONTABANCARIA, which is enough
// because the cheques listed belong to that account.
void TdtmController::tblChequesCalcFields(Dataset& ds) {
    ds.setValue("TX_EXTENSO", regras::extensoRecebimento(ds.value("VL_CHEQUE").asCurrency()));
    Dataset& conta = tbl("tblContasBancarias");
    // Calculation also runs for display, so a closed account dataset gives an empty description
    // here instead of stopping with an error.
    ds.setValue("TX_CONTABANCARIA", conta.active() ? conta.value("TX_DESCRICAO") : Value());
}

namespace {
// Copies the closing balance and date of a movement into its account, for both cash and bank.
// Nothing is added up: VL_SALDO_ATUAL must be final in the movement when it is posted. The date
// goes along with the balance, so the account tells which day its figure belongs to.
void saldo(Dataset& movimento, Dataset& conta, const char* colunaSaldo) {
    conta.requireActive();
    // With no account row there is nothing to edit, and the movement stays stored without a
    // balance being carried over.
    if (conta.isEmpty()) return;
    conta.edit();
    conta.setValue(colunaSaldo, movimento.value("VL_SALDO_ATUAL"));
    conta.setValue("DT_SALDO", movimento.value("DT_MOVIMENTO"));
    conta.post();
}
}  // namespace

// Cash and bank accounts keep their balance in differently named columns, which is why the name is
// passed in; the date column DT_SALDO is the same for both.
void TdtmController::tblCaixaAfterPost(Dataset& ds) { saldo(ds, tbl("tblContasCaixa"), "VL_SALDO"); }
void TdtmController::tblBancarioAfterPost(Dataset& ds) { saldo(ds, tbl("tblContasBancarias"), "VL_SALDO_BANCARIO"); }

// Gives the movement the chart account of its cash account. The lists of payments, receipts and
// transfers of the day bind it together with DT_MOVIMENTO. With the account dataset closed the
// value is null, and since an SQL comparison with null is not true, those lists come back empty.
void TdtmController::tblCaixaCalcFields(Dataset& ds) {
    Dataset& conta = tbl("tblContasCaixa");
    ds.setValue("ID_PLANOCONTA", conta.active() ? conta.value("ID_PLANOCONTA") : Value());
}

// Same for bank movements. The two cheque lists under tblBancario do not depend on this value, as
// they bind ID_CONTABANCARIA, a stored column of the movement.
void TdtmController::tblBancarioCalcFields(Dataset& ds) {
    Dataset& conta = tbl("tblContasBancarias");
    ds.setValue("ID_PLANOCONTA", conta.active() ? conta.value("ID_PLANOCONTA") : Value());
}

// Carries a receivable in situation B over to the payable that names it in ID_RECEBIMENTO, by
// filling in that payable's payment. It runs again at later posts of the same receivable while the
// situation is B and then rewrites date and amount.
void TdtmController::tblRecebimentosAfterPost(Dataset& ds) {
    Dataset& pagamentos = tbl("tblPagamentos");
    // Unlike the chart of accounts in contaAfterDelete, tblPagamentos is not opened on demand:
    // when it is closed, no payable is updated.
    if (!pagamentos.active() || ds.value("TP_SITUACAO").asString() != "B") return;
    // The search covers the rows of tblPagamentos, which are filtered on TP_PAGAMENTO 'R'. A
    // receivable that no payable refers to ends here, and that is not an error.
    if (!pagamentos.locate("ID_RECEBIMENTO", ds.value("ID_RECEBIMENTO"))) return;
    pagamentos.edit();
    // Set before the post, because tblPagamentosBeforePost reads DT_PAGAMENTO when it has to split
    // a payable.
    pagamentos.setValue("DT_PAGAMENTO", ds.value("DT_RECEBIMENTO"));
    // The payable is paid by its own document value, not by the amount received, so interest or
    // discount on the receivable does not change what counts as paid.
    pagamentos.setValue("VL_PAGAMENTO", pagamentos.value("VL_DOCUMENTO"));
    // This post runs the payable rules in turn, and they derive TP_SITUACAO from the amount just
    // set; that is why the situation is not assigned here.
    pagamentos.post();
}

}  // namespace mk
