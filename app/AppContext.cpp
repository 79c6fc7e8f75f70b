/*
 * Follows startup to the system module's session on each call, keeping no copy.
 */
#include "app/AppContext.h"

#include "data/Startup.h"
#include "util/Errors.h"

namespace mk::app {

mk::Session& AppContext::session() const {
    if (!startup) throw mk::Error("Sem banco de dados.");
    return startup->sistema().sessao();
}

}  // namespace mk::app
