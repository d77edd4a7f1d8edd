// Translation validation: the control flow of a written version-3 script
// compared with the flow graph of the version-2 script it came from. Each
// output line is read for its block keyword alone (the rest of a line is
// the statement's own text) and knows the script line whose conversion
// wrote it; the conditions of conditional jumps are known by the notes
// their "then" part left, and a test's nested statement stands on the
// "then" side of its if. The two are equivalent when, from the entry of
// the main part and of every function, they run the same statements, make
// the same tests with the same outcomes leading on alike, and return or
// end alike: a bisimulation over statements, tests and calls, with the
// helper variable $__go followed as finite state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/flow_graph.h"
#include "model/chunked_vector.h"
#include "model/state.h"

namespace yarshift {

// What an output line is to the flow, by its text.
enum class OutputLineKind : uint8_t {
  kOther,   // a statement's text, or a line without meaning to the flow
  kSkip,    // a comment, an empty line or a marker line
  kIf,      // "if ... then", opening a block
  kIfLine,  // "if ... then <action>" on one line
  kElse,
  kEndIf,
  kWhile,
  kWend,
  kDo,
  kUntil,
  kExitLoop,
  kContinueLoop,
  kExit,
  kReturn,
  kFunc,  // its value: the index of its name in OutputFlow::names
  kEndFunc,
  kGoSet,     // "$__go = value"
  kGoIf,      // "if $__go = a or ... then": its value indexes OutputFlow::goSets
  kGoIfLine,  // the same with an action on the line
};

// The action of a one-line if.
enum class OutputAction : uint8_t {
  kNone,
  kExitLoop,
  kContinueLoop,
  kExit,
  kReturn,
  kGoSet,
  kOther
};

// Eight bytes a line: the check holds one for nearly every line written.
// The few lines that carry a number have it in OutputFlow::values.
struct OutputLine {
  int32_t line = 0;  // the output line, from 1
  OutputLineKind kind = OutputLineKind::kOther;
  OutputAction action = OutputAction::kNone;
};

// The number an output line carries: kFunc, the name; kGoSet and an action
// kGoSet, the value; kGoIf and kGoIfLine, the values tested, in
// OutputFlow::goSets.
struct OutputValue {
  int32_t line = 0;  // the output line
  int32_t value = 0;
};

// The output as the check reads it, gathered while it is written.
struct OutputFlow {
  // Every line read, in order, without kSkip lines: in chunks, since a
  // vector doubled to hold a long output would have each page touched anew.
  ChunkedVector<OutputLine, size_t{1} << 16> lines;
  std::vector<OutputValue> values;  // in the order of their lines
  NameList names;
  std::vector<std::vector<int32_t>> goSets;
  // Per entry of goSets, the value its one-line if's action "$__go = N"
  // sets (0 for none).
  std::vector<int32_t> goSetActions;
};

// Reads one output line (without its line end) numbered `number` into `flow`.
void ReadOutputLine(OutputFlow& flow, std::string_view line, int32_t number);

// Where the script and its output part, when they do.
struct FlowDifference {
  bool differs = false;
  int32_t scriptLine = 0;  // the script line where they part (from 1; 0: the entry)
  int32_t outputLine = 0;  // the output line where they part (from 1; 0: none)
  std::string detail;      // what each does there
};

// Compares `flow` with `graph`: `origins[i]` is the script line (from 1; 0
// for none) whose conversion wrote flow.lines[i], and `notes` are the
// condition notes in the order they were written. A statement the output
// does not show counts as one that writes nothing, if it was converted:
// `converted[i]` tells for script line i (from 0); nullptr when all were.
FlowDifference CompareFlow(const FlowGraph& graph, const OutputFlow& flow,
                           const std::vector<int32_t>& origins,
                           const std::vector<ConditionNote>& notes,
                           const std::vector<bool>* converted = nullptr);

}  // namespace yarshift
