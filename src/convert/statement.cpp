// Statement conversion: a source line is selected against the statement
// definitions, its arguments are bound by parameter type into the argument
// chain, and the statement is handed to template expansion.
#include <string>

#include "convert/errorlevel.h"
#include "convert/expansion.h"
#include "convert/labels.h"
#include "convert/name_checks.h"
#include "convert/output.h"
#include "convert/statement_internal.h"
#include "convert/text_argument.h"
#include "log/format.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// Binds the argument at `cursor` for a parameter of type index `typeIndex`.
// Returns the bound entry, or monostate when the parameter binds nothing.
ArgumentLink::Target BindArgument(Context& ctx, std::string& line, int& cursor, uint32_t typeIndex);

// The line from `position` on; empty when the position lies past its end
// (an NLCommand statement has replaced the line its start position was
// taken from).
std::string_view From(std::string_view line, int position) {
  if (position < 0 || static_cast<size_t>(position) >= line.size()) return {};
  return line.substr(static_cast<size_t>(position));
}

bool IsNone(const ArgumentLink::Target& target) {
  return std::holds_alternative<std::monostate>(target);
}

// True when a template line of `def` writes argument `number` as the target
// of an assignment: the line begins with it (after blanks and a #?P) and
// " = " follows.
bool AssignsArgument(const StatementDef& def, size_t number) {
  if (number < 1 || number > 9) return false;
  const char digit = static_cast<char>('0' + number);
  for (const TemplateLine& line : def.templates) {
    std::string_view text = line.text;
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) continue;
    if (text.substr(at, 3) == "#?P") at += 3;
    if (CharAt(text, static_cast<int>(at)) != '#' ||
        CharAt(text, static_cast<int>(at) + 1) != digit) {
      continue;
    }
    at = text.find_first_not_of(" \t", at + 2);
    if (at != std::string_view::npos && text[at] == '=' &&
        CharAt(text, static_cast<int>(at) + 1) != '=')
      return true;
  }
  return false;
}

// A system variable that the script assigns is a variable of the script's
// own: it gets the version-3 name of the script's spelling, at every use
// from here on, and is global like every version-2 variable. The reference
// file keeps the name (as name = newname), so that the second phase writes
// it from the first line on; a run that wrote the system variable's text
// already cannot take that back, and marks the place.
void OwnNameForSystemVariable(Context& ctx, VariableEntry& variable, std::string_view token,
                              std::string_view line) {
  // A system variable read through a call (the clipboard) is the thing the
  // script changes, never a name of its own: every later read would miss
  // the change.
  if (variable.text.find('(') != std::string::npos) {
    ReportInOutput(
        ctx, Severity::kError, MessageKind::kParameterImpossible,
        "Parameter conversion impossible : ", line,
        Printf("*** FATAL ERROR Impossible to Convert : %s\n", std::string(line).c_str()));
    return;
  }
  bool replaced = false;
  variable.text = MakeVariableName(token, replaced);
  variable.kind = VariableKind::kSubstituted;
  variable.scope = VariableScope::kGlobal;
  if (!variable.macroRead) return;
  ReportInOutput(ctx, Severity::kWarning, MessageKind::kSystemVariableSetLate,
                 "System variable set by the script after it was read :", token,
                 Printf("*   Warning System variable set by the script after it was read : %s\n",
                        std::string(token).c_str()));
}

// A system variable that a statement assigns, renamed once the statement's
// arguments are bound: its other arguments run before the assignment and
// read the system's value (`Let, login, %LOGIN%` keeps `@LoginName`).
struct PendingOwnName {
  VariableEntry* variable = nullptr;
  std::string token;
  bool readBefore = false;
  // The statement's arguments that read a system variable by its name.
  std::vector<ArgumentLink*> reads;
};

// A variable argument that names a system variable: its own name when the
// statement assigns it (noted in `pending`), else its text is read (true).
bool SystemVariableArgument(const StatementDef& def, size_t number, VariableEntry& variable,
                            std::string_view line, int start, PendingOwnName& pending) {
  if (!AssignsArgument(def, number)) {
    variable.macroRead = true;
    return true;
  }
  std::string_view token;
  ScanToken(token, line, start, ",");
  pending.variable = &variable;
  pending.token = std::string(token);
  pending.readBefore = variable.macroRead;
  return false;
}

