#include "convenio115/Campos.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace mk::conv115 {

std::string PadDireita(const std::string& texto, int n, char c)
{
    size_t w = n < 0 ? 0 : static_cast<size_t>(n);
    if (texto.size() >= w)
        return texto.substr(0, w);
    return texto + std::string(w - texto.size(), c);
}

std::string PadEsquerda(const std::string& texto, int n, char c)
{
    size_t w = n < 0 ? 0 : static_cast<size_t>(n);
    if (texto.size() >= w)
        return texto.substr(0, w);
    return std::string(w - texto.size(), c) + texto;
}

std::string TextoPlano(const std::string& texto)
{
    std::string r;
    r.reserve(texto.size());
    for (char ch : texto) {
        unsigned char u = static_cast<unsigned char>(ch);
        char o;
        if (u >= 0xC0 && u <= 0xC4) o = 'A';
        else if (u == 0xC7) o = 'C';
        else if (u >= 0xC8 && u <= 0xCB) o = 'E';
        else if (u >= 0xCC && u <= 0xCF) o = 'I';
        else if (u == 0xD1) o = 'N';
        else if (u >= 0xD2 && u <= 0xD6) o = 'O';
        else if (u >= 0xD9 && u <= 0xDC) o = 'U';
        else if (u >= 0xE0 && u <= 0xE4) o = 'a';
        else if (u == 0xE7) o = 'c';
        else if (u >= 0xE8 && u <= 0xEB) o = 'e';
        else if (u >= 0xEC && u <= 0xEF) o = 'i';
        else if (u == 0xF1) o = 'n';
        else if (u >= 0xF2 && u <= 0xF6) o = 'o';
        else if (u >= 0xF9 && u <= 0xFC) o = 'u';
        else if ((u < 0x20 || u > 0x7E) && u != 0x08 && u != 0x0A && u != 0x0D) o = ' ';
        else o = ch;
        r += o;
    }
    return r;
}

namespace {

// Digits of a non-negative amount with d decimals ("0,50" -> "050").
std::string digitosValor(std::string inteiro, int decimais)
{
    size_t minimo = static_cast<size_t>(decimais) + 1;
    if (inteiro.size() < minimo)
        inteiro.insert(0, minimo - inteiro.size(), '0');
    return inteiro;
}

std::string cortar(const std::string& digitos, int n)
{
    return PadEsquerda(digitos, n, '0');
}

}  // namespace

std::string Valor(Currency v, int decimais, int n)
{
    int64_t raw = v.raw();
    uint64_t a = raw < 0 ? static_cast<uint64_t>(-(raw + 1)) + 1 : static_cast<uint64_t>(raw);
    std::string inteiro;
    if (decimais <= 4) {
        uint64_t div = 1;
        for (int i = decimais; i < 4; ++i)
            div *= 10;
        uint64_t q = a / div + ((a % div) * 2 >= div ? 1 : 0);   // half away from zero
        inteiro = std::to_string(q);
    } else {
        inteiro = std::to_string(a) + std::string(static_cast<size_t>(decimais - 4), '0');
    }
    return cortar(digitosValor(inteiro, decimais), n);
}

std::string Valor(double v, int decimais, int n)
{
    if (!std::isfinite(v))
        v = 0.0;
    // Exact decimal expansion, then rounded half away from zero at the wanted decimal.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.30f", std::fabs(v));
    std::string s = buf;
    size_t ponto = s.find('.');
    std::string inteiro = s.substr(0, ponto);
    std::string frac = s.substr(ponto + 1);
    std::string digitos = inteiro + frac.substr(0, static_cast<size_t>(decimais));
    if (frac[static_cast<size_t>(decimais)] >= '5') {
        int i = static_cast<int>(digitos.size()) - 1;
        while (i >= 0 && digitos[static_cast<size_t>(i)] == '9')
            digitos[static_cast<size_t>(i--)] = '0';
        if (i < 0)
            digitos.insert(0, 1, '1');
        else
            ++digitos[static_cast<size_t>(i)];
    }
    size_t nz = digitos.find_first_not_of('0');
    digitos = nz == std::string::npos ? std::string() : digitos.substr(nz);
    return cortar(digitosValor(digitos, decimais), n);
}

std::string Data(const DateTime& d)
{
    DateTime x = d.isNull() ? DateTime::fromDayNumber(0) : d;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", x.year, x.month, x.day);
    return buf;
}

std::string Maiusculas(const std::string& texto)
{
    std::string r = texto;
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

}  // namespace mk::conv115
