#include "cli/Inicio.h"

#include "util/Text.h"

namespace mk::cli {

int executarComBanco(const Command&, CommandContext& ctx, const std::string&)
{
    ctx.err(W("Os comandos com banco de dados ainda não estão disponíveis nesta compilação."));
    return 1;
}

}  // namespace mk::cli