void ApplyOwnName(Context& ctx, PendingOwnName& pending, std::string_view line) {
  if (pending.variable == nullptr) return;
  // Reads in the statement itself come before its assignment: only those
  // of earlier statements may have run after it.
  pending.variable->macroRead = pending.readBefore;
  // An argument naming the variable itself (`Length, login, login`) reads
  // the system's text, which the renaming would otherwise replace.
  for (ArgumentLink* read : pending.reads) {
    if (read->target == ArgumentLink::Target{pending.variable})
      read->target = AddText(ctx, pending.variable->text);
  }
  OwnNameForSystemVariable(ctx, *pending.variable, pending.token, line);
}

// A variable argument that its statement assigns: the script sets it.
void NoteVariableArgument(const StatementDef& def, size_t number, VariableEntry& variable) {
  if (variable.kind != VariableKind::kPlain || variable.assigned) return;
  if (AssignsArgument(def, number)) variable.assigned = true;
}

// A statement of the "#Arrays" block names in one of its arguments an
// array whose elements the script reads by name.
void NoteArrayArgument(Context& ctx, const StatementDef& def, const ArgumentLink* slot) {
  for (const auto& [name, digit] : ctx.state.arrayArguments) {
    if (!EqualsNoCase(name, def.name)) continue;
    std::string_view array = ArgumentText(slot, digit);
    if (array.empty() || !IsIdentifier(array)) return;
    for (const std::string& known : ctx.state.partsArrays)
      if (EqualsNoCase(known, array)) return;
    ctx.state.partsArrays.emplace_back(array);
    return;
  }
}

// True when a template line of `def` writes argument `number` (#N, or
// #?AN and the like, whose last character before the digit is no '#').
bool TemplateUsesArgument(const StatementDef& def, size_t number) {
  if (number < 1 || number > 9) return false;
  const char digit = static_cast<char>('0' + number);
  for (const TemplateLine& line : def.templates) {
    for (size_t at = line.text.find(digit); at != std::string::npos;
         at = line.text.find(digit, at + 1)) {
      if (at >= 1 && line.text[at - 1] == '#') return true;
      if (at >= 3 && line.text.compare(at - 3, 2, "#?") == 0) return true;
    }
  }
  return false;
}

// A parameter the line leaves out may stay empty when its type says so: a
// default, a nested statement or clipboard word, or a table that maps the
// empty word.
bool MayBeEmpty(const Definitions& definitions, uint32_t index) {
  if (index == kDefault || index == kCommand || index == kClipBoard || index == kEOLValue)
    return true;
  return index >= kBuiltinTypeCount && HasTypeMapping(definitions, index, "");
}

// The parameters from `p` on bind nothing because the line ends: each one
// the template writes and that may not be empty leaves a hole in the
// written call, which a marker names.
void MarkMissingArguments(Context& ctx, const StatementDef& def, size_t p, size_t arguments,
                          std::string_view text) {
  for (; p < def.parameters.size(); ++p) {
    const ParameterType& type = *def.parameters[p];
    if (type.index == kCommand || type.index == kClipBoard) continue;
    ++arguments;
    if (MayBeEmpty(ctx.definitions, type.index) || !TemplateUsesArgument(def, arguments)) continue;
    // A statement that read its arguments from a next line that is not
    // there has no text left to show: its name stands for it.
    if (text.empty()) text = def.name;
    const std::string message = "Missing argument " + type.name + " :";
    ReportInOutput(ctx, Severity::kWarning, MessageKind::kMissingArgument, message, text,
                   "*   Warning " + message + " " + std::string(text) + "\n",
                   MarkerPlace::kOwnLine);
    return;
  }
}

// True when `text` can stand as a version-3 variable name after a '$'.
bool IsVariableName(std::string_view text) {
  return !text.empty() && IsIdentifier(text) && !(text[0] >= '0' && text[0] <= '9');
}

