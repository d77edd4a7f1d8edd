// Loop exits: the conditional jumps that leave a loop, found in one run and
// written in the next.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/context.h"

namespace yarshift {

// Takes the loop exit form of the definitions file (none: loop exits are
// neither found nor written). Called at the start of a run.
void StartLoopExits(Context& ctx);

// A loop with the head `head` begins in the output.
void OpenLoopOf(Context& ctx, LabelEntry& head);

// The loop of `head` (and every loop inside it) ends on the current line;
// nothing happens when no open loop has that head.
void CloseLoopOf(Context& ctx, const LabelEntry& head);

// Every open loop ends (all blocks are closed).
void CloseEveryLoop(Context& ctx);

// A conditional jump to `target` is being bound. Returns true when it is
// written as a loop exit: it then opens no block and gives the label no
// role.
bool BindLoopExit(Context& ctx, LabelEntry& target);

// True when the conditional jump of the current line to `target` is a loop
// exit (#T then writes the loop exit form).
bool IsLoopExitJump(const Context& ctx, const LabelEntry* target);

// `label` is defined on the current line. Returns true when only loop exits
// lead to it, so that its definition writes nothing.
bool LandLoopExits(Context& ctx, LabelEntry& label);

}  // namespace yarshift
