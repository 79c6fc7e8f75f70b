#pragma once
// Fixed lists of statements run one at a time on the main connection, each committed on its own.
// A statement that fails does not stop the list; its failure is kept for the final box.
#include <string>
#include <vector>

namespace mk {

class Session;
class ToolUi;

// Runs every statement in order; returns one line per failed statement:
// "Erro: " + the statement + " - " + the database's message.
// With ui, a cancel asked for stops the list after the current statement (Cancelado).
std::vector<std::string> executarComandos(Session& session, const std::vector<std::string>& comandos,
                                          ToolUi* ui = nullptr);

// The final text when some statements failed: the first line, a line saying that the run did not
// complete cleanly, then the failure lines.
std::string textoComFalhas(const std::string& primeiraLinha, const std::vector<std::string>& falhas);

}  // namespace mk
