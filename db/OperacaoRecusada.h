#pragma once
#include "util/Errors.h"

namespace mk {

// Thrown by a before-delete rule that has already reported why: the row is not deleted and
// Dataset::deleteRecord() returns false, as for a delete the error handler took.
struct OperacaoRecusada : Error {
    OperacaoRecusada() : Error("opera\xE7\xE3o recusada") {}
};

}  // namespace mk
