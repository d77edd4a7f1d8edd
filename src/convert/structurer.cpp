// The structurer: one plan per function (the main part and every label that
// is called), made from the flow graph, then written with the statements
// converted as they always are.
#include "convert/structurer.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "convert/labels.h"
#include "convert/output.h"
#include "convert/statement.h"
#include "convert/structurer.h"
#include "log/format.h"
#include "text/scanner.h"
#include "text/slot_thread.h"

namespace yarshift {

namespace {

constexpr int32_t kEnd = -1;   // an edge to the end of the script
constexpr int32_t kNone = -2;  // no edge

// What an edge of the plan becomes.
enum class Act : uint8_t {
  kNone,      // nothing: the target comes next
  kRegion,    // a test that opens an if over the blocks it skips
  kElse,      // the jump that ends a then-branch: the else follows
  kUntil,     // the test that closes a do loop
  kContinue,  // continueloop (nothing at the end of the loop)
  kExitLoop,  // exitloop
  kEnd,       // exit (nothing at the end of the main part)
  kFlag,      // through the helper variable
};

struct Loop {
  int32_t first = 0;
  int32_t last = 0;
  int32_t parent = -1;  // the enclosing loop, -1 for none
  bool doUntil = false;
};

// A jump that the helper variable carries from `from` to `to`; `level` is
// the innermost loop holding both (-1: the function's body).
struct Flag {
  int32_t from = 0;
  int32_t to = 0;
  int32_t level = -1;
  int32_t id = 0;
};

struct Plan {
  bool main = true;
  int32_t entry = 0;            // the position of the block the function is entered at
  std::vector<int32_t> blocks;  // graph blocks by position
  // Graph block to position (-1: not in the function), while the plan is
  // made: room for every block of the graph, shared by the plans of a
  // script and given back unmarked, so a function costs only its own blocks.
  std::vector<int32_t>* position = nullptr;
  std::vector<int32_t> jumpTo, fallTo;  // per position: targets (kEnd, kNone)
  std::vector<Loop> loops;
  std::vector<int32_t> inLoop, loopAt;
  std::vector<Act> jumpAct, fallAct;
  std::vector<int32_t> regionEnd, elseEnd;  // for a kRegion test
  std::vector<std::vector<int32_t>> preds;  // positions jumping or falling to each
  std::vector<Flag> flags;
  std::vector<int32_t> jumpFlag, fallFlag;

