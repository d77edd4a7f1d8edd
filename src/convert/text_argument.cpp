// Placeholder until text arguments land.
#include "convert/convert.h"

namespace yarshift {

std::optional<std::string> ConvertTextArgument(Context&, uint32_t, std::string_view, int&) {
  return std::string("''");
}
bool ConvertPercentReference(Context&, std::string&, std::string_view, int&) { return false; }

}  // namespace yarshift
