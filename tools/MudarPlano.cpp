/*
 * Lists the plans and moves the contracts of one plan to another by editing them row by row
 * through a dataset of its own. mudar() checks both plans first, then opens the contracts of the
 * origin plan, posts the new ID_PLANO on each and logs its subscriber. A refused post adds to
 * recusados_ and the loop goes on. A cancellation leaves by exception, so the caller gets no count
 * of moved contracts then.
 */
#include "tools/MudarPlano.h"

#include "db/Session.h"
#include "tools/Planos.h"
#include "tools/Simulacao.h"
#include "tools/ToolSupport.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

const char* const MudarPlano::kSqlOrigem =
    "select id_plano, tx_descricao, count(*) as nr_quantidade\n"
    "from cab_contratos, cab_planos\n"
    "where cab_contratos.id_plano=cab_planos.id_plano\n"
    "group by tx_descricao, id_plano\n"
    "order by tx_descricao, id_plano";
const char* const MudarPlano::kSqlDestino = "SELECT * FROM CAB_PLANOS ORDER BY TX_DESCRICAO";
const char* const MudarPlano::kSqlContratos = " SELECT * FROM CAB_CONTRATOS  WHERE ID_PLANO = :ID_PLANO";

MudarPlano::MudarPlano(ToolContext ctx) : ctx_(ctx), qryContratos_(ctx.session.connection(), "qryContratos") {
    qryContratos_.setSql(kSqlContratos);
}

namespace {

std::vector<MudarPlano::Plano> planos(Session& session, const char* sql, bool comQuantidade) {
    std::vector<MudarPlano::Plano> lista;
    const Rows r = session.connection().select(sql);
    // The destination query has no count column: index -1 marks that, and the quantity stays 0.
    const int id = r.columnIndex("ID_PLANO"), descricao = r.columnIndex("TX_DESCRICAO"),
              quantidade = comQuantidade ? r.columnIndex("NR_QUANTIDADE") : -1;
    for (const auto& linha : r.rows)
        lista.push_back({linha[size_t(id)].asInt64(), linha[size_t(descricao)].asString(),
                         quantidade >= 0 ? linha[size_t(quantidade)].asInt64() : 0});
    return lista;
}

}  // namespace

std::vector<MudarPlano::Plano> MudarPlano::planosOrigem() { return planos(ctx_.session, kSqlOrigem, true); }

std::vector<MudarPlano::Plano> MudarPlano::planosDestino() { return planos(ctx_.session, kSqlDestino, false); }

int MudarPlano::mudar(std::optional<int64_t> origem, std::optional<int64_t> destino) {
    StepGuard step(running_);
    // Reset before the checks, so that a call they refuse leaves 0 and not the count of an earlier
    // run.
    recusados_ = 0;
    if (!origem || !destino) throw Error(W("Escolha o plano de origem e o plano de destino."));
    exigirPlano(ctx_.session, *origem, "de origem");
    exigirPlano(ctx_.session, *destino, "de destino");
    if (*origem == *destino)
        throw Error(W("O plano de destino é o mesmo plano de origem: escolha outro plano de destino."));
    ToolUi& ui = ctx_.ui;

    std::optional<DbError> falha;
    Dataset& q = qryContratos_;
    q.setErrorHandler([&](const DbError& e) {
        falha = e;
        ctx_.session.errorHandler()(e);
    });
    // Closes the dataset on every way out, cancellation included, then drops the handler, which
    // refers to the local falha while the dataset is a member that lives on.
    struct Restore {
        Dataset& q;
        ~Restore() {
            q.close();
            q.setErrorHandler({});
        }
    } restore{q};

    q.params().clear();
    q.setParam("ID_PLANO", *origem);
    q.open();
    ui.log("Assinantes: " + std::to_string(q.recordCount()));
    ui.log("");
    int movidos = 0;
    const long total = q.recordCount();
    long feitos = 0;
    while (!q.eof()) {
        const std::string cliente = q.value("ID_CLIENTE").asString();
        // Emptied so that a failed post is logged with its own error, or with the fallback text
        // when the handler was not called.
        falha.reset();
        q.edit();
        q.setValue("ID_PLANO", *destino);
        if (q.post()) {
            ++movidos;
            ui.log(cliente);
        } else {
            ++recusados_;
            ui.log(linhaErro(cliente, falha ? *falha : DbError({}, {W("não gravado")})));
        }
        ++feitos;
        ui.progress(textoProgresso("Mudando de plano: ", feitos, total), feitos, total);
        ui.repaint();
        // Asked after the row is posted and counted: a cancellation at the third of 10 contracts
        // reports 3 done.
        verificarCancelamento(ui, feitos, total);
        q.next();
    }
    std::string fim = W("Mudança de plano concluída: ") + quantidade(movidos, "contrato mudado", "contratos mudados");
    if (recusados_ > 0) fim += ", " + quantidade(recusados_, "recusado", "recusados");
    ui.status(fim + ".");
    return movidos;
}

}  // namespace mk
