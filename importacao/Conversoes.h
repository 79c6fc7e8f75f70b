#pragma once
// Conversions of cells given as text: dates "dd/mm/yyyy[ hh:nn[:ss]]", numbers with "." thousands,
// "," decimals and an optional "R$ " prefix, booleans "True" / "False". Invalid text throws
// mk::ConversionError naming it.
#include <string>

#include "util/Currency.h"
#include "util/DateTime.h"

namespace mk::importacao {

DateTime lerData(const std::string& texto);
// Number as double ("R$ 1.234,56", "-1234,5", "12"); thousands dots only in groups of three.
double lerNumero(const std::string& texto);
// Same text to four decimals.
Currency lerMoeda(const std::string& texto);
// A whole number (thousands dots allowed); decimals other than zero are refused.
long long lerInteiro(const std::string& texto);
bool lerBooleano(const std::string& texto);

}  // namespace mk::importacao
