// The definitions file: parameter types with their value tables, and the
// statement definitions with their version-3 template lines.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/name_index.h"

namespace yarshift {

struct MessageLog;
class FileServices;

// Number of built-in parameter types, always first in parameterTypes.
inline constexpr uint32_t kBuiltinTypeCount = 18;

// Built-in type indexes.
enum BuiltinType : uint32_t {
  kAlphanum = 0,
  kLabel = 1,
  kVariable = 2,
  kValue = 3,
  kString = 4,
  kImmediat = 5,
  kCommand = 6,
  kNLCommand = 7,
  kFunc = 8,
  kComment = 9,
  kDefault = 10,
  kClipBoard = 11,
  kElse = 12,
  kEndif = 13,
  kGoto = 14,
  kEOLString = 15,
  kEOLValue = 16,
  kVariableDef = 17,
};

// The names of the built-in types, by index.
extern const char* const kBuiltinTypeNames[kBuiltinTypeCount];

struct TypeMapping {
  std::string value;
  std::string key;  // compared without regard to case; first match wins
};

struct ParameterType {
  std::string name;
  uint32_t index = 0;                 // position in parameterTypes
  std::vector<TypeMapping> mappings;  // file order; mappingCount is its size
  // Files each key (any case) under the position of its first mapping.
  NameIndex mappingIndex;
};

// A piece of a template line: literal text and the "#" directive after it.
// The pieces of a line follow each other: each begins where the directive
// before it ends, and the last one has no directive.
struct TemplatePiece {
  size_t begin = 0;  // the literal text is text[begin, hash)
  size_t hash = 0;   // the "#" of the directive; text.size() in the last piece
};

struct TemplateLine {
  std::string text;  // verbatim template text
  // The text cut at its directives when the line is loaded (at least one
  // piece); empty for a line made by hand, which is cut when expanded.
  std::vector<TemplatePiece> pieces = {};
};

struct StatementDef {
  std::string name;                    // discriminator removed
  int32_t discriminatorParameter = 0;  // 0: no discriminator
  std::optional<std::string> discriminatorValue;
  std::vector<const ParameterType*> parameters;  // shared, owned by parameterTypes
  // Fixed once loading is done, so pointers into it stay valid.
  std::vector<TemplateLine> templates;
  bool includes = false;  // a template line holds the include directive #?A
};

// What selection needs to find, among the definitions of one name, the
// first that fits a line without trying them in turn. Places are positions
// in the name's list of definitions (file order).
struct NameSelection {
  static constexpr size_t kNone = static_cast<size_t>(-1);
  struct ByArgument {
    int32_t parameter = 0;  // the argument a discriminator compares
    // Each discriminator value as first written, and the place of its first
    // definition; `valueIndex` files the values by text (any case).
    std::vector<std::string> values;
    std::vector<size_t> firstOfValue;
    NameIndex valueIndex;
  };
  std::string name;                       // as first written
  std::vector<const StatementDef*> defs;  // every definition of the name, file order
  size_t firstPlain = kNone;              // the first definition without a discriminator
  int32_t lastArgument = 0;               // the highest argument a discriminator compares
  std::vector<ByArgument> byArgument;     // in the order the arguments were first named
};

// A version-2 variable that a "%" key of a type block defines: the key
// without its "%", and the mapping's value.
struct VariableDefinition {
  std::string name;
  std::string value;
};

// Filled once by LoadDefinitions and only read after that: every operation
// of the conversion takes it as const, so one loaded record can serve any
// number of conversions at the same time, on as many threads.
struct Definitions {
  // Addresses stay put: statement definitions and argument links point here.
  std::deque<ParameterType> parameterTypes;
  std::deque<StatementDef> statementDefs;
  std::string definitionsTitle;
  // Files each name (any case) under the index of its first type.
  NameIndex typeByName;
  // One entry per statement name, with every definition of the name in file
  // order; `selectionIndex` files each name (any case) under its entry's
  // number.
  std::vector<NameSelection> selections;
  NameIndex selectionIndex;
  // The "%" keys whose names are variable names, in file order; each
  // conversion creates these variables before anything else.
  std::vector<VariableDefinition> variableDefinitions;
};

// Reads the definitions file at `path` (opened through `files`) into `defs`
// (which starts empty),
// logging its title, its problems (with line numbers, counted in
// log.lineNumber) and the end of the reading; `trace` also logs every type
// and template line. Returns 0 when the file was read, whatever errors it
// held, 1 when it cannot be opened.
int LoadDefinitions(FileServices& files, Definitions& defs, MessageLog& log, bool trace,
                    const std::string& path);

// The first parameter type named `name` (any case), or nullptr.
const ParameterType* FindParameterType(const Definitions& defs, std::string_view name);

// The value of the first mapping keyed `text` (any case) of the type with
// index `typeIndex`; an empty text when none matches.
std::string MapTypeValue(const Definitions& defs, uint32_t typeIndex, std::string_view text);

// True when the type with index `typeIndex` has a mapping keyed `text` (any
// case).
bool HasTypeMapping(const Definitions& defs, uint32_t typeIndex, std::string_view text);

// The first statement definition named `name` (any case), or nullptr.
const StatementDef* FindStatementDef(const Definitions& defs, std::string_view name);

// The selection entry of a statement name (any case), or nullptr.
const NameSelection* FindSelection(const Definitions& defs, std::string_view name);

// The definition a source statement beginning at `start` of `line` is
// converted with, discriminators included, or nullptr. Moves no cursor.
const StatementDef* SelectStatement(const Definitions& defs, std::string_view line, int start);

// SelectStatement for a statement whose name `name` is read already, as
// SelectStatement reads it (up to a blank or a comma, past which `pos`
// stands in `line`).
const StatementDef* SelectNamed(const Definitions& defs, std::string_view name,
                                std::string_view line, int pos);

// How a source line begins, as its conversion reads it: its first token,
// ended by a blank, a comma, a tab or a colon, and then either a label (the
// token ended by a colon) or the definition of the statement it names.
struct LineSelection {
  int32_t tokenStart = 0;  // where the token stands in the line
  int32_t tokenSize = 0;
  int32_t cursor = 0;                 // the cursor after the token
  bool label = false;                 // a label line: `def` is nullptr
  const StatementDef* def = nullptr;  // nullptr: no definition fits
};

// Reads the head of `line` from `cursor` on (the first non-blank
// character), as the conversion of a statement line does.
LineSelection SelectLine(const Definitions& defs, std::string_view line, int cursor);

// Internal steps of loading, exposed for tests.
ParameterType& AddParameterType(Definitions& defs, std::string_view name);
void AddTypeMapping(ParameterType& type, std::string_view key, std::string_view value);
StatementDef& AddStatementDef(Definitions& defs, std::string_view nameToken);
void AddTemplateLine(StatementDef& def, std::string_view text);

// Cuts a template line at its directives. A directive is a "#" and the
// character after it, and reads on: "#?" one more character, "#?A" with a
// digit after it one more, "#_" up to and with the "(" that ends the
// helper's name (or the end of the line). A "#" at the end of the line is
// text of the last piece.
std::vector<TemplatePiece> SplitTemplate(std::string_view text);

}  // namespace yarshift
