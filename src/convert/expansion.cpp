// Template expansion: writes the version-3 lines of a bound statement by
// walking its template lines and acting on their "#" directives.
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "convert/errorlevel.h"
#include "convert/expansion_internal.h"
#include "convert/labels.h"
#include "convert/name_checks.h"
#include "convert/output.h"
#include "log/format.h"
#include "reference/reference.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

// The line-start handling of the first segment of a template line, chosen by
// the line's second character.
void StartLine(Context& ctx, std::string_view line, const ArgumentLink* slot, bool& prefixFlag) {
  char second = CharAt(line, 1);
  switch (second) {
    case '+':
    case '?':
    case '[':
    case ']':
      return;
    case '-':
      WriteIndent(ctx, -1);
      return;
    case 'E':
      WriteIndent(ctx, 0);
      WriteErrorLevelPrefix(ctx, prefixFlag);
      return;
    case 'I':
      StartConditionLine(ctx, slot);
      break;
    default:
      break;
  }
  WriteIndent(ctx, 0);
}

// Where the last quoted literal of an include name begins: 0 for a name
// that is one literal or none, the opening quote of its last literal for an
// expression such as $dir & 'lib.yar' (read by the version-3 string rule).
size_t LastLiteral(std::string_view text) {
  size_t start = 0;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (quoted && text[i] == '\\' && i + 1 < text.size() &&
        (text[i + 1] == '\'' || text[i + 1] == '\\')) {
      ++i;
    } else if (text[i] == '\'') {
      if (!quoted) start = i;
      quoted = !quoted;
    }
  }
  return start;
}

// The include directive: the argument names a script whose reference file
// is read; its name is written with the version-3 extension, and closed by
// the quote it ended with (none for an unquoted name), so that a name built
// from a reference ($dir & 'lib.yar') stays a closed string.
void IncludeScript(Context& ctx, std::string_view quoted) {
  const std::string unquoted = IncludeNameWithoutQuotes(quoted);
  const std::string_view text = unquoted;
  for (size_t k = text.size(); k-- > 1;) {
    if (text[k] != '.') continue;
    std::string name(text.substr(0, k));
    name += ".YA3";
    if (text.back() == '\'' || text.back() == '"') name += text.back();
    Write(ctx, name);
    // The reference file is named by the script's file name, which the last
    // literal of an expression holds.
    ReadReferenceFile(ctx, std::string_view(name).substr(LastLiteral(name)), kReadIncluded);
    return;
  }
}

// The directive #_: a helper function call. `call` runs from the "_" to the
// end of the directive: the "(" that ends the name, or the end of the line.
void HelperCall(Context& ctx, std::string_view call) {
  std::string_view name = call;
  if (!name.empty() && name.back() == '(') name.remove_suffix(1);
  const size_t named = name.size();
  while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
  if (name.size() == named && named < call.size()) {
    Write(ctx, call);  // the name and its "(" as they stand
  } else {
    Write(ctx, name);
    Write(ctx, "(");
  }
  if (EqualsNoCase(name, "__err")) ctx.state.usesErr = true;
  if (EqualsNoCase(name, "__cmp")) ctx.state.usesCmp = true;
}

// The directive #[; the stack holds kIfStackLimit values and a template that
// nests deeper is reported instead of overrunning it.
void OpenBlockIf(Context& ctx, std::string_view line) {
  if (!ctx.state.blocks.PushBlockIf()) {
    std::string text(line);
    // A template line may have written part of a line already.
    ReportInOutput(ctx, Severity::kError, MessageKind::kTooManyNestedIfs,
                   "Too many nested block IF : ", line,
                   Printf("*** FATAL ERROR Too many nested block IF : %s\n", text.c_str()),
                   MarkerPlace::kOwnLine);
    return;
  }
  ++ctx.state.indent;
}

// The directive #]; false when the block-if on top of the stack is not the
// one the template closes (or none is open), which stops the expansion.
bool CloseBlockIf(Context& ctx) {
  if (!ctx.state.blocks.PopBlockIf()) return false;
  --ctx.state.indent;
  WriteIndent(ctx, 0);
  Write(ctx, "endif");
  return true;
}

// The variable that the text of argument 1 names without its first
// character ("$x" names x). A variable link whose text is "$" and its own
// name names itself: it is the first entry of that name, which the look-up
// would find. Any other text is looked up (and made a variable when new).
VariableEntry* AssignedVariable(Context& ctx, const ArgumentLink* slot) {
  const ArgumentLink* link = NthArgument(slot, 1, false);
  VariableEntry* const* linked = link ? std::get_if<VariableEntry*>(&link->target) : nullptr;
  if (linked != nullptr && *linked != nullptr) {
    const VariableEntry& variable = **linked;
    if (variable.text.size() == variable.name.size() + 1 && variable.text[0] == '$' &&
        variable.text.compare(1, std::string::npos, variable.name) == 0) {
      return *linked;
    }
  }
  std::string_view target = link ? TargetText(*link) : std::string_view();
  if (!target.empty()) target.remove_prefix(1);
  return FindOrAddVariable(ctx, target, VariableKind::kDefined, true);
}

