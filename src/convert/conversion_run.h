// The conversion run: one script converted into the ".ya3" file beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// Converts the script at `scriptPath` into the ".ya3" file beside it.
// Returns 0 when the conversion ran to its end, 1 when the script or the
// output cannot be opened (the reason is logged).
int ConvertScript(Context& ctx, const std::string& scriptPath);

}  // namespace yarshift
