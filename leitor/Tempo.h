#pragma once
// Values of the XML workbooks: dates and times, and texts.
#include <string>

#include "util/DateTime.h"

namespace mk::leitor {

// Day number of a spreadsheet (days since 1899-12-31 with the 1900 leap-year slip, or since
// 1904-01-01) with its fraction; false outside 01/01/0100 .. 31/12/9999.
bool dataSerial(double serial, bool data1904, DateTime& d);
// "2009-03-05", "2009-03-05T10:20:30[.5][Z|+hh:mm]".
bool dataIso(const std::string& texto, DateTime& d);
// "PT10H20M30S" (hours may pass 24, seconds may have a fraction): on 30/12/1899 plus the days.
bool duracaoIso(const std::string& texto, DateTime& d);
// UTF-8 of the XML to Windows-1252, with the "_xHHHH_" escapes of Office Open XML undone.
std::string textoCelula(const std::string& utf8, bool escapesOoxml = true);

}  // namespace mk::leitor