  int32_t Count() const { return static_cast<int32_t>(blocks.size()); }
  bool Contains(int32_t loop, int32_t p) const {
    return loop < 0 || (loops[static_cast<size_t>(loop)].first <= p &&
                        p <= loops[static_cast<size_t>(loop)].last);
  }
  // The innermost loop holding both positions.
  int32_t Common(int32_t a, int32_t t) const {
    int32_t x = inLoop[static_cast<size_t>(a)];
    while (x >= 0 && !Contains(x, t)) x = loops[static_cast<size_t>(x)].parent;
    return x;
  }
  // The first position of the item of `level` that holds `p`.
  int32_t ItemAt(int32_t level, int32_t p) const {
    int32_t y = inLoop[static_cast<size_t>(p)];
    if (y == level) return p;
    while (loops[static_cast<size_t>(y)].parent != level) y = loops[static_cast<size_t>(y)].parent;
    return loops[static_cast<size_t>(y)].first;
  }
  bool IsLoopItem(int32_t level, int32_t p) const {
    const int32_t x = loopAt[static_cast<size_t>(p)];
    return x >= 0 && x != level;
  }
};

// The blocks the function entered at `entry` reaches, in script order.
void CollectBlocks(Plan& plan, const FlowGraph& graph, int32_t entry) {
  std::vector<int32_t> stack{entry};
  std::vector<int32_t>& blocks = plan.blocks;
  while (!stack.empty()) {
    const int32_t b = stack.back();
    stack.pop_back();
    if (b < 0 || (*plan.position)[static_cast<size_t>(b)] >= 0) continue;
    (*plan.position)[static_cast<size_t>(b)] = 0;
    blocks.push_back(b);
    const FlowBlock& block = graph.blocks[static_cast<size_t>(b)];
    if (block.end == FlowEnd::kFall || block.end == FlowEnd::kBranch) stack.push_back(block.next);
    if (block.end == FlowEnd::kJump || block.end == FlowEnd::kBranch) {
      stack.push_back(block.target);
    }
  }
  std::sort(blocks.begin(), blocks.end());
  for (size_t p = 0; p < blocks.size(); ++p) {
    (*plan.position)[static_cast<size_t>(blocks[p])] = static_cast<int32_t>(p);
  }
}

void CollectEdges(Plan& plan, const FlowGraph& graph) {
  const size_t n = plan.blocks.size();
  plan.jumpTo.assign(n, kNone);
  plan.fallTo.assign(n, kNone);
  plan.preds.assign(n, {});
  auto at = [&](int32_t b) { return b < 0 ? kEnd : (*plan.position)[static_cast<size_t>(b)]; };
  for (size_t p = 0; p < n; ++p) {
    const FlowBlock& block = graph.blocks[static_cast<size_t>(plan.blocks[p])];
    if (block.end == FlowEnd::kFall || block.end == FlowEnd::kBranch)
      plan.fallTo[p] = at(block.next);
    if (block.end == FlowEnd::kJump || block.end == FlowEnd::kBranch) {
      plan.jumpTo[p] = at(block.target);
    }
    for (int32_t t : {plan.jumpTo[p], plan.fallTo[p]}) {
      if (t >= 0) plan.preds[static_cast<size_t>(t)].push_back(static_cast<int32_t>(p));
    }
  }
}

// Loops from the jumps back: each spans its target to its jump; loops that
// overlap without nesting become one, so the loops nest.
void FindLoops(Plan& plan) {
  std::vector<Loop> spans;
  for (int32_t p = 0; p < plan.Count(); ++p) {
    const int32_t t = plan.jumpTo[static_cast<size_t>(p)];
    if (t >= 0 && t <= p) spans.push_back({t, p, -1, false});
  }
  std::sort(spans.begin(), spans.end(), [](const Loop& a, const Loop& b) {
    return a.first != b.first ? a.first < b.first : a.last > b.last;
  });
  std::vector<Loop>& loops = plan.loops;
  std::vector<int32_t> open;
  for (const Loop& span : spans) {
    while (!open.empty() && loops[static_cast<size_t>(open.back())].last < span.first) {
      open.pop_back();
    }
    if (!open.empty()) {
      Loop& top = loops[static_cast<size_t>(open.back())];
      if (span.last <= top.last && span.first == top.first) continue;
      if (span.last > top.last) {
        // Overlapping loops: the outer one takes the rest, and so does every
        // loop around it that ends before it now does.
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
          Loop& outer = loops[static_cast<size_t>(*it)];
          outer.last = std::max(outer.last, span.last);
        }
        continue;
      }
    }
    loops.push_back({span.first, span.last, open.empty() ? -1 : open.back(), false});
    open.push_back(static_cast<int32_t>(loops.size() - 1));
  }
  const size_t n = plan.blocks.size();
  plan.inLoop.assign(n, -1);
  plan.loopAt.assign(n, -1);
  // Parents come before their children: the innermost loop is set last.
  for (size_t l = 0; l < loops.size(); ++l) {
    plan.loopAt[static_cast<size_t>(loops[l].first)] = static_cast<int32_t>(l);
    for (int32_t p = loops[l].first; p <= loops[l].last; ++p) {
      plan.inLoop[static_cast<size_t>(p)] = static_cast<int32_t>(l);
    }
  }
}

// What the edge from `a` to `t` becomes before tests are made ifs: kRegion
// marks a forward jump that an if could express.
Act Classify(const Plan& plan, int32_t a, int32_t t) {
  if (t == kEnd) return Act::kEnd;
  const int32_t inner = plan.inLoop[static_cast<size_t>(a)];
  if (t <= a) {
    if (inner >= 0 && plan.loops[static_cast<size_t>(inner)].first == t) return Act::kContinue;
    return Act::kFlag;
  }
  const int32_t level = plan.Common(a, t);
  const int32_t item = plan.ItemAt(level, t);
  if (inner == level) {
    if (item != t) return Act::kFlag;
    return t == a + 1 ? Act::kNone : Act::kRegion;
  }
  const Loop& loop = plan.loops[static_cast<size_t>(inner)];
  if (loop.parent == level && t == loop.last + 1 && item == t) return Act::kExitLoop;
  return Act::kFlag;
}

// True when nothing enters the positions [first, end) but `entry` (from
// `from`) and jumps forward from inside them.
bool SingleEntry(const Plan& plan, int32_t level, int32_t first, int32_t end, int32_t from,
                 int32_t entry) {
  for (int32_t q = first; q < end; ++q) {
    for (int32_t src : plan.preds[static_cast<size_t>(q)]) {
      if (src == from && q == entry) continue;
      const bool inside = src >= first && src < end;
      if (inside && (q > src || plan.Common(src, q) != level)) continue;
      return false;
    }
  }
  return true;
}

// Makes the tests whose skipped blocks have no other entry ifs (with an
// else where the skipped part ends with a jump over the next part).
void ChooseRegions(Plan& plan, const FlowGraph& graph) {
  const int32_t n = plan.Count();
  plan.regionEnd.assign(static_cast<size_t>(n), -1);
  plan.elseEnd.assign(static_cast<size_t>(n), -1);
  for (int32_t a = 0; a < n; ++a) {
    if (plan.jumpAct[static_cast<size_t>(a)] != Act::kRegion) continue;
    const FlowBlock& block = graph.blocks[static_cast<size_t>(plan.blocks[static_cast<size_t>(a)])];
    const int32_t k = plan.jumpTo[static_cast<size_t>(a)];
    const int32_t level = plan.inLoop[static_cast<size_t>(a)];
    if (block.end != FlowEnd::kBranch) continue;
    const int32_t last = k - 1;
    const int32_t j2 = plan.jumpTo[static_cast<size_t>(last)];
    const bool elseForm = last > a && plan.inLoop[static_cast<size_t>(last)] == level &&
                          plan.fallTo[static_cast<size_t>(last)] == kNone && j2 > k &&
                          plan.jumpAct[static_cast<size_t>(last)] == Act::kRegion &&
                          plan.Common(last, j2) == level && plan.ItemAt(level, j2) == j2 &&
                          SingleEntry(plan, level, a + 1, k, a, a + 1) &&
                          SingleEntry(plan, level, k, j2, a, k);
    if (elseForm) {
      plan.regionEnd[static_cast<size_t>(a)] = k;
      plan.elseEnd[static_cast<size_t>(a)] = j2;
      plan.jumpAct[static_cast<size_t>(last)] = Act::kElse;
    } else if (SingleEntry(plan, level, a + 1, k, a, a + 1)) {
      plan.regionEnd[static_cast<size_t>(a)] = k;
    } else {
      plan.jumpAct[static_cast<size_t>(a)] = Act::kFlag;
    }
  }
  // A jump that is no else of a test goes through the helper variable.
  for (int32_t a = 0; a < n; ++a) {
    if (plan.jumpAct[static_cast<size_t>(a)] == Act::kRegion &&
        plan.regionEnd[static_cast<size_t>(a)] < 0) {
      plan.jumpAct[static_cast<size_t>(a)] = Act::kFlag;
    }
  }
}

// A loop whose last block tests and jumps back to the head, with no other
// way back to it, is a do loop closed by that test.
void ChooseDoLoops(Plan& plan) {
  for (size_t l = 0; l < plan.loops.size(); ++l) {
    Loop& loop = plan.loops[l];
    const size_t p = static_cast<size_t>(loop.last);
    if (plan.inLoop[p] != static_cast<int32_t>(l) || plan.fallTo[p] == kNone) continue;
    // Out of the loop the test falls to the next block, or to the end of
    // the main part.
    const bool endsMain = plan.main && loop.parent < 0 && loop.last == plan.Count() - 1 &&
                          plan.fallAct[p] == Act::kEnd;
    if (plan.jumpAct[p] != Act::kContinue || (plan.fallAct[p] != Act::kExitLoop && !endsMain)) {
      continue;
    }
    bool alone = true;
    for (int32_t src : plan.preds[static_cast<size_t>(loop.first)]) {
      if (plan.Contains(static_cast<int32_t>(l), src) && src != loop.last) alone = false;
    }
    for (const Flag& flag : plan.flags) {
      if (flag.level == static_cast<int32_t>(l) && flag.to < flag.from) alone = false;
      if (plan.Contains(static_cast<int32_t>(l), flag.from) &&
          !plan.Contains(static_cast<int32_t>(l), flag.to) && flag.to < flag.from &&
          plan.Contains(plan.loops[l].parent, flag.to)) {
        alone = false;
      }
    }
    if (!alone) continue;
    loop.doUntil = true;
    plan.jumpAct[p] = Act::kUntil;
    plan.fallAct[p] = Act::kNone;
  }
}

void NumberFlags(Plan& plan) {
  const size_t n = plan.blocks.size();
  plan.jumpFlag.assign(n, -1);
  plan.fallFlag.assign(n, -1);
  std::unordered_map<int32_t, int32_t> ids;
  std::vector<int32_t> targets;
  for (size_t a = 0; a < n; ++a) {
    if (plan.jumpAct[a] == Act::kFlag) targets.push_back(plan.jumpTo[a]);
    if (plan.fallAct[a] == Act::kFlag) targets.push_back(plan.fallTo[a]);
  }
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  for (size_t i = 0; i < targets.size(); ++i) ids[targets[i]] = static_cast<int32_t>(i + 1);
  auto add = [&](int32_t a, int32_t t) {
    plan.flags.push_back({a, t, plan.Common(a, t), ids[t]});
    return static_cast<int32_t>(plan.flags.size() - 1);
  };
  for (size_t a = 0; a < n; ++a) {
    const int32_t p = static_cast<int32_t>(a);
    if (plan.jumpAct[a] == Act::kFlag) plan.jumpFlag[a] = add(p, plan.jumpTo[a]);
    if (plan.fallAct[a] == Act::kFlag) plan.fallFlag[a] = add(p, plan.fallTo[a]);
  }
}

// `position` has room for every block of the graph, all -1, as it is left.
Plan MakePlan(const FlowGraph& graph, int32_t entry, bool main, std::vector<int32_t>& position) {
  Plan plan;
  plan.main = main;
  plan.position = &position;
  CollectBlocks(plan, graph, entry);
  plan.entry = position[static_cast<size_t>(entry)];
  CollectEdges(plan, graph);
  for (int32_t b : plan.blocks) position[static_cast<size_t>(b)] = -1;
  plan.position = nullptr;
  FindLoops(plan);
  const size_t n = plan.blocks.size();
  plan.jumpAct.assign(n, Act::kNone);
  plan.fallAct.assign(n, Act::kNone);
  for (size_t a = 0; a < n; ++a) {
    const int32_t p = static_cast<int32_t>(a);
    if (plan.jumpTo[a] != kNone) plan.jumpAct[a] = Classify(plan, p, plan.jumpTo[a]);
    if (plan.fallTo[a] != kNone) {
      plan.fallAct[a] = Classify(plan, p, plan.fallTo[a]);
      // A fall is never an if of its own: the next block comes next.
      if (plan.fallAct[a] == Act::kRegion) plan.fallAct[a] = Act::kFlag;
    }
  }
  ChooseRegions(plan, graph);
  NumberFlags(plan);
  ChooseDoLoops(plan);
  return plan;
}

}  // namespace

