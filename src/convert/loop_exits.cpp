// Loop exits. Version 2 leaves a loop with a conditional jump to a label
// after the loop's end; label structuring alone would open an if there that
// the loop's end cannot close. When the definitions file gives a loop exit
// form (its block "#LoopExit"), such a jump is written as a test that
// leaves the loop, and the loop closes where it ends.
//
// Which jumps are loop exits is known only once the loop has ended and the
// label is defined, so one run finds them (the jumps made inside the loop
// to a label defined on the very next line after the loop's end, nothing in
// between) and the next run, given their lines by the reference file,
// writes them. Only the innermost loop is left: a jump out of several loops
// is not found.
#include <algorithm>

#include "convert/convert.h"

namespace yarshift {

void StartLoopExits(Context& ctx) {
  ConversionState& s = ctx.state;
  const StatementDef* form = FindStatementDef(ctx.definitions, "#LoopExit");
  s.loopExitForm.clear();
  if (form != nullptr && !form->templates.empty()) s.loopExitForm = form->templates.front().text;
}

void OpenLoopOf(Context& ctx, LabelEntry& head) {
  if (ctx.state.loopExitForm.empty()) return;
  ctx.state.openLoops.push_back({&head, {}});
}

void CloseLoopOf(Context& ctx, const LabelEntry& head) {
  ConversionState& s = ctx.state;
  auto loop = std::find_if(s.openLoops.rbegin(), s.openLoops.rend(),
                           [&](const OpenLoop& open) { return open.head == &head; });
  if (loop == s.openLoops.rend()) return;
  // Loops inside this one that end with it are left by no jump of theirs:
  // landing after this loop's end would leave two loops at once.
  s.closedLoopJumps.clear();
  for (const LoopJump& jump : loop->jumps) {
    if (jump.target->definedLine == 0) s.closedLoopJumps.push_back(jump);
  }
  s.closedLoopLine = s.referenceLine;
  s.openLoops.erase(std::prev(loop.base()), s.openLoops.end());
}

void CloseEveryLoop(Context& ctx) { ctx.state.openLoops.clear(); }

bool BindLoopExit(Context& ctx, LabelEntry& target) {
  ConversionState& s = ctx.state;
  if (s.openLoops.empty() || target.definedLine != 0) return false;
  const int32_t line = s.referenceLine;
  s.openLoops.back().jumps.push_back({line, &target});
  // A label with a loop or function role is no place after a loop's end.
  if (target.role.IsLoopOrRoutine()) return false;
  if (!std::binary_search(s.loopExitLines.begin(), s.loopExitLines.end(), line)) return false;
  target.loopExitTarget = true;
  s.loopExitLabel = &target;
  s.loopExitLine = line;
  return true;
}

bool IsLoopExitJump(const Context& ctx, const LabelEntry* target) {
  const ConversionState& s = ctx.state;
  return target != nullptr && target == s.loopExitLabel && s.loopExitLine == s.referenceLine;
}

bool LandLoopExits(Context& ctx, LabelEntry& label) {
  ConversionState& s = ctx.state;
  label.definedLine = s.referenceLine;
  if (s.closedLoopLine > 0 && s.closedLoopLine == s.lastCodeLine) {
    for (const LoopJump& jump : s.closedLoopJumps) {
      if (jump.target == &label) s.loopExitsFound.push_back(jump.line);
    }
  }
  // Reached only by loop exits, the label ends no block.
  return label.role.IsNone() && label.loopExitTarget;
}

}  // namespace yarshift