// A template that writes `$#N` makes argument N a variable name: an
// argument that is none writes code that cannot run, which an error marks.
void MarkBadVariableNames(Context& ctx, const StatementDef& def, const ArgumentLink* slot) {
  for (const TemplateLine& line : def.templates) {
    for (size_t at = line.text.find("$#"); at != std::string::npos;
         at = line.text.find("$#", at + 2)) {
      const char digit = at + 2 < line.text.size() ? line.text[at + 2] : '\0';
      if (digit < '1' || digit > '9') continue;
      const std::string name(ArgumentText(slot, digit));
      if (IsVariableName(name)) continue;
      ReportInOutput(ctx, Severity::kError, MessageKind::kNotAVariableName,
                     "Not a variable name :", name,
                     "*** FATAL ERROR Not a variable name : " + name + "\n", MarkerPlace::kOwnLine);
      return;
    }
  }
}

// A variable argument written as `$` alone (an empty name) or as `$9a`
// writes code that cannot run: the same error as a bad array name.
void MarkBadBoundVariable(Context& ctx, const VariableEntry& variable) {
  const std::string& text = variable.text;
  if (text.empty() || text[0] != '$') return;
  if (text.size() > 1 && !(text[1] >= '0' && text[1] <= '9')) return;
  const std::string name = text.substr(1);
  ReportInOutput(ctx, Severity::kError, MessageKind::kNotAVariableName,
                 "Not a variable name :", name,
                 "*** FATAL ERROR Not a variable name : " + name + "\n", MarkerPlace::kOwnLine);
}

}  // namespace

void StartArrayStatements(Context& ctx) {
  ctx.state.arrayArguments.clear();
  const StatementDef* block = FindStatementDef(ctx.definitions, "#Arrays");
  if (block == nullptr) return;
  for (const TemplateLine& line : block->templates) {
    std::string_view text = line.text;
    size_t blank = text.find_first_of(" \t");
    if (blank == std::string_view::npos) continue;
    size_t digit = text.find_first_not_of(" \t", blank);
    if (digit == std::string_view::npos || text[digit] < '1' || text[digit] > '9') continue;
    ctx.state.arrayArguments.emplace_back(std::string(text.substr(0, blank)), text[digit]);
  }
}

void StartOwnSystemNames(Context& ctx) {
  for (const VariableEntry& v : ctx.symbols.variables.entries) {
    if (v.kind != VariableKind::kSubstituted || !v.systemText) continue;
    Write(ctx, Printf("%s = %s\t\t; %s until the script sets it\n", v.text.c_str(),
                      v.systemText->c_str(), v.name.c_str()));
  }
}

int ConvertLine(Context& ctx, std::string& line, int& cursor, bool topLevel) {
  return ConvertSelected(ctx, line, cursor, SelectLine(ctx.definitions, line, cursor), topLevel);
}

