/*
 * Looks up plans in CAB_PLANOS with bound parameters and turns a failed lookup into an Error with
 * a message for the user.
 */
#include "tools/Planos.h"

#include "db/Session.h"
#include "util/Errors.h"
#include "util/Text.h"

namespace mk {

int64_t idPlanoDoCodigo(Session& session, const std::string& cdPlano) {
    const Rows r = session.connection().run("SELECT ID_PLANO FROM CAB_PLANOS WHERE CD_PLANO = ?", {cdPlano});
    if (r.rows.empty()) throw Error(W("Nenhum plano tem o código ") + cdPlano + ".");
    // An ambiguous code is refused rather than resolved to the first row found.
    if (r.rows.size() > 1) throw Error(W("Mais de um plano tem o código ") + cdPlano + ".");
    return r.rows[0][0].asInt64();
}

void exigirPlano(Session& session, int64_t idPlano, const std::string& papel) {
    const Rows r = session.connection().run("SELECT COUNT(*) FROM CAB_PLANOS WHERE ID_PLANO = ?", {idPlano});
    // COUNT(*) gives one row even without a match, so it is the 0 that tells a missing plan.
    if (r.rows.empty() || r.rows[0][0].asInt64() == 0)
        throw Error("O plano " + papel + W(" não existe (ID_PLANO ") + std::to_string(idPlano) + ").");
}

}  // namespace mk
