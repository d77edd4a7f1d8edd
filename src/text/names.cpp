#include "text/names.h"

#include "text/scanner.h"

namespace yarshift {

std::string_view CutAtNul(std::string_view name) {
  size_t nul = name.find('\0');
  return nul == std::string_view::npos ? name : name.substr(0, nul);
}

bool SplitElementReference(std::string_view name, std::string& array, std::string& index,
                           bool& complete) {
  int cursor = 0;
  if (ScanToken(array, name, cursor, "%") <= 0) return false;
  if (ScanToken(index, name, cursor, "%") <= 0) return false;
  complete = CharAt(name, cursor) == '\0';
  return true;
}

bool NeedsSubstitution(std::string_view name) {
  return name.find_first_of("-$") != std::string_view::npos;
}

bool IsDefinableVariableName(std::string_view name) {
  name = CutAtNul(name);
  if (IsIdentifier(name)) return true;
  std::string array, index;
  bool complete = false;
  if (SplitElementReference(name, array, index, complete)) {
    // The index holds no "%", so it is a plain variable or a substituted
    // name; an "@" element takes no array entry, so the array name is not
    // checked.
    return complete && (IsIdentifier(index) || NeedsSubstitution(index));
  }
  return NeedsSubstitution(name);
}

}  // namespace yarshift
