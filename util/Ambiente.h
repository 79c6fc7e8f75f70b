#pragma once
// Environment variables as the program reads them, given to the objects that use them: the
// process environment in the program, a fixed table where a caller (a test) chooses the values.
#include <map>
#include <optional>
#include <string>

namespace mk {

class Ambiente {
public:
    // The process environment.
    Ambiente() = default;
    // Only these variables are set.
    static Ambiente fixo(std::map<std::string, std::string> valores = {});

    // Value of a variable; nothing when it is not set or empty.
    std::optional<std::string> valor(const std::string& nome) const;
    std::string valorOuVazio(const std::string& nome) const { return valor(nome).value_or(std::string{}); }

private:
    std::optional<std::map<std::string, std::string>> fixo_;
};

}  // namespace mk