// ---- writing ----

namespace {

void NoteOrigin(Context& ctx, int32_t line) { NoteOutputOrigin(ctx, line); }

struct Writer {
  Context& ctx;
  HeldScript& script;
  const FlowGraph& graph;
  const Plan& plan;
  // The flag of the test being written when its jump is an else to come.
  int32_t elseFlag = -1;
  // A path of the main part runs off its last written line: what is
  // written after the main part needs an exit before it.
  bool fallsOff = false;

  const FlowBlock& BlockAt(int32_t p) const {
    return graph.blocks[static_cast<size_t>(plan.blocks[static_cast<size_t>(p)])];
  }

  // The name of the first label of the block at `p` (empty for none).
  std::string LabelOf(int32_t p) const {
    if (p < 0) return {};
    const FlowBlock& block = BlockAt(p);
    for (int32_t i = block.firstLine; i <= block.lastLine; ++i) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      if (line.kind == FlowLineKind::kLabel)
        return std::string(graph.labels[static_cast<size_t>(line.label)]);
    }
    return {};
  }

  void Line(std::string_view text) {
    NoteOrigin(ctx, 0);
    WriteIndent(ctx, 0);
    WriteLine(ctx, text);
  }
  void Open(std::string_view text) {
    Line(text);
    ++ctx.state.indent;
  }
  void Close(std::string_view text) {
    --ctx.state.indent;
    Line(text);
  }

  void Convert(int32_t i) {
    const size_t at = static_cast<size_t>(i);
    ctx.log.lineNumber = i + 1;
    ctx.state.referenceLine = ReferenceLineOf(graph, i);
    NoteOrigin(ctx, i + 1);
    if (!ctx.state.errorLevel.deferredPending) {
      ResetChain(ctx.chain);
      ResetTexts(ctx.symbols.texts);
    }
    // One buffer for every line, as the line-by-line conversion keeps.
    std::string& line = script.buffer;
    line.assign(script.Line(at));
    int cursor = script.Cursor(at);
    if (at + 1 < graph.lines.size() && graph.lines[at + 1].kind == FlowLineKind::kArguments) {
      ctx.state.heldArguments = script.Line(at + 1);
      ctx.state.hasHeldArguments = true;
      ctx.state.heldArgumentsCursor = script.Cursor(at + 1);
    }
    const LineSelection selection = script.Selection(at, ctx.definitions);
    ConvertSelected(ctx, line, cursor, selection, true);
    ctx.state.lastCodeLine = ctx.state.referenceLine;
  }

