// Placeholder until template expansion lands.
#include "convert/convert.h"

namespace yarshift {

void ExpandStatement(Context&, ArgumentLink*, int) {}
void WriteIndent(Context&, int) {}
std::string_view ArgumentText(const ArgumentLink*, char) { return {}; }
bool EmitArgument(Context&, const ArgumentLink*, char, std::string_view) { return false; }

}  // namespace yarshift
