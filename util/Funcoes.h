#pragma once
// Small shared helpers. All texts are single-byte Windows-1252.
#include <string>
#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk {

Currency Arredondar(Currency v);                       // trunc(v*100 + 0,5) / 100
std::string ZerosEsquerda(const std::string& texto, int largura);
std::string TirarAcentos(const std::string& texto);
std::string SoNumeros(const std::string& texto);
std::string Substituir(const std::string& texto, const std::string& velho, const std::string& novo);
int MesData(const DateTime& data);
int AnoData(const DateTime& data);

// Integer formatted with a zero mask: FormatarZeros(42, 6) = "000042" ("000000"); longer values are kept whole.
std::string FormatarZeros(int64_t valor, int digitos);
// Whole text as a decimal integer (optional sign, surrounding blanks allowed); throws ConversionError.
int64_t StrToInt64(const std::string& texto);
// Same, but returns the default for empty or invalid text.
int64_t StrToInt64Def(const std::string& texto, int64_t padrao);
// A value typed for an INTEGER column: from -2147483648 to 2147483647. ConversionError, naming
// the field, when the text is not an integer or is outside that range.
int32_t inteiroDoCampo(const std::string& texto, const std::string& campo);

}  // namespace mk
