// Translation validation: the output read back into a graph of nodes, and
// walked side by side with the script's flow graph.
#include "convert/flow_check.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "log/format.h"
#include "text/case_fold.h"
#include "text/name_index.h"
#include "text/scanner.h"

namespace yarshift {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The text before a comment. Only block keyword lines are cut so: a
// statement's own text may hold a ";" in a string.
std::string_view Code(std::string_view text) {
  const size_t comment = text.find(';');
  return Trim(comment == std::string_view::npos ? text : text.substr(0, comment));
}

// True when `text` begins with the lower-case `word`, in any case, as a word
// of its own.
bool StartsWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (LowerAscii(text[i]) != word[i]) return false;
  }
  if (text.size() == word.size()) return true;
  const char next = text[word.size()];
  return IsBlank(next) || next == ';' || next == '(';
}

bool IsWord(std::string_view code, std::string_view word) {
  return code.size() == word.size() && StartsWord(code, word);
}

// Reads a number; false unless the whole text is one.
bool ReadNumber(std::string_view text, int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// "$__go = N": the value, or false.
bool ReadGoSet(std::string_view code, int32_t& value) {
  constexpr std::string_view kPrefix = "$__go";
  if (code.substr(0, kPrefix.size()) != kPrefix) return false;
  code = Trim(code.substr(kPrefix.size()));
  if (code.empty() || code.front() != '=') return false;
  return ReadNumber(Trim(code.substr(1)), value);
}

// "$__go = a or $__go = b ...": the values, or false.
bool ReadGoTest(std::string_view condition, std::vector<int32_t>& values) {
  values.clear();
  while (true) {
    const size_t orAt = condition.find(" or ");
    int32_t value = 0;
    if (!ReadGoSet(Trim(condition.substr(0, orAt)), value)) return false;
    values.push_back(value);
    if (orAt == std::string_view::npos) return true;
    condition = Trim(condition.substr(orAt + 4));
  }
}

// Where the word "then" that ends an if's condition stands, or npos.
size_t ThenAt(std::string_view text) {
  size_t found = std::string_view::npos;
  for (size_t at = 2; at + 4 <= text.size(); ++at) {
    if (LowerAscii(text[at]) != 't' || !StartsWord(text.substr(at), "then")) continue;
    const char before = text[at - 1];
    if (IsBlank(before) || before == ')') found = at;
  }
  return found;
}

OutputAction ReadAction(std::string_view code, int32_t& value) {
  if (code.empty()) return OutputAction::kNone;
  if (IsWord(code, "exitloop")) return OutputAction::kExitLoop;
  if (IsWord(code, "continueloop")) return OutputAction::kContinueLoop;
  if (StartsWord(code, "exit")) return OutputAction::kExit;
  if (StartsWord(code, "return")) return OutputAction::kReturn;
  if (ReadGoSet(code, value)) return OutputAction::kGoSet;
  return OutputAction::kOther;
}

void ReadIf(OutputFlow& flow, std::string_view text, OutputLine& out, int32_t& value) {
  const size_t then = ThenAt(text);
  if (then == std::string_view::npos) return;
  const std::string_view condition = Trim(text.substr(2, then - 2));
  out.action = ReadAction(Code(text.substr(then + 4)), value);
  std::vector<int32_t> values;
  if (ReadGoTest(condition, values)) {
    out.kind =
        out.action == OutputAction::kNone ? OutputLineKind::kGoIf : OutputLineKind::kGoIfLine;
    flow.goSetActions.push_back(out.action == OutputAction::kGoSet ? value : 0);
    value = static_cast<int32_t>(flow.goSets.size());
    flow.goSets.push_back(std::move(values));
    return;
  }
  out.kind = out.action == OutputAction::kNone ? OutputLineKind::kIf : OutputLineKind::kIfLine;
}

// The keyword of a line that is not an if.
OutputLineKind ReadKeyword(OutputFlow& flow, std::string_view text, int32_t& value) {
  const std::string_view code = Code(text);
  static constexpr std::pair<std::string_view, OutputLineKind> kWords[] = {
      {"else", OutputLineKind::kElse},         {"endif", OutputLineKind::kEndIf},
      {"wend", OutputLineKind::kWend},         {"do", OutputLineKind::kDo},
      {"exitloop", OutputLineKind::kExitLoop}, {"continueloop", OutputLineKind::kContinueLoop},
      {"endfunc", OutputLineKind::kEndFunc},
  };
  for (const auto& [word, kind] : kWords) {
    if (IsWord(code, word)) return kind;
  }
  if (StartsWord(text, "while")) return OutputLineKind::kWhile;
  if (StartsWord(text, "until")) return OutputLineKind::kUntil;
  if (StartsWord(text, "exit")) return OutputLineKind::kExit;
  if (StartsWord(text, "return")) return OutputLineKind::kReturn;
  if (StartsWord(text, "func")) {
    std::string_view name = Trim(text.substr(4));
    size_t end = 0;
    while (end < name.size() && !IsBlank(name[end]) && name[end] != '(') ++end;
    value = static_cast<int32_t>(flow.names.size());
    flow.names.push_back(name.substr(0, end));
    return OutputLineKind::kFunc;
  }
  if (ReadGoSet(code, value)) return OutputLineKind::kGoSet;
  return OutputLineKind::kOther;
}

// Whether a line read has a number of its own.
bool CarriesValue(const OutputLine& out) {
  switch (out.kind) {
    case OutputLineKind::kFunc:
    case OutputLineKind::kGoSet:
    case OutputLineKind::kGoIf:
    case OutputLineKind::kGoIfLine:
      return true;
    default:
      return out.action == OutputAction::kGoSet;
  }
}

}  // namespace

