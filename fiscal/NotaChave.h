#pragma once
// A stored note with its calculated fields (totals, ICMS, authentication code), read through the
// note datasets with its subscriber current.
#include <cstdint>
#include <optional>
#include <string>

#include "util/Currency.h"

namespace mk {

class TdtmController;
class TdtmCable;

struct NotaCalculada {
    int64_t idNota = 0;
    std::string cdCliente, cdNota;
    Currency vlTotal, vlBaseCalculo, vlIcms;
    double prIcms = 0;
    std::string cdChave;
};

// Empty when the note or its subscriber does not exist.
std::optional<NotaCalculada> notaCalculada(TdtmController& controller, TdtmCable& cable, int64_t idNota);

}  // namespace mk
