// Symbol tables: variables, labels and converted texts, and the function
// signatures of labels that became functions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/chunked_vector.h"
#include "model/role.h"
#include "text/name_index.h"

namespace yarshift {

struct VariableDefinition;
struct LabelEntry;

// The kind of a variable, stored as its letter (the letters are part of no
// file format, but traces and tests read them).
enum class VariableKind : char {
  kPlain = '$',        // a plain variable
  kMacro = '@',        // a definitions-file key whose value is no variable
  kUntyped = ' ',      // requested for a plain variable; an element keeps it
  kDefined = 'D',      // a VariableDef parameter, a signature variable with "$"
  kConstant = 'C',     // a constant parameter or computed result of a signature
  kArray = 'A',        // the array of an element reference, or a declared one
  kSubstituted = 'R',  // a name written under a substitute version-3 name
};

enum class VariableScope : char {
  kGlobal = 'G',
  kLocal = 'L',
  kEnvironment = 'E',  // read from the process environment
  kParameter = '@',    // a command-line parameter, %1 and the like
};

// The letter of a kind or scope, as traces and tests show it.
inline char Letter(VariableKind kind) { return static_cast<char>(kind); }
inline char Letter(VariableScope scope) { return static_cast<char>(scope); }

struct VariableEntry {
  std::string name;  // version-2 name as first seen; the lookup key
  std::string text;  // what stands in the output for the variable
  VariableKind kind = VariableKind::kPlain;
  VariableScope scope = VariableScope::kLocal;
  // A system variable (kind "@") whose version-3 text this run has written.
  bool macroRead = false;
  // A script variable that a statement of this run assigns.
  bool assigned = false;
  // The source line where this run first read the variable; 0 before.
  int32_t readLine = 0;
  // The function where a local variable was first met; nullptr for the
  // main part (and the code after it outside any function).
  const LabelEntry* function = nullptr;
  // The value a constant parameter captured; nullptr while it has none.
  // Rare, so it is kept apart: the table holds one entry per variable.
  std::unique_ptr<std::string> constantValue;
  // The dimension that a "[Global]" line of the reference file declared for
  // an array (digits, "???" or any other text); nullptr for an array that an
  // element reference made. The array itself is written by its name, as
  // any variable: the dimension only decides how its elements are indexed.
  std::unique_ptr<std::string> dimension;
  // A system variable that the script assigns: the system's text, which
  // the script's own variable holds until the script first sets it.
  std::unique_ptr<std::string> systemText;
};

struct ResultBinding {
  std::string prefix;
  VariableEntry* variable = nullptr;
};

struct FunctionSignature {
  std::vector<VariableEntry*> parameters;
  std::optional<ResultBinding> result;
};

struct LabelEntry {
  std::string name;             // also the text written for a label argument
  Role role;                    // what label structuring made of it
  int32_t definedLine = 0;      // its definition's line in this run (referenceLine); 0 before
  bool loopExitTarget = false;  // a conditional jump to it was written as a loop exit
  int32_t usedLine = 0;         // source line of its first use as a target in this run
  uint32_t number = 0;          // its place in the table, from 0
  bool listed = false;          // named as a function by a reference file read in this run
  // Only labels that a reference file names as functions have one, so it is
  // kept apart: nullptr reads as a signature with no parameters and no result.
  std::unique_ptr<FunctionSignature> signature;
};

struct TextEntry {
  std::string text;
};

// The names a table found or filed last, one slot for each few bits of
// their hash: a statement mostly names what the lines just before it named,
// and a slot of this small array answers without the index's cache miss.
struct RecentNames {
  static constexpr size_t kSlots = 256;
  std::array<NameIndex::Slot, kSlots> slots{};
};

// Entries keep their addresses for the life of the tables. Each index maps a
// name (any case) to the number of its entry; names are unique without
// regard to case.
struct VariableTable {
  ChunkedVector<VariableEntry> entries;
  NameIndex index;
  RecentNames recent;
};

struct LabelTable {
  ChunkedVector<LabelEntry> entries;
  NameIndex index;
  RecentNames recent;
};

struct TextPool {
  // Entries keep their addresses. The first `used` are the pool; the rest
  // are kept from earlier lines, to be used again with their storage.
  ChunkedVector<TextEntry> entries;
  size_t used = 0;
};

struct SymbolTables {
  VariableTable variables;
  LabelTable labels;
  TextPool texts;
};

// The entry named `name` (any case), or nullptr.
VariableEntry* FindVariable(VariableTable& table, std::string_view name);
LabelEntry* FindLabel(LabelTable& table, std::string_view name);

enum class SignatureForm { ReferenceForm = 0, CallForm = 1, ReturnForm = 2, DefinitionForm = 3 };

// What the variable rules use beside the table: where the conversion
// stands (a variable met first in a function is local there, one met again
// in another is made global), the arrays a split has filled (whose
// numbered names are their elements), and the flag that an element of an
// array without a digit dimension sets, since it needs the index helper.
struct VariableSite {
  VariableTable& table;
  bool inFunction;
  const LabelEntry* function;  // the function the conversion stands in; nullptr in the main part
  const std::vector<std::string>& partsArrays;
  bool& usesIdx;
};

// Finds (when returnExisting) or creates the variable `name` requested with
// `kind` (' ', 'D', '@' or 'R'), applying the name rules: identifiers,
// element references such as arr%i%, substituted names such as my-var.
// nullptr when the name is refused, or when it exists and !returnExisting.
VariableEntry* FindOrAddVariable(VariableSite& site, std::string_view name, VariableKind kind,
                                 bool returnExisting);

// Creates the variables of `definitions` (the definitions file's "%"
// keys), in file order, as FindOrAddVariable with kind "@" would: a value
// beginning with "$" makes the entry's kind "$", and the value becomes its
// text. A conversion does this first, so these entries come first in the
// table.
void AddDefinedVariables(VariableSite& site, const std::vector<VariableDefinition>& definitions);

// "$" and `name` with every "-" and "$" replaced by "_"; `replaced` tells
// whether any character was.
std::string MakeVariableName(std::string_view name, bool& replaced);

// Finds (when returnExisting) or creates the label `name`; nullptr when the
// name is empty or no identifier, or exists and !returnExisting.
LabelEntry* FindOrAddLabel(LabelTable& table, std::string_view name, bool returnExisting);

// Appends a new text entry holding a copy of `text`.
TextEntry* AddText(TextPool& pool, std::string_view text);

// Gives the entry appended last back to the pool (its storage kept for the
// next one); nothing happens when the pool is empty.
void DropLastText(TextPool& pool);

// Empties the pool, keeping its storage: every entry handed out before is
// then free to be handed out again.
void ResetTexts(TextPool& pool);

// Reads the signature after the label name of a reference-file function
// line; `position` is the index of "(" in `line`.
void ParseSignature(VariableSite& site, LabelEntry& label, std::string_view line, int position);

// The text of a function head, call, return value or reference line; with
// `forceErrorLevel` (/G) a call passes a constant parameter by its
// variable, not by its value.
std::string RenderSignature(const LabelEntry& label, SignatureForm form, bool forceErrorLevel);

}  // namespace yarshift