void ReadOutputLine(OutputFlow& flow, std::string_view line, int32_t number) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.front() == ';' || text.front() == '*') return;
  OutputLine out;
  out.line = number;
  int32_t value = 0;
  // Most lines are statements: only a few first letters begin a keyword.
  switch (LowerAscii(text.front())) {
    case 'i':
      if (StartsWord(text, "if")) ReadIf(flow, text, out, value);
      break;
    case 'e':
    case 'w':
    case 'd':
    case 'u':
    case 'c':
    case 'r':
    case 'f':
    case '$':
      out.kind = ReadKeyword(flow, text, value);
      break;
    default:
      break;
  }
  flow.lines.push_back(out);
  if (CarriesValue(out)) flow.values.push_back({number, value});
}

// ---- the output as a graph ----

namespace {

enum class NodeKind : uint8_t { kAct, kTest, kGoTest, kGoSet, kJump, kReturn, kStop };

// One step of the output. A node goes on to `next`; a test to `next` when
// its condition holds (the block after "then") and to `alt` otherwise.
struct Node {
  NodeKind kind = NodeKind::kJump;
  bool taken = false;  // kTest: the "then" side is the jump taken
  int32_t origin = 0;  // kAct, kTest, kReturn: the script line (from 1); -1: EndFunc
  int32_t line = 0;    // the output line
  int32_t next = -1;
  int32_t alt = -1;
  int32_t value = 0;  // kGoSet: the value; kGoTest: the set
};

struct OutputFunction {
  std::string_view name;  // empty for the main part; in OutputFlow::names
  int32_t entry = 0;
};

// Reads the output lines into nodes, block by block.
struct Compiler {
  Compiler(const FlowGraph& g, const OutputFlow& f, const std::vector<int32_t>& o,
           const std::vector<ConditionNote>& n)
      : graph(g), flow(f), origins(o), notes(n) {}
  const FlowGraph& graph;
  const OutputFlow& flow;
  const std::vector<int32_t>& origins;
  const std::vector<ConditionNote>& notes;

  struct Frame {
    OutputLineKind kind;
    int32_t node = -1;      // kIf, kGoIf: the test
    int32_t elseJump = -1;  // kIf, kGoIf: the jump that ends the then side
    int32_t head = 0;       // kWhile, kDo
    std::vector<int32_t> exits, continues;
    int32_t nested = 0;  // kIf: the script line (from 1) whose nested statement it holds
  };

  std::vector<Node> nodes;
  std::vector<OutputFunction> functions;
  std::vector<Frame> frames;
  std::vector<bool> shown;  // per script line: a statement line the output holds
  size_t note = 0;
  bool inFunction = false;
  bool lastWasAct = false;
  int32_t failLine = 0;  // the output line that cannot be read, once one is met