  // The block's lines up to its jump: comments as they stand, statements
  // converted, labels written only as /C comments.
  void WriteLines(const FlowBlock& block) {
    for (int32_t i = block.firstLine; i <= block.lastLine; ++i) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      switch (line.kind) {
        case FlowLineKind::kText:
          ctx.log.lineNumber = i + 1;
          NoteOrigin(ctx, i + 1);
          WriteLine(ctx, script.Line(static_cast<size_t>(i)));
          break;
        case FlowLineKind::kLabel:
          if (ctx.options.insertSource) {
            Write(ctx, Printf("\t\t\t; %d : %s:\n", i + 1,
                              std::string(graph.labels[static_cast<size_t>(line.label)]).c_str()));
          }
          MarkHeldLabelDefinition(ctx, std::string(graph.labels[static_cast<size_t>(line.label)]),
                                  i + 1);
          break;
        case FlowLineKind::kJump:
        case FlowLineKind::kBranch:
        case FlowLineKind::kArguments:  // converted with the statement before
          break;
        default:
          Convert(i);
      }
    }
  }

  // Writes the test of the block at `p` with #I as `keyword` and #T as `then`.
  void WriteTest(int32_t p, std::string_view keyword, std::string_view then) {
    ctx.state.flowKeyword = keyword;
    ctx.state.flowThen = then;
    ctx.state.flowTaken = then.substr(0, 3) == "= 0";
    Convert(BlockAt(p).lastLine);
  }

  bool MainTail(int32_t a) const {
    return plan.main && a == plan.Count() - 1 && plan.inLoop[static_cast<size_t>(a)] == -1;
  }
  bool LoopTail(int32_t a) const {
    const int32_t l = plan.inLoop[static_cast<size_t>(a)];
    return l >= 0 && plan.loops[static_cast<size_t>(l)].last == a;
  }

  // The lines of a jump through the helper variable.
  void WriteFlag(const Flag& flag) {
    Line(Printf("$__go = %d", flag.id));
    if (plan.inLoop[static_cast<size_t>(flag.from)] != flag.level) {
      Line("exitloop");
    } else if (flag.to < flag.from) {
      Line("continueloop");
    }
  }

  // The edge from `a` as `act`; `test` when it is the taken side of
  // the block's test.
  void WriteEdge(int32_t a, Act act, int32_t flag, bool test) {
    std::string_view keyword;
    switch (act) {
      case Act::kContinue:
        if (!test && LoopTail(a)) return;
        keyword = "continueloop";
        break;
      case Act::kExitLoop:
        keyword = "exitloop";
        break;
      case Act::kEnd:
        if (!test && MainTail(a)) {
          fallsOff = true;
          return;
        }
        keyword = "exit";
        break;
      case Act::kFlag:
        break;
      default:
        return;
    }
    if (act != Act::kFlag && test) {
      WriteTest(a, "if", std::string("= 0 then ") + std::string(keyword));
      return;
    }
    if (act != Act::kFlag) {
      Line(keyword);
      return;
    }
    if (test && elseFlag >= 0) {
      // The lines the test's other side runs stand in this if: the jump
      // goes in its else, written where they end.
      WriteTest(a, "if", "then");
      ++ctx.state.indent;
      return;
    }
    if (test) {
      WriteTest(a, "if", "= 0 then");
      ++ctx.state.indent;
    }
    WriteFlag(plan.flags[static_cast<size_t>(flag)]);
    if (test) Close("endif");
  }

  // The jump goes on below; the label is marked with the other labels
  // the script names and never defines, where the script's lines end.
  void MarkUndefinedTarget(const FlowBlock& block) {
    const FlowLine& line = graph.lines[static_cast<size_t>(block.lastLine)];
    LabelEntry* label = FindOrAddLabel(ctx, graph.labels[static_cast<size_t>(line.label)], true);
    if (label != nullptr && label->usedLine == 0) label->usedLine = block.lastLine + 1;
  }

  // Writes the block at `p` of `level`; returns the position after what it wrote.
  int32_t WriteBlock(int32_t level, int32_t p) {
    const FlowBlock& block = BlockAt(p);
    const size_t at = static_cast<size_t>(p);
    WriteLines(block);
    if (block.undefinedTarget) MarkUndefinedTarget(block);
    const Act act = plan.jumpAct[at];
    if (block.end == FlowEnd::kBranch && act == Act::kRegion) {
      const int32_t k = plan.regionEnd[at];
      const int32_t j2 = plan.elseEnd[at];
      WriteTest(p, "if", "then");
      ++ctx.state.indent;
      WriteItems(level, p + 1, k);
      if (j2 < 0) {
        Close("endif\t\t; " + LabelOf(k));
        return k;
      }
      Close("else\t\t; " + LabelOf(k));
      ++ctx.state.indent;
      WriteItems(level, k, j2);
      Close("endif\t\t; " + LabelOf(j2));
      return j2;
    }
    if (block.end == FlowEnd::kBranch && act == Act::kNone) {
      // A test that jumps to the line after it: both ways lead on alike,
      // but the test is made.
      WriteTest(p, "if", "then");
      ++ctx.state.indent;
      Close("endif\t\t; " + LabelOf(p + 1));
      return p + 1;
    }
    if (act == Act::kUntil) {
      --ctx.state.indent;
      WriteTest(p, "until", "");
      // A do loop that ends the main part leaves it at its until.
      if (plan.fallTo[at] == kEnd) fallsOff = true;
      return p + 1;
    }
    if (block.end == FlowEnd::kJump || block.end == FlowEnd::kBranch) {
      WriteEdge(p, act, plan.jumpFlag[at], block.end == FlowEnd::kBranch);
    }
    if (block.end == FlowEnd::kFall || block.end == FlowEnd::kBranch) {
      WriteEdge(p, plan.fallAct[at], plan.fallFlag[at], false);
    }
    return p + 1;
  }

  void WriteLoop(int32_t l) {
    const Loop& loop = plan.loops[static_cast<size_t>(l)];
    const std::string name = LabelOf(loop.first);
    if (loop.doUntil) {
      Open("do\t\t; " + name);
      WriteItems(l, loop.first, loop.last + 1);
      return;
    }
    Open("while (1)\t\t; " + name);
    WriteItems(l, loop.first, loop.last + 1);
    Close("wend\t\t; " + name);
  }

  // After the loop `l` of `level`: the jumps through the helper variable
  // that leave it go on out of `level`, or round it again.
  void WriteLoopChecks(int32_t level, int32_t l) {
    std::vector<int32_t> out, round;
    for (const Flag& flag : plan.flags) {
      if (!plan.Contains(l, flag.from) || plan.Contains(l, flag.to)) continue;
      std::vector<int32_t>& ids = flag.level == level ? round : out;
      if (flag.level == level && flag.to > flag.from) continue;
      if (std::find(ids.begin(), ids.end(), flag.id) == ids.end()) ids.push_back(flag.id);
    }
    auto write = [&](const std::vector<int32_t>& ids, std::string_view keyword) {
      if (ids.empty()) return;
      std::string test = "if ";
      for (size_t i = 0; i < ids.size(); ++i) {
        test += Printf("%s$__go = %d", i == 0 ? "" : " or ", ids[i]);
      }
      Line(test + " then " + std::string(keyword));
    };
    write(out, "exitloop");
    write(round, "continueloop");
  }

  // The helper variable's values in flight over the item [p, end] of
  // `level`: those that pass over it and those that enter it.
  void InFlight(int32_t level, int32_t p, int32_t end, std::vector<int32_t>& passing,
                std::vector<int32_t>& entering) const {
    for (const Flag& flag : plan.flags) {
      if (!plan.Contains(level, flag.to)) continue;
      const int32_t toItem = plan.ItemAt(level, flag.to);
      bool over = false;
      if (flag.level == level) {
        // Forward: from the jump's item on; back: round again from the top.
        over = flag.to > flag.from ? plan.ItemAt(level, flag.from) < p && p <= toItem : p <= toItem;
      } else if (level >= 0 &&
                 plan.Contains(flag.level, plan.loops[static_cast<size_t>(level)].first)) {
        // A loop the jump enters: from its top to the target.
        over = p <= toItem;
      }
      if (!over) continue;
      if (flag.to == p && !plan.IsLoopItem(level, p)) continue;  // the target itself
      std::vector<int32_t>& ids = flag.to >= p && flag.to <= end ? entering : passing;
      if (std::find(ids.begin(), ids.end(), flag.id) == ids.end()) ids.push_back(flag.id);
    }
  }

  int32_t ItemEnd(int32_t level, int32_t p) const {
    if (plan.IsLoopItem(level, p))
      return plan.loops[static_cast<size_t>(plan.loopAt[static_cast<size_t>(p)])].last;
    const size_t at = static_cast<size_t>(p);
    if (plan.jumpAct[at] == Act::kRegion) {
      return (plan.elseEnd[at] >= 0 ? plan.elseEnd[at] : plan.regionEnd[at]) - 1;
    }
    return p;
  }

  bool SetsFlag(int32_t from, int32_t to) const {
    for (int32_t q = from; q < to; ++q) {
      if (plan.jumpFlag[static_cast<size_t>(q)] >= 0 ||
          plan.fallFlag[static_cast<size_t>(q)] >= 0) {
        return true;
      }
    }
    return false;
  }

  // The values of the helper variable that end at `p` of `level`.
  std::vector<int32_t> Clears(int32_t level, int32_t p) const {
    std::vector<int32_t> clears;
    if (plan.IsLoopItem(level, p)) return clears;
    for (const Flag& flag : plan.flags) {
      if (flag.to == p && std::find(clears.begin(), clears.end(), flag.id) == clears.end()) {
        clears.push_back(flag.id);
      }
    }
    return clears;
  }

  // The flag of the test ending the block at `p` when that test's jump can
  // be the else of an if over the items that follow: the jump goes forward
  // through the helper variable and nothing else, the test falls to the
  // next item, and that item would stand alone under `if $__go = 0 then`.
  int32_t ElseFlagAt(int32_t level, int32_t p, int32_t to) const {
    const size_t at = static_cast<size_t>(p);
    if (plan.IsLoopItem(level, p) || p + 1 >= to || BlockAt(p).end != FlowEnd::kBranch ||
        plan.jumpAct[at] != Act::kFlag || plan.fallAct[at] != Act::kNone ||
        plan.inLoop[at] != level) {
      return -1;
    }
    const int32_t f = plan.jumpFlag[at];
    const Flag& flag = plan.flags[static_cast<size_t>(f)];
    if (flag.level != level || flag.to <= p + 1) return -1;
    std::vector<int32_t> passing, entering;
    InFlight(level, p, ItemEnd(level, p), passing, entering);
    if (!passing.empty() || !entering.empty()) return -1;
    InFlight(level, p + 1, ItemEnd(level, p + 1), passing, entering);
    if (passing.empty() || !entering.empty() || !Clears(level, p + 1).empty()) return -1;
    return f;
  }

  // Ends the guard over the items written; an else carries the jump of the
  // test that opened it.
  void CloseGuard(int32_t& pending) {
    if (pending >= 0) {
      Close("else");
      ++ctx.state.indent;
      WriteFlag(plan.flags[static_cast<size_t>(pending)]);
      pending = -1;
    }
    Close("endif");
  }

  void WriteItems(int32_t level, int32_t from, int32_t to) {
    bool guarded = false;
    int32_t pending = -1;  // the flag the open guard's else sets
    for (int32_t p = from; p < to;) {
      std::vector<int32_t> passing, entering;
      InFlight(level, p, ItemEnd(level, p), passing, entering);
      const std::vector<int32_t> clears = Clears(level, p);
      const bool plain = !passing.empty() && entering.empty();
      if (guarded && (!clears.empty() || !plain)) {
        CloseGuard(pending);
        guarded = false;
      }
      for (int32_t id : clears) Line(Printf("if $__go = %d then $__go = 0", id));
      bool closeAfter = false;
      if (!passing.empty() && !guarded) {
        std::string test = "if $__go = 0";
        for (int32_t id : entering) test += Printf(" or $__go = %d", id);
        Open(test + " then");
        guarded = entering.empty();
        closeAfter = !guarded;
      }
      const int32_t start = p;
      if (plan.IsLoopItem(level, p)) {
        const int32_t l = plan.loopAt[static_cast<size_t>(p)];
        WriteLoop(l);
        WriteLoopChecks(level, l);
        p = plan.loops[static_cast<size_t>(l)].last + 1;
      } else {
        elseFlag = guarded || closeAfter ? -1 : ElseFlagAt(level, p, to);
        const int32_t opened = elseFlag;
        p = WriteBlock(level, p);
        elseFlag = -1;
        if (opened >= 0) {
          guarded = true;
          pending = opened;
          continue;
        }
      }
      if (closeAfter) Close("endif");
      // A guard is tested where it opens: after an item that may set the
      // helper variable, the items below are guarded anew.
      if (guarded && SetsFlag(start, p)) {
        CloseGuard(pending);
        guarded = false;
      }
    }
    if (guarded) CloseGuard(pending);
  }

  // The helper variable of a function is its own: the caller's value
  // outlives the call.
  void StartHelper(int32_t value) {
    if (!plan.main) Line("local $__go");
    Line(Printf("$__go = %d", value));
  }

  void WriteBody() {
    if (!plan.flags.empty()) StartHelper(0);
    WriteItems(-1, 0, plan.Count());
  }

  // ---- the dispatch form ----

  // Where an edge of the dispatch form goes: the block numbered `to` + 1,
  // or out of the loop at the end of the script.
  void DispatchEdge(int32_t to) {
    if (to >= 0) {
      Line(Printf("$__go = %d", to + 1));
    } else {
      Line(plan.main ? "exitloop" : "exit");
      fallsOff = fallsOff || plan.main;
    }
  }

  // Every block in a loop of its own, chosen by the helper variable: the
  // form that follows any graph, for what the other cannot write.
  void WriteDispatch() {
    if (plan.Count() == 0) return;
    // A function may jump back to lines above its label: its first block
    // need not be the first written.
    StartHelper(plan.entry + 1);
    Open("while (1)");
    for (int32_t p = 0; p < plan.Count(); ++p) {
      const FlowBlock& block = BlockAt(p);
      const size_t at = static_cast<size_t>(p);
      Open(Printf("if $__go = %d then", p + 1));
      WriteLines(block);
      if (block.undefinedTarget) MarkUndefinedTarget(block);
      if (block.end == FlowEnd::kBranch) {
        WriteTest(p, "if", "then");
        ++ctx.state.indent;
        DispatchEdge(plan.fallTo[at]);
        --ctx.state.indent;
        Line("else");
        ++ctx.state.indent;
        DispatchEdge(plan.jumpTo[at]);
        Close("endif");
      } else if (block.end == FlowEnd::kJump) {
        DispatchEdge(plan.jumpTo[at]);
      } else if (block.end == FlowEnd::kFall) {
        DispatchEdge(plan.fallTo[at]);
      }
      Close("endif");
    }
    Close("wend");
  }
};

