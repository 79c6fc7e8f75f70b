#pragma once
// The database backup at the terminal (command "backup" and the global option --backup).
#include <string>

#include "cli/Commands.h"

namespace mk::cli {

// Backs the database up into pasta (empty: the default folder), printing the progress lines;
// Ctrl+C cancels it. false when it failed or was cancelled (the error printed on stderr).
bool backupNoTerminal(CommandContext& ctx, const std::string& pasta);

}  // namespace mk::cli
