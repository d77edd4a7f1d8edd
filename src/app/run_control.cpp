// Placeholder until run control lands.
#include "app/run_control.h"

namespace yarshift {

bool ReadArguments(Context&, std::string_view) { return false; }
int RunProgram(Context&, Shell&, std::string_view) { return 1; }

}  // namespace yarshift
