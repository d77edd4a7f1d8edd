// Choosing the statement definition a source line is converted with.
#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Whether the arguments from `pos` on satisfy the discriminator of `def`,
// judged on the raw source text. Escaped commas join pieces into one
// argument, of which the last piece is compared.
bool DiscriminatorMatches(const StatementDef& def, std::string_view line, int pos) {
  std::string_view wanted = def.discriminatorValue ? *def.discriminatorValue : std::string_view();
  std::string piece;
  int counter = 0;
  while (CharAt(line, pos) != '\0') {
    ScanToken(piece, line, pos, ",");
    // A comma is escaped by an odd number of backslashes before it: in
    // "a\\, b" the backslash is itself escaped and the comma ends the
    // argument, as binding reads it.
    size_t backslashes = 0;
    while (backslashes < piece.size() && piece[piece.size() - 1 - backslashes] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 1) continue;
    if (++counter == def.discriminatorParameter) return EqualsNoCase(piece, wanted);
  }
  // The argument is absent: only an empty value asks for nothing.
  return wanted.empty();
}

}  // namespace

const StatementDef* SelectStatement(const Definitions& defs, std::string_view line, int start) {
  std::string name;
  // A start outside the line selects as if the statement were empty there.
  int size = static_cast<int>(line.size());
  int afterName = start < 0 ? 0 : (start > size ? size : start);
  ScanToken(name, line, afterName, " ,");
  auto it = defs.defsByName.find(LowerKey(name));
  if (it == defs.defsByName.end()) return nullptr;
  // The definitions of one name, in file order: the first that fits wins.
  for (const StatementDef* def : it->second) {
    if (def->discriminatorParameter < 1 || DiscriminatorMatches(*def, line, afterName)) return def;
  }
  return nullptr;
}

}  // namespace yarshift
