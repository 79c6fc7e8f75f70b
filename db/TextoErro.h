#pragma once
// The text an error box (or the command line) shows for an exception that ended an action:
// database errors keep the server's text after a Portuguese sentence saying what failed; system
// and file-system errors are said in Portuguese; the program's own errors are shown as they are.
#include <exception>
#include <string>

namespace mk {

class DbError;

std::string textoDoErro(const std::exception& e);
// The Portuguese sentence that goes before a database error's own text.
std::string fraseErroBanco(const DbError& e);

}  // namespace mk
