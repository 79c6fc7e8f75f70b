#pragma once
// Plans of the contracts (CAB_PLANOS) as the plan tools name them.
#include <cstdint>
#include <string>

namespace mk {

class Session;

// ID_PLANO of the plan whose CD_PLANO is the code; mk::Error when no plan, or more than one, has it.
int64_t idPlanoDoCodigo(Session& session, const std::string& cdPlano);

// mk::Error naming the role ("de origem") when no plan has the identifier.
void exigirPlano(Session& session, int64_t idPlano, const std::string& papel);

}  // namespace mk