  int32_t Add(Node node) {
    if (node.next < 0) node.next = static_cast<int32_t>(nodes.size()) + 1;
    nodes.push_back(node);
    return static_cast<int32_t>(nodes.size()) - 1;
  }
  int32_t Size() const { return static_cast<int32_t>(nodes.size()); }

  // The number line `out` carries (OutputFlow::values).
  int32_t ValueOf(const OutputLine& out) const {
    auto at = std::lower_bound(flow.values.begin(), flow.values.end(), out.line,
                               [](const OutputValue& v, int32_t line) { return v.line < line; });
    return at != flow.values.end() && at->line == out.line ? at->value : 0;
  }

  FlowLineKind KindOf(int32_t origin) const {
    if (origin <= 0 || static_cast<size_t>(origin) > graph.lines.size()) return FlowLineKind::kText;
    return graph.lines[static_cast<size_t>(origin) - 1].kind;
  }

  Frame* InnermostLoop() {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
      if (it->kind == OutputLineKind::kWhile || it->kind == OutputLineKind::kDo) return &*it;
    }
    return nullptr;
  }

  void EndUnit(int32_t line) {
    if (!frames.empty()) failLine = line;
    frames.clear();
    Add({inFunction ? NodeKind::kReturn : NodeKind::kStop, false, -1, line});
  }

  bool Jump(OutputLineKind kind, int32_t line) {
    Frame* loop = InnermostLoop();
    if (loop == nullptr) return false;
    const int32_t at = Add({NodeKind::kJump, false, 0, line});
    if (kind == OutputLineKind::kExitLoop) {
      loop->exits.push_back(at);
    } else if (loop->kind == OutputLineKind::kWhile) {
      nodes[static_cast<size_t>(at)].next = loop->head;
    } else {
      loop->continues.push_back(at);  // a do loop's next round begins at its until
    }
    return true;
  }

  // The one node of a one-line if's action.
  bool Action(const OutputLine& out) {
    switch (out.action) {
      case OutputAction::kExitLoop:
        return Jump(OutputLineKind::kExitLoop, out.line);
      case OutputAction::kContinueLoop:
        return Jump(OutputLineKind::kContinueLoop, out.line);
      case OutputAction::kExit:
        Add({NodeKind::kStop, false, 0, out.line});
        return true;
      case OutputAction::kGoSet: {
        // A test of $__go keeps the value its action sets beside the values tested.
        const bool goTest = out.kind == OutputLineKind::kGoIfLine;
        const int32_t value =
            goTest ? flow.goSetActions[static_cast<size_t>(ValueOf(out))] : ValueOf(out);
        Add({NodeKind::kGoSet, false, 0, out.line, -1, -1, value});
        return true;
      }
      default:
        return false;
    }
  }

  // The test of a conditional jump, read with its note.
  bool Condition(int32_t origin, Node& node) {
    if (KindOf(origin) != FlowLineKind::kBranch || note >= notes.size() ||
        notes[note].scriptLine != origin) {
      return false;
    }
    node.kind = NodeKind::kTest;
    node.origin = origin;
    node.taken = notes[note++].taken;
    return true;
  }

  bool Test(const OutputLine& out, int32_t origin, Node& node) {
    node.line = out.line;
    if (out.kind == OutputLineKind::kGoIf || out.kind == OutputLineKind::kGoIfLine) {
      node.kind = NodeKind::kGoTest;
      node.value = ValueOf(out);
      return true;
    }
    return Condition(origin, node);
  }

  bool Block(const OutputLine& out, int32_t origin) {
    switch (out.kind) {
      case OutputLineKind::kIf:
      case OutputLineKind::kGoIf: {
        Node node;
        if (!Test(out, origin, node)) return false;
        frames.push_back({OutputLineKind::kIf, Add(node), -1, 0, {}, {}, 0});
        return true;
      }
      case OutputLineKind::kIfLine:
      case OutputLineKind::kGoIfLine: {
        Node node;
        if (!Test(out, origin, node)) return false;
        const int32_t test = Add(node);
        if (!Action(out)) return false;
        nodes[static_cast<size_t>(test)].alt = Size();
        return true;
      }
      case OutputLineKind::kElse: {
        if (frames.empty() || frames.back().kind != OutputLineKind::kIf ||
            frames.back().elseJump >= 0) {
          return false;
        }
        frames.back().elseJump = Add({NodeKind::kJump, false, 0, out.line});
        nodes[static_cast<size_t>(frames.back().node)].alt = Size();
        return true;
      }
      case OutputLineKind::kEndIf: {
        if (frames.empty() || frames.back().kind != OutputLineKind::kIf) return false;
        const Frame& frame = frames.back();
        const int32_t at = frame.elseJump >= 0 ? frame.elseJump : frame.node;
        (frame.elseJump >= 0 ? nodes[static_cast<size_t>(at)].next
                             : nodes[static_cast<size_t>(at)].alt) = Size();
        frames.pop_back();
        return true;
      }
      default:
        return Loop(out, origin);
    }
  }

