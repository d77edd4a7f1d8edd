// Placeholder until statement selection lands.
#include "definitions/definitions.h"

namespace yarshift {

StatementDef* SelectStatement(Definitions&, std::string_view, int) { return nullptr; }

}  // namespace yarshift
