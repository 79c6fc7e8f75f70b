/*
 * Gives subscribers and contracts new sequential numbers in two stages that meet in the staging
 * store. renumerar() needs a list opened by abrir(); it empties the store, rereads the list and
 * stages numbers row by row. efetivarRenumeracao() reloads the store, writes the numbers to the
 * tables and drops the ones written. Both loops can be cancelled, and the store is saved on the
 * way out, so a later commit can take up what is left.
 */
#include "tools/RenumerarAssinantes.h"

#include <map>
#include <vector>

#include "db/PackedRow.h"
#include "db/Session.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Funcoes.h"
#include "util/Text.h"

namespace mk {

namespace {

// Saves the staging when the step leaves, also by an exception.
struct SaveOnExit {
    StagingStore& s;
    bool done = false;
    // May run while an exception unwinds, where a second one would end the program, so a failed
    // save is swallowed here. The normal path sets done and saves by itself, which lets that error
    // reach the caller.
    ~SaveOnExit() {
        if (!done) {
            try {
                s.save();
            } catch (...) {
            }
        }
    }
};

}  // namespace

// The sort order decides the numbers: the earliest contract comes first, and the identifiers break
// ties between equal dates.
const char* const RenumerarAssinantes::kSql =
    " select  ctr_clientes.id_cliente,  cab_contratos.id_contrato,  ctr_clientes.cd_cliente as codigo_antigo, "
    " cab_contratos.dt_contrato as data_contrato,  cab_contratos.cd_contrato as contrato_antigo  from "
    " ctr_clientes,  cab_contratos,  cab_planos  where  ctr_clientes.tp_cadastro = 'O' and "
    " cab_contratos.id_cliente = ctr_clientes.id_cliente and  cab_contratos.id_plano = cab_planos.id_plano and "
    " (cab_planos.tp_instalacao = 'C' or   cab_planos.tp_instalacao = 'M') "
    " order by cab_contratos.dt_contrato, ctr_clientes.id_cliente, cab_contratos.id_contrato ";

void efetivarRenumeracao(ToolContext& ctx, StagingStore& staging) {
    staging.setSimulacao(ctx.session.simulando());
    staging.reload();
    // Must pass before any row is updated; renumerar() records the identity when it stages the
    // numbers.
    staging.exigirBanco(identidadeBanco(ctx.session));
    SaveOnExit guard{staging};
    Connection& conn = ctx.session.connection();

    const std::string textoClientes = W("Atribuindo o código de cliente novo...");
    ctx.ui.status(textoClientes);
    ctx.ui.repaint();
    // Both maps are copies, because removeCliente() and removeContrato() change the store while
    // the loops run.
    const std::map<int, std::string> clientes = staging.clientes();
    const std::map<int, std::string> contratos = staging.contratos();
    const long linhas = long(clientes.size() + contratos.size());
    long feitos = 0;
    long n = 0;
    for (const auto& [id, codigo] : clientes) {
        // A result of 0 also takes the number out of the staging; only a negative one keeps it for
        // another run.
        if (conn.execute("UPDATE CTR_CLIENTES SET CD_CLIENTE = ? WHERE ID_CLIENTE = ?", {codigo, id}) >= 0)
            staging.removeCliente(id);
        ctx.ui.progress(textoClientes, ++n, long(clientes.size()));
        ctx.ui.repaint();
        // feitos runs on over both tables while n restarts: with 40 subscribers and 60 contracts,
        // the first contract is 1 of 60 in the progress display and 41 of 100 here.
        verificarCancelamento(ctx.ui, ++feitos, linhas);
    }

    const std::string textoContratos = W("Atribuindo o número de contrato novo...");
    ctx.ui.status(textoContratos);
    ctx.ui.repaint();
    n = 0;
    for (const auto& [id, numero] : contratos) {
        if (conn.execute("UPDATE CAB_CONTRATOS SET CD_CONTRATO = ? WHERE ID_CONTRATO = ?", {numero, id}) >= 0)
            staging.removeContrato(id);
        ctx.ui.progress(textoContratos, ++n, long(contratos.size()));
        ctx.ui.repaint();
        verificarCancelamento(ctx.ui, ++feitos, linhas);
    }
    guard.done = true;
    staging.save();

    ctx.ui.status("Fim do Recadastramento...");
    ctx.ui.repaint();
}

RenumerarAssinantes::RenumerarAssinantes(ToolContext ctx) : Renumeracao(ctx) {}

void RenumerarAssinantes::lerLista(bool comStatus) {
    lista_.close();   // a failed reading leaves no stale rows behind
    Rows r;
    // A reread without status reuses the live connection. Otherwise lerTabela() is given the
    // holder itself, and renumerar() counts on ZConnection_ being set after this call.
    if (comStatus || !ZConnection_ || !ZConnection_->connected()) {
        r = lerTabela(ctx_, ZConnection_, kSql);
    } else {
        r = ZConnection_->run(kSql);
    }
    const int cCliente = r.columnIndex("ID_CLIENTE"), cContrato = r.columnIndex("ID_CONTRATO");
    const int cCodigo = r.columnIndex("CODIGO_ANTIGO"), cData = r.columnIndex("DATA_CONTRATO");
    const int cNumero = r.columnIndex("CONTRATO_ANTIGO");
    std::vector<std::string> rows;   // packed as read; each row read is let go
    rows.reserve(r.rows.size());
    for (auto& row : r.rows) {
        const int idCliente = row[size_t(cCliente)].asInteger();
        const int idContrato = row[size_t(cContrato)].asInteger();
        const auto novo = staging_.cliente(idCliente);
        const auto contratoNovo = staging_.contrato(idContrato);
        // The values follow the order of the names given to open() below, and the 7 passed to
        // pack() must match both. A number not staged becomes null.
        const Value linha[] = {row[size_t(cCliente)], row[size_t(cContrato)], row[size_t(cCodigo)],
                               novo ? Value(*novo) : Value(), row[size_t(cData)], row[size_t(cNumero)],
                               contratoNovo ? Value(*contratoNovo) : Value()};
        rows.push_back(packed::pack(linha, 7));
        std::vector<Value>().swap(row);
    }
    lista_.open({"id_cliente", "id_contrato", "codigo_antigo", "codigo_novo", "data_contrato", "contrato_antigo",
                 "contrato_novo"},
                std::move(rows));
}

void RenumerarAssinantes::abrir() {
    StepGuard step(running_);
    staging_.setSimulacao(ctx_.session.simulando());
    BusyCursor cursor(ctx_.ui);
    staging_.reload();
    lerLista(true);
    ctx_.ui.status(textoTabelaAberta(lista_.rowCount()));
}

void RenumerarAssinantes::renumerar() {
    StepGuard step(running_);
    staging_.setSimulacao(ctx_.session.simulando());
    ToolUi& ui = ctx_.ui;

    staging_.reload();
    ui.status(W("Limpando código de cliente novo..."));
    ui.repaint();
    staging_.clearClientes();
    staging_.save();
    ui.status(W("Limpando número de contrato novo..."));
    ui.repaint();
    staging_.clearContratos();
    staging_.setIdentidade(identidadeBanco(ctx_.session));
    staging_.save();

    if (!lista_.active()) erroListaFechada();
    lerLista(false);

    // Contracts of each subscriber: the number staged for a row goes to all of them.
    std::map<int, std::vector<int>> contratosDoCliente;
    // The plan type is not filtered here, so a listed subscriber's contracts of other plan types
    // get the number too.
    const Rows cs = ZConnection_->run(
        "SELECT CAB_CONTRATOS.ID_CLIENTE, CAB_CONTRATOS.ID_CONTRATO FROM CAB_CONTRATOS, CTR_CLIENTES "
        "WHERE CTR_CLIENTES.ID_CLIENTE = CAB_CONTRATOS.ID_CLIENTE AND CTR_CLIENTES.TP_CADASTRO = 'O'");
    for (const auto& row : cs.rows) contratosDoCliente[row[0].asInteger()].push_back(row[1].asInteger());

    SaveOnExit guard{staging_};
    const int total = lista_.rowCount();
    const int cCliente = lista_.columnIndex("id_cliente");
    const int cNumero = lista_.columnIndex("contrato_antigo");
    int64_t cliente = 1, contrato = 1;
    try {
        for (int i = 0; i < total; ++i) {
            const int idCliente = lista_.value(i, cCliente).asInteger();
            // The counter moves with each row, not with each subscriber: one with contracts on the
            // first and third rows is staged with 000001 and then with 000003.
            staging_.setCliente(idCliente, FormatarZeros(cliente, 6));
            ++cliente;

            const std::string antigo = lista_.value(i, cNumero).asString();
            std::string numero;
            // A contract number that starts with 48800 is kept and uses up no new one: if only the
            // second of three rows has it, the first gets 000001 and the third 000002.
            if (antigo.substr(0, 5) != "48800") {
                numero = FormatarZeros(contrato, 6);
                ++contrato;
            } else {
                numero = antigo;
            }
            const auto it = contratosDoCliente.find(idCliente);
            if (it != contratosDoCliente.end())
                for (int idContrato : it->second) staging_.setContrato(idContrato, numero);

            ui.repaint();
            ui.progress(textoProgresso("Renumerando: ", i + 1, total), i + 1, total);
            // Not asked after the last row, when nothing is left to stop.
            if (i + 1 < total) verificarCancelamento(ui, i + 1, total);
        }
    } catch (const Cancelado& c) {
        // the rows staged so far stay staged, and the list shows them
        guard.done = true;
        // Saved before the list is reread, since that reading can itself throw and guard no longer
        // saves.
        staging_.save();
        BusyCursor cursor(ui);
        lerLista(true);
        ui.status(linhaCancelado(c.feitos, c.total));
        throw;
    }
    guard.done = true;
    staging_.save();

    BusyCursor cursor(ui);
    lerLista(true);
    ui.status(textoTabelaAberta(lista_.rowCount()));
}

void RenumerarAssinantes::efetivar() {
    StepGuard step(running_);
    efetivarRenumeracao(ctx_, staging_);
    BusyCursor cursor(ctx_.ui);
    // Codes just written now show as the old ones, and rows whose update failed still show their
    // staged number.
    lerLista(true);
    ctx_.ui.status(textoTabelaAberta(lista_.rowCount()));
}

}  // namespace mk