  void CloseLoop() {
    for (int32_t exit : frames.back().exits) nodes[static_cast<size_t>(exit)].next = Size();
    frames.pop_back();
  }

  bool Loop(const OutputLine& out, int32_t origin) {
    switch (out.kind) {
      case OutputLineKind::kWhile:
      case OutputLineKind::kDo:
        frames.push_back({out.kind, -1, -1, Size(), {}, {}, 0});
        return true;
      case OutputLineKind::kWend:
        if (frames.empty() || frames.back().kind != OutputLineKind::kWhile) return false;
        Add({NodeKind::kJump, false, 0, out.line, frames.back().head});
        CloseLoop();
        return true;
      case OutputLineKind::kUntil: {
        if (frames.empty() || frames.back().kind != OutputLineKind::kDo) return false;
        Node node;
        node.line = out.line;
        if (!Condition(origin, node)) return false;
        // The loop ends when the condition holds.
        node.alt = frames.back().head;
        const int32_t test = Add(node);
        for (int32_t at : frames.back().continues) nodes[static_cast<size_t>(at)].next = test;
        CloseLoop();
        return true;
      }
      default:
        return Step(out, origin);
    }
  }

  bool Step(const OutputLine& out, int32_t origin) {
    switch (out.kind) {
      case OutputLineKind::kExitLoop:
      case OutputLineKind::kContinueLoop:
        return Jump(out.kind, out.line);
      case OutputLineKind::kExit:
        Add({NodeKind::kStop, false, 0, out.line});
        return true;
      case OutputLineKind::kReturn:
        Add({NodeKind::kReturn, false, origin, out.line});
        return true;
      case OutputLineKind::kGoSet:
        Add({NodeKind::kGoSet, false, 0, out.line, -1, -1, ValueOf(out)});
        return true;
      case OutputLineKind::kFunc:
        EndUnit(out.line);
        functions.push_back({flow.names[static_cast<size_t>(ValueOf(out))], Size()});
        inFunction = true;
        return true;
      case OutputLineKind::kEndFunc:
        if (!inFunction) return false;
        EndUnit(out.line);
        // What may follow before the next function no path reaches.
        functions.push_back({"", Size()});
        inFunction = false;
        return true;
      default:
        return false;
    }
  }

  // A statement's text: one node per run of lines of the same script line.
  void Act(const OutputLine& out, int32_t origin) {
    if (lastWasAct && nodes.back().origin == origin) return;
    Add({NodeKind::kAct, false, origin, out.line});
    shown[static_cast<size_t>(origin) - 1] = true;
    lastWasAct = true;
  }

  // The node of a nested statement written on its test's line: what the
  // statement writes there is what it does.
  bool NestedAction(const OutputLine& out, int32_t origin) {
    if (out.action == OutputAction::kReturn) {
      Add({NodeKind::kReturn, false, origin, out.line});
      return true;
    }
    if (out.action != OutputAction::kOther) return Action(out);
    Add({NodeKind::kAct, false, origin, out.line});
    shown[static_cast<size_t>(origin) - 1] = true;
    return true;
  }

  // A line of a test with a nested statement: its if holds the statement on
  // its "then" side, as the test's templates write it; text outside that if
  // is the test's own setup.
  bool Nested(const OutputLine& out, int32_t origin) {
    const bool inside = !frames.empty() && frames.back().nested == origin;
    if (out.kind == OutputLineKind::kOther) {
      if (inside) Act(out, origin);
      return true;
    }
    lastWasAct = false;
    if (inside || (out.kind != OutputLineKind::kIf && out.kind != OutputLineKind::kIfLine)) {
      return Block(out, origin);
    }
    // A note the test's "then" left, if any, belongs to this line.
    if (note < notes.size() && notes[note].scriptLine == origin) ++note;
    const int32_t test = Add({NodeKind::kTest, true, origin, out.line});
    if (out.kind == OutputLineKind::kIf) {
      frames.push_back({OutputLineKind::kIf, test, -1, 0, {}, {}, origin});
      return true;
    }
    if (!NestedAction(out, origin)) return false;
    nodes[static_cast<size_t>(test)].alt = Size();
    return true;
  }