// Which blocks a path reaches, from the main part and every function.
std::vector<bool> ReachedBlocks(const FlowGraph& graph) {
  std::vector<bool> reached(graph.blocks.size(), false);
  std::vector<int32_t> stack{0};
  for (int32_t label : graph.functions)
    stack.push_back(graph.labelBlock[static_cast<size_t>(label)]);
  while (!stack.empty()) {
    const int32_t b = stack.back();
    stack.pop_back();
    if (b < 0 || static_cast<size_t>(b) >= reached.size() || reached[static_cast<size_t>(b)]) {
      continue;
    }
    reached[static_cast<size_t>(b)] = true;
    const FlowBlock& block = graph.blocks[static_cast<size_t>(b)];
    if (block.end == FlowEnd::kFall || block.end == FlowEnd::kBranch) stack.push_back(block.next);
    if (block.end == FlowEnd::kJump || block.end == FlowEnd::kBranch) stack.push_back(block.target);
  }
  return reached;
}

// The blocks no path reaches, after the main part (and an exit that keeps
// them from running, where `mainFallsOff`: a path runs off the main part's
// last written line): their statements converted (so what is wrong with
// them is still marked) and their comments, without their jumps.
void WriteUnreached(Context& ctx, HeldScript& script, const FlowGraph& graph, bool mainFallsOff) {
  const std::vector<bool> reached = ReachedBlocks(graph);
  bool opened = false;
  std::vector<int32_t> labels;  // label lines met before the part opened
  Plan none;
  Writer writer{ctx, script, graph, none};
  ctx.state.indent = 0;
  // A label defined again is marked below the line that opens the part.
  auto markLabels = [&] {
    for (int32_t i : labels) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      MarkHeldLabelDefinition(ctx, std::string(graph.labels[static_cast<size_t>(line.label)]),
                              i + 1);
    }
    labels.clear();
  };
  auto open = [&] {
    if (opened) return;
    if (mainFallsOff) writer.Line("exit");
    writer.Line("; never reached:");
    opened = true;
    markLabels();
  };
  for (size_t b = 0; b < graph.blocks.size(); ++b) {
    if (reached[b]) continue;
    for (int32_t i = graph.blocks[b].firstLine; i <= graph.blocks[b].lastLine; ++i) {
      const FlowLineKind kind = graph.lines[static_cast<size_t>(i)].kind;
      if (kind == FlowLineKind::kJump || kind == FlowLineKind::kBranch ||
          kind == FlowLineKind::kArguments) {
        continue;
      }
      if (kind == FlowLineKind::kLabel) {
        labels.push_back(i);
        if (opened) markLabels();
      } else if (kind == FlowLineKind::kText) {
        ctx.log.lineNumber = i + 1;
        NoteOrigin(ctx, i + 1);
        WriteLine(ctx, script.Line(static_cast<size_t>(i)));
      } else if (kind == FlowLineKind::kReturn) {
        open();
        // These lines stand at the main level, where version 3 has no return.
        writer.Line("; return");
      } else {
        open();
        writer.Convert(i);
      }
    }
  }
  markLabels();
}

