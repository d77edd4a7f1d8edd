// Placeholder until label structuring lands.
#include "convert/convert.h"

namespace yarshift {

int ConvertLabelLine(Context&, std::string&, int, int&, const std::string&, int) { return 1; }
void DefineLabel(Context&, LabelEntry&) {}
void CloseExtraIfs(Context&, LabelEntry&) {}
void CloseAllBlocks(Context&, int) {}
LabelEntry* BindLabelArgument(Context&, std::string&, int&, uint32_t) { return nullptr; }
void ExpandLabel(Context&, ArgumentLink*, int) {}
LabelDirectiveResult LabelDirective(Context&, const ArgumentLink*, char) {
  return LabelDirectiveResult::kContinue;
}

}  // namespace yarshift
