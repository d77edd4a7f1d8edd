// What expansion.cpp keeps to itself but its tests call: the internals of
// the room, declared here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/expansion.h"
#include "model/context.h"

namespace yarshift {

// Handles a digit directive (see the directive language); for a character
// that is no digit, writes `pending` and returns false.
bool EmitArgument(Context& ctx, const ArgumentLink* slot, char digit, std::string_view pending);

}  // namespace yarshift
