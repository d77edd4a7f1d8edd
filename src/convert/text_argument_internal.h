// What text_argument.cpp keeps to itself but its tests call: the internals of
// the room, declared here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/text_argument.h"
#include "model/context.h"

namespace yarshift {

// Converts the %name% reference whose name starts at `cursor` (after the
// opening "%"), appending its text to `out`; the cursor ends on the closing
// "%". True when the reference was resolved.
bool ConvertPercentReference(Context& ctx, std::string& out, std::string_view line, int& cursor);

}  // namespace yarshift
