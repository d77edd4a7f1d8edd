// Choosing the statement definition a source line is converted with.
#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Takes the definition a discriminator value `argument` selects, when it
// comes before `best` in file order.
void ConsiderValue(const NameSelection::ByArgument& entry, std::string_view argument,
                   size_t& best) {
  auto valueOf = [&entry](size_t n) -> std::string_view { return entry.values[n]; };
  int64_t found = FindName(entry.valueIndex, argument, valueOf);
  if (found >= 0 && entry.firstOfValue[static_cast<size_t>(found)] < best) {
    best = entry.firstOfValue[static_cast<size_t>(found)];
  }
}

}  // namespace

const StatementDef* SelectStatement(const Definitions& defs, std::string_view line, int start) {
  std::string_view name;
  // A start outside the line selects as if the statement were empty there.
  int size = static_cast<int>(line.size());
  int pos = start < 0 ? 0 : (start > size ? size : start);
  ScanToken(name, line, pos, " ,");
  return SelectNamed(defs, name, line, pos);
}

const StatementDef* SelectNamed(const Definitions& defs, std::string_view name,
                                std::string_view line, int pos) {
  const NameSelection* found = FindSelection(defs, name);
  if (found == nullptr) return nullptr;
  const NameSelection& selection = *found;

  // The first definition in file order that fits: one without a
  // discriminator fits every line, one with a discriminator fits when its
  // argument has its value (an absent argument counts as an empty one).
  // Arguments are compared as raw source text without surrounding blanks,
  // and no discriminator looks past the last argument one of them names.
  size_t best = selection.firstPlain;
  int32_t number = 0;
  std::string_view piece;
  while (number < selection.lastArgument && CharAt(line, pos) != '\0') {
    ScanToken(piece, line, pos, ",");
    // A comma is escaped by an odd number of backslashes before it: in
    // "a\\, b" the backslash is itself escaped and the comma ends the
    // argument, as binding reads it. The last piece of the joined ones
    // stands for the argument.
    size_t backslashes = 0;
    while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 1) continue;
    ++number;
    for (const NameSelection::ByArgument& entry : selection.byArgument) {
      if (entry.parameter == number) ConsiderValue(entry, piece, best);
    }
  }
  for (const NameSelection::ByArgument& entry : selection.byArgument) {
    if (entry.parameter > number) ConsiderValue(entry, {}, best);
  }
  return best == NameSelection::kNone ? nullptr : selection.defs[best];
}

LineSelection SelectLine(const Definitions& defs, std::string_view line, int cursor) {
  LineSelection selection;
  const int start = cursor;
  std::string_view token;
  ScanToken(token, line, cursor, ",: \t");
  selection.tokenStart = static_cast<int32_t>(token.data() - line.data());
  selection.tokenSize = static_cast<int32_t>(token.size());
  selection.cursor = cursor;
  if (CharAt(line, cursor - 1) == ':') {
    selection.label = true;
    return selection;
  }
  // Where a blank, a comma or the end of the text ends the token, selection
  // would read the same name and find the arguments where the cursor
  // stands; past a tab or a colon it reads on.
  const size_t stop = static_cast<size_t>(selection.tokenStart) + token.size();
  const char stopChar = CharAt(line, static_cast<int>(stop));
  const bool nameRead =
      start >= 0 && stop <= line.size() && (stopChar == ' ' || stopChar == ',' || stopChar == '\0');
  selection.def =
      nameRead ? SelectNamed(defs, token, line, cursor) : SelectStatement(defs, line, start);
  return selection;
}

}  // namespace yarshift