namespace {

// The parameters the binding starts from: 1 when the statement's first
// parameter is NLCommand, whose arguments stand on the next source line
// (`line` and `cursor` then move there), else 0.
size_t ReadArgumentLine(Context& ctx, const StatementDef* def, std::string& line, int& cursor) {
  if (def->parameters.empty() || def->parameters[0]->index != kNLCommand) return 0;
  // The arguments stand on the next source line: messages from here on
  // name it, and the structure check gives it what the statement writes.
  // The reference file's numbering does not count it.
  if (ctx.state.hasHeldArguments) {
    // The structurer holds the script: the line is the next one held.
    line.assign(ctx.state.heldArguments);
    cursor = ctx.state.heldArgumentsCursor;
    ctx.state.hasHeldArguments = false;
    ++ctx.log.lineNumber;
    NoteOutputOrigin(ctx, ctx.log.lineNumber);
  } else if (ReadLine(line, ctx.input, cursor) != -1) {
    ++ctx.log.lineNumber;
    ctx.output.NoteLineCount();
    ReportCutLine(ctx, std::string_view(line).substr(static_cast<size_t>(cursor)));
  }
  return 1;
}

// Binds the arguments of `def` from parameter `first` on, appending a link
// for each behind `head`; `start` is where the statement's text begins.
void BindArguments(Context& ctx, const StatementDef* def, ArgumentLink* head, std::string& line,
                   int& cursor, int start, size_t first) {
  size_t arguments = 0;  // bound so far: the number of the next one, less one
  PendingOwnName ownName;
  for (size_t p = first; p < def->parameters.size(); ++p) {
    const ParameterType& type = *def->parameters[p];
    if (CharAt(line, cursor) == '\0') {
      if (type.index != kEOLValue) {
        MarkMissingArguments(ctx, *def, p, arguments, From(line, start));
        break;
      }
      if (CharAt(line, cursor - 1) != ',') {
        ReportInOutput(
            ctx, Severity::kError, MessageKind::kMissingParameter,
            "Missing Parameter conversion impossible : ", From(line, start),
            Printf("*** FATAL ERROR Missing Parameter conversion impossible : %s\n", line.c_str()));
        break;
      }
    }
    if (ctx.options.traceParameters) {
      WriteFormat(ctx, "\t\t\t\t;%s = ", type.name);
    }
    const int argumentStart = cursor;
    ArgumentLink::Target bound = BindArgument(ctx, line, cursor, type.index);
    if (IsNone(bound)) continue;
    ++arguments;
    bool readsSystemVariable = false;
    if (VariableEntry* const* v = std::get_if<VariableEntry*>(&bound); v != nullptr && *v) {
      if ((*v)->kind == VariableKind::kMacro) {
        readsSystemVariable =
            SystemVariableArgument(*def, arguments, **v, line, argumentStart, ownName);
      } else {
        NoteVariableArgument(*def, arguments, **v);
        MarkBadBoundVariable(ctx, **v);
      }
    }

    std::string_view text = TargetText(bound);
    NoteBoundArgument(ctx, line, text, bound, type.index);
    if (EqualsNoCase(text, "$???")) {
      ReportInOutput(ctx, Severity::kError, MessageKind::kParameterImpossible,
                     "Parameter conversion impossible : ", From(line, start),
                     Printf("*** FATAL ERROR Impossible to Convert : %s\n", line.c_str()));
    } else if (EqualsNoCase(text, "$?Done?")) {
      head->kind = kLinkEnd;
    }
    if (ctx.options.traceParameters) WriteLine(ctx, text);
    ArgumentLink* link = AppendLink(ctx.chain, bound, LinkKind::Argument(type.index));
    if (readsSystemVariable) ownName.reads.push_back(link);
  }
  ApplyOwnName(ctx, ownName, line);
}

}  // namespace

int ConvertSelected(Context& ctx, std::string& line, int& cursor, const LineSelection& selection,
                    bool topLevel) {
  const int start = cursor;
  cursor = selection.cursor;
  // Views the line: read only until the arguments are bound, which may
  // replace the line (an NLCommand statement reads the next one).
  const std::string_view token = std::string_view(line).substr(
      static_cast<size_t>(selection.tokenStart), static_cast<size_t>(selection.tokenSize));
  if (selection.label) return ConvertLabelLine(ctx, line, cursor, std::string(token), topLevel);
  if (ctx.options.traceDefinitions) LogFormat(ctx.log, "\t\tStatement : %s", token);

  const StatementDef* def = selection.def;
  if (!def) {
    ReportInOutput(ctx, Severity::kError, MessageKind::kStatementUnknown,
                   "Statement unknown : ", token,
                   Printf("*** INTERNAL ERROR Impossible to Convert : %s\n", line.c_str()));
    return 1;
  }

  ArgumentLink* head = AppendLink(ctx.chain, def, kLinkStatement);
  if (topLevel) {
    if (ctx.options.insertSource) {
      Write(ctx, Printf("\t\t\t; %d : %s, %s\n", ctx.log.lineNumber, std::string(token).c_str(),
                        std::string(From(line, cursor)).c_str()));
    }
  } else {
    // Ends the trace line the outer statement began for this Command
    // parameter, then writes the outer statement up to the nested one.
    if (ctx.options.traceParameters) WriteLine(ctx, token);
    ExpandStatement(ctx, ctx.state.currentStatement, false);
  }
  ctx.state.currentStatement = head;
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  const ArgumentLink* heldBefore = BeginStatementErrorLevel(ctx, topLevel);

  const size_t first = ReadArgumentLine(ctx, def, line, cursor);
  BindArguments(ctx, def, head, line, cursor, start, first);

  if (CharAt(line, cursor) != '\0') {
    ReportInOutput(ctx, Severity::kError, MessageKind::kTooManyParameters,
                   "Too Many parameters : ", From(line, cursor),
                   Printf("*** FATAL ERROR Too Many parameters : %s\n", line.c_str()));
  }
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  MarkBadVariableNames(ctx, *def, head->next);
  if (!ctx.state.arrayArguments.empty()) NoteArrayArgument(ctx, *def, head->next);
  if (def->includes) MarkMissingIncludes(ctx, *def, head->next);
  ExpandStatement(ctx, head, topLevel);
  EndStatementErrorLevel(ctx, heldBefore, topLevel);
  return 0;
}

