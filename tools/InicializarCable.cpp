/*
 * Gives a new database its first financial configuration and chart of accounts. The configuration
 * is written only when its table is empty; the accounts are written when theirs is empty or when
 * the caller asks for no check. The account counter is set before the accounts, and if its post is
 * refused none of them is tried. Refused posts do not end the run: they are gathered in the
 * Resultado, from which the closing message is made.
 */
#include "tools/InicializarCable.h"

#include <iterator>

#include "data/ModuloDados.h"
#include "db/Dataset.h"
#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

// The order matters when the accounts are created: each parent code comes before the codes below
// it, as 4, 4.1, 4.1.1, 4.1.1.01. Codes are not unique, since the "A" entries under one parent
// share theirs and differ only by title; thirteen have 3.1.01. The size is written out, so a new
// entry needs it raised.
const InicializarCable::Conta InicializarCable::kContas[69] = {
    {"1", "ATIVO", "S", "S"},
    {"1.1", "Contas de Caixa", "S", "S"},
    {"1.2", "Contas Bancárias", "S", "S"},
    {"1.3", "Clientes", "S", "S"},
    {"2", "PASSIVO", "S", "S"},
    {"2.1", "Fornecedores", "S", "S"},
    {"3", "RECEITAS", "S", "S"},
    {"3.1", "Operacionais", "S", "U"},
    {"3.1.01", "Acordo", "A", "U"},
    {"3.1.01", "Desconexão Temporária", "A", "U"},
    {"3.1.01", "Entrada de Acordo", "A", "U"},
    {"3.1.01", "Mensalidades", "A", "U"},
    {"3.1.01", "Taxa de Adesão", "A", "U"},
    {"3.1.01", "Taxa de Cancelamento", "A", "U"},
    {"3.1.01", "Taxa de Decoder", "A", "U"},
    {"3.1.01", "Taxa de Instalação de Ponto Adicional", "A", "U"},
    {"3.1.01", "Taxa de Mudança de Endereço", "A", "U"},
    {"3.1.01", "Taxa de Mudança de Pacote", "A", "U"},
    {"3.1.01", "Taxa de Mudança de Ponto Interno", "A", "U"},
    {"3.1.01", "Taxa de Reconexão", "A", "U"},
    {"3.1.01", "Taxa de Revista", "A", "U"},
    {"4", "DESPESAS", "S", "S"},
    {"4.1", "Pessoal", "S", "U"},
    {"4.1.1", "Remuneração", "S", "U"},
    {"4.1.1.01", "Salários", "A", "U"},
    {"4.1.1.01", "Gratificações", "A", "U"},
    {"4.1.1.01", "Horas Extras", "A", "U"},
    {"4.1.2", "Encargos", "S", "U"},
    {"4.1.2.01", "INSS", "A", "U"},
    {"4.1.2.01", "FGTS", "A", "U"},
    {"4.1.2.01", "13º Salário", "A", "U"},
    {"4.1.2.01", "Férias", "A", "U"},
    {"4.1.2.01", "Aviso Prévio", "A", "U"},
    {"4.1.3", "Benefícios", "S", "U"},
    {"4.1.3.01", "Assist. Médica", "A", "U"},
    {"4.1.3.01", "Aux. Educação", "A", "U"},
    {"4.1.3.01", "Vale Transporte", "A", "U"},
    {"4.1.3.01", "Vale Alimentação", "A", "U"},
    {"4.1.3.01", "Seguro de Vida", "A", "U"},
    {"4.2", "Administrativas", "S", "U"},
    {"4.2.1", "Gerais", "S", "U"},
    {"4.2.1.01", "Telefone", "A", "U"},
    {"4.2.1.01", "Aluguel", "A", "U"},
    {"4.2.1.01", "Energia Elétrica", "A", "U"},
    {"4.2.1.01", "Malote e Correio", "A", "U"},
    {"4.2.1.01", "Transporte", "A", "U"},
    {"4.2.1.01", "Lanches e Refeições", "A", "U"},
    {"4.2.1.01", "Fretes e Carretos", "A", "U"},
    {"4.2.1.01", "Material Expediente", "A", "U"},
    {"4.2.1.01", "Doações", "A", "U"},
    {"4.2.1.01", "Legais", "A", "U"},
    {"4.2.1.01", "Viagens e Estadias", "A", "U"},
    {"4.2.2", "Prestadores Serviço", "S", "U"},
    {"4.2.2.01", "Jurídico", "A", "U"},
    {"4.2.2.01", "Contabilidade", "A", "U"},
    {"4.2.2.01", "Auditoria", "A", "U"},
    {"4.2.2.01", "Consultoria", "A", "U"},
    {"4.2.3", "Impostos e Taxas", "S", "U"},
    {"4.2.3.01", "Alvará", "A", "U"},
    {"4.3", "Financeiras", "S", "U"},
    {"4.3.1", "Juros", "S", "U"},
    {"4.3.1.01", "Conta Corrente", "A", "U"},
    {"4.3.1.01", "Empréstimos", "A", "U"},
    {"4.3.2", "Outras", "S", "U"},
    {"4.3.2.01", "CPMF", "A", "U"},
    {"4.3.2.01", "Bancárias", "A", "U"},
    {"4.4", "Operacionais", "S", "U"},
    {"4.4.1", "Compras", "S", "U"},
    {"4.4.1.01", "Compras de Mercadorias", "A", "U"},
};

