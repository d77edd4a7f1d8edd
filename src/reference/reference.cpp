// Placeholder until the reference file lands.
#include "reference/reference.h"

namespace yarshift {

bool ReadReferenceFile(Context&, std::string_view, int) { return false; }
void WriteReferenceFile(Context&, std::string_view) {}

}  // namespace yarshift
