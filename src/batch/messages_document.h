// The text of docs/messages.md as it was when the program was built, or an
// empty text when there was none: review pages copy its entries.
#pragma once

#include <string_view>

namespace yarshift::batch {

std::string_view MessagesDocument();

}  // namespace yarshift::batch
