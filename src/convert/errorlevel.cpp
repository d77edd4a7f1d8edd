// Placeholder until ERRORLEVEL handling lands.
#include "convert/convert.h"

namespace yarshift {

void WriteErrorLevelPrefix(Context&, bool&) {}
void WriteErrorLevelSuffix(Context&, int, bool) {}
bool DeferErrorLevel(Context&, ArgumentLink*, const TemplateLine*) { return false; }
bool ResolveErrorLevel(Context&, std::string_view) { return false; }

}  // namespace yarshift
