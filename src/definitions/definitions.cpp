// Reading the definitions file: the type blocks with their value tables and
// the statement blocks with their parameter lists and template lines.
#include "definitions/definitions.h"

#include <algorithm>
#include <memory>

#include "log/format.h"
#include "log/message_log.h"
#include "text/names.h"
#include "text/scanner.h"

namespace yarshift {

const char* const kBuiltinTypeNames[kBuiltinTypeCount] = {
    "Alphanum", "Label",     "Variable", "Value",     "String",   "Immediat",
    "Command",  "NLCommand", "Func",     "Comment",   "Default",  "ClipBoard",
    "Else",     "Endif",     "Goto",     "EOLString", "EOLValue", "VariableDef"};

namespace {

// The names the indexes of types and of a type's mappings file.
auto TypeNames(const Definitions& defs) {
  return [&defs](size_t n) -> std::string_view { return defs.parameterTypes[n].name; };
}
auto MappingKeys(const ParameterType& type) {
  return [&type](size_t n) -> std::string_view { return type.mappings[n].key; };
}

// A statement name token taken apart. `carries`: the token ends with "?";
// `usable`: it also holds discriminator text to split off.
struct DiscriminatorSplit {
  bool carries = false;
  bool usable = false;
  std::string name;
  int32_t parameter = 0;
  std::string value;
};

DiscriminatorSplit SplitDiscriminator(std::string_view token) {
  DiscriminatorSplit split;
  split.name.assign(token);
  if (token.empty() || token.back() != '?') return split;
  split.carries = true;
  // A name may itself begin with "#": the split is at the first "#" after
  // that leading run.
  size_t lead = 0;
  while (lead < token.size() && token[lead] == '#') ++lead;
  size_t hash = token.find('#', lead);
  if (hash == std::string_view::npos) return split;
  size_t from = hash + 1;
  while (from < token.size() && token[from] == '?') ++from;
  if (from == token.size()) return split;
  // The token ends with "?", so a closing "?" is always there.
  size_t close = token.find('?', from);
  std::string_view text = token.substr(from, close - from);
  split.usable = true;
  split.name.assign(token.substr(0, hash));
  split.parameter = static_cast<unsigned char>(text[0]) - '0';
  split.value.assign(text.substr(1));
  return split;
}

// The selection entry of the statement name `name` (any case), made when
// the name is new.
NameSelection& SelectionOf(Definitions& defs, std::string_view name) {
  if (const NameSelection* found = FindSelection(defs, name)) {
    return defs.selections[static_cast<size_t>(found - defs.selections.data())];
  }
  auto nameOf = [&defs](size_t n) -> std::string_view { return defs.selections[n].name; };
  NameSelection& selection = defs.selections.emplace_back();
  selection.name.assign(name);
  InsertName(defs.selectionIndex, selection.name, static_cast<uint32_t>(defs.selections.size() - 1),
             nameOf);
  return selection;
}

// Records the definition at `place` of its name's list, unless an earlier
// definition of the name already fits every line that this one fits.
void IndexForSelection(NameSelection& selection, const StatementDef& def, size_t place) {
  selection.defs.push_back(&def);
  if (def.discriminatorParameter < 1) {
    if (selection.firstPlain == NameSelection::kNone) selection.firstPlain = place;
    return;
  }
  NameSelection::ByArgument* byArgument = nullptr;
  for (NameSelection::ByArgument& entry : selection.byArgument) {
    if (entry.parameter == def.discriminatorParameter) byArgument = &entry;
  }
  if (byArgument == nullptr) {
    byArgument = &selection.byArgument.emplace_back();
    byArgument->parameter = def.discriminatorParameter;
    selection.lastArgument = std::max(selection.lastArgument, def.discriminatorParameter);
  }
  std::vector<std::string>& values = byArgument->values;
  auto valueOf = [&values](size_t n) -> std::string_view { return values[n]; };
  const std::string_view value =
      def.discriminatorValue ? std::string_view(*def.discriminatorValue) : std::string_view();
  // The first definition of a value is the one that fits.
  if (FindName(byArgument->valueIndex, value, valueOf) >= 0) return;
  values.emplace_back(value);
  byArgument->firstOfValue.push_back(place);
  InsertName(byArgument->valueIndex, values.back(), static_cast<uint32_t>(values.size() - 1),
             valueOf);
}

}  // namespace

ParameterType& AddParameterType(Definitions& defs, std::string_view name) {
  ParameterType& type = defs.parameterTypes.emplace_back();
  type.name.assign(name);
  type.index = static_cast<uint32_t>(defs.parameterTypes.size() - 1);
  InsertName(defs.typeByName, type.name, type.index, TypeNames(defs));
  return type;
}

void AddTypeMapping(ParameterType& type, std::string_view key, std::string_view value) {
  type.mappings.push_back(TypeMapping{std::string(value), std::string(key)});
  InsertName(type.mappingIndex, type.mappings.back().key,
             static_cast<uint32_t>(type.mappings.size() - 1), MappingKeys(type));
}

StatementDef& AddStatementDef(Definitions& defs, std::string_view nameToken) {
  DiscriminatorSplit split = SplitDiscriminator(nameToken);
  StatementDef& def = defs.statementDefs.emplace_back();
  def.name = std::move(split.name);
  if (split.usable) {
    def.discriminatorParameter = split.parameter;
    def.discriminatorValue = std::move(split.value);
  }
  NameSelection& selection = SelectionOf(defs, def.name);
  IndexForSelection(selection, def, selection.defs.size());
  return def;
}

void AddTemplateLine(StatementDef& def, std::string_view text) {
  def.templates.push_back(TemplateLine{std::string(text), SplitTemplate(text)});
  if (text.find("#?A") != std::string_view::npos) def.includes = true;
}

namespace {

// Where the directive whose "#" stands at `hash` ends (the text after it
// begins there); `hash + 1` is within the text.
size_t DirectiveEnd(std::string_view text, size_t hash) {
  switch (text[hash + 1]) {
    case '?':
      if (hash + 2 >= text.size()) return text.size();
      if (text[hash + 2] != 'A') return hash + 3;
      // An include names its argument by a digit; the end of the line names
      // nothing, and anything else is text.
      if (hash + 3 >= text.size()) return text.size();
      return text[hash + 3] >= '0' && text[hash + 3] <= '9' ? hash + 4 : hash + 3;
    case '_': {
      size_t paren = text.find('(', hash + 1);
      return paren == std::string_view::npos ? text.size() : paren + 1;
    }
    default:
      return hash + 2;
  }
}

}  // namespace

std::vector<TemplatePiece> SplitTemplate(std::string_view text) {
  std::vector<TemplatePiece> pieces;
  size_t begin = 0;
  for (;;) {
    size_t hash = text.find('#', begin);
    if (hash == std::string_view::npos || hash + 1 >= text.size()) {
      pieces.push_back(TemplatePiece{begin, text.size()});
      return pieces;
    }
    pieces.push_back(TemplatePiece{begin, hash});
    begin = DirectiveEnd(text, hash);
  }
}

const ParameterType* FindParameterType(const Definitions& defs, std::string_view name) {
  int64_t found = FindName(defs.typeByName, name, TypeNames(defs));
  return found < 0 ? nullptr : &defs.parameterTypes[static_cast<size_t>(found)];
}

std::string MapTypeValue(const Definitions& defs, uint32_t typeIndex, std::string_view text) {
  // A type's index is its position in the list.
  if (typeIndex >= defs.parameterTypes.size()) return {};
  const ParameterType& type = defs.parameterTypes[typeIndex];
  int64_t found = FindName(type.mappingIndex, text, MappingKeys(type));
  return found < 0 ? std::string() : type.mappings[static_cast<size_t>(found)].value;
}

bool HasTypeMapping(const Definitions& defs, uint32_t typeIndex, std::string_view text) {
  if (typeIndex >= defs.parameterTypes.size()) return false;
  const ParameterType& type = defs.parameterTypes[typeIndex];
  return FindName(type.mappingIndex, text, MappingKeys(type)) >= 0;
}

const NameSelection* FindSelection(const Definitions& defs, std::string_view name) {
  auto nameOf = [&defs](size_t n) -> std::string_view { return defs.selections[n].name; };
  int64_t found = FindName(defs.selectionIndex, name, nameOf);
  return found < 0 ? nullptr : &defs.selections[static_cast<size_t>(found)];
}

const StatementDef* FindStatementDef(const Definitions& defs, std::string_view name) {
  const NameSelection* selection = FindSelection(defs, name);
  return selection == nullptr || selection->defs.empty() ? nullptr : selection->defs.front();
}

namespace {

struct Reader {
  Definitions& defs;
  MessageLog& log;
  bool trace;
  TextReader& file;
  std::string line;
  int cursor = 0;

