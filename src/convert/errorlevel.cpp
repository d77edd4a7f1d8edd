// ERRORLEVEL translation: the prefix and suffix that assign a statement's
// result to $__err, the held-back template line that is written only when
// the next statement tests ERRORLEVEL, and the recording of tested lines for
// the next run.
//
// In version 2 ERRORLEVEL keeps the value of the last statement that set it,
// whatever statements without a result of their own ran since. While the
// list of tested lines is being built (no list was read), the run keeps
// where the value a test would read comes from (ErrorLevelSources): a test
// records those lines, and the next run assigns $__err at each of them. A
// setting statement that is the command of another statement (a test, a
// repeat) may not run, so it keeps the sources before it; a statement of
// its own replaces them. Blocks that label structuring builds are not
// followed: a setting statement inside one replaces the sources too. A
// subroutine call adds the subroutine: what it returns with is known once
// the run has seen its Return, so a test after a call records the lines of
// the subroutine at the end of the run.
#include <algorithm>
#include <variant>

#include "convert/convert.h"
#include "convert/output.h"
#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

constexpr const char* kPrefix = "$__err = __err( ";
constexpr const char* kSuffix = " )\t; for ERRORLEVEL translation ckecking";
constexpr const char* kRerun = "Rerun Yarshift with /R to generate correct code";

bool Collecting(const Context& ctx) {
  return !ctx.options.forceErrorLevel && ctx.state.returnErrorCursor == 0;
}

// True when the statement being expanded is a statement of its own, not
// the command of another one.
bool RunsUnconditionally(const ConversionState& s) { return s.nestedStatements == 0; }

// The statement on the current line sets ERRORLEVEL.
void NoteSetter(ConversionState& s, int32_t line, bool certain) {
  ErrorLevelSources& sources = s.errorSources;
  if (certain) {
    // The same statement's own earlier lines stay: both are its result.
    std::erase_if(sources.lines, [line](int32_t l) { return l != line; });
    sources.callees.clear();
  }
  if (std::find(sources.lines.begin(), sources.lines.end(), line) == sources.lines.end()) {
    sources.lines.push_back(line);
  }
}

// Looks for the current line in the loaded list, from the cursor on; a line
// found moves the cursor by one step only, so that an entry the script no
// longer reaches does not hide the entries after it.
bool TakeListedLine(ConversionState& s) {
  const std::vector<int32_t>& lines = s.returnErrorLines;
  for (size_t i = static_cast<size_t>(std::max(s.returnErrorCursor, 1)); i <= lines.size(); ++i) {
    if (lines[i - 1] != s.referenceLine) continue;
    ++s.returnErrorCursor;
    return true;
  }
  return false;
}

// Appends `line` to the list unless it is there already; true when added.
bool RecordLine(ConversionState& s, int32_t line) {
  if (!s.recordedErrorLines.insert(line).second) return false;
  s.returnErrorLines.push_back(line);
  return true;
}

// Records what a test reads; true when a line or a subroutine is new, so
// that this run's code for the test cannot be right.
bool RecordSources(ConversionState& s) {
  bool added = false;
  for (int32_t line : s.errorSources.lines) added = RecordLine(s, line) || added;
  for (const LabelEntry* callee : s.errorSources.callees) {
    if (std::find(s.testedCallees.begin(), s.testedCallees.end(), callee) !=
        s.testedCallees.end()) {
      continue;
    }
    s.testedCallees.push_back(callee);
    added = true;
  }
  return added;
}

}  // namespace

void WriteErrorLevelPrefix(Context& ctx, bool& prefixFlag) {
  ConversionState& state = ctx.state;
  if (ctx.options.forceErrorLevel) {
    // The suffix follows /G itself, so the line's flag stays clear.
    Write(ctx, kPrefix);
    state.usesErr = true;
    return;
  }
  // A line held back by an earlier statement no longer gives the value.
  if (state.deferredPending && state.deferredAt != state.referenceLine) DropDeferral(ctx);
  if (state.returnErrorCursor != 0) {
    if (!TakeListedLine(state)) return;
    Write(ctx, kPrefix);
    state.usesErr = true;
    prefixFlag = true;
    return;
  }
  NoteSetter(state, state.referenceLine, RunsUnconditionally(state));
}

void WriteErrorLevelSuffix(Context& ctx, int position, bool prefixFlag) {
  // The #E that begins a line is the prefix marker and writes nothing here;
  // only one whose letter stands at index 3 or later closes the expression.
  if (position + 1 < 3) return;
  if (ctx.options.forceErrorLevel || prefixFlag) Write(ctx, kSuffix);
}

bool DeferErrorLevel(Context& ctx, ArgumentLink* head, const TemplateLine* line) {
  ConversionState& state = ctx.state;
  // A line the list names is written at once: a test further down reads it.
  if (ctx.options.forceErrorLevel || state.replaying ||
      (state.returnErrorCursor != 0 && TakeListedLine(state))) {
    WriteIndent(ctx, 0);
    return false;
  }
  if (state.deferredPending && state.deferredAt != state.referenceLine) DropDeferral(ctx);
  state.deferredLine = line;
  state.deferredStatement = head;
  state.deferredPending = true;
  state.deferredAt = state.referenceLine;
  state.deferredCertain = RunsUnconditionally(state);
  if (state.returnErrorCursor == 0 && state.deferredCertain) {
    // Replayed or recorded, the held-back line is what a test reads.
    std::erase_if(state.errorSources.lines,
                  [&state](int32_t l) { return l != state.referenceLine; });
    state.errorSources.callees.clear();
  }
  return true;
}

