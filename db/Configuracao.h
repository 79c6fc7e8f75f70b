#pragma once
// The configuration files read at start-up: "sistema.ini" beside the executable and the
// suite-wide file, and the database key of the first command-line argument.
#include <optional>
#include <string>
#include "db/FrontEnd.h"
#include "db/SystemValues.h"
#include "util/Ambiente.h"

namespace mk {

// Location of the suite-wide file: the environment variable MARROWKITE_SUITE_INI when set,
// otherwise "/etc/quintavelor.ini".
std::string caminhoIniSuite(const Ambiente& ambiente = {});

// Warning (Windows-1252) when the suite-wide file holds an access code ("Senha") and other
// users can read it; empty otherwise.
std::string avisoIniSuite(const std::string& iniSuite);

// Database key of the first command-line argument: characters 4 to 6 of an argument that begins
// with exactly "BD="; nothing for any other argument or none.
std::optional<std::string> chaveBancoDados(const std::optional<std::string>& primeiroArgumento);

struct Configuracao {
    std::string senhaSistema;     // "Senha" of "Sistema" in the suite-wide file
    bool atualizando = false;     // "Situação" of "Atualização" is exactly "S"
    std::string bancoDados;       // connection string; empty when none was found
    bool ajustarDataHora = true;
};

// Reads both files (nothing is written or created). A file that exists but cannot be read
// counts as missing.
Configuracao lerConfiguracao(const std::string& dirSistema,
                             const std::optional<std::string>& primeiroArgumento,
                             const std::string& iniSuite);

// The two texts that end the start-up.
std::string mensagemAtualizacao();
std::string mensagemConfiguracao();

// Exit status of a program that ends on an error.
constexpr int kSaidaErro = 1;

// Reads the configuration into the system values. "Situação" = "S" shows the update warning
// ("Aviso") and ends the program; no connection string shows the configuration error ("Erro")
// and ends it.
void carregarConfiguracao(SystemValues& valores, const std::string& dirSistema,
                          const std::optional<std::string>& primeiroArgumento, FrontEnd& fe,
                          const std::string& iniSuite);

}  // namespace mk
