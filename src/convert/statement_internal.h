// What statement.cpp keeps to itself but its tests call: the internals of
// the room, declared here and nowhere else.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/statement.h"
#include "model/context.h"

namespace yarshift {

// The entry `text` names as a symbol of type `code`: a label (kLabel), a
// variable (kVariable), a defined variable (kVariableDef) or a new text
// (kValue); monostate for any other type or a refused name.
ArgumentLink::Target ResolveSymbol(Context& ctx, BuiltinType code, std::string_view text,
                                   bool returnExisting);

}  // namespace yarshift