  void Read(const OutputLine& out, int32_t origin) {
    const FlowLineKind kind = KindOf(origin);
    if (IsNestedTest(kind)) {
      if (!Nested(out, origin) && failLine == 0) failLine = out.line;
      return;
    }
    const bool statement = kind == FlowLineKind::kStatement || kind == FlowLineKind::kCall ||
                           kind == FlowLineKind::kArguments;
    if (statement ||
        (out.kind == OutputLineKind::kOther && origin > 0 && kind != FlowLineKind::kBranch)) {
      // A statement's lines are its own, whatever they look like; any other
      // text is a statement of the line that wrote it.
      Act(out, origin);
      return;
    }
    if (out.kind == OutputLineKind::kOther) return;  // the header's, or a test's own setup
    lastWasAct = false;
    if (!Block(out, origin) && failLine == 0) failLine = out.line;
  }

  void Run() {
    // Most lines make one node and many none: room for one each is made at
    // once (pages it leaves unused are never touched), where doubling would
    // touch every page of each size anew.
    nodes.reserve(flow.lines.size());
    shown.assign(graph.lines.size(), false);
    functions.push_back({"", 0});
    for (size_t i = 0; i < flow.lines.size() && failLine == 0; ++i) {
      Read(flow.lines[i], origins[i]);
    }
    const int32_t last = flow.lines.empty() ? 0 : flow.lines.back().line;
    // A function still open where the script's lines end has no EndFunc:
    // the support functions would stand inside it.
    if (inFunction && failLine == 0) failLine = last;
    EndUnit(last);
  }
};

// ---- the walk side by side ----

// kEnd: a line that ends the script, or the part it stands in where it
// writes no exit of its own (a function's EndFunc then returns).
enum class ObsKind : uint8_t { kAct, kTest, kReturn, kStop, kEnd, kDiverge };

// What a side does next that the other must do too.
struct Observed {
  ObsKind kind = ObsKind::kStop;
  int32_t line = 0;  // the script line (from 1) of kAct, kTest, kReturn; -1: EndFunc
  int32_t at = 0;    // the script line index or the output node
  int32_t go = 0;    // the output's $__go
};

// The bit of a script place that stands for a test's nested statement.
constexpr int32_t kEffect = 1 << 30;

struct Walker {
  const FlowGraph& graph;
  const Compiler& out;
  std::vector<int32_t> goValues;  // every value $__go takes, sorted
  // The walk is the main part's: a Return met there has no Call to go
  // back to, and ends the script.
  bool main = false;

  int32_t LabelLine(int32_t label) const {
    const int32_t block = graph.labelBlock[static_cast<size_t>(label)];
    return block == kNoBlock ? -1 : graph.blocks[static_cast<size_t>(block)].firstLine;
  }

  // What the nested statement of the test at line `i` does when it runs.
  Observed Effect(int32_t i) const {
    const int32_t at = i | kEffect;
    switch (graph.lines[static_cast<size_t>(i)].kind) {
      case FlowLineKind::kTestReturn:
        return {main ? ObsKind::kEnd : ObsKind::kReturn, i + 1, at};
      case FlowLineKind::kTestExit:
        return {ObsKind::kEnd, i + 1, at};
      default:  // a call, on with the next line when it comes back
        if (out.shown[static_cast<size_t>(i)]) return {ObsKind::kAct, i + 1, at};
        return Script(i + 1);
    }
  }