// The directive #?P; true when the statement only captured the value of a
// constant parameter and writes nothing.
bool AssignConstant(Context& ctx, const ArgumentLink* slot) {
  VariableEntry* variable = AssignedVariable(ctx, slot);
  if (variable != nullptr && variable->kind == VariableKind::kConstant &&
      !ctx.options.forceErrorLevel) {
    variable->constantValue = std::make_unique<std::string>(ArgumentText(slot, '2'));
    return true;
  }
  WriteIndent(ctx, 0);
  return false;
}

// The template line to start at: the one held in the resume slot, else the
// first one of the definition.
size_t FirstLine(const StatementDef& def, const ArgumentLink* slot) {
  if (slot == nullptr) return 0;
  const TemplateLine* const* held = std::get_if<const TemplateLine*>(&slot->target);
  if (held == nullptr || *held == nullptr || def.templates.empty()) return 0;
  const TemplateLine* begin = def.templates.data();
  const TemplateLine* end = begin + def.templates.size();
  // A line of another definition would be a fault of the caller; start over
  // rather than read outside this definition.
  if (std::less<const TemplateLine*>()(*held, begin) ||
      !std::less<const TemplateLine*>()(*held, end)) {
    return 0;
  }
  return static_cast<size_t>(*held - begin);
}

enum class LineResult { kDone, kStop };

// One template line being expanded.
struct LineWalk {
  Context& ctx;
  ArgumentLink* head;
  ArgumentLink* slot;  // the resume slot: the link after the head
  const StatementDef& def;
  size_t index;  // of the line in def.templates
  std::string_view line;
  const std::vector<TemplatePiece>& pieces;  // of the line
  bool topLevel;
  int segment = 0;          // 0 makes the next segment start the line again
  bool prefixFlag = false;  // the line carries the ERRORLEVEL prefix
};

// The directive #C: the rest of the statement is expanded later, from the
// next template line, which the resume slot holds until then.
LineResult HoldRest(LineWalk& w) {
  if (w.slot != nullptr) {
    if (w.index + 1 < w.def.templates.size()) {
      w.slot->target = static_cast<const TemplateLine*>(&w.def.templates[w.index + 1]);
    } else {
      w.slot->target = std::monostate{};
    }
  }
  return LineResult::kStop;
}

// The directive #?A followed by a digit: the include of a script.
void IncludeDirective(LineWalk& w, size_t hash) {
  char digit = CharAt(w.line, static_cast<int>(hash + 3));
  if (digit >= '0' && digit <= '9') IncludeScript(w.ctx, ArgumentText(w.slot, digit));
}

// The family "#?": E defers an ERRORLEVEL line, P captures a constant, A
// includes a script, and anything else is a label directive.
LineResult QuestionDirective(LineWalk& w, size_t hash) {
  // Nothing after the "?": the directive names nothing.
  if (hash + 2 >= w.line.size()) return LineResult::kDone;
  char sub = w.line[hash + 2];
  switch (sub) {
    case 'E':
      return DeferErrorLevel(w.ctx, w.head, &w.def.templates[w.index]) ? LineResult::kStop
                                                                       : LineResult::kDone;
    case 'P':
      return AssignConstant(w.ctx, w.slot) ? LineResult::kStop : LineResult::kDone;
    case 'A':
      IncludeDirective(w, hash);
      return LineResult::kDone;
    default:
      break;
  }
  switch (LabelDirective(w.ctx, w.slot, sub)) {
    case LabelDirectiveResult::kStop:
      return LineResult::kStop;
    case LabelDirectiveResult::kRestartSegments:
      w.segment = 0;
      break;
    case LabelDirectiveResult::kContinue:
      break;
  }
  return LineResult::kDone;
}

// The directives that write a text of their own.
void TextDirective(LineWalk& w, char directive) {
  Context& ctx = w.ctx;
  ConversionState& s = ctx.state;
  switch (directive) {
    case 'F':
      if (LabelEntry* label = FindOrAddLabel(ctx, ArgumentText(w.slot, '1'), true)) {
        Write(ctx, RenderSignature(ctx, *label, SignatureForm::CallForm));
      }
      break;
    case 'N':
      ++s.tempCounter;
      Write(ctx, Printf("$__n%d_", s.tempCounter));
      break;
    case 'R':
      if (s.blocks.currentFunction != nullptr) {
        Write(ctx,
              " " + RenderSignature(ctx, *s.blocks.currentFunction, SignatureForm::ReturnForm));
      }
      break;
    default: {
      // Not a directive: "#" and the character are template text.
      char text[2] = {'#', directive};
      Write(ctx, std::string_view(text, 2));
      break;
    }
  }
}

