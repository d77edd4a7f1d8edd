// Label structuring driven step by step on a Context with chosen counters:
// label definitions, conditional jumps, jumps, calls and block closing, with
// the lines written, the counters and roles left behind and the log.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "convert/labels_internal.h"
#include "convert/output.h"
#include "convert/structure_check.h"
#include "e2e_support.h"
#include "text/text_file.h"

namespace yarshift {
namespace {

// Each default is the value expected when nothing is left open, so a scenario names just the
// counters that differ and an empty {} asserts that all are back to zero. Scenarios set fields by
// name, and C++ requires those names in declaration order, so moving a field here can break the
// table.
struct Counters {
  int openBlocks = 0;
  int openIfs = 0;
  int elseCount = 0;
  int extraIfs = 0;
  int indent = 0;
  int openDoLoops = 0;
  int ifStackDepth = 0;
  bool inFunction = false;
  bool functionClosed = false;
  // Held as a copied name rather than a pointer, so an expected value can be written before any
  // Context or label exists.
  std::string function = "";  // name of currentFunction, empty for none
  bool operator==(const Counters&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when a comparison of Counters
// fails. It must stay in the same namespace as Counters, or the failure falls back to a byte dump.
void PrintTo(const Counters& c, std::ostream* os) {
  *os << "{blocks " << c.openBlocks << ", ifs " << c.openIfs << ", else " << c.elseCount
      << ", extra " << c.extraIfs << ", indent " << c.indent << ", do " << c.openDoLoops
      << ", ifStack " << c.ifStackDepth << ", inFunction " << c.inFunction << ", closed "
      << c.functionClosed << ", function '" << c.function << "'}";
}

// The values are matched to Counters by position. Most are plain ints, so a swapped pair would
// still compile and check the wrong counter.
Counters Read(const Context& ctx) {
  const ConversionState& s = ctx.state;
  return {s.blocks.openBlocks,
          s.blocks.openIfs,
          s.blocks.elseCount,
          s.blocks.extraIfs,
          s.indent,
          s.blocks.openDoLoops,
          s.blocks.ifStackDepth,
          s.blocks.inFunction,
          s.blocks.functionClosed,
          s.blocks.currentFunction ? s.blocks.currentFunction->name : ""};
}

// Creates the entry when the name is new, so a setup can use a label before any step mentions it.
// Callers dereference the result unchecked, so scenario names must be ones the lookup accepts.
LabelEntry* Label(Context& ctx, const std::string& name) { return FindOrAddLabel(ctx, name, true); }

// Seeds a label as if earlier steps or an earlier phase had already given it this role.
void SetRole(Context& ctx, const std::string& name, int role) {
  Label(ctx, name)->role = Role{role};
}

// Lets expected output be written with plain "\n": "A\n" becomes 'A', '\r', '\n'. Text that
// already has "\r\n" would get a second '\r', which is why the log texts from Warn and Err are
// compared without it.
std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

// The line number is fixed at 0 because the scenarios never set one in the log. Messages ending in
// " : " get one more blank here, so the log has two blanks before the label where the converted
// output has one.
std::string Warn(const std::string& message, const std::string& detail) {
  return "\r\nWarning at line : 0\r\n\t" + message + " " + detail + "\r\n";
}

// Same layout as Warn with the ERROR heading, also used for the broken label lines further down.
std::string Err(const std::string& message, const std::string& detail) {
  return "\r\nERROR at line : 0\r\n\t" + message + " " + detail + "\r\n";
}

enum class Op {
  Define,    // DefineLabel(name)
  Head,      // the label side of the expansion for name
  Else,      // a conditional jump to name (Else binding)
  Then,      // what the conditional jump's "then" does: one level in
  Jump,      // the label directive on argument `digit`, whose text is name
  CloseAll,  // CloseAllBlocks(digit - '0')
  Stmt,      // a statement line: name written at the current level
};

struct Step {
  // The defaults keep the table short: {Op::Then} needs no name, and a Jump without a digit uses
  // the first argument. CloseAll reads the same character as its mode, so leaving it out also
  // closes the function.
  Step(Op o, std::string n = "", char d = '1') : op(o), name(std::move(n)), digit(d) {}
  Op op;
  std::string name;
  char digit;
};

// The trailing constructor arguments may be left out, but an omitted one is not always an omitted
// check: an empty log must match an empty log and empty results mean that no Jump step ran. Only
// an empty roles list checks nothing.
struct Scenario {
  Scenario(const char* t, std::function<void(Context&)> s, std::vector<Step> st, std::string o,
           Counters a = {}, std::vector<std::pair<std::string, int>> r = {}, std::string l = "",
           std::vector<LabelDirectiveResult> res = {})
      : title(t),
        setup(std::move(s)),
        steps(std::move(st)),
        output(std::move(o)),
        after(std::move(a)),
        roles(std::move(r)),
        log(std::move(l)),
        results(std::move(res)) {}
  // Used as the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* title;
  std::function<void(Context&)> setup;
  std::vector<Step> steps;
  std::string output;  // with "\n" line ends
  Counters after;
  // Label names with the raw role value expected after the last step, not after the step that set
  // it.
  std::vector<std::pair<std::string, int>> roles;
  std::string log;
  // One entry for each Jump step, in step order; the other operations add none.
  std::vector<LabelDirectiveResult> results;  // of the Jump steps
};

// A statement head whose argument `digit` has the text `name` (arguments
// before it are "x"); no argument at all when the name is empty.
const ArgumentLink* JumpSlot(Context& ctx, const std::string& name, char digit) {
  // The finished chain is head, slot, arguments, end. For "L5" with digit '2' it is the head, the
  // slot, "x", "L5", the end; with digit '1' the filler loop does not run and the label directly
  // follows the slot.
  AppendLink(ctx.chain, std::monostate{}, kLinkStatement);
  // This pointer is returned after more links are appended, so it relies on the chain keeping
  // earlier links in place.
  ArgumentLink* slot = AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  if (!name.empty()) {
    for (char d = '1'; d < digit; ++d)
      AppendLink(ctx.chain, AddText(ctx, "x"), LinkKind::Argument(kValue));
    AppendLink(ctx.chain, AddText(ctx, name), kLinkLabel);
  }
  // Closes the argument list. With an empty name it comes straight after the slot, which is how
  // JumpWithoutLabelArgument gets a directive with nothing to refer to.
  AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
  return slot;
}

// All steps share one Context, so each starts from the counters, roles, chain and output the
// previous one left. That makes the order of steps in a scenario part of what it tests.
std::vector<LabelDirectiveResult> RunSteps(Context& ctx, const std::vector<Step>& steps) {
  std::vector<LabelDirectiveResult> results;
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::Define:
        DefineLabel(ctx, *Label(ctx, step.name));
        break;
      case Op::Head: {
        // A label line's head needs its slot and a terminator, the same three links that a good
        // label line leaves in the chain.
        ArgumentLink* head = AppendLink(ctx.chain, Label(ctx, step.name), kLinkLabel);
        AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
        AppendLink(ctx.chain, std::monostate{}, kLinkEnd);
        ExpandLabel(ctx, head);
        break;
      }
      case Op::Else: {
        // The binding takes the line and cursor as variables it can change, so it gets a local
        // copy. Here the whole line is the label name, read from position 0.
        std::string line = step.name;
        int cursor = 0;
        // Type 12 is the one that opens an if: the ElseOpensAnIf case below shows a fresh label
        // going to role 1 with one block and one if counted.
        BindLabelArgument(ctx, line, cursor, 12);
        break;
      }
      case Op::Then:
        // Binding counts the if but does not indent. Without this step the body would be written
        // at the level of the if, and the closing endif would start from the wrong indent.
        ++ctx.state.indent;
        break;
      case Op::Jump:
        results.push_back(LabelDirective(ctx, JumpSlot(ctx, step.name, step.digit), step.digit));
        break;
      case Op::CloseAll:
        // Any digit other than '1' closes the blocks and leaves an open function alone.
        CloseAllBlocks(ctx, step.digit == '1' ? CloseMode::kBlocksAndFunction : CloseMode::kBlocks);
        break;
      case Op::Stmt:
        WriteIndent(ctx, 0);
        // The output turns "\n" into "\r\n", so the expected text goes through Crlf before it is
        // compared.
        ctx.output.Write(step.name + "\n");
        break;
    }
  }
  return results;
}

using R = LabelDirectiveResult;
// A callable that does nothing is needed because the test calls setup unconditionally, and calling
// an empty std::function throws.
const auto kNone = [](Context&) {};

// In IfAndElse, the conditional jump gives L1 role 1 and Then indents to 1, so A has four blanks.
// The jump to L2 writes the else at level 0 and gives L2 role 2. Defining L1 then writes nothing,
// B is indented again, and defining L2 writes the endif and returns every counter to zero.
const Scenario kScenarios[] = {
    {"IfWithoutElse",
     kNone,
     {{Op::Else, "L1"}, {Op::Then}, {Op::Stmt, "A"}, {Op::Define, "L1"}},
     "    A\nendif\t\t; L1\n",
     {},
     {{"L1", 1}}},
    {"IfAndElse",
     kNone,
     {{Op::Else, "L1"},
      {Op::Then},
      {Op::Stmt, "A"},
      {Op::Jump, "L2"},
      {Op::Define, "L1"},
      {Op::Stmt, "B"},
      {Op::Define, "L2"}},
     "    A\nelse\t\t;; L2\n    B\nendif\t\t;; L2\n",
     {},
     {{"L1", 1}, {"L2", 2}},
     "",
     {R::kStop}},
    {"LoopClosedByJumpBack",
     kNone,
     {{Op::Define, "L1"}, {Op::Stmt, "A"}, {Op::Jump, "L1"}},
     "while (1)\t\t; L1 : beginning of loop OR Func L1 ()\n    A\nwend\t\t\t; L1\n",
     {},
     {{"L1", 1001}},
     "",
     {R::kStop}},
    {"ConditionalJumpBackToLoopBecomesDoUntil",
     kNone,
     {{Op::Define, "L1"}, {Op::Stmt, "A"}, {Op::Else, "L1"}},
     "while (1)\t\t; L1 : beginning of loop OR Func L1 ()\n    A\n"
     "*** FATAL ERROR While referenced by GOTO, L1\n",
     {.indent = 1, .openDoLoops = 1},
     {{"L1", 9999}},
     Err("Reference to a While label need to be changed to DO UNTIL : ", "L1")},
    {"DoUntilLabelOfTheSecondPhase",
     [](Context& c) { SetRole(c, "L1", 9999); },
     {{Op::Define, "L1"}, {Op::Stmt, "A"}, {Op::Else, "L1"}},
     "do\t\t; L1\n    A\n",
     {.indent = 1, .openDoLoops = 1},
     {{"L1", 9999}}},
    {"JumpBackWithAnIfOpenInsideTheLoop",
     kNone,
     {{Op::Define, "L1"}, {Op::Else, "L2"}, {Op::Then}, {Op::Stmt, "A"}, {Op::Jump, "L1"}},
     "while (1)\t\t; L1 : beginning of loop OR Func L1 ()\n        A\n"
     "    wend\t\t\t; L1\nwend\t\t\t; L1\n",
     {.openIfs = 1},
     {{"L1", 1001}, {"L2", 1}},
     "",
     {R::kStop}},
    {"WhileLabelFromTheReferenceFile",
     [](Context& c) { SetRole(c, "L1", 1000); },
     {{Op::Define, "L1"}, {Op::Else, "L1"}, {Op::Stmt, "A"}, {Op::Jump, "L1"}},
     "while(1)\t\t;;;;; L1\n    A\nwend\t\t;;;;; L1\n",
     {},
     {{"L1", 1000}},
     "",
     {R::kStop}},
    {"TwoConditionalJumpsToOneLabel",
     kNone,
     {{Op::Else, "L"}, {Op::Then}, {Op::Else, "L"}, {Op::Then}, {Op::Define, "L"}},
     "    endif\t\t; L\nendif\t\t; L Force extra clausing\n",
     {},
     {{"L", 2}}},
    {"DoUntilLabelReachedByAPlainJump",
     [](Context& c) { SetRole(c, "L1", 9999); },
     {{Op::Define, "L1"}, {Op::Stmt, "A"}, {Op::Jump, "L1"}},
     "do\t\t; L1\n    A\n*   Warning Reference to a Do Until label changed to While label : "
     "L1\nwend\t\t;;;;; L1\n",
     {.openDoLoops = 1},
     {{"L1", 1000}},
     Warn("Reference to a Do Until label changed to While label : ", "L1"),
     {R::kStop}},
    {"JumpToAnUnseenLabelOutsideAnyIf",
     [](Context& c) {
       // Two blocks are open and neither is an if, so there is no else for the jump to form. L9
       // becomes a call with role -1002, and the block count drops to 0 while the indent stays at
       // 2.
       c.state.blocks.openBlocks = 2;
       c.state.indent = 2;
     },
     {{Op::Jump, "L9"}},
     "*   Warning MUST BE CHECKED MANUALLY",
     {.indent = 2},
     {{"L9", -1002}},
     Warn("Not defined label, converted to GOSUB : ", "L9"),
     {R::kRestartSegments}},
    {"JumpsThatBecomeCalls",
     [](Context& c) {
       // F already has a negative role, so its jump writes nothing and logs nothing. The single
       // warning comes from L5, reached through the second argument. Together the jumps take
       // openBlocks from 1 to 0 and leave openIfs at 1.
       SetRole(c, "F", -1001);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
     },
     {{Op::Jump, "F"}, {Op::Jump, "L5", '2'}},
     "*   Warning MUST BE CHECKED MANUALLY",
     {.openIfs = 1},
     {{"F", -1001}, {"L5", -1002}},
     Warn("Not defined label, converted to GOSUB : ", "L5"),
     {R::kRestartSegments, R::kRestartSegments}},
    {"JumpWithoutLabelArgument",
     kNone,
     {{Op::Jump, ""}},
     "*** FATAL ERROR Impossible to reference label : \n",
     {},
     {},
     Err("Impossible to reference label : ", ""),
     {R::kStop}},
    {"AssumedFunctionAfterTheMainPartEnded",
     [](Context& c) {
       // Both flags set with no current function stand for a main part that has ended. In that
       // state a new label becomes a function, whereas with all counters at zero the same
       // definition opens a while loop.
       c.state.blocks.inFunction = true;
       c.state.blocks.functionClosed = true;
     },
     {{Op::Define, "Sub"}, {Op::Head, "Sub"}},
     "; TO BE CHECK Function assume : Sub\nFunc Sub ( )\n",
     {.indent = 1, .inFunction = true, .function = "Sub"},
     {{"Sub", -1002}},
     Warn("Sub", " : can be a Function")},
    {"FunctionLabelWhileAFunctionIsOpen",
     [](Context& c) {
       SetRole(c, "F1", -1001);
       SetRole(c, "F2", -1000);
       c.state.blocks.inFunction = true;
       c.state.blocks.currentFunction = Label(c, "F1");
       // Two blocks of which one is an if leave 2 - 1 = 1 loop. The wend is written at level 2,
       // the endif at level 1 and EndFunc at level 0, before the new Func line sets the indent
       // back to 1.
       c.state.blocks.openBlocks = 2;
       c.state.blocks.openIfs = 1;
       c.state.indent = 3;
     },
     {{Op::Define, "F2"}, {Op::Head, "F2"}},
     "        wend\t\t; close all loops\n    endif\t\t; close all if\n\nEndFunc\t\t; F1\n\n"
     "Func F2 ( )\n",
     {.indent = 1, .inFunction = true, .function = "F2"},
     {{"F2", -1000}}},
    {"CloseAllOutsideAFunction",
     [](Context& c) {
       // The mode asks for the function to be closed too, but none is open, so only the if is
       // ended. The else count is cleared along with it.
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.blocks.elseCount = 1;
       c.state.indent = 1;
     },
     {{Op::CloseAll, "", '1'}},
     "endif\t\t; close all if\n\n",
     {}},
    {"CloseAllEndsTheOpenFunction",
     [](Context& c) {
       // The second CloseAll must write nothing: the first sets functionClosed, while inFunction
       // and the function's name stay as they were.
       c.state.blocks.inFunction = true;
       c.state.blocks.currentFunction = Label(c, "F1");
       c.state.indent = 1;
     },
     {{Op::CloseAll, "", '1'}, {Op::CloseAll, "", '1'}},
     "\nEndFunc\t\t; F1\n",
     {.inFunction = true, .functionClosed = true, .function = "F1"}},
    {"ConditionalJumpToARoutineLabel",
     [](Context& c) {
       // The first conditional jump closes the open if, warns and moves the role from -1002 to
       // -1003. The second finds -1003 and adds no text and no warning, so openDoLoops ends at 1.
       SetRole(c, "R", -1002);
       c.state.blocks.inFunction = true;
       c.state.blocks.currentFunction = Label(c, "R");
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.indent = 2;
     },
     {{Op::Else, "R"}, {Op::Else, "R"}},
     "    endif\t\t; close all if\n\n*   Warning DO must be inserted after Func R ( )\n",
     {.openDoLoops = 1, .inFunction = true, .function = "R"},
     {{"R", -1003}},
     Warn("Reference to a Routine label, translated to UNTIL : ", "R")},
    {"JumpToARoutineLabel",
     [](Context& c) {
       // The jump moves the role from -1002 to -1004 and ends the function. FunctionWithWhileLoop
       // starts from that -1004, where the head writes the While line itself and the same jump
       // gives no warning; FunctionWithDoLoop does the same for -1003.
       SetRole(c, "R", -1002);
       c.state.blocks.inFunction = true;
       c.state.blocks.currentFunction = Label(c, "R");
       c.state.indent = 1;
     },
     {{Op::Jump, "R"}},
     "    wend\t\t\t; R\n*   Warning WHILE(1) must be inserted after FUNC R ();\t\twhile (1)\n"
     "EndFunc\t\t; R\n",
     {.inFunction = true, .functionClosed = true, .function = "R"},
     {{"R", -1004}},
     Warn("Reference to a Routine label, converted to WEND : ", "R"),
     {R::kStop}},
    {"FunctionWithWhileLoop",
     [](Context& c) { SetRole(c, "R", -1004); },
     {{Op::Head, "R"}, {Op::Stmt, "A"}, {Op::Jump, "R"}},
     "Func R ( )\nWhile (1)\t\t; R\n    A\nwend\t\t\t; R\nEndFunc\t\t; R\n",
     {.inFunction = true, .functionClosed = true, .function = "R"},
     {{"R", -1004}},
     "",
     {R::kStop}},
    {"FunctionWithDoLoop",
     [](Context& c) { SetRole(c, "R", -1003); },
     {{Op::Head, "R"}},
     "Func R ( )\nDo\t\t; R\n",
     {.indent = 1, .openDoLoops = 1, .inFunction = true, .function = "R"}},
    {"SecondJumpToAnElseLabel",
     kNone,
     {{Op::Else, "L1"},
      {Op::Then},
      {Op::Stmt, "A"},
      {Op::Jump, "L2"},
      {Op::Define, "L1"},
      {Op::Stmt, "B"},
      {Op::Jump, "L2"},
      {Op::Define, "L2"}},
     "    A\nelse\t\t;; L2\n    B\nelse\t\t;;; L2\nendif\t\t; L2\n"
     "endif\t\t; L2 Force extra clausing\n",
     {.elseCount = 1},
     {{"L1", 1}, {"L2", 2}},
     "",
     {R::kStop, R::kStop}},
    {"EndOfAnIfWhoseCountersDisagree",
     [](Context& c) {
       // Role 7 does not fit the one block and one if that are open. The if is still closed and
       // the counters return to zero, with ";;;;" marking this path in the output.
       SetRole(c, "L", 7);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.indent = 1;
     },
     {{Op::Define, "L"}},
     "endif\t\t;;;; L\n",
     {}},
    {"UnsupportedIfNesting",
     [](Context& c) {
       // Three elses for one if cannot be closed. No endif is written, and openIfs and elseCount
       // fall to 0 while openBlocks and the indent stay at 1. The Head step adds nothing for a
       // label with this role.
       SetRole(c, "L", 1);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.blocks.elseCount = 3;
       c.state.indent = 1;
     },
     {{Op::Define, "L"}, {Op::Head, "L"}},
     "*** FATAL ERROR Unsupported IF nesting : L\n",
     {.openBlocks = 1, .indent = 1},
     {{"L", 1}},
     Err("Unsupported IF nesting : ", "L")},
    {"LabelLevelMatchingNoRule",
     [](Context& c) {
       // Role 5 matches neither the two blocks nor the one if, so the error is reported and the
       // nesting is left alone, except that elseCount is cleared.
       SetRole(c, "L", 5);
       c.state.blocks.openBlocks = 2;
       c.state.blocks.openIfs = 1;
       c.state.blocks.elseCount = 1;
       c.state.indent = 2;
     },
     {{Op::Define, "L"}},
     "*** FATAL ERROR in nesting If/Else/Endif : L\n",
     {.openBlocks = 2, .openIfs = 1, .indent = 2},
     {{"L", 5}},
     Err("ERROR in nesting If/Else/Endif : ", "L")},
    {"UnsupportedWhileNesting",
     [](Context& c) {
       // A first-level loop has role 1001, so 1002 is one level deeper than the single open block.
       // One wend is written for that block before the nesting error.
       SetRole(c, "L", 1002);
       c.state.blocks.openBlocks = 1;
       c.state.indent = 1;
     },
     {{Op::Jump, "L"}},
     "wend\t\t\t; L\n*** FATAL ERROR Unsupported While nesting : L\n",
     {},
     {{"L", 1002}},
     Err("Unsupported While nesting : ", "L"),
     {R::kStop}},
    {"ConditionalJumpBackToALoopWithNoLoopOpen",
     [](Context& c) {
       // The only open block is an if, so there is no loop to turn into a do. The error is the
       // same as for an open while loop, but the role stays 1001 instead of becoming 9999 and no
       // counter moves.
       SetRole(c, "L", 1001);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.indent = 1;
     },
     {{Op::Else, "L"}},
     "*** FATAL ERROR While referenced by GOTO, L\n",
     {.openBlocks = 1, .openIfs = 1, .indent = 1},
     {{"L", 1001}},
     Err("Reference to a While label need to be changed to DO UNTIL : ", "L")},
    {"LabelUnwindsTemplateBlockIfs",
     [](Context& c) {
       // The label's own endif takes the indent from 3 to 2, then unwinding the stack takes it to
       // 1. The two entries, 1 and 0, give just one bare endif between them, and the depth ends at
       // 0.
       SetRole(c, "L", 1);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.indent = 3;
       c.state.blocks.ifStack[0] = 1;
       c.state.blocks.ifStack[1] = 0;
       c.state.blocks.ifStackDepth = 2;
     },
     {{Op::Define, "L"}},
     "        endif\t\t; L\n    endif\n",
     {.indent = 1}},
    {"NegativeIfStackDepthIsRaisedToZero",
     [](Context& c) {
       // With a depth of -5 there is nothing to unwind, so only the label's own endif is written
       // and the depth is set to 0.
       SetRole(c, "L", 1);
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 1;
       c.state.indent = 1;
       c.state.blocks.ifStackDepth = -5;
     },
     {{Op::Define, "L"}},
     "endif\t\t; L\n",
     {}},
    // An if closed after the jump back already closed its loop leaves the
    // block count at -1; the next loop label still gets a loop level and
    // its loop closes normally.
    {"UnbalancedJumpsKeepLoopLevels",
     kNone,
     {{Op::Define, "L1"},
      {Op::Else, "L2"},
      {Op::Then},
      {Op::Jump, "L1"},
      {Op::Define, "L2"},
      {Op::Define, "L3"},
      {Op::Stmt, "A"},
      {Op::Jump, "L3"}},
     "while (1)\t\t; L1 : beginning of loop OR Func L1 ()\n    wend\t\t\t; L1\nwend\t\t\t; L1\n"
     "endif\t\t; L2\nwhile (1)\t\t; L3 : beginning of loop OR Func L3 ()\n    A\n"
     "wend\t\t\t; L3\n",
     {},
     {{"L1", 1001}, {"L2", 1}, {"L3", 1001}},
     "",
     {R::kStop, R::kStop}},
    // Closing everything with more ifs counted than blocks open writes one
    // closing per open block, never more.
    {"CloseAllWithInconsistentCounters",
     [](Context& c) {
       // All three counted ifs are cleared to 0 although a single endif is written.
       c.state.blocks.openBlocks = 1;
       c.state.blocks.openIfs = 3;
       c.state.indent = 1;
     },
     {{Op::CloseAll, "", '0'}},
     "endif\t\t; close all if\n\n",
     {}},
};

class LabelScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(LabelScenario, WritesLinesAndLeavesCounters) {
  const Scenario& sc = GetParam();
  testing::SystemHost host;
  Context ctx(host);
  // Must come before setup and the steps, so that everything they write ends up in memory().
  ctx.output.OpenMemory();
  sc.setup(ctx);
  std::vector<LabelDirectiveResult> results = RunSteps(ctx, sc.steps);