  // A place in the script: a line index, or with kEffect the nested
  // statement of the test at that line.
  Observed Script(int32_t i) const {
    if ((i & kEffect) != 0) return Effect(i & ~kEffect);
    const int32_t count = static_cast<int32_t>(graph.lines.size());
    for (int32_t steps = 0; steps <= count; ++steps) {
      if (i >= count) return {ObsKind::kStop};
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      switch (line.kind) {
        case FlowLineKind::kStatement:
        case FlowLineKind::kArguments:
        case FlowLineKind::kCall:
          if (out.shown[static_cast<size_t>(i)]) return {ObsKind::kAct, i + 1, i};
          ++i;
          break;
        case FlowLineKind::kJump: {
          const int32_t target = line.label < 0 ? -1 : LabelLine(line.label);
          i = target < 0 ? i + 1 : target;
          break;
        }
        case FlowLineKind::kBranch:
          if (line.label < 0 || LabelLine(line.label) < 0) {
            ++i;
            break;
          }
          return {ObsKind::kTest, i + 1, i};
        case FlowLineKind::kTestReturn:
        case FlowLineKind::kTestExit:
        case FlowLineKind::kTestCall:
          return {ObsKind::kTest, i + 1, i};
        case FlowLineKind::kReturn:
          return {main ? ObsKind::kEnd : ObsKind::kReturn, i + 1, i};
        case FlowLineKind::kExit:
          return {ObsKind::kEnd, i + 1, i};
        default:
          ++i;
      }
    }
    return {ObsKind::kDiverge};
  }

  bool Holds(int32_t set, int32_t go) const {
    const std::vector<int32_t>& values = out.flow.goSets[static_cast<size_t>(set)];
    return std::find(values.begin(), values.end(), go) != values.end();
  }

  Observed Output(int32_t n, int32_t go) const {
    const int64_t limit = static_cast<int64_t>(out.nodes.size()) * (goValues.size() + 1) + 1;
    for (int64_t steps = 0; steps <= limit; ++steps) {
      if (n < 0 || n >= static_cast<int32_t>(out.nodes.size())) return {ObsKind::kStop};
      const Node& node = out.nodes[static_cast<size_t>(n)];
      switch (node.kind) {
        case NodeKind::kAct:
          return {ObsKind::kAct, node.origin, n, go};
        case NodeKind::kTest:
          return {ObsKind::kTest, node.origin, n, go};
        case NodeKind::kReturn:
          return {ObsKind::kReturn, node.origin, n, go};
        case NodeKind::kStop:
          return {ObsKind::kStop, 0, n, go};
        case NodeKind::kGoSet:
          go = node.value;
          n = node.next;
          break;
        case NodeKind::kGoTest:
          n = Holds(node.value, go) ? node.next : node.alt;
          break;
        case NodeKind::kJump:
          n = node.next;
          break;
      }
    }
    return {ObsKind::kDiverge, 0, n, go};
  }

  std::string Describe(const Observed& o, bool script) const {
    switch (o.kind) {
      case ObsKind::kAct:
        return Printf("line %d", o.line);
      case ObsKind::kTest:
        return Printf("the test of line %d", o.line);
      case ObsKind::kReturn:
        return o.line < 0 ? std::string("a return at EndFunc")
                          : Printf("the return of line %d", o.line);
      case ObsKind::kStop:
        return script ? "the end of the script" : "the end of the output";
      case ObsKind::kEnd:
        return Printf("the end at line %d", o.line);
      default:
        return "an endless loop";
    }
  }

  int32_t OutputLineOf(const Observed& o) const {
    if (o.kind == ObsKind::kDiverge || o.at < 0 || o.at >= static_cast<int32_t>(out.nodes.size())) {
      return 0;
    }
    return out.nodes[static_cast<size_t>(o.at)].line;
  }

  struct Pair {
    int32_t script;  // line index
    int32_t node;
    int32_t go;
    int32_t from;  // the script line (from 1) of the step before, 0 for the entry
  };

  static bool Same(const Observed& s, const Observed& o) {
    if (s.kind == ObsKind::kEnd) {
      return o.kind == ObsKind::kStop || (o.kind == ObsKind::kReturn && o.line < 0);
    }
    if (s.kind != o.kind) return false;
    return s.kind == ObsKind::kStop || s.kind == ObsKind::kDiverge || s.line == o.line;
  }

  // The pairs met so far, over every walk: a pair found alike once is
  // alike from any entry.
  std::unordered_set<uint64_t> seen;
  std::vector<int32_t> seenAtZero;

