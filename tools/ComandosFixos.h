#pragma once
// Fixed lists of statements run one at a time on the main connection, each committed on its own.
// A statement that fails does not stop the list; its failure is kept for the final box.
#include <string>
#include <vector>

#include "db/Connection.h"

namespace mk {

class Session;
class ToolUi;

struct FalhaComando {
    std::string comando;   // the statement, trimmed
    DbError erro;
};

// Runs every statement in order and returns the failed ones.
// With ui, each statement moves the progress (prefixo followed by the percentage done) and lets
// the window repaint; a cancel asked for stops the list after the current statement (Cancelado).
std::vector<FalhaComando> executarComandos(Session& session, const std::vector<std::string>& comandos,
                                           ToolUi* ui = nullptr, const std::string& prefixo = "Executando: ");

// The box of a run with failed statements. It opens with a sentence saying what did not complete
// (oQue + " não foi concluída corretamente: 2 comandos falharam."); then, per
// failure, the sentence of its kind and the line "Erro: " + statement + " - " + the database's
// message; then textoFinal, when given.
std::string textoComFalhas(const std::string& oQue, const std::vector<FalhaComando>& falhas,
                           const std::string& textoFinal = {});

}  // namespace mk
