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
// its own replaces them. A subroutine call adds the subroutine: what it
// returns with is known once the run has seen its Return, so a test after a
// call records the lines of the subroutine at the end of the run. A label
// adds itself the same way: every jump or call to it brings the sources at
// the jump (a loop's jump back comes after the test at its head), and a
// function starts with nothing but its own label. A test before any
// setting statement reads the start value, which the next run assigns at
// the top.
#include <algorithm>
#include <variant>

#include "convert/errorlevel_internal.h"
#include "convert/expansion.h"
#include "convert/output.h"
#include "definitions/definitions.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

constexpr const char* kPrefix = "$__err = __err( ";
constexpr const char* kSuffix = " )\t; for ERRORLEVEL translation ckecking";
constexpr const char* kRerun = "Rerun Yarshift with /R to generate correct code";

bool Collecting(const Context& ctx) {
  return !ctx.options.forceErrorLevel && ctx.state.errorLevel.Collecting();
}

// True when the statement being expanded is a statement of its own, not
// the command of another one.
bool RunsUnconditionally(const ConversionState& s) { return s.errorLevel.nestedStatements == 0; }

template <typename T>
void AddOnce(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

// Adds what `from` can come from to `to`. Repeats are kept: a label that
// many jumps reach gathers them in time linear in their number, and the
// recording takes each source once.
void MergeSources(ErrorLevelSources& to, const ErrorLevelSources& from) {
  to.lines.insert(to.lines.end(), from.lines.begin(), from.lines.end());
  to.callees.insert(to.callees.end(), from.callees.begin(), from.callees.end());
  to.labels.insert(to.labels.end(), from.labels.begin(), from.labels.end());
  to.replayed.insert(to.replayed.end(), from.replayed.begin(), from.replayed.end());
  to.start = to.start || from.start;
}

// A statement on `line` set ERRORLEVEL whatever the conditions: nothing
// before it reaches a later test, but its own earlier lines are its result
// too.
void ReplaceSources(ErrorLevelSources& sources, int32_t line) {
  std::erase_if(sources.lines, [line](int32_t l) { return l != line; });
  sources.callees.clear();
  sources.labels.clear();
  sources.replayed.clear();
  sources.start = false;
}

// The statement on the current line sets ERRORLEVEL.
void NoteSetter(ConversionState& s, int32_t line, bool certain) {
  ErrorLevelSources& sources = s.errorLevel.errorSources;
  if (certain) ReplaceSources(sources, line);
  if (std::find(sources.lines.begin(), sources.lines.end(), line) == sources.lines.end()) {
    sources.lines.push_back(line);
  }
}

// Looks for the current line in the loaded list, from the cursor on; a line
// found moves the cursor by one step only, so that an entry the script no
// longer reaches does not hide the entries after it.
bool TakeListedLine(ConversionState& s) { return s.errorLevel.TakeListedLine(s.referenceLine); }

// Records what a test reads; true when a source is new, so that this run's
// code for the test cannot be right.
bool RecordSources(ConversionState& s, const ErrorLevelSources& sources) {
  bool added = false;
  for (int32_t line : sources.lines) added = s.errorLevel.RecordLine(line) || added;
  for (const LabelEntry* callee : sources.callees)
    added = s.errorLevel.RecordCallee(callee) || added;
  for (const LabelEntry* label : sources.labels) added = s.errorLevel.RecordLabel(label) || added;
  if (sources.start && !s.errorLevel.startTested) {
    s.errorLevel.startTested = true;
    added = true;
  }
  return added;
}

// What the subroutines and labels a test reads bring, until nothing new
// comes: the lists grow while they are walked.
void RecordReachedSources(ConversionState& s) {
  size_t callee = 0;
  size_t label = 0;
  while (callee < s.errorLevel.testedCallees.size() || label < s.errorLevel.testedLabels.size()) {
    if (callee < s.errorLevel.testedCallees.size()) {
      const LabelEntry* called = s.errorLevel.testedCallees[callee++];
      if (const ErrorLevelSources* found = s.errorLevel.returnSources.Find(called)) {
        RecordSources(s, *found);
      } else if (const ErrorLevelSources* arrived = s.errorLevel.arrivalSources.Find(called)) {
        // A subroutine never seen returning leaves what the call brought.
        RecordSources(s, *arrived);
      }
    } else {
      const LabelEntry* reached = s.errorLevel.testedLabels[label++];
      if (const ErrorLevelSources* found = s.errorLevel.arrivalSources.Find(reached))
        RecordSources(s, *found);
    }
  }
}

// $__err crosses a function boundary when a test reads what a subroutine
// returned with or what a caller had set before a call.
bool ErrCrossesFunctions(const ConversionState& s) {
  if (!s.errorLevel.testedCallees.empty()) return true;
  return std::any_of(s.errorLevel.testedLabels.begin(), s.errorLevel.testedLabels.end(),
                     [](const LabelEntry* label) { return label->role.IsRoutine(); });
}

// The held-back line just written is the value later tests read too; one
// after a call of this subroutine reads it through the return.
void KeepReplayedLine(ConversionState& s) {
  s.errorLevel.errorSources = {};
  s.errorLevel.errorSources.replayed.push_back(s.errorLevel.deferredAt);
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
  if (state.errorLevel.deferredPending && state.errorLevel.deferredAt != state.referenceLine)
    DropDeferral(ctx);
  if (state.errorLevel.returnErrorCursor != 0) {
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
  if (ctx.options.forceErrorLevel || state.errorLevel.replaying ||
      (!state.errorLevel.Collecting() && TakeListedLine(state))) {
    WriteIndent(ctx, 0);
    return false;
  }
  if (state.errorLevel.deferredPending && state.errorLevel.deferredAt != state.referenceLine)
    DropDeferral(ctx);
  if (!RunsUnconditionally(state)) {
    // Replayed after the statement that holds it, the line would run
    // whether or not its own statement ran: the next run writes it in place.
    if (Collecting(ctx)) NoteSetter(state, state.referenceLine, false);
    return true;
  }
  state.errorLevel.Hold(head, line, state.referenceLine);
  // Replayed or recorded, the held-back line is what a test reads.
  if (state.errorLevel.Collecting())
    ReplaceSources(state.errorLevel.errorSources, state.referenceLine);
  return true;
}

void DropDeferral(Context& ctx) {
  ConversionState& state = ctx.state;
  if (!state.errorLevel.deferredPending) return;
  state.errorLevel.deferredPending = false;
  // Too late to replay: the next run must write the line at its statement.
  if (Collecting(ctx)) NoteSetter(state, state.errorLevel.deferredAt, false);
}

bool ResolveErrorLevel(Context& ctx, std::string_view sourceLine) {
  ConversionState& state = ctx.state;
  if (state.errorLevel.Collecting() && RecordSources(state, state.errorLevel.errorSources)) {
    ReportInOutput(ctx, Severity::kError, MessageKind::kRerunWithReference, kRerun, sourceLine,
                   "*** FATAL ERROR Rerun Yarshift with /R to generate correct code \n");
    return false;
  }
  if (state.errorLevel.deferredPending) {
    ArgumentLink* head = state.errorLevel.deferredStatement;
    ArgumentLink* slot = head && state.errorLevel.deferredLine ? head->next : nullptr;
    if (slot) {
      state.errorLevel.replaying = true;
      slot->target = state.errorLevel.deferredLine;
      ExpandStatement(ctx, head, false);
      slot->target = std::monostate{};
      if (state.errorLevel.Collecting()) KeepReplayedLine(state);
    }
    state.errorLevel.replaying = false;
    state.errorLevel.deferredPending = false;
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
  if (!Collecting(ctx)) return;
  LabelEntry* const* target = std::get_if<LabelEntry*>(&bound);
  ConversionState& s = ctx.state;
  const bool callRuns = RunsUnconditionally(s) && ++s.errorLevel.boundArguments == 1;
  if (target == nullptr || *target == nullptr) return;
  // A jump or a call brings the sources here to its label.
  ErrorLevelSources& sources = s.errorLevel.errorSources;
  MergeSources(s.errorLevel.arrivalSources[*target], sources);
  if (typeIndex != kFunc) return;
  // A call that is its statement's first argument runs whatever the
  // conditions: what the subroutine returns with (its own label standing
  // for what came in) is all a later test reads.
  if (callRuns) sources = {};
  AddOnce<const LabelEntry*>(sources.callees, *target);
}

const ArgumentLink* BeginStatementErrorLevel(Context& ctx, bool topLevel) {
  ConversionState& s = ctx.state;
  if (!topLevel) ++s.errorLevel.nestedStatements;
  if (s.errorLevel.nestedStatements == 0) s.errorLevel.boundArguments = 0;
  return s.errorLevel.deferredPending ? s.errorLevel.deferredStatement : nullptr;
}

void EndStatementErrorLevel(Context& ctx, const ArgumentLink* heldBefore, bool topLevel) {
  ConversionState& s = ctx.state;
  if (!topLevel) --s.errorLevel.nestedStatements;
  // Replaying it later would put this statement's calls before it.
  if (heldBefore != nullptr && s.errorLevel.deferredPending &&
      s.errorLevel.deferredStatement == heldBefore) {
    DropDeferral(ctx);
  }
}

void EnterLabelErrorLevel(Context& ctx, const LabelEntry& label) {
  // Replayed after the label, a held-back line would run on every jump to it.
  DropDeferral(ctx);
  if (!Collecting(ctx)) return;
  ErrorLevelSources& sources = ctx.state.errorLevel.errorSources;
  // The lines above fall through to the label, like one more jump to it,
  // but never into a function, which its calls alone enter. The label then
  // stands for all that reaches it, so the sources stay short.
  if (!label.role.IsRoutine()) MergeSources(ctx.state.errorLevel.arrivalSources[&label], sources);
  sources = {};
  sources.labels.push_back(&label);
}

void StartErrorLevel(Context& ctx) {
  ConversionState& s = ctx.state;
  if (ctx.options.forceErrorLevel || s.errorLevel.Collecting()) return;
  if (s.errorLevel.returnErrorLines.empty() || s.errorLevel.returnErrorLines.front() != 0) return;
  // The line before the first stands for the start of the script.
  s.errorLevel.returnErrorCursor = 2;
  Write(ctx, "$__err = 0\t\t; ERRORLEVEL at the start\n");
}

void NoteReturn(Context& ctx) {
  ConversionState& s = ctx.state;
  // A held-back line is the last result the function returns with.
  if (s.blocks.FunctionOpen()) DropDeferral(ctx);
  if (!Collecting(ctx) || !s.blocks.FunctionOpen() || s.blocks.currentFunction == nullptr) return;
  ErrorLevelSources& returned = s.errorLevel.returnSources[s.blocks.currentFunction];
  MergeSources(returned, s.errorLevel.errorSources);
  // The caller's test comes after this run wrote the line: the next run
  // must write it in place, whatever follows the statement.
  returned.lines.insert(returned.lines.end(), returned.replayed.begin(), returned.replayed.end());
  returned.replayed.clear();
}

void FinishErrorLevel(Context& ctx) {
  ConversionState& s = ctx.state;
  if (!Collecting(ctx)) return;
  // A function still open at the end of the script returns there.
  DropDeferral(ctx);
  NoteReturn(ctx);
  RecordReachedSources(s);
  // Line 0, before the first, stands for the start value.
  if (s.errorLevel.startTested) s.errorLevel.RecordLine(0);
  // The next run finds each line in line order.
  s.errorLevel.SortList();
  if (!ErrCrossesFunctions(s)) return;
  // A subroutine assigns $__err and its caller reads it, or the other way
  // round: one variable for both, declared global (the reference file
  // carries the declaration).
  if (VariableEntry* err = FindOrAddVariable(ctx, "__err", VariableKind::kUntyped, true)) {
    err->scope = VariableScope::kGlobal;
  }
}

}  // namespace yarshift
