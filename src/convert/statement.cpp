// Statement conversion: a source line is selected against the statement
// definitions, its arguments are bound by parameter type into the argument
// chain, and the statement is handed to template expansion.
#include <string>

#include "convert/convert.h"
#include "convert/output.h"
#include "log/format.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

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

}  // namespace

int ConvertLine(Context& ctx, std::string& line, int& cursor, bool topLevel) {
  return ConvertSelected(ctx, line, cursor, SelectLine(ctx.definitions, line, cursor), topLevel);
}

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
    ReportInOutput(ctx, Severity::kError, "Statement unknown : ", token,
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

  size_t first = 0;
  if (!def->parameters.empty() && def->parameters[0]->index == kNLCommand) {
    // The arguments stand on the next source line: messages from here on
    // name it, and the structure check gives it what the statement writes.
    // The reference file's numbering does not count it.
    if (ctx.state.hasHeldArguments) {
      // The structurer holds the script: the line is the next one held.
      line.assign(ctx.state.heldArguments);
      cursor = ctx.state.heldArgumentsCursor;
      ctx.state.hasHeldArguments = false;
      ++ctx.log.lineNumber;
      ctx.output.NoteLineCount();
      ctx.state.outputOrigins.push_back(ctx.log.lineNumber);
    } else if (ReadLine(line, ctx.input, cursor) != -1) {
      ++ctx.log.lineNumber;
      ctx.output.NoteLineCount();
    }
    first = 1;
  }

  for (size_t p = first; p < def->parameters.size(); ++p) {
    const ParameterType& type = *def->parameters[p];
    if (CharAt(line, cursor) == '\0') {
      if (type.index != kEOLValue) break;
      if (CharAt(line, cursor - 1) != ',') {
        ReportInOutput(
            ctx, Severity::kError, "Missing Parameter conversion impossible : ", From(line, start),
            Printf("*** FATAL ERROR Missing Parameter conversion impossible : %s\n", line.c_str()));
        break;
      }
    }
    if (ctx.options.traceParameters) {
      WriteFormat(ctx, "\t\t\t\t;%s = ", type.name);
    }
    ArgumentLink::Target bound = BindArgument(ctx, line, cursor, type.index);
    if (IsNone(bound)) continue;

    std::string_view text = TargetText(bound);
    NoteBoundArgument(ctx, line, text, bound, type.index);
    if (EqualsNoCase(text, "$???")) {
      ReportInOutput(ctx, Severity::kError, "Parameter conversion impossible : ", From(line, start),
                     Printf("*** FATAL ERROR Impossible to Convert : %s\n", line.c_str()));
    } else if (EqualsNoCase(text, "$?Done?")) {
      head->kind = kLinkEnd;
    }
    if (ctx.options.traceParameters) WriteLine(ctx, text);
    AppendLink(ctx.chain, bound, type.index);
  }

  if (CharAt(line, cursor) != '\0') {
    ReportInOutput(ctx, Severity::kError, "Too Many parameters : ", From(line, cursor),
                   Printf("*** FATAL ERROR Too Many parameters : %s\n", line.c_str()));
  }
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  ExpandStatement(ctx, head, topLevel);
  EndStatementErrorLevel(ctx, heldBefore, topLevel);
  return 0;
}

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
        ReportInOutput(ctx, Severity::kWarning, message, token,
                       "*   Warning " + message + " " + std::string(token) + "\n",
                       MarkerPlace::kOwnLine);
      }
      return bound;
    }
  }
}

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
