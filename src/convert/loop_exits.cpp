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
#include "convert/loop_exits.h"

#include <algorithm>

namespace yarshift {

void StartLoopExits(Context& ctx) {
  LoopExitState& x = ctx.state.loopExits;
  const StatementDef* form = FindStatementDef(ctx.definitions, "#LoopExit");
  x.loopExitForm.clear();
  if (form != nullptr && !form->templates.empty()) x.loopExitForm = form->templates.front().text;
}

void OpenLoopOf(Context& ctx, LabelEntry& head) {
  LoopExitState& x = ctx.state.loopExits;
  if (x.loopExitForm.empty()) return;
  x.openLoops.push_back({&head, {}});
}

void CloseLoopOf(Context& ctx, const LabelEntry& head) {
  LoopExitState& x = ctx.state.loopExits;
  auto loop = std::find_if(x.openLoops.rbegin(), x.openLoops.rend(),
                           [&](const OpenLoop& open) { return open.head == &head; });
  if (loop == x.openLoops.rend()) return;
  // Loops inside this one that end with it are left by no jump of theirs:
  // landing after this loop's end would leave two loops at once.
  x.closedLoopJumps.clear();
  for (const LoopJump& jump : loop->jumps) {
    if (jump.target->definedLine == 0) x.closedLoopJumps.push_back(jump);
  }
  x.closedLoopLine = ctx.state.referenceLine;
  x.openLoops.erase(std::prev(loop.base()), x.openLoops.end());
}

void CloseEveryLoop(Context& ctx) { ctx.state.loopExits.openLoops.clear(); }

bool BindLoopExit(Context& ctx, LabelEntry& target) {
  LoopExitState& x = ctx.state.loopExits;
  if (x.openLoops.empty() || target.definedLine != 0) return false;
  const int32_t line = ctx.state.referenceLine;
  x.openLoops.back().jumps.push_back({line, &target});
  // A label with a loop or function role is no place after a loop's end.
  if (target.role.IsLoopOrRoutine()) return false;
  if (!x.Listed(line)) return false;
  target.loopExitTarget = true;
  x.loopExitLabel = &target;
  x.loopExitLine = line;
  return true;
}

bool IsLoopExitJump(const Context& ctx, const LabelEntry* target) {
  const LoopExitState& x = ctx.state.loopExits;
  return target != nullptr && target == x.loopExitLabel &&
         x.loopExitLine == ctx.state.referenceLine;
}

bool LandLoopExits(Context& ctx, LabelEntry& label) {
  LoopExitState& x = ctx.state.loopExits;
  label.definedLine = ctx.state.referenceLine;
  if (x.closedLoopLine > 0 && x.closedLoopLine == ctx.state.lastCodeLine) {
    for (const LoopJump& jump : x.closedLoopJumps) {
      if (jump.target == &label) x.loopExitsFound.push_back(jump.line);
    }
  }
  // Reached only by loop exits, the label ends no block.
  return label.role.IsNone() && label.loopExitTarget;
}

}  // namespace yarshift
