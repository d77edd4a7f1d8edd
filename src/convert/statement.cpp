// Placeholder until statement conversion lands.
#include "convert/convert.h"

namespace yarshift {

int ConvertLine(Context&, std::string&, int&, int) { return 1; }
ArgumentLink::Target BindArgument(Context&, const StatementDef&, const ParameterType&,
                                  std::string&, int&, uint32_t) {
  return {};
}
ArgumentLink::Target ResolveSymbol(Context&, int, std::string_view, bool) { return {}; }

}  // namespace yarshift
