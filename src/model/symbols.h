// Symbol tables: variables, labels and converted texts, and the function
// signatures of labels that became functions.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yarshift {

struct Context;

struct VariableEntry {
  std::string text;  // what stands in the output for the variable
  char kind = '$';   // '$', '@', ' ', 'D', 'C', 'A', 'R'
  char scope = 'L';  // 'G', 'L', 'E', '@'
  std::string name;  // version-2 name as first seen; the lookup key
  std::optional<std::string> constantValue;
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
  std::string name;  // also the text written for a label argument
  int32_t role = 0;  // LabelRole
  FunctionSignature signature;
  int32_t definedLine = 0;      // source line of its definition in this run; 0 before
  bool loopExitTarget = false;  // a conditional jump to it was written as a loop exit
};

struct TextEntry {
  std::string text;
};

// Entries keep their addresses for the life of the tables. Each index maps a
// lower-cased name to its entry; names are unique without regard to case.
struct VariableTable {
  std::deque<VariableEntry> entries;
  std::unordered_map<std::string, VariableEntry*> index;
};

struct LabelTable {
  std::deque<LabelEntry> entries;
  std::unordered_map<std::string, LabelEntry*> index;
};

struct TextPool {
  std::deque<TextEntry> entries;
};

struct SymbolTables {
  VariableTable variables;
  LabelTable labels;
  TextPool texts;
};

enum class SignatureForm { ReferenceForm = 0, CallForm = 1, ReturnForm = 2, DefinitionForm = 3 };

// Finds (when returnExisting) or creates the variable `name` requested with
// `kind` (' ', 'D', '@' or 'R'), applying the name rules: identifiers,
// element references such as arr%i%, substituted names such as my-var.
// nullptr when the name is refused, or when it exists and !returnExisting.
VariableEntry* FindOrAddVariable(Context& ctx, std::string_view name, char kind,
                                 bool returnExisting);

// Creates the variables that ctx.definitions defines (its "%" keys), in
// file order, as FindOrAddVariable with kind "@" would: a value beginning
// with "$" makes the entry's kind "$", and the value becomes its text. A
// conversion does this first, so these entries come first in the table.
void AddDefinedVariables(Context& ctx);

// "$" and `name` with every "-" and "$" replaced by "_"; `replaced` tells
// whether any character was.
std::string MakeVariableName(std::string_view name, bool& replaced);

// Finds (when returnExisting) or creates the label `name`; nullptr when the
// name is empty or no identifier, or exists and !returnExisting.
LabelEntry* FindOrAddLabel(Context& ctx, std::string_view name, bool returnExisting);

// Appends a new text entry holding a copy of `text`.
TextEntry* AddText(Context& ctx, std::string_view text);

// Reads the signature after the label name of a reference-file function
// line; `position` is the index of "(" in `line`.
void ParseSignature(Context& ctx, LabelEntry& label, std::string_view line, int position);

// The text of a function head, call, return value or reference line.
std::string RenderSignature(const Context& ctx, const LabelEntry& label, SignatureForm form);

}  // namespace yarshift