namespace {

ArgumentLink::Target BindArgument(Context& ctx, std::string& line, int& cursor,
                                  uint32_t typeIndex) {
  while (IsBlank(CharAt(line, cursor))) ++cursor;
  std::string_view token;  // inside `line`, which nothing changes while it is read
  auto mapped = [&](uint32_t index) -> ArgumentLink::Target {
    ScanToken(token, line, cursor, ",");
    return AddText(ctx, MapTypeValue(ctx.definitions, index, token));
  };
  auto variable = [&](BuiltinType code) -> ArgumentLink::Target {
    ScanToken(token, line, cursor, ",");
    ArgumentLink::Target entry = ResolveSymbol(ctx, code, token, true);
    if (IsNone(entry)) return AddText(ctx, "$???");
    return entry;
  };
  auto text = [&]() -> ArgumentLink::Target {
    // Built in place, in the storage a pool entry kept from earlier lines.
    TextEntry* entry = AddText(ctx, {});
    if (ConvertTextArgument(ctx, typeIndex, line, cursor, entry->text)) return entry;
    DropLastText(ctx.symbols.texts);
    return std::monostate{};
  };

  switch (typeIndex) {
    case kAlphanum:
    case kNLCommand:
    case kComment:
    case kGoto:
      return mapped(typeIndex);
    case kLabel:
    case kFunc:
    case kElse: {
      LabelEntry* label = BindLabelArgument(ctx, line, cursor, typeIndex);
      if (!label) return std::monostate{};
      if (label->usedLine == 0) label->usedLine = ctx.log.lineNumber;
      return label;
    }
    case kVariable:
      return variable(kVariable);
    case kVariableDef:
      return variable(kVariableDef);
    case kValue:
    case kString:
    case kImmediat:
    case kEndif:
    case kEOLString:
    case kEOLValue:
    case kDefault:
      return text();
    case kCommand:
      ConvertLine(ctx, line, cursor, false);
      return std::monostate{};
    case kClipBoard: {
      int peek = cursor;
      ScanToken(token, line, peek, ",");
      if (!EqualsNoCase(token, "CLIPBOARD")) return std::monostate{};
      cursor = peek;
      return AddText(ctx, "$???");
    }
    default: {
      ArgumentLink::Target bound = mapped(typeIndex);
      // A word the table lacks binds an empty text: the output misses an
      // argument, and a line before it says which.
      if (!token.empty() && !HasTypeMapping(ctx.definitions, typeIndex, token) &&
          typeIndex < ctx.definitions.parameterTypes.size()) {
        const std::string message =
            "Value not in table " + ctx.definitions.parameterTypes[typeIndex].name + " :";
        ReportInOutput(ctx, Severity::kWarning, MessageKind::kValueNotInTable, message, token,
                       "*   Warning " + message + " " + std::string(token) + "\n",
                       MarkerPlace::kOwnLine);
      }
      return bound;
    }
  }
}

}  // namespace

ArgumentLink::Target ResolveSymbol(Context& ctx, BuiltinType code, std::string_view text,
                                   bool returnExisting) {
  switch (code) {
    case kLabel:
      if (LabelEntry* label = FindOrAddLabel(ctx, text, returnExisting)) return label;
      return std::monostate{};
    case kVariable:
      if (VariableEntry* v = FindOrAddVariable(ctx, text, VariableKind::kUntyped, returnExisting))
        return v;
      return std::monostate{};
    case kValue:
      return AddText(ctx, text);
    case kVariableDef:
      if (VariableEntry* v = FindOrAddVariable(ctx, text, VariableKind::kDefined, returnExisting))
        return v;
      return std::monostate{};
    default:
      return std::monostate{};
  }
}

}  // namespace yarshift
