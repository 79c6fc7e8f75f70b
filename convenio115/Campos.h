#pragma once
// Field formatting of the Convênio 115 records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk::conv115 {

// Shorter text padded with c up to n; longer text keeps its first n characters (both sides).
std::string PadDireita(const std::string& texto, int n, char c = ' ');
std::string PadEsquerda(const std::string& texto, int n, char c = '0');
// Accented letters folded (À..Ä -> A, Ç -> C, Ñ -> N ...); any other character outside
// printable ASCII, backspace, line feed and carriage return becomes a space.
std::string TextoPlano(const std::string& texto);
// Amount with d decimals, without sign or separators, padded on the left with "0" to n
// (a longer result loses its rightmost characters): 1234,5 with 2 in 12 = 000000123450.
std::string Valor(Currency v, int decimais, int n);
std::string Valor(double v, int decimais, int n);
std::string Data(const DateTime& d);       // yyyymmdd
std::string Maiusculas(const std::string& texto);   // ASCII letters only

// The same rules appended to a record under construction (no intermediate texts).
void AcrescentarDireita(std::string& r, std::string_view texto, size_t n, char c = ' ');
void AcrescentarEsquerda(std::string& r, std::string_view texto, size_t n, char c = '0');
void AcrescentarTextoPlano(std::string& r, std::string_view texto, size_t n);      // padded right with spaces
void AcrescentarMaiusculas(std::string& r, std::string_view texto, size_t n);      // padded right with spaces
// Only the digits of the text, padded on the left (right) with c.
void AcrescentarDigitosEsquerda(std::string& r, std::string_view texto, size_t n, char c = '0');
void AcrescentarDigitosDireita(std::string& r, std::string_view texto, size_t n, char c = ' ');
void AcrescentarInteiro(std::string& r, int64_t v, size_t n, char c = '0');        // padded on the left
void AcrescentarValor(std::string& r, Currency v, int decimais, size_t n);
void AcrescentarValor(std::string& r, double v, int decimais, size_t n);
void AcrescentarData(std::string& r, const DateTime& d);

// The same rules written at p, which has room for them (n characters; a date takes 8, or up to
// kMaximoData for years outside 0-9999); each returns the position after what it wrote.
inline constexpr size_t kMaximoData = 40;
char* EscreverDireita(char* p, std::string_view texto, size_t n, char c = ' ');
char* EscreverEsquerda(char* p, std::string_view texto, size_t n, char c = '0');
char* EscreverTextoPlano(char* p, std::string_view texto, size_t n);
char* EscreverMaiusculas(char* p, std::string_view texto, size_t n);
char* EscreverDigitosEsquerda(char* p, std::string_view texto, size_t n, char c = '0');
char* EscreverDigitosDireita(char* p, std::string_view texto, size_t n, char c = ' ');
char* EscreverInteiro(char* p, int64_t v, size_t n, char c = '0');
char* EscreverValor(char* p, Currency v, int decimais, size_t n);
char* EscreverValor(char* p, double v, int decimais, size_t n);
char* EscreverData(char* p, const DateTime& d);

}  // namespace mk::conv115
