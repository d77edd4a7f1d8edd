// The structurer: writes a script whose jumps the label counters cannot
// follow, from its whole flow graph. Every function (the main part, and
// each label that is called) gets the blocks it reaches, in script order;
// jumps back make while (or do/until) loops, forward tests make ifs and
// elses, and where version 3 has no direct form (an exit from several loops,
// crossed forward jumps, a jump into a block or a loop) the helper variable
// $__go carries the target: it is set, the loops are left, and the blocks
// it passes over are guarded with "if $__go = 0 then".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "convert/flow_graph.h"
#include "model/chunked_vector.h"
#include "model/context.h"

namespace yarshift {

// The script as the structurer takes it: every line, its cursor and its
// selection. The text is kept in chunks that are never moved once filled,
// a line whole in one of them, so holding a long script copies each line
// once and asks for little more memory than the text needs; a line's place
// and selection are kept in a few bytes, with the statements it names
// listed once, and its cursor is read again from its blanks.
class HeldScript {
 public:
  // Appends the next line, its cursor and, for a line that is neither
  // empty nor a comment, its selection.
  void Add(std::string_view line, int cursor, const LineSelection& selection);
  size_t Count() const { return heads_.size(); }
  std::string_view Line(size_t i) const;
  int Cursor(size_t i) const;
  // The selection of line `i` as it was added; made again with `defs`
  // where it did not fit its few bytes.
  LineSelection Selection(size_t i, const Definitions& defs) const;

  std::string buffer;  // the line being converted

 private:
  // A line's start in its chunk and its selection, in eight bytes: the
  // statement as an index into defs_ (kUnselected: none; kReselect: made
  // again from the line, as is any selection whose numbers do not fit),
  // the token and the selection's cursor as offsets from the line's cursor.
  struct Head {
    uint32_t start = 0;
    uint32_t def : 10 = 0;
    uint32_t label : 1 = 0;
    uint32_t tokenOffset : 5 = 0;
    uint32_t tokenSize : 8 = 0;
    uint32_t after : 8 = 0;  // the selection's cursor past the token's end
  };
  static_assert(sizeof(Head) == 8);
  static constexpr uint32_t kUnselected = 0x3FFu;
  static constexpr uint32_t kReselect = 0x3FEu;
  static constexpr size_t kMaxDefs = 0x3FEu;  // a def index below both kUnselected and kReselect
  // Heads in chunks of their own: a long script's are never copied to a
  // vector twice the size, whose every page would be touched anew.
  static constexpr size_t kHeadChunk = size_t{1} << 16;
  // The index into defs_ of `def`, or kReselect once defs_ is full.
  uint32_t DefIndex(const StatementDef* def);
  size_t ChunkOf(size_t i) const;

  std::vector<std::string> chunks_;
  std::vector<size_t> chunkFirst_;  // the first line of each chunk
  // The chunk of the line asked for last: the writer asks for a line, its
  // cursor and its selection in turn, and mostly for the next line then.
  mutable size_t lastChunk_ = 0;
  ChunkedVector<Head, kHeadChunk> heads_;
  // The lines whose cursor is not where their blanks end, with it, in
  // order (ReadLine gives none).
  std::vector<std::pair<size_t, int>> cursors_;
  std::vector<const StatementDef*> defs_;
  std::unordered_map<const StatementDef*, uint32_t> defIndex_;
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