void WriteFunction(Context& ctx, HeldScript& script, const FlowGraph& graph, int32_t label,
                   std::vector<int32_t>& position) {
  const std::string_view name = graph.labels[static_cast<size_t>(label)];
  LabelEntry* entry = FindOrAddLabel(ctx, name, true);
  ConversionState& s = ctx.state;
  s.blocks.EnterFunction(entry);
  s.indent = 0;
  NoteOrigin(ctx, 0);
  if (entry)
    WriteFormat(ctx, "Func %s\n", RenderSignature(ctx, *entry, SignatureForm::DefinitionForm));
  s.indent = 1;
  Plan plan = MakePlan(graph, graph.labelBlock[static_cast<size_t>(label)], false, position);
  Writer writer{ctx, script, graph, plan};
  if (s.dispatch) {
    writer.WriteDispatch();
  } else {
    writer.WriteBody();
  }
  s.indent = 0;
  NoteOrigin(ctx, 0);
  Write(ctx, "\n");
  WriteFormat(ctx, "EndFunc\t\t; %s\n", name);
  s.blocks.CloseFunction();
}

}  // namespace

namespace {

// The size of a chunk of a held script: large enough that a script of a
// few lines takes one, small enough that the last one wastes little.
constexpr size_t kHeldChunk = size_t{1} << 20;

// Lines handed to the graph's thread at a time: few hand-overs, and the
// lines still warm in the cache when the thread reads them.
constexpr size_t kFeedLines = 4096;

// Builds the flow graph on a thread of its own while the script is read
// and held: the lines go over in batches, as views of the held text (which
// never moves once written). Without a thread the builder is fed here, so
// the graph is the same either way.
struct GraphFeed {
  using Batch = std::vector<std::pair<std::string_view, LineSelection>>;
  FlowGraphBuilder& builder;
  SlotThread slot;
  Batch filling, handed;  // `handed` is the thread's while slot.full

