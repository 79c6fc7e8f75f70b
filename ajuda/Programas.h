#pragma once
// The texts of both programs' --ajuda and manual pages that are not the command line's commands:
// the window program's manual and the sections both manuals share.
#include "ajuda/Manual.h"

namespace mk::ajuda {

// Files the programs read and write.
Secao secaoArquivos();
// Environment variables; linhaDeComando adds those only marrowkite-cli reads.
Secao secaoAmbiente(bool linhaDeComando);
// Where sistema.ini is read: the two rules (folder of the executable, installed program).
std::string textoPastaSistema();

// marrowkite(1).
Manual manualMarrowkite();

}  // namespace mk::ajuda
