#include "tools/Renumeracao.h"

#include "db/Connection.h"
#include "db/Session.h"

namespace mk {

Renumeracao::Renumeracao(ToolContext ctx)
    : ctx_(ctx), staging_(ctx.session.values().BancoDados, ctx.session.values().DirDados) {}

Renumeracao::~Renumeracao() = default;

}  // namespace mk