  EXPECT_EQ(ctx.output.memory(), Crlf(sc.output));
  EXPECT_EQ(Read(ctx), sc.after);
  // Looking a label up can add it, so this runs after the counters have been read.
  for (const auto& [name, role] : sc.roles) EXPECT_EQ(Label(ctx, name)->role.value, role) << name;
  EXPECT_EQ(ctx.log.text, sc.log);
  EXPECT_EQ(results, sc.results);
}

// The title replaces GoogleTest's numeric suffix, so a failure names its scenario.
INSTANTIATE_TEST_SUITE_P(Labels, LabelScenario, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.title);
                         });

TEST(LabelsIfStack, DepthBeyondTheStackNeverReadsPastIt) {
  testing::SystemHost host;
  Context ctx(host);
  ctx.output.OpenMemory();
  SetRole(ctx, "L", 1);
  ctx.state.blocks.openBlocks = 1;
  ctx.state.blocks.openIfs = 1;
  // Far more than the stack can hold, so unwinding has to stop at kIfStackLimit entries.
  ctx.state.blocks.ifStackDepth = 500;
  DefineLabel(ctx, *Label(ctx, "L"));
  EXPECT_EQ(ctx.state.blocks.ifStackDepth, 0);
  const std::string& out = ctx.output.memory();
  size_t endifs = 0;
  // Counts only bare endifs. The label's own closing is followed by tabs and "; L", so it does not
  // match and the total is exactly one for each stack entry.
  for (size_t at = out.find("endif\r\n"); at != std::string::npos;
       at = out.find("endif\r\n", at + 1))
    ++endifs;
  EXPECT_EQ(endifs, static_cast<size_t>(kIfStackLimit));
}

