/*
 * Turns system error codes into Portuguese messages followed by the system's own text in
 * parentheses. Both overloads of erroSistema hand errno values to compor, which asks textoProprio
 * for a translation and falls back to the bare number.
 */
#include "util/ErroSistema.h"

#include <cerrno>
#include <cstring>

#include "util/Text.h"

namespace mk {

namespace {

// Returning nullptr for a code without a translation is how compor knows to use the numbered form,
// so a new code needs only a case here.
const char* textoProprio(int e) {
    switch (e) {
    case ENOENT: return "Arquivo ou pasta não encontrado";
    case ENOTDIR: return "Não é uma pasta";
    case EISDIR: return "É uma pasta, não um arquivo";
    case EACCES: return "Permissão negada";
    case EPERM: return "Operação não permitida";
    case EEXIST: return "O arquivo já existe";
    case ENOSPC: return "Não há espaço livre no disco";
    case EDQUOT: return "Cota de disco excedida";
    case EROFS: return "O disco só permite leitura";
    case EIO: return "Erro de entrada e saída no disco";
    case ENAMETOOLONG: return "Nome de arquivo longo demais";
    case EMFILE:
    case ENFILE: return "Arquivos abertos demais";
    case ENOTEMPTY: return "A pasta não está vazia";
    case EBUSY: return "O arquivo ou a pasta está em uso";
    case EXDEV: return "Não é possível mover entre discos diferentes";
    case ENOMEM: return "Memória insuficiente";
    case EINVAL: return "Argumento inválido";
    case ELOOP: return "Ligações simbólicas demais no caminho";
    case EFBIG: return "Arquivo grande demais";
    case ETIMEDOUT: return "Tempo de espera esgotado";
    case ECONNREFUSED: return "Conexão recusada";
    default: return nullptr;
    }
}

std::string compor(int e, const std::string& ingles) {
    if (const char* t = textoProprio(e)) return W(t) + " (" + ingles + ")";
    return W("erro do sistema ") + std::to_string(e) + " (" + ingles + ")";
}

}  // namespace

std::string erroSistema(int errnum) { return compor(errnum, std::strerror(errnum)); }

std::string erroSistema(const std::error_code& ec) {
    // In these two categories the value is an errno on POSIX systems. The same number in another
    // category means something else, so the table must not be consulted and its message is
    // returned as it is.
    if (ec.category() == std::generic_category() || ec.category() == std::system_category())
        return compor(ec.value(), ec.message());
    return ec.message();
}

}  // namespace mk