  bool threaded;               // a thread may be started (a batch's job starts none)
  size_t fedHere = 0;          // lines built on this thread before one started
  std::exception_ptr failure;  // what the thread's builder threw

  GraphFeed(FlowGraphBuilder& b, bool mayThread) : builder(b), threaded(mayThread) {}
  // Left by an exception: the thread is stopped, what it threw dropped.
  ~GraphFeed() { slot.Stop(); }
  GraphFeed(const GraphFeed&) = delete;
  GraphFeed& operator=(const GraphFeed&) = delete;

  // A script of a batch's length or less is built here: a thread would
  // cost more than it saves.
  void Add(std::string_view line, const LineSelection& selection) {
    if (!slot.Running()) {
      builder.Add(line, selection);
      if (threaded && ++fedHere == kFeedLines) Start();
      return;
    }
    filling.emplace_back(line, selection);
    if (filling.size() >= kFeedLines) HandOver();
  }

  void Start() {
    filling.reserve(kFeedLines);
    handed.reserve(kFeedLines);
    slot.Start([this] { Run(); });
  }

  // Gives the lines added so far to the thread, once it has built the last.
  void HandOver() {
    std::unique_lock<std::mutex> lock(slot.mutex);
    slot.changed.wait(lock, [this] { return !slot.full; });
    std::swap(filling, handed);
    slot.full = true;
    slot.changed.notify_all();
    filling.clear();
  }

  // Every line added is in the graph once this returns.
  void Finish() {
    if (!slot.Running()) return;
    if (!filling.empty()) HandOver();
    slot.Stop();  // the thread builds what it was handed before it ends
    if (failure) std::rethrow_exception(std::exchange(failure, nullptr));
  }

  void Run() {
    Batch taken;
    taken.reserve(kFeedLines);
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(slot.mutex);
        slot.changed.wait(lock, [this] { return slot.full || slot.stop; });
        if (!slot.full) return;
        std::swap(taken, handed);
        slot.full = false;
      }
      slot.changed.notify_all();
      // What the builder throws (it can only run out of memory) goes to the
      // reading thread, as if it had built the graph itself.
      if (!failure) {
        try {
          for (const auto& [line, selection] : taken) builder.Add(line, selection);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      taken.clear();
    }
  }
};

}  // namespace

namespace {

// Where a line's blanks end: the cursor ReadLine gives it.
int LeadingBlanks(std::string_view line) {
  int blanks = 0;
  while (IsBlank(CharAt(line, blanks))) ++blanks;
  return blanks;
}

}  // namespace

void HeldScript::Add(std::string_view line, int cursor, const LineSelection& selection) {
  if (chunks_.empty() || chunks_.back().size() + line.size() > chunks_.back().capacity()) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kHeldChunk, line.size()));
    chunkFirst_.push_back(heads_.size());
  }
  std::string& chunk = chunks_.back();
  Head& head = heads_.emplace_back();
  head.start = static_cast<uint32_t>(chunk.size());
  chunk.append(line);
  if (LeadingBlanks(line) != cursor) cursors_.emplace_back(heads_.size() - 1, cursor);
  const char first = CharAt(line, cursor);
  if (first == '\0' || first == ';') {
    head.def = kUnselected;
    return;
  }
  const int64_t tokenOffset = int64_t{selection.tokenStart} - cursor;
  const int64_t after = int64_t{selection.cursor} - selection.tokenStart - selection.tokenSize;
  auto fits = [](int64_t v, int bits) { return v >= 0 && v < (int64_t{1} << bits); };
  const uint32_t def = DefIndex(selection.def);
  if (def == kReselect || !fits(tokenOffset, 5) || !fits(selection.tokenSize, 8) ||
      !fits(after, 8)) {
    head.def = kReselect;
    return;
  }
  head.def = def;
  head.label = selection.label ? 1 : 0;
  head.tokenOffset = static_cast<uint32_t>(tokenOffset);
  head.tokenSize = static_cast<uint32_t>(selection.tokenSize);
  head.after = static_cast<uint32_t>(after);
}

