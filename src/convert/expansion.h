// Template expansion: the version-3 lines of a statement or label.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// Writes the version-3 lines of the statement or label whose head is `head`.
void ExpandStatement(Context& ctx, ArgumentLink* head, bool topLevel);

}  // namespace yarshift
