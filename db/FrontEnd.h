#pragma once
// What the program's logic asks of a front end (Qt windows, command line, tests).
// Texts are Windows-1252; a single '\r' separates lines inside a message.
#include <stdexcept>
#include <string>

namespace mk {

enum class BoxKind {
    Plain,     // titled with the application title "Marrowkite"
    Error,     // "Erro"
    Warning,   // "Aviso"
    Information
};

// Thrown by front ends whose endProgram cannot terminate the process (tests).
struct ProgramEnded {
    int exitCode;
};

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // Modal box with one "OK" button. An empty title means the default title of the kind.
    virtual void showMessage(BoxKind kind, const std::string& text, const std::string& title = {}) = 0;
    // "Confirmação" box with "&Sim" / "&Não"; true for Sim.
    virtual bool askYesNo(const std::string& text, const std::string& title = "Confirma\xE7\xE3o") = 0;
    // Ends the program at once; never returns (terminates, or throws ProgramEnded).
    [[noreturn]] virtual void endProgram(int exitCode) = 0;
};

}  // namespace mk