// A row gives the label's role before and after binding. openBlocks is the expected value for both
// the block and the if counter, since binding raises them together.
struct BindCase {
  const char* title;
  std::string line;
  uint32_t type;
  int roleBefore;
  bool bound;
  int roleAfter;
  int openBlocks;
};

class LabelBinding : public ::testing::TestWithParam<BindCase> {};

TEST_P(LabelBinding, TakesTheRestOfTheLine) {
  const BindCase& bc = GetParam();
  testing::SystemHost host;
  Context ctx(host);
  ctx.output.OpenMemory();
  // With 0 the label is not entered beforehand, so binding has to create it.
  if (bc.roleBefore != 0) SetRole(ctx, "Sub", bc.roleBefore);
  std::string line = bc.line;
  // Just past "Go, ", so in "Go, Sub" it points at the S. In "Go,   Sub" it points at a blank that
  // binding must skip, and in "Go, " it is already the end of the line.
  int cursor = 4;
  LabelEntry* label = BindLabelArgument(ctx, line, cursor, bc.type);
  // The rest of the line is consumed even when nothing is bound.
  EXPECT_EQ(cursor, static_cast<int>(line.size()));
  // A wrong null or non-null result stops the case here, so the check below skips only the rows
  // that expect no label.
  ASSERT_EQ(label != nullptr, bc.bound);
  if (label) {
    EXPECT_EQ(label->name, "Sub");
    EXPECT_EQ(label->role.value, bc.roleAfter);
  }
  EXPECT_EQ(ctx.state.blocks.openBlocks, bc.openBlocks);
  EXPECT_EQ(ctx.state.blocks.openIfs, bc.openBlocks);
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelBinding,
    ::testing::Values(BindCase{"Label", "Go, Sub", 1, 0, true, 0, 0},
                      BindCase{"FuncMarksAFunction", "Go, Sub", 8, 0, true, -1000, 0},
                      BindCase{"FuncKeepsAKnownRole", "Go, Sub", 8, 1001, true, 1001, 0},
                      BindCase{"ElseOpensAnIf", "Go,   Sub", 12, 0, true, 1, 1},
                      BindCase{"NameWithBlankBindsNothing", "Go, Sub x", 12, 0, false, 0, 0},
                      BindCase{"EmptyRestBindsNothing", "Go, ", 12, 0, false, 0, 0}),
    [](const ::testing::TestParamInfo<BindCase>& info) { return std::string(info.param.title); });

