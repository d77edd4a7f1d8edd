// ERRORLEVEL translation: the prefix and suffix that assign a statement's
// result to $__err, the held-back template line that is written only when
// the next statement tests ERRORLEVEL, and the recording of tested lines for
// the next run.
#include <algorithm>

#include "convert/convert.h"
#include "convert/output.h"
#include "definitions/definitions.h"

namespace yarshift {

namespace {

constexpr const char* kPrefix = "$__err = __err( ";
constexpr const char* kSuffix = " )\t; for ERRORLEVEL translation ckecking";
constexpr const char* kRerun = "Rerun Yarshift with /R to generate correct code";

}  // namespace

void WriteErrorLevelPrefix(Context& ctx, bool& prefixFlag) {
  ConversionState& state = ctx.state;
  if (ctx.options.forceErrorLevel) {
    // The suffix follows /G itself, so the line's flag stays clear.
    Write(ctx, kPrefix);
    state.usesErr = true;
    return;
  }
  if (state.returnErrorCursor != 0) {
    const std::vector<int32_t>& lines = state.returnErrorLines;
    for (size_t i = static_cast<size_t>(std::max(state.returnErrorCursor, 1)); i <= lines.size();
         ++i) {
      if (lines[i - 1] != state.referenceLine) continue;
      Write(ctx, kPrefix);
      state.usesErr = true;
      prefixFlag = true;
      // One step only: an entry the script no longer reaches must not hide
      // the entries after it.
      ++state.returnErrorCursor;
      return;
    }
    return;
  }
  // No list yet: remember the line until a test shows it is needed.
  state.pendingErrorLine = state.referenceLine;
}

void WriteErrorLevelSuffix(Context& ctx, int position, bool prefixFlag) {
  // The #E that begins a line is the prefix marker and writes nothing here;
  // only one whose letter stands at index 3 or later closes the expression.
  if (position + 1 < 3) return;
  if (ctx.options.forceErrorLevel || prefixFlag) Write(ctx, kSuffix);
}

bool DeferErrorLevel(Context& ctx, ArgumentLink* head, const TemplateLine* line) {
  ConversionState& state = ctx.state;
  if (ctx.options.forceErrorLevel || state.replaying) {
    WriteIndent(ctx, 0);
    return false;
  }
  state.deferredLine = line;
  state.deferredStatement = head;
  state.deferredPending = true;
  return true;
}

bool ResolveErrorLevel(Context& ctx, std::string_view sourceLine) {
  ConversionState& state = ctx.state;
  if (state.pendingErrorLine > 0) {
    state.returnErrorLines.push_back(state.pendingErrorLine);
    ReportInOutput(ctx, Severity::kError, kRerun, sourceLine,
                   "*** FATAL ERROR Rerun Yarshift with /R to generate correct code \n");
    state.pendingErrorLine = 0;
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
  state.pendingErrorLine = 0;
  return false;
}

}  // namespace yarshift
