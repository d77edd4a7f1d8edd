// The structurer: writes a script whose jumps the label counters cannot
// follow, from its whole flow graph. Every function (the main part, and
// each label that is called) gets the blocks it reaches, in script order;
// jumps back make while (or do/until) loops, forward tests make ifs and
// elses, and where version 3 has no direct form (an exit from several loops,
// crossed forward jumps, a jump into a block or a loop) the helper variable
// $__go carries the target: it is set, the loops are left, and the blocks
// it passes over are guarded with "if $__go = 0 then".
#pragma once

#include <string>
#include <vector>

#include "convert/flow_graph.h"
#include "model/context.h"

namespace yarshift {

// The script as the structurer takes it: every line (one text for all, so
// a long script costs no allocation per line), its cursor and its
// selection.
struct HeldScript {
  std::string text;
  std::vector<size_t> starts;  // where each line begins in `text`, and its end
  std::vector<int> cursors;
  std::vector<LineSelection> selections;
  std::string buffer;  // the line being converted

  size_t Count() const { return cursors.size(); }
  std::string_view Line(size_t i) const {
    return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]);
  }
};

// Reads the rest of the open script (ctx.input) into memory, each line also
// given to `graph`.
HeldScript HoldScript(Context& ctx, FlowGraphBuilder& graph);

// Writes the converted lines of `script` (between the header and the
// epilogue, as the line-by-line conversion would) with the blocks built
// from `graph`. Non-jump statements are converted by ConvertSelected, as
// they always are; ctx.state.structured must be set.
void WriteStructured(Context& ctx, HeldScript& script, const FlowGraph& graph);

}  // namespace yarshift
