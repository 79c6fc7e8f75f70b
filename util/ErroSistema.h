#pragma once
// Texts of the operating system's error codes in Portuguese (Windows-1252), for the user.
#include <string>
#include <system_error>

namespace mk {

// "Arquivo ou pasta não encontrado (No such file or directory)" for ENOENT; codes without a text
// of our own give "erro do sistema N (...)". The system's English text follows in parentheses.
std::string erroSistema(int errnum);
std::string erroSistema(const std::error_code& ec);

}  // namespace mk
