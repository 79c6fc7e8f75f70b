#pragma once
// CPF and CNPJ check digits (Receita Federal rules). The characters ".", "/" and "-" are ignored;
// anything else that is not a digit makes the document invalid.
#include <string>

namespace mk {

bool ValidarCPF(const std::string& documento);    // 11 digits, not all equal, modulo-11 digits
bool ValidarCNPJ(const std::string& documento);   // 14 digits, not all zeros, modulo-11 digits
// More than eleven digits: checked as a CNPJ; otherwise as a CPF.
bool ValidarCNPJCPF(const std::string& documento);

}  // namespace mk
