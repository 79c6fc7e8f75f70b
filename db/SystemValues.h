#pragma once
// Values of the system data module that every other module reads (set at start-up).
#include <string>

namespace mk {

struct SystemValues {
    std::string DirSistema;        // folder of sistema.ini (the executable's), ending in '/'
    std::string BancoDados;        // connection string: host:path, host/port:path or a plain path
    std::string SenhaSistema;      // "Senha" of the suite-wide file
    std::string DirDados;          // folder of the program's own files (staged renumberings)
    std::string DirArquivos;       // folder of the folders log and backup; empty: DirSistema
    bool AjustarDataHora = true;
    std::string Modulo;            // "MARROWKITE" once the main window exists
    std::string Formulario;        // component name of the last tool window created
    std::string VersaoPrograma;    // file version, "2.80.2.0"
    int IdUsuario = 0;             // always 0 in this program
    std::string NomeUsuario;       // always empty
};

// Folder that holds the folders log and backup, ending in '/'.
inline std::string pastaArquivos(const SystemValues& v)
{
    std::string p = v.DirArquivos.empty() ? v.DirSistema : v.DirArquivos;
    if (!p.empty() && p.back() != '/')
        p += '/';
    return p;
}

}  // namespace mk
