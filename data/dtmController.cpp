#include "data/dtmController.h"

#include "data/Regras.h"
#include "util/Text.h"

// Declarations name only the members they need.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace mk {

std::vector<DefinicaoDataset> TdtmController::definicoes() {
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
    };
}

TdtmController::TdtmController(Connection& conexao, ServicosDados& servicos, RegistroModulos& registro)
    : ModuloDados("dtmController", conexao, servicos, registro) {
    for (DefinicaoDataset& d : definicoes()) adicionar(std::move(d));
    auto liga = [this](void (TdtmController::*f)(Dataset&)) { return [this, f](Dataset& ds) { (this->*f)(ds); }; };
    regras("tblClientes").antesPostar.push_back(liga(&TdtmController::tblClientesBeforePost));
    regras("tblClientes").antesExcluir.push_back(liga(&TdtmController::contaBeforeDelete));
    regras("tblClientes").aposExcluir.push_back(liga(&TdtmController::contaAfterDelete));
    regras("tblClientes").calcular.push_back(liga(&TdtmController::tblClientesCalcFields));
    regras("tblFornecedores").antesExcluir.push_back(liga(&TdtmController::contaBeforeDelete));
    regras("tblFornecedores").aposExcluir.push_back(liga(&TdtmController::contaAfterDelete));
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
    registro.registrar(*this);
}

TdtmController::~TdtmController() = default;

Dataset& TdtmController::configuracaoAberta() {
    Dataset& cfg = tbl("tblConfiguracao");
    if (!cfg.active()) cfg.open();
    return cfg;
}

DateTime TdtmController::dataHoje() const { return const_cast<TdtmController*>(this)->servicos().now().date(); }

namespace {

const char* const kColunasEndereco[] = {"ENDERECO", "NUMERO", "COMPLEMENTO", "BAIRRO", "CIDADE", "ESTADO", "CEP"};

std::string coluna(const char* nome, const std::string& prefixo) {
    const std::string n = nome;
    return (n == "NUMERO" ? "NR_" : "TX_") + prefixo + n;
}

void copiarEndereco(Dataset& ds, const std::string& destino) {
    for (const char* c : kColunasEndereco) ds.setValue(coluna(c, destino), ds.value(coluna(c, "")));
}

Value texto(const std::string& s) { return s.empty() ? Value() : Value(s); }

}  // namespace

void TdtmController::tblClientesBeforePost(Dataset& ds) {
    if (ds.value("TP_COB_PRINCIPAL").asString() == "S") copiarEndereco(ds, "COB_");
    if (ds.value("TP_ENT_PRINCIPAL").asString() == "S") copiarEndereco(ds, "ENT_");
}

void TdtmController::contaBeforeDelete(Dataset& ds) {
    contaExcluida_ = ds.hasField("ID_PLANOCONTA") ? ds.value("ID_PLANOCONTA") : Value();
}

void TdtmController::contaAfterDelete(Dataset&) {
    const Value conta = contaExcluida_;
    contaExcluida_ = Value();
    if (conta.isNull()) return;
    Dataset& pc = tbl("tblPlanoContas");
    if (!pc.active()) pc.open();
    if (pc.locate("ID_PLANOCONTA", conta)) pc.deleteRecord();
}

void TdtmController::tblClientesCalcFields(Dataset& ds) {
    ds.setValue("TX_INSCRICAO", texto(regras::inscricao(ds.value("TX_IM").asString(), ds.value("TX_IE").asString())));
    ds.setValue("TX_NOME_COMPLETO",
                texto(regras::nomeCompleto(ds.value("TX_NOME").asString(), ds.value("TX_FANTASIA").asString())));
    ds.setValue("TX_ENDERECO_COMPLETO",
                regras::enderecoCompleto(ds.value("TX_ENDERECO").asString(), ds.value("NR_NUMERO").asInt64(),
                                         ds.value("TX_COMPLEMENTO").asString()));
    ds.setValue("TX_ESTADOCIVIL", texto(regras::estadoCivil(ds.value("TP_ESTADOCIVIL").asString())));
}

void TdtmController::tblPlanoContasBeforePost(Dataset& ds) {
    Dataset& cfg = configuracaoAberta();
    const regras::PrefixosGrupo p{cfg.value("CD_CONTA_ATIVO").asString(), cfg.value("CD_CONTA_PASSIVO").asString(),
                                  cfg.value("CD_CONTA_RECEITAS").asString(), cfg.value("CD_CONTA_DESPESAS").asString()};
    ds.setValue("TP_GRUPO", texto(regras::grupoConta(ds.value("CD_CLASSIFICACAO").asString(), p)));
}

void TdtmController::tblPlanoContasAfterPost(Dataset&) {
    tbl("tblPlanoContas").refresh();
    for (const char* v : {"tblContasDebito", "tblContasCredito", "tblContasCorrente", "tblContasDespesas", "tblContasReceitas"}) {
        Dataset& d = tbl(v);
        if (d.active()) d.refresh();
    }
}

void TdtmController::tblCentrosCustoAfterPost(Dataset&) { tbl("tblCentrosCusto").refresh(); }

