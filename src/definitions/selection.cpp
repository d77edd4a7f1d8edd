// Choosing the statement definition a source line is converted with.
#include <algorithm>

#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// The first `count` arguments of a line from `pos` on (fewer where the line
// has fewer), as selection compares them: raw source text without
// surrounding blanks. Escaped commas join pieces into one argument, of
// which the last piece stands for it.
std::vector<std::string> SelectionArguments(std::string_view line, int pos, size_t count) {
  std::vector<std::string> arguments;
  std::string piece;
  while (arguments.size() < count && CharAt(line, pos) != '\0') {
    ScanToken(piece, line, pos, ",");
    // A comma is escaped by an odd number of backslashes before it: in
    // "a\\, b" the backslash is itself escaped and the comma ends the
    // argument, as binding reads it.
    size_t backslashes = 0;
    while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 1) continue;
    arguments.push_back(piece);
  }
  return arguments;
}

}  // namespace

const StatementDef* SelectStatement(const Definitions& defs, std::string_view line, int start) {
  std::string name;
  // A start outside the line selects as if the statement were empty there.
  int size = static_cast<int>(line.size());
  int afterName = start < 0 ? 0 : (start > size ? size : start);
  ScanToken(name, line, afterName, " ,");
  std::string key = LowerKey(name);
  auto named = defs.defsByName.find(key);
  auto selection = defs.selectionByName.find(key);
  if (named == defs.defsByName.end() || selection == defs.selectionByName.end()) return nullptr;
  // The first definition in file order that fits: one without a
  // discriminator fits every line, one with a discriminator fits when its
  // argument has its value (an absent argument counts as an empty one).
  size_t best = selection->second.firstPlain;
  if (!selection->second.byArgument.empty()) {
    // No discriminator looks past the last argument one of them names.
    size_t needed = 0;
    for (const NameSelection::ByArgument& entry : selection->second.byArgument) {
      needed = std::max(needed, static_cast<size_t>(entry.parameter));
    }
    std::vector<std::string> arguments = SelectionArguments(line, afterName, needed);
    for (const NameSelection::ByArgument& entry : selection->second.byArgument) {
      size_t at = static_cast<size_t>(entry.parameter) - 1;
      auto found = entry.firstOfValue.find(at < arguments.size() ? LowerKey(arguments[at]) : "");
      if (found != entry.firstOfValue.end() && found->second < best) best = found->second;
    }
  }
  return best == NameSelection::kNone ? nullptr : named->second[best];
}

}  // namespace yarshift