void DropDeferral(Context& ctx) {
  ConversionState& state = ctx.state;
  if (!state.deferredPending) return;
  state.deferredPending = false;
  // Too late to replay: the next run must write the line at its statement.
  if (Collecting(ctx)) NoteSetter(state, state.deferredAt, false);
}

bool ResolveErrorLevel(Context& ctx, std::string_view sourceLine) {
  ConversionState& state = ctx.state;
  if (state.returnErrorCursor == 0 && RecordSources(state)) {
    ReportInOutput(ctx, Severity::kError, kRerun, sourceLine,
                   "*** FATAL ERROR Rerun Yarshift with /R to generate correct code \n");
    return false;
  }
  if (state.deferredPending) {
    ArgumentLink* head = state.deferredStatement;
    ArgumentLink* slot = head && state.deferredLine ? head->next : nullptr;
    if (slot) {
      state.replaying = true;
      slot->target = state.deferredLine;
      ExpandStatement(ctx, head, false);
      slot->target = std::monostate{};
    }
    state.replaying = false;
    state.deferredPending = false;
    return slot != nullptr;
  }
  return false;
}

void NoteBoundArgument(Context& ctx, std::string_view line, std::string_view text,
                       const ArgumentLink::Target& bound, uint32_t typeIndex) {
  if (EqualsNoCase(text, "$__err")) {
    if (!ctx.options.forceErrorLevel) ResolveErrorLevel(ctx, line);
  } else {
    DropDeferral(ctx);
  }
  if (typeIndex != kFunc || !Collecting(ctx)) return;
  LabelEntry* const* callee = std::get_if<LabelEntry*>(&bound);
  if (callee == nullptr || *callee == nullptr) return;
  std::vector<const LabelEntry*>& callees = ctx.state.errorSources.callees;
  if (std::find(callees.begin(), callees.end(), *callee) == callees.end()) {
    callees.push_back(*callee);
  }
}

const ArgumentLink* BeginStatementErrorLevel(Context& ctx, bool topLevel) {
  ConversionState& s = ctx.state;
  if (!topLevel) ++s.nestedStatements;
  return s.deferredPending ? s.deferredStatement : nullptr;
}

void EndStatementErrorLevel(Context& ctx, const ArgumentLink* heldBefore, bool topLevel) {
  ConversionState& s = ctx.state;
  if (!topLevel) --s.nestedStatements;
  // Replaying it later would put this statement's calls before it.
  if (heldBefore != nullptr && s.deferredPending && s.deferredStatement == heldBefore) {
    DropDeferral(ctx);
  }
}

void StartFunctionSources(Context& ctx) {
  // What a function returns with is its own statements' result; the
  // caller's sources are added at the call.
  if (Collecting(ctx)) ctx.state.errorSources = {};
}

void NoteReturn(Context& ctx) {
  ConversionState& s = ctx.state;
  if (!Collecting(ctx) || !s.inFunction || s.functionClosed || s.currentFunction == nullptr) return;
  ErrorLevelSources& returned = s.returnSources[s.currentFunction];
  for (int32_t line : s.errorSources.lines) {
    if (std::find(returned.lines.begin(), returned.lines.end(), line) == returned.lines.end()) {
      returned.lines.push_back(line);
    }
  }
  for (const LabelEntry* callee : s.errorSources.callees) {
    if (std::find(returned.callees.begin(), returned.callees.end(), callee) ==
        returned.callees.end()) {
      returned.callees.push_back(callee);
    }
  }
}

void FinishErrorLevel(Context& ctx) {
  ConversionState& s = ctx.state;
  if (!Collecting(ctx)) return;
  // A function still open at the end of the script returns there.
  DropDeferral(ctx);
  NoteReturn(ctx);
  if (s.testedCallees.empty()) return;
  // The list grows while it is walked: a subroutine returns with what the
  // subroutines it called returned with.
  for (size_t i = 0; i < s.testedCallees.size(); ++i) {
    auto found = s.returnSources.find(s.testedCallees[i]);
    if (found == s.returnSources.end()) continue;
    for (int32_t line : found->second.lines) RecordLine(s, line);
    for (const LabelEntry* callee : found->second.callees) {
      if (std::find(s.testedCallees.begin(), s.testedCallees.end(), callee) ==
          s.testedCallees.end()) {
        s.testedCallees.push_back(callee);
      }
    }
  }
  // The next run finds each line in line order.
  std::sort(s.returnErrorLines.begin(), s.returnErrorLines.end());
  // A subroutine assigns $__err and its caller reads it: one variable for
  // both, declared global (the reference file carries the declaration).
  if (VariableEntry* err = FindOrAddVariable(ctx, "__err", VariableKind::kUntyped, true)) {
    err->scope = VariableScope::kGlobal;
  }
}

}  // namespace yarshift
