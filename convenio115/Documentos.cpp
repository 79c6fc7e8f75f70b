/*
 * Decides whether a CPF or CNPJ has the right length and consistent check digits. limpar returns
 * an empty string for an illegal character, which then fails the length test, so digito receives
 * digits alone.
 */
#include "convenio115/Documentos.h"

#include <algorithm>

namespace mk {

namespace {

// Digits after removing ".", "/" and "-"; empty when any other character is present.
std::string limpar(const std::string& documento)
{
    std::string r;
    for (char c : documento) {
        if (c == '.' || c == '/' || c == '-')
            continue;
        if (c < '0' || c > '9')
            return {};
        r += c;
    }
    return r;
}

// Modulo-11 check digit of the first n digits with the given weights.
int digito(const std::string& s, const int* pesos, int n)
{
    int soma = 0;
    for (int i = 0; i < n; ++i)
        soma += (s[static_cast<size_t>(i)] - '0') * pesos[i];
    int resto = soma % 11;
    // A remainder of 0 or 1 gives 0, since 11 - resto would be 11 or 10; a sum of 25 leaves 3 and
    // gives 8.
    return resto < 2 ? 0 : 11 - resto;
}

}  // namespace

bool ValidarCPF(const std::string& documento)
{
    std::string s = limpar(documento);
    if (s.size() != 11)
        return false;
    // Repeated digits such as 11111111111 satisfy the modulo-11 arithmetic, so they need their own
    // test.
    if (std::all_of(s.begin(), s.end(), [&](char c) { return c == s[0]; }))
        return false;
    static const int p1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    // The second digit is computed over ten digits, the first check digit included.
    return digito(s, p1, 9) == s[9] - '0' && digito(s, p2, 10) == s[10] - '0';
}

bool ValidarCNPJ(const std::string& documento)
{
    std::string s = limpar(documento);
    if (s.size() != 14)
        return false;
    // Fourteen zeros give a sum of 0 and check digits 0, which would pass below.
    if (std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; }))
        return false;
    static const int p1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static const int p2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return digito(s, p1, 12) == s[12] - '0' && digito(s, p2, 13) == s[13] - '0';
}

bool ValidarCNPJCPF(const std::string& documento)
{
    size_t digitos = std::count_if(documento.begin(), documento.end(),
                                   [](char c) { return c >= '0' && c <= '9'; });
    return digitos > 11 ? ValidarCNPJ(documento) : ValidarCPF(documento);
}

}  // namespace mk
