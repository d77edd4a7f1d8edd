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
    int32_t last = std::min(state.returnErrorCount, kReturnErrorLimit);
    for (int32_t i = std::max(state.returnErrorCursor, 1); i <= last; ++i) {
      if (state.returnErrorLines[static_cast<size_t>(i)] != ctx.log.lineNumber) continue;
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
  state.pendingErrorLine = ctx.log.lineNumber;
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
    if (state.returnErrorCount < kReturnErrorLimit) {
      ++state.returnErrorCount;
      state.returnErrorLines[static_cast<size_t>(state.returnErrorCount)] = state.pendingErrorLine;
    } else {
      ReportError(ctx.log, MessageKind::kErrorLevelLinesFull,
                  "More than 999 ERRORLEVEL lines, this one is not recorded : ", sourceLine);
    }
    ReportInOutput(ctx, Severity::kError, MessageKind::kRerunWithReference, kRerun, sourceLine,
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
