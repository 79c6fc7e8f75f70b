#pragma once
// Start-up of the command line for commands that work on the database: configuration,
// connection step, data modules and the access code, then the command itself.
#include "cli/Commands.h"

namespace mk::cli {

// Runs the start-up and then the command; returns the command's exit status. The start-up ends
// the program itself (non-zero status) on a fatal configuration or database error.
int executarComBanco(const Command& comando, CommandContext& ctx, const std::string& senhaOpcao);

}  // namespace mk::cli