// "L1:x" has text after the colon: L1 is still defined and its while line written, then the line
// is rejected. "my-label:" fails on the name itself, so its head link never gets a label.
TEST(LabelsLine, BrokenLabelLinesChangeCountersButExpandNothing) {
  struct Case {
    std::string line;
    std::string name;
    std::string output;
    std::string log;
    bool target;
  };
  const Case cases[] = {
      {"L1:x", "L1",
       "while (1)\t\t; L1 : beginning of loop OR Func L1 ()\n"
       "*** INTERNAL ERROR Impossible to Convert : L1:x\n",
       Err("Illegal label definition : ", "L1"), true},
      {"my-label:", "my-label", "*** INTERNAL ERROR Impossible to Convert : my-label:\n",
       Err("Impossible to reference label : ", "my-label"), false},
  };
  for (const Case& c : cases) {
    testing::SystemHost host;
    Context ctx(host);
    ctx.output.OpenMemory();
    std::string line = c.line;
    // One past the colon: 3 for "L1:x", which is the x, and 9 for "my-label:", which is the end of
    // the line.
    int cursor = static_cast<int>(c.name.size()) + 1;
    EXPECT_EQ(ConvertLabelLine(ctx, line, cursor, c.name, true), 1) << c.line;
    EXPECT_EQ(ctx.output.memory(), Crlf(c.output)) << c.line;
    EXPECT_EQ(ctx.log.text, c.log) << c.line;
    // Only the head and its slot: no terminator for a broken label line.
    ASSERT_EQ(ctx.chain.links.size(), 2u) << c.line;
    EXPECT_EQ(ctx.chain.links[0].kind, kLinkLabel);
    EXPECT_EQ(std::holds_alternative<LabelEntry*>(ctx.chain.links[0].target), c.target);
  }
}