void TdtmController::tblContasReceitasCalcFields(Dataset& ds) {
    ds.setValue("TX_TITULO_RECEITA", regras::tituloComClassificacao(ds.value("TX_TITULO").asString(),
                                                                    ds.value("CD_CLASSIFICACAO").asString()));
}

void TdtmController::tblContasDespesasCalcFields(Dataset& ds) {
    ds.setValue("TX_TITULO_DESPESA", regras::tituloComClassificacao(ds.value("TX_TITULO").asString(),
                                                                    ds.value("CD_CLASSIFICACAO").asString()));
}

void TdtmController::tblRecebimentosBeforePost(Dataset& ds) {
    if (ds.value("DT_CREDITO").isNull()) ds.setValue("DT_CREDITO", ds.value("DT_RECEBIMENTO"));
    const std::string situacao = ds.value("TP_SITUACAO").asString();
    const regras::ValoresLiquidacao v{ds.value("VL_RECEBIMENTO").asCurrency(), ds.value("VL_DOCUMENTO").asCurrency(),
                                      ds.value("VL_DESCONTO").asCurrency(), ds.value("VL_MULTA").asCurrency(),
                                      ds.value("VL_JUROS").asCurrency()};
    const std::string nova = regras::situacaoRecebimento(situacao, ds.value("TP_PRIORIDADE").asString(), v);
    if (nova != situacao) ds.setValue("TP_SITUACAO", nova);
    if (ds.value("ID_LANCAMENTO").asInt64() == 0) ds.setValue("ID_LANCAMENTO", ds.value("ID_RECEBIMENTO"));
}

void TdtmController::tblRecebimentosCalcFields(Dataset& ds) {
    const Currency recebido = ds.value("VL_RECEBIMENTO").asCurrency();
    ds.setValue("TX_EXTENSO", regras::extensoRecebimento(recebido));
    Dataset& cfg = configuracaoAberta();
    const regras::CalculoRecebimento c = regras::calcularRecebimento(
        dataHoje(), ds.value("DT_VENCIMENTO").asDateTime(), ds.value("VL_DOCUMENTO").asCurrency(),
        ds.value("VL_BOLETO_DESCONTO_FIXO").asCurrency(), cfg.value("PR_JUROS").asFloat(), cfg.value("PR_MULTA").asFloat());
    ds.setValue("PR_IMPOSTO", c.prImposto);
    ds.setValue("VL_IMPOSTO", c.imposto.toDouble());
    ds.setValue("NR_DIAS_ATRASO", c.diasAtraso);
    ds.setValue("VL_DESCONTO_ATUAL", c.descontoAtual.toDouble());
    ds.setValue("VL_JUROS_ATUAL", c.jurosAtual.toDouble());
    ds.setValue("VL_MULTA_ATUAL", c.multaAtual.toDouble());
    ds.setValue("VL_DEVIDO", c.devido.toDouble());
}

void TdtmController::tblClientesRecebimentosCalcFields(Dataset& ds) {
    const regras::CalculoDebito c = regras::calcularDebito(dataHoje(), ds.value("DT_VENCIMENTO").asDateTime(),
                                                           ds.value("VL_DOCUMENTO").asCurrency(), TaxaJurosDia, TaxaMulta);
    ds.setValue("NR_DIAS_ATRASO", c.diasAtraso);
    ds.setValue("VL_CALCULO_JUROS", c.juros.toDouble());
    ds.setValue("VL_CALCULO_MULTA", c.multa.toDouble());
    ds.setValue("VL_CALCULO_DEBITO", c.debito.toDouble());
}

void TdtmController::tblContratosRecebimentosBeforePost(Dataset& ds) {
    Dataset& clientes = tbl("tblClientes");
    ds.setValue("ID_CONTA_DEBITO", clientes.active() ? clientes.value("ID_PLANOCONTA") : Value());
    Dataset& contrato = tbl("tblContratosClientes");
    auto copia = [&](const char* destino, const char* origem) {
        ds.setValue(destino, contrato.active() ? contrato.value(origem) : Value());
    };
    copia("ID_CONTA_RECEITA", "ID_CONTA_RECEITA");
    copia("ID_CENTROCUSTO", "ID_CENTROCUSTO");
    copia("ID_FORMA_CREDITO", "ID_FORMARECEBIMENTO");
    copia("ID_TIPODOCUMENTO", "ID_TIPODOCUMENTO");
    copia("DT_EMISSAO", "DT_INICIO");
    copia("TX_DESCRICAO", "TX_DESCRICAO");
}

namespace {
// A bound is written only when the typed value (empty read as zero) is outside it.
void limitar(Dataset& ds, const char* coluna, int64_t (*limite)(int64_t)) {
    const int64_t v = ds.value(coluna).asInt64();
    const int64_t l = limite(v);
    if (l != v) ds.setValue(coluna, l);
}
}  // namespace

void TdtmController::tblPrazosRecebimentoParcBeforePost(Dataset& ds) {
    limitar(ds, "NR_PARCELAS", regras::limitarParcelasRecebimento);
    limitar(ds, "NR_PRAZO_1", regras::limitarPrazo);
}

void TdtmController::tblPrazosRecebimentoFixoBeforePost(Dataset& ds) {
    limitar(ds, "NR_DIA", regras::limitarDia);
}

}  // namespace mk