  // The two sides from `start`, step by step.
  FlowDifference Walk(Pair start) {
    std::deque<Pair> work{start};
    if (seenAtZero.empty()) seenAtZero.assign(out.nodes.size(), -1);
    auto first = [&](const Observed& s, const Observed& o) {
      // Each output node with $__go at 0 is met with one script line in a
      // faithful output: a plain vector takes those.
      if (o.go == 0 && o.at >= 0 && static_cast<size_t>(o.at) < seenAtZero.size()) {
        int32_t& at = seenAtZero[static_cast<size_t>(o.at)];
        if (at == s.at) return false;
        if (at < 0) {
          at = s.at;
          return true;
        }
      }
      const uint64_t key = (static_cast<uint64_t>(static_cast<uint32_t>(s.at)) << 32) ^
                           (static_cast<uint64_t>(static_cast<uint32_t>(o.at)) << 8) ^
                           static_cast<uint64_t>(static_cast<uint32_t>(o.go) & 0xFF) ^
                           (static_cast<uint64_t>(static_cast<uint32_t>(o.go)) << 56);
      return seen.insert(key).second;
    };
    while (!work.empty()) {
      const Pair pair = work.front();
      work.pop_front();
      const Observed s = Script(pair.script);
      const Observed o = Output(pair.node, pair.go);
      if (!Same(s, o)) {
        return {true, pair.from, OutputLineOf(o),
                "the script goes on with " + Describe(s, true) + ", the output with " +
                    Describe(o, false)};
      }
      if (s.kind != ObsKind::kAct && s.kind != ObsKind::kTest) continue;
      if (!first(s, o)) continue;
      const Node& node = out.nodes[static_cast<size_t>(o.at)];
      if (s.kind == ObsKind::kAct) {
        work.push_back({(s.at & ~kEffect) + 1, node.next, o.go, s.line});
        continue;
      }
      const FlowLine& test = graph.lines[static_cast<size_t>(s.at)];
      const int32_t target = IsNestedTest(test.kind) ? s.at | kEffect : LabelLine(test.label);
      work.push_back({target, node.taken ? node.next : node.alt, o.go, s.line});
      work.push_back({s.at + 1, node.taken ? node.alt : node.next, o.go, s.line});
    }
    return {};
  }
};

}  // namespace

FlowDifference CompareFlow(const FlowGraph& graph, const OutputFlow& flow,
                           const std::vector<int32_t>& origins,
                           const std::vector<ConditionNote>& notes,
                           const std::vector<bool>* converted) {
  Compiler compiler(graph, flow, origins, notes);
  compiler.Run();
  // A statement never converted may have been lost: it must be seen.
  for (size_t i = 0; converted != nullptr && i < compiler.shown.size(); ++i) {
    if (i < converted->size() && !(*converted)[i]) compiler.shown[i] = true;
  }
  if (compiler.failLine != 0) {
    return {true, 0, compiler.failLine, "its blocks cannot be followed"};
  }
  Walker walker{graph, compiler, {0}, true, {}, {}};
  for (const Node& node : compiler.nodes) {
    if (node.kind == NodeKind::kGoSet) walker.goValues.push_back(node.value);
  }
  std::sort(walker.goValues.begin(), walker.goValues.end());
  walker.goValues.erase(std::unique(walker.goValues.begin(), walker.goValues.end()),
                        walker.goValues.end());
  FlowDifference difference = walker.Walk({0, 0, 0, 0});
  if (difference.differs) return difference;
  walker.main = false;
  // The first output function of each name, any case.
  const auto nameOf = [&](uint32_t n) -> std::string_view { return compiler.functions[n].name; };
  NameIndex entries;
  for (size_t i = 0; i < compiler.functions.size(); ++i) {
    if (!compiler.functions[i].name.empty()) {
      InsertName(entries, compiler.functions[i].name, static_cast<uint32_t>(i), nameOf);
    }
  }
  for (int32_t label : graph.functions) {
    const std::string_view name = graph.labels[static_cast<size_t>(label)];
    const int64_t function = FindName(entries, name, nameOf);
    const int32_t start = walker.LabelLine(label);
    if (function < 0) {
      return {true, start + 1, 0, "the function " + std::string(name) + " is not written"};
    }
    const int32_t entry = compiler.functions[static_cast<size_t>(function)].entry;
    difference = walker.Walk({start, entry, 0, start + 1});
    if (difference.differs) return difference;
  }
  return {};
}

}  // namespace yarshift