TEST(LabelsLine, GoodLabelLineWithSourceCommentAndTrace) {
  testing::SystemHost host;
  Context ctx(host);
  ctx.output.OpenMemory();
  ctx.options.insertSource = true;
  ctx.options.traceDefinitions = true;
  // Shows up in the source comment as "; 7 : L1:", which is written before the label's own line.
  ctx.log.lineNumber = 7;
  std::string line = "L1:";
  int cursor = 3;
  EXPECT_EQ(ConvertLabelLine(ctx, line, cursor, "L1", true), 0);
  EXPECT_EQ(ctx.output.memory(),
            Crlf("\t\t\t; 7 : L1:\nwhile (1)\t\t; L1 : beginning of loop OR Func L1 ()\n"));
  EXPECT_EQ(ctx.log.text, "\t\tLabel : L1\r\n");
  // Head, slot and terminator; a broken label line stops after the first two.
  ASSERT_EQ(ctx.chain.links.size(), 3u);
  EXPECT_EQ(ctx.chain.links[2].kind, kLinkEnd);
  EXPECT_EQ(Label(ctx, "L1")->role, Role::LoopLevel(1));
}

// The mixed script (a main part, subroutines called before their definition,
// nested ifs with else branches, a do loop and a while loop) converts into
// balanced blocks; its fixture checks the text, this checks the structure.
TEST(LabelsMixedScript, ConvertsIntoBalancedBlocks) {
  // The text checked is the fixture's stored expected output, read from disk; no conversion runs
  // in this test.
  std::string script;
  ASSERT_TRUE(testing::ReadTextFile(
      std::string(YARSHIFT_SOURCE_DIR) + "/tests/e2e/label_mixed/expected/script.ya3", script));
  // The options keep only a pointer to this set, so it must outlive the CheckStructure call.
  const std::set<std::string> known = {"say"};
  StructureCheckOptions options;
  options.errorLines = true;
  options.knownFunctions = &known;
  // An empty description means no problems, and comparing text makes a failure print what was
  // found.
  EXPECT_EQ(DescribeProblems(CheckStructure(script, options)), "");
}

}  // namespace
}  // namespace yarshift