  // Reads the next line and counts it; false at the end of the file.
  bool Next(int& length) {
    length = ReadLine(line, file, cursor);
    if (length < 0) return false;
    ++log.lineNumber;
    return true;
  }

  void Trace(const char* format, std::string_view text) {
    if (trace) LogFormat(log, format, text);
  }
};

bool IsBuiltinName(std::string_view name) {
  for (const char* builtin : kBuiltinTypeNames) {
    if (EqualsNoCase(name, builtin)) return true;
  }
  return false;
}

// One "key -> value" line of a type block.
void ReadMappingLine(Reader& r, ParameterType& type) {
  std::string key;
  int at = r.cursor;
  ScanToken(key, r.line, at, "-");
  std::string_view value;
  if (CharAt(r.line, at) != '>') {
    ReportError(r.log, MessageKind::kBadBuiltin, "Bad Builtin definition", r.line);
    value = std::string_view(r.line).substr(static_cast<size_t>(at));
  } else {
    ++at;
    if (CharAt(r.line, at) == ' ') {
      while (IsBlank(CharAt(r.line, at))) ++at;
    }
    value = std::string_view(r.line).substr(static_cast<size_t>(at));
  }
  std::string_view storedKey = key;
  if (!key.empty() && key[0] == '%') {
    storedKey.remove_prefix(1);
    if (IsDefinableVariableName(storedKey)) {
      r.defs.variableDefinitions.push_back(
          VariableDefinition{std::string(storedKey), std::string(value)});
    } else {
      // The mapping is still worth keeping; only the variable is refused.
      ReportError(r.log, MessageKind::kInvalidVariable, "Invalid Variable definition", storedKey);
    }
  }
  AddTypeMapping(type, storedKey, value);
}

void ReadTypeBlock(Reader& r, ParameterType& type) {
  int length;
  while (r.Next(length) && length > 0) {
    if (CharAt(r.line, r.cursor) == '-') {
      r.Trace("\t\t%s", r.line);
      if (!IsBuiltinName(type.name))
        ReportError(r.log, MessageKind::kBadBuiltinRef, "Bad Builtin ref to ", type.name);
    } else {
      r.Trace("\t\t=%s", r.line);
      ReadMappingLine(r, type);
    }
  }
}

// One "<Type>" reference at the cursor, or nullptr (silently when there is
// no "<", with an error when the type is unknown).
const ParameterType* ReadTypeRef(Reader& r) {
  if (CharAt(r.line, r.cursor) != '<') return nullptr;
  ++r.cursor;
  std::string name;
  ScanToken(name, r.line, r.cursor, ">");
  const ParameterType* type = FindParameterType(r.defs, name);
  if (type == nullptr)
    ReportError(r.log, MessageKind::kInvalidParameter, "Invalid Parameter definition", name);
  ExpectLiteral(",", r.line, r.cursor, ' ');
  return type;
}

void ReadParameterList(Reader& r, StatementDef& def) {
  while (const ParameterType* type = ReadTypeRef(r)) def.parameters.push_back(type);
}

void ReadTemplateLines(Reader& r, StatementDef& def) {
  int length;
  while (r.Next(length) && length > 0) {
    if (CharAt(r.line, r.cursor) != '-') {
      LogFormat(r.log, "TO BE CHECKED : %s", r.line);
      continue;
    }
    int at = r.cursor + 1;
    r.Trace("\t\t%s", r.line);
    char marker = CharAt(r.line, at);
    if (marker != '>')
      ReportError(r.log, MessageKind::kBadStatement, "Bad Statemement definition", r.line);
    // A lone "-" has nothing to step over: the template line is empty.
    if (marker != '\0') ++at;
    if (CharAt(r.line, at) == ' ') ++at;
    AddTemplateLine(def, std::string_view(r.line).substr(static_cast<size_t>(at)));
  }
}

void ReadStatementBlock(Reader& r) {
  r.Trace("Conversion of : %s", std::string_view(r.line).substr(static_cast<size_t>(r.cursor)));
  std::string token;
  ScanToken(token, r.line, r.cursor, ", ");
  DiscriminatorSplit split = SplitDiscriminator(token);
  if (split.carries && !split.usable) {
    // No discriminator text to split off: the whole token stays the name,
    // which no ordinary statement name can shadow.
    ReportError(r.log, MessageKind::kBadDiscriminator, "Bad discriminator definition", token);
  }
  StatementDef& def = AddStatementDef(r.defs, token);
  ReadParameterList(r, def);
  ReadTemplateLines(r, def);
}

}  // namespace

int LoadDefinitions(FileServices& files, Definitions& defs, MessageLog& log, bool trace,
                    const std::string& path) {
  log.lineNumber = 0;
  auto file = std::make_unique<TextReader>();
  if (!file->Open(files, path)) {
    // A FIFO or device is refused before anything waits on it.
    ReportError(log, MessageKind::kConfigCannotOpen,
                file->fault() == OpenFault::kNotRegular ? "Config file is not a regular file : "
                                                        : "Cannot open config file : ",
                WithReason(files, file->fault(), path));
    return 1;
  }
  Reader r{defs, log, trace, *file, {}, 0};

  ReadLine(r.line, *file, r.cursor);
  defs.definitionsTitle = r.line.substr(static_cast<size_t>(r.cursor));
  LogFormat(log, "          %s", defs.definitionsTitle);
  ReadLine(r.line, *file, r.cursor);
  LogMessage(log, std::string_view(r.line).substr(static_cast<size_t>(r.cursor)));

  for (const char* name : kBuiltinTypeNames) AddParameterType(defs, name);

  int length;
  while (r.Next(length)) {
    if (length == 0) {
      LogMessage(log, Printf("%.4d: Empty line ignored", log.lineNumber));
    } else if (CharAt(r.line, r.cursor) == '<') {
      int at = r.cursor + 1;
      std::string name;
      ScanToken(name, r.line, at, ">");
      r.Trace("Internal definition of : %s", name);
      ReadTypeBlock(r, AddParameterType(defs, name));
    } else {
      ReadStatementBlock(r);
    }
  }
  // A failed read ends the lines as the end of the file would: the
  // definitions before it are not the file's.
  if (file->ReadFailed()) {
    ReportError(log, MessageKind::kConfigCannotOpen,
                "Cannot read config file : ", WithReadFailure(path, file->Failure()));
    return 1;
  }
  file->Close();
  LogFormat(log, "Successfull reading of config File : %s", path);
  return 0;
}

}  // namespace yarshift
