#pragma once
// Start-up of the command line for commands that work on the database: configuration,
// connection step, data modules and the access code, then the command itself.
#include <optional>
#include <string>
#include "cli/Commands.h"
#include "db/Settings.h"

namespace mk::cli {

// Runs the start-up and then the command; returns the command's exit status, or kSaidaFalhas
// when the command returned 0 but the connection error handler reported failed operations (their
// count is written to stderr). The start-up ends the program itself (non-zero status) on a fatal
// configuration or database error.
// senhaOpcao: the access code given with --senha; otherwise MARROWKITE_SENHA, otherwise the
// "Senha" of the suite-wide file (as the access dialog is pre-filled). The code is checked
// before the start-up: a refused code ends with status 1 and nothing done.
// The access code of a command that needs no database (same sources as above); the program
// settings when it is accepted, otherwise nothing (the reason is on stderr).
std::optional<Settings> codigoAcessoSemBanco(CommandContext& ctx);

int executarComBanco(const Command& comando, CommandContext& ctx, const std::optional<std::string>& senhaOpcao);

}  // namespace mk::cli
