/*
 * Looks up a variable either in a fixed table or in the process environment, treating an empty
 * value as not set in both.
 */
#include "util/Ambiente.h"

#include <cstdlib>

namespace mk {

Ambiente Ambiente::fixo(std::map<std::string, std::string> valores)
{
    Ambiente a;
    // Even an empty table cuts off the process environment.
    a.fixo_ = std::move(valores);
    return a;
}

std::optional<std::string> Ambiente::valor(const std::string& nome) const
{
    if (fixo_) {
        const auto it = fixo_->find(nome);
        if (it == fixo_->end() || it->second.empty())
            return std::nullopt;
        return it->second;
    }
    const char* v = std::getenv(nome.c_str());
    if (!v || !*v)
        return std::nullopt;
    return std::string(v);
}

}  // namespace mk
