// Text arguments: a version-2 argument written as a version-3 expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// Converts the version-2 argument at `cursor` into a version-3 expression
// in `out` (its old text replaced, its storage kept); the cursor ends after
// the argument and the comma that ended it. False only for a Default
// argument that is the word default, which binds nothing (`out` then holds
// no result).
bool ConvertTextArgument(Context& ctx, uint32_t typeIndex, std::string_view line, int& cursor,
                         std::string& out);

}  // namespace yarshift
