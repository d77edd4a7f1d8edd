// Placeholder until the conversion run lands.
#include "convert/convert.h"

namespace yarshift {

int ConvertScript(Context&, const std::string&) { return 1; }

}  // namespace yarshift