const char* const InicializarCable::kSqlContadores = "SELECT * FROM SIS_CODIGOS";

namespace {

// Returns a reference to a dataset that the registry hands out, and turns a missing one into an
// error that names it, before anything is written.
Dataset& datasetDe(RegistroModulos& modulos, const char* nome) {
    Dataset* ds = modulos.dataset(nome, nullptr);
    if (!ds) throw Error(std::string(nome) + W(" não existe"));
    return *ds;
}

}  // namespace

InicializarCable::Resultado InicializarCable::inicializar(bool verificar) {
    Resultado r;
    {
        // The inner block ends before the closing message, so the busy cursor is gone when the box
        // appears.
        BusyCursor ampulheta(ctx_.ui);
        Dataset& configuracao = datasetDe(modulos_, "dtmController.tblConfiguracao");
        Dataset& planoContas = datasetDe(modulos_, "dtmController.tblPlanoContas");
        Dataset& centrosCusto = datasetDe(modulos_, "dtmController.tblCentrosCusto");
        configuracao.open();
        planoContas.open();
        centrosCusto.open();

        // An existing configuration is left alone even when verificar is false; both configuration
        // flags of the result then keep their initial values.
        if (configuracao.isEmpty()) {
            configuracao.append();
            configuracao.setValue("ID_CONFIGURACAO", 1);
            // These four codes are the top accounts of kContas. The ones set below them, ending in
            // .01, sit one level under its 1.1, 1.2, 1.3 and 2.1.
            configuracao.setValue("CD_CONTA_ATIVO", "1");
            configuracao.setValue("CD_CONTA_PASSIVO", "2");
            configuracao.setValue("CD_CONTA_RECEITAS", "3");
            configuracao.setValue("CD_CONTA_DESPESAS", "4");
            configuracao.setValue("CD_CONTA_CONTASCAIXA", "1.1.01");
            configuracao.setValue("CD_CONTA_CONTASBANCARIAS", "1.2.01");
            configuracao.setValue("CD_CONTA_CLIENTES", "1.3.01");
            configuracao.setValue("CD_CONTA_FORNECEDORES", "2.1.01");
            r.configuracaoCriada = configuracao.post();
            r.configuracaoRecusada = !r.configuracaoCriada;
        }

        // With verificar false the accounts are appended even to a chart that already has some;
        // existing ones are not looked up or replaced.
        if (planoContas.isEmpty() || !verificar) {
            Dataset contadores(ctx_.session.connection(), "tblCodigos");
            contadores.setSql(kSqlContadores);
            contadores.open();
            // Reuses the counter's row when there is one, so that running this again resets it
            // instead of adding a second row for the same table.
            if (!contadores.locate("TX_TABELA", Value("CTR_PLANOCONTAS"))) contadores.append();
            else contadores.edit();
            contadores.setValue("TX_TABELA", "CTR_PLANOCONTAS");
            contadores.setValue("ID_CODIGO", kContadorInicial);
            // A refusal is only noted here; the loop below tests it before its first append.
            r.contadorRecusado = !contadores.post();
            contadores.close();

            // without the counter the accounts would take identifiers of subscribers
            const long total = long(std::size(kContas));
            for (const Conta& c : kContas) {
                if (r.contadorRecusado) break;
                planoContas.append();
                planoContas.setValue("CD_CLASSIFICACAO", c.classificacao);
                // Only the title goes through W, as it is the one column here with accented
                // letters.
                planoContas.setValue("TX_TITULO", W(c.titulo));
                planoContas.setValue("TP_CONTA", c.tipoConta);
                planoContas.setValue("TP_ACESSO", c.tipoAcesso);
                if (planoContas.post()) ++r.contasCriadas;
                else ++r.contasRecusadas;
                // Refused accounts count as done, so progress still reaches the end: 60 created
                // and 9 refused make 69.
                const long feitas = r.contasCriadas + r.contasRecusadas;
                ctx_.ui.repaint();
                // Not called after the last account, when nothing is left to cancel: with 69
                // accounts the last call is at 68.
                if (feitas < total) verificarCancelamento(ctx_.ui, feitas, total);
            }
        }
    }
    ctx_.ui.message(r.ok() ? BoxKind::Information : BoxKind::Warning, mensagemFinal(r));
    return r;
}

// Puts one line per kind of refusal, each started by a carriage return. The counter line and the
// account line do not occur together in a result of inicializar, because a refused counter means
// that no account was tried.
std::string InicializarCable::mensagemFinal(const Resultado& r) {
    if (r.ok()) return W("A inicialização do banco de dados foi concluida com sucesso.");
    std::string texto = W("A inicialização do banco de dados não foi concluída:");
    if (r.configuracaoRecusada) texto += W("\rA configuração financeira não foi gravada.");
    if (r.contadorRecusado)
        texto += W("\rO contador do plano de contas não foi gravado: as contas do plano de contas não foram criadas.");
    if (r.contasRecusadas > 0)
        texto += "\r" + std::to_string(r.contasRecusadas) + " das " + std::to_string(std::size(kContas)) +
                 W(r.contasRecusadas == 1 ? " contas do plano de contas não foi criada."
                                          : " contas do plano de contas não foram criadas.");
    return texto;
}

}  // namespace mk