uint32_t HeldScript::DefIndex(const StatementDef* def) {
  auto at = defIndex_.find(def);
  if (at != defIndex_.end()) return at->second;
  if (defs_.size() >= kMaxDefs) return kReselect;
  defs_.push_back(def);
  return defIndex_.emplace(def, static_cast<uint32_t>(defs_.size() - 1)).first->second;
}

size_t HeldScript::ChunkOf(size_t i) const {
  const size_t c = lastChunk_;
  if (c < chunkFirst_.size() && chunkFirst_[c] <= i &&
      (c + 1 == chunkFirst_.size() || i < chunkFirst_[c + 1])) {
    return c;
  }
  lastChunk_ = static_cast<size_t>(std::upper_bound(chunkFirst_.begin(), chunkFirst_.end(), i) -
                                   chunkFirst_.begin()) -
               1;
  return lastChunk_;
}

std::string_view HeldScript::Line(size_t i) const {
  const size_t c = ChunkOf(i);
  const std::string& chunk = chunks_[c];
  const size_t from = heads_[i].start;
  // A line ends where the next line of its chunk begins, or at the chunk's end.
  const size_t nextChunk = c + 1 < chunkFirst_.size() ? chunkFirst_[c + 1] : heads_.size();
  const size_t to = i + 1 < nextChunk ? heads_[i + 1].start : chunk.size();
  return std::string_view(chunk).substr(from, to - from);
}

int HeldScript::Cursor(size_t i) const {
  if (!cursors_.empty()) {
    auto at =
        std::lower_bound(cursors_.begin(), cursors_.end(), std::pair<size_t, int>{i, INT_MIN});
    if (at != cursors_.end() && at->first == i) return at->second;
  }
  return LeadingBlanks(Line(i));
}

LineSelection HeldScript::Selection(size_t i, const Definitions& defs) const {
  const Head& head = heads_[i];
  if (head.def == kUnselected) return LineSelection{};
  const int cursor = Cursor(i);
  if (head.def == kReselect) return SelectLine(defs, Line(i), cursor);
  LineSelection selection;
  selection.tokenStart = cursor + static_cast<int>(head.tokenOffset);
  selection.tokenSize = static_cast<int>(head.tokenSize);
  selection.cursor = selection.tokenStart + selection.tokenSize + static_cast<int>(head.after);
  selection.label = head.label != 0;
  selection.def = defs_[head.def];
  return selection;
}

HeldScript HoldScript(Context& ctx, FlowGraphBuilder& graph) {
  HeldScript script;
  GraphFeed feed{graph, ctx.input.ReadsAhead()};
  // A view of the line where the reader holds it: it is copied once, into
  // the held script.
  std::string_view line;
  int cursor = 0;
  while (ReadLine(line, ctx.input, cursor) != -1) {
    const char first = CharAt(line, cursor);
    const LineSelection& selection =
        first == '\0' || first == ';' ? LineSelection{} : ctx.input.selection();
    script.Add(line, cursor, selection);
    feed.Add(script.Line(script.Count() - 1), selection);
    // Held lines are converted out of order: a cut line is reported as read.
    ctx.log.lineNumber = static_cast<int32_t>(script.Count());
    ReportCutLine(ctx, std::string_view(line).substr(static_cast<size_t>(cursor)));
  }
  feed.Finish();
  return script;
}

void WriteStructured(Context& ctx, HeldScript& script, const FlowGraph& graph) {
  // The labels the script defines, as the label lines would have said.
  for (size_t l = 0; l < graph.labels.size(); ++l) {
    const int32_t block = graph.labelBlock[l];
    if (block == kNoBlock) continue;
    LabelEntry* label = FindOrAddLabel(ctx, graph.labels[l], true);
    const FlowBlock& first = graph.blocks[static_cast<size_t>(block)];
    for (int32_t i = first.firstLine; label != nullptr && i <= first.lastLine; ++i) {
      const FlowLine& line = graph.lines[static_cast<size_t>(i)];
      if (line.kind == FlowLineKind::kLabel && line.label == static_cast<int32_t>(l)) {
        label->definedLine = i + 1;
        break;
      }
    }
  }
  // Room for what reaches each label and each function returns with, made
  // once: growing the tables label by label costs the writing a rehash
  // each time they double. Nothing walks them, so their order is no matter;
  // a list of tested lines read from a first phase fills neither.
  if (!ctx.options.forceErrorLevel && ctx.state.errorLevel.Collecting()) {
    ctx.state.errorLevel.arrivalSources.reserve(graph.labels.size());
    ctx.state.errorLevel.returnSources.reserve(graph.functions.size());
  }
  std::vector<int32_t> position(graph.blocks.size(), -1);
  bool mainFallsOff = true;
  if (!graph.blocks.empty() && graph.blocks.front().lastLine >= 0) {
    Plan plan = MakePlan(graph, 0, true, position);
    ctx.state.indent = 0;
    Writer writer{ctx, script, graph, plan};
    if (ctx.state.dispatch) {
      writer.WriteDispatch();
    } else {
      writer.WriteBody();
    }
    mainFallsOff = writer.fallsOff;
  }
  WriteUnreached(ctx, script, graph, mainFallsOff);
  for (int32_t label : graph.functions) WriteFunction(ctx, script, graph, label, position);
  ctx.log.lineNumber = static_cast<int32_t>(script.Count());
}

}  // namespace yarshift
