// Placeholder until the symbol tables land.
#include "convert/symbols.h"

#include "convert/context.h"

namespace yarshift {

// The null makes ConvertPercentReference report the name as unresolved, so a String argument %x%
// stays literal text and becomes '%x%'.
VariableEntry* FindOrAddVariable(Context&, std::string_view, char, bool) { return nullptr; }
std::string MakeVariableName(std::string_view, bool& replaced) {
  replaced = false;
  return {};
}
LabelEntry* FindOrAddLabel(Context&, std::string_view, bool) { return nullptr; }
// Equal texts are not merged: adding one twice makes two entries, each built from its own copy of
// the characters.
TextEntry* AddText(Context& ctx, std::string_view text) {
  return &ctx.symbols.texts.entries.emplace_back(TextEntry{std::string(text)});
}
void ParseSignature(Context&, LabelEntry&, std::string_view, int) {}
std::string RenderSignature(const Context&, const LabelEntry&, SignatureForm) { return {}; }

}  // namespace yarshift
