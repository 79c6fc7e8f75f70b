#pragma once
// Values of the system data module that every other module reads (set at start-up).
#include <string>

namespace mk {

struct SystemValues {
    std::string DirSistema;        // folder of the executable, ending in '/'
    std::string BancoDados;        // connection string: host:path, host/port:path or a plain path
    std::string SenhaSistema;      // "Senha" of the suite-wide file
    std::string DirDados;          // folder of the program's own files (staged renumberings)
    bool AjustarDataHora = true;
    std::string Modulo;            // "MARROWKITE" once the main window exists
    std::string Formulario;        // component name of the last tool window created
    std::string VersaoPrograma;    // file version, "2.80.2.0"
    int IdUsuario = 0;             // always 0 in this program
    std::string NomeUsuario;       // always empty
};

}  // namespace mk
