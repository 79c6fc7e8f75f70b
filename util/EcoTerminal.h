#pragma once
// Typing a secret at a terminal: its echo off for a scope, and put back even when the program is
// ended by a signal meanwhile (Ctrl+C, Ctrl+\, a hang-up, kill).

namespace mk {

class EcoDesligado {
public:
    // Turns the echo of the terminal at fd off (new lines still echoed); nothing when fd is not a
    // terminal.
    explicit EcoDesligado(int fd);
    ~EcoDesligado();
    EcoDesligado(const EcoDesligado&) = delete;
    EcoDesligado& operator=(const EcoDesligado&) = delete;

    bool ativo() const { return ativo_; }

private:
    bool ativo_ = false;
};

}  // namespace mk
