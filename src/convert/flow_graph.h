// The control flow of a whole version-2 script: its lines grouped into basic
// blocks, and the edges between them. Statements are told apart by what
// their templates do (a label directive on a label argument is a jump, an
// Else argument a conditional jump, a Func argument a call, the end
// directive ")" a return when the template writes the function's result
// and an exit otherwise; a test whose nested statement returns, exits or
// calls a test with that on one side), never by their names, so any
// definitions file gives the same model. The graph holds a few numbers per
// script line: memory linear in the script.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "definitions/definitions.h"
#include "model/chunked_vector.h"

namespace yarshift {

// What a script line does to the flow.
enum class FlowLineKind : uint8_t {
  kText,       // a comment or an empty line
  kLabel,      // a label definition
  kStatement,  // any statement that goes on with the next line
  kArguments,  // the arguments of the statement before, which reads them from here
  kCall,       // a statement that calls a subroutine and goes on (`label` is the callee)
  kJump,       // a jump to `label`
  kBranch,     // a conditional jump to `label`; goes on with the next line otherwise
  kReturn,     // the end of a subroutine
  kExit,       // the end of the script
  // A test whose nested statement runs when it holds; the script goes on
  // with the next line when it does not, and after the nested statement
  // unless that ends the subroutine or the script.
  kTestReturn,  // the nested statement ends the subroutine
  kTestExit,    // the nested statement ends the script
  kTestCall,    // the nested statement calls `label`, then the script goes on
};

// A test with a nested statement: kTestReturn, kTestExit or kTestCall.
inline bool IsNestedTest(FlowLineKind kind) {
  return kind == FlowLineKind::kTestReturn || kind == FlowLineKind::kTestExit ||
         kind == FlowLineKind::kTestCall;
}

// How a block ends.
enum class FlowEnd : uint8_t {
  kFall,    // on with the next block (the end of the script after the last)
  kJump,    // to `target`
  kBranch,  // to `target` when the test holds, else to the next block
  kReturn,
  kExit,
};

inline constexpr int32_t kNoBlock = -1;

// Not packed, though the graph holds one for every line of the script: a
// packed label would be misaligned wherever a reference to it is taken
// (a push_back of it, std::max), which is undefined behaviour.
struct FlowLine {
  FlowLineKind kind = FlowLineKind::kText;
  int32_t label = -1;  // label index: the one defined, jumped to or called
};

// Twenty bytes: a long script has a block for every few lines.
struct FlowBlock {
  int32_t firstLine = 0;  // the script lines [firstLine, lastLine], indexes from 0
  int32_t lastLine = 0;
  int32_t target = kNoBlock;  // kJump, kBranch: the block jumped to
  int32_t next = kNoBlock;    // kFall, kBranch: the block after (kNoBlock: the end of the script)
  FlowEnd end = FlowEnd::kFall;
  // The block ended in a jump to a label the script never defines: it is
  // taken as going on with the next block, and marked.
  bool undefinedTarget = false;
};

// Names end to end in one text, each found by where it ends: a long script
// names a label every few lines, and a string each would cost more than
// the name.
class NameList {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t from = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(from, ends_[i] - from);
  }
  // Appends `name`; the views given out before may no longer hold.
  void push_back(std::string_view name) {
    text_.append(name);
    ends_.push_back(text_.size());
  }
  bool operator==(const NameList&) const = default;

 private:
  std::string text_;
  std::vector<size_t> ends_;
};

struct FlowGraph {
  // One per script line, in chunks: never copied to a vector twice the size.
  ChunkedVector<FlowLine, size_t{1} << 16> lines;
  std::vector<FlowBlock> blocks;    // in script order, covering every line
  NameList labels;                  // label names as first written
  std::vector<int32_t> labelBlock;  // the block each label begins, kNoBlock when never defined
  std::vector<int32_t> functions;   // the labels called, in the order of their definitions
  // The lines (from 0, in order) that hold the arguments of the statement
  // above them: the reference file's line lists do not count them.
  std::vector<int32_t> argumentLines;
  bool hasJumps = false;  // any jump or conditional jump
};

// The number of the script line at `line` (from 0) as the reference file's
// line lists ([ReturnError], [LoopExit]) count: the argument lines above it
// left out.
int32_t ReferenceLineOf(const FlowGraph& graph, int32_t line);

// What a statement definition does to the flow, from its parameters and
// templates: kStatement, kCall, kTestCall (a call read after the word of a
// test's nested statement), kJump, kBranch, kReturn or kExit; `labelParameter`
// gets the position of the label argument (or -1).
FlowLineKind ClassifyStatement(const StatementDef& def, int& labelParameter);

// The position of the parameter that holds a test's nested statement, or
// -1: a Command parameter of a definition whose templates write an if
// block around it ("#[" and "#C").
int NestedStatementParameter(const StatementDef& def);

// The label a statement line names in its argument `parameter` (from 0),
// read from `cursor` (after the statement's name): the arguments before it
// are skipped up to their commas, and the label is the rest of the line.
std::string_view LabelArgumentOf(std::string_view line, int cursor, int parameter);

// Builds the graph of a script one line at a time, as it is read: Add for
// every line in order (its selection is read only for a line that is
// neither empty nor a comment), then Finish.
class FlowGraphBuilder {
 public:
  // Without `definitions` a test's nested statement is not read: the line
  // counts as a statement that goes on.
  explicit FlowGraphBuilder(const Definitions* definitions = nullptr) : definitions_(definitions) {}
  void Add(std::string_view text, const LineSelection& selection);
  FlowGraph Finish();

 private:
  int32_t LabelOf(std::string_view name);
  void AddNested(std::string_view text, int cursor, int parameter);
  // What a definition does, found once: its kind, its label parameter and
  // the parameter of its nested statement.
  struct DefKind {
    FlowLineKind kind = FlowLineKind::kStatement;
    int label = -1;
    int nested = -1;
  };
  const DefKind& KindOf(const StatementDef& def);
  const Definitions* definitions_;
  FlowGraph graph_;
  bool arguments_ = false;  // the next line holds the arguments of the last statement
  // Label names in any case, found without a lowered copy: an open table
  // of label indexes (-1 where free) by the folded hash of the name,
  // the names themselves in graph_.labels.
  // A slot holds its label's hash too, so a probe reads a name only when
  // the hashes agree.
  struct Slot {
    int32_t label = -1;
    uint32_t hash = 0;
  };
  static uint32_t FoldedHash(std::string_view name);
  void Grow();
  std::vector<Slot> slots_;
  std::vector<uint32_t> hashes_;  // per label
  std::unordered_map<const StatementDef*, DefKind> kinds_;
};

// Builds the graph of a script whose lines are `lines` (as ReadLine gives
// them) with their selections (`selections[i]` is meaningful only for a line
// that is neither empty nor a comment); `definitions` as for the builder.
FlowGraph BuildFlowGraph(const std::vector<std::string>& lines,
                         const std::vector<LineSelection>& selections,
                         const Definitions* definitions = nullptr);

}  // namespace yarshift
