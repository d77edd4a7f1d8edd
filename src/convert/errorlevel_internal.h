// What errorlevel.cpp keeps to itself but its tests call: the internals of
// the room, declared here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/errorlevel.h"
#include "model/context.h"

namespace yarshift {

// Called for every bound argument whose text is "$__err" (unless /G).
// Returns whether a held-back expansion was replayed.
bool ResolveErrorLevel(Context& ctx, std::string_view sourceLine);

// The held-back line can no longer be replayed (a statement came between,
// or an argument that is no test): it is dropped, and while the list is
// being built its statement becomes what a later test records.
void DropDeferral(Context& ctx);

}  // namespace yarshift