// Acts on the directive at `hash` (index of the "#"), which ends at `end`.
LineResult Directive(LineWalk& w, size_t hash, size_t end) {
  Context& ctx = w.ctx;
  ConversionState& s = ctx.state;
  char directive = w.line[hash + 1];
  switch (directive) {
    case ')':
      NoteReturn(ctx);
      EndMainPart(ctx, w.topLevel);
      break;
    case '-':
      --s.indent;
      break;
    case '+':
      ++s.indent;
      break;
    case '[':
      OpenBlockIf(ctx, w.line);
      break;
    case ']':
      if (!CloseBlockIf(ctx)) return LineResult::kStop;
      break;
    case '?':
      return QuestionDirective(w, hash);
    case 'C':
      return HoldRest(w);
    case 'E':
      WriteErrorLevelSuffix(ctx, static_cast<int>(hash), w.prefixFlag);
      break;
    case 'I':
      WriteConditionKeyword(ctx, w.slot);
      break;
    case 'T':
      WriteThen(ctx, w.slot);
      break;
    case '_':
      HelperCall(ctx, w.line.substr(hash + 1, end - (hash + 1)));
      break;
    default:
      TextDirective(w, directive);
      break;
  }
  return LineResult::kDone;
}

// Expands one template line; kStop ends the whole expansion at once.
LineResult ExpandLine(LineWalk& w) {
  Context& ctx = w.ctx;
  std::string_view line = w.line;
  if (ctx.options.traceStatements) {
    Write(ctx, "\t;");
    WriteLine(ctx, line);
  }
  if (line.empty()) {
    Write(ctx, "\n");
    return LineResult::kDone;
  }
  const std::vector<TemplatePiece>& pieces = w.pieces;
  for (size_t k = 0; k + 1 < pieces.size(); ++k) {
    const TemplatePiece& piece = pieces[k];
    std::string_view pending = line.substr(piece.begin, piece.hash - piece.begin);
    if (++w.segment == 1) StartLine(ctx, line, w.slot, w.prefixFlag);
    if (line[piece.hash + 1] == 'R' && WriteMainLevelReturn(ctx, w.def, pending)) continue;
    if (!EmitArgument(ctx, w.slot, line[piece.hash + 1], pending) &&
        Directive(w, piece.hash, pieces[k + 1].begin) == LineResult::kStop) {
      return LineResult::kStop;
    }
  }
  if (++w.segment == 1) StartLine(ctx, line, w.slot, w.prefixFlag);
  WriteLine(ctx, line.substr(pieces.back().begin));
  return LineResult::kDone;
}

}  // namespace

void ExpandStatement(Context& ctx, ArgumentLink* head, bool topLevel) {
  if (head == nullptr) return;
  if (head->kind.IsLabel()) {
    ExpandLabel(ctx, head);
    return;
  }
  if (!head->kind.IsStatement()) return;
  const StatementDef* const* def = std::get_if<const StatementDef*>(&head->target);
  if (def == nullptr || *def == nullptr) return;
  for (size_t i = FirstLine(**def, head->next); i < (*def)->templates.size(); ++i) {
    const TemplateLine& line = (*def)->templates[i];
    // A line made by hand, not loaded, is cut here.
    std::vector<TemplatePiece> cut;
    if (line.pieces.empty()) cut = SplitTemplate(line.text);
    LineWalk walk{
        ctx,     head, head->next, **def, i, line.text, line.pieces.empty() ? cut : line.pieces,
        topLevel};
    if (ExpandLine(walk) == LineResult::kStop) return;
  }
}

bool EmitArgument(Context& ctx, const ArgumentLink* slot, char digit, std::string_view pending) {
  if (digit < '0' || digit > '9') {
    Write(ctx, pending);
    return false;
  }
  // An argument's text is only written: an output that goes nowhere needs
  // no look-up of it.
  if (ctx.output.Discarding()) return true;
  const ArgumentLink* link = NthArgument(slot, ArgumentNumber(digit), true);
  if (link != nullptr) {
    Write(ctx, pending);
    Write(ctx, TargetText(*link));
  } else if (digit == '1') {
    // The text before the first argument belongs to the statement itself.
    Write(ctx, pending);
  }
  return true;
}

}  // namespace yarshift
