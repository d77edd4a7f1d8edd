/*
 * Checks the comparison of a script's control flow with that of the output converted from it.
 * Script lines are selected one by one and built into a FlowGraph, output lines are read one by
 * one into an OutputFlow, and CompareFlow then gives a verdict with a detail text. Nothing is
 * converted here: each case spells out its output by hand, together with the script line behind
 * each output line, so wrong outputs can be tried as easily as right ones. Two parameterised
 * suites share these helpers but load different definitions, since the definitions decide how a
 * script line is read. Each suite must load its definitions before a graph can be built.
 */
#include "convert/flow_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace yarshift {
namespace {

// Built from the source directory, so the tests do not depend on the working directory. The file
// belongs to an end-to-end case: editing its statements can change verdicts here too.
const std::string kDefinitions = (std::filesystem::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e" /
                                  "flow_menu_dispatch" / "Yarshift.dat")
                                     .string();

// An output line: the script line whose conversion wrote it (0: none), and
// its text.
using Written = std::pair<int32_t, std::string>;

// One script, one hand-written output and the verdict expected for the pair. Both suites use it.
struct FlowCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique within its suite.
  const char* name;
  std::vector<std::string> script;
  std::vector<Written> output;
  // A script line, counted from 1, and whether its written condition being true means that the
  // jump is taken. For "IfEq, a, 1, Jump, L" written as "__cmp($a, 1) <> 0" the flag is false,
  // because the condition holds when a is not 1 and the script does not jump.
  std::vector<ConditionNote> notes;
  bool differs;
};

// Selects each line on its own, so that selections[i] belongs to script[i]; BuildFlowGraph
// receives the two lists side by side.
FlowGraph GraphOf(const Definitions& definitions, const std::vector<std::string>& script) {
  std::vector<LineSelection> selections;
  for (const std::string& line : script) selections.push_back(SelectLine(definitions, line, 0));
  return BuildFlowGraph(script, selections, &definitions);
}

// Takes the definitions as a parameter so that both fixtures can use it, each with its own set.
FlowDifference CompareWith(const Definitions& definitions, const FlowCase& c) {
  const FlowGraph graph = GraphOf(definitions, c.script);
  OutputFlow flow;
  std::vector<int32_t> origins;
  for (size_t i = 0; i < c.output.size(); ++i) {
    // An output line may add nothing to flow.lines. Comparing the size before and after gives an
    // origin only to lines that were added, so origins[k] stays the script line behind
    // flow.lines[k]. Pushing an origin for every output line would shift all later ones. This
    // relies on one call adding at most one entry.
    const size_t before = flow.lines.size();
    ReadOutputLine(flow, c.output[i].second, static_cast<int32_t>(i + 1));
    if (flow.lines.size() > before) origins.push_back(c.output[i].first);
  }
  return CompareFlow(graph, flow, origins, c.notes);
}

// Runs the cases whose tests jump, along with plain loops, calls and returns.
class FlowCheckTest : public ::testing::TestWithParam<FlowCase> {
 protected:
  // Runs once, before the first test of the suite. ASSERT_EQ returns from the function on failure,
  // which is why this has to return void.
  static void SetUpTestSuite() {
    MessageLog log;
    testing::SystemHost files;
    ASSERT_EQ(LoadDefinitions(files, definitions_, log, false, kDefinitions), 0);
  }

  static FlowDifference Compare(const FlowCase& c) { return CompareWith(definitions_, c); }

  // Static because the suite's set-up is static and googletest creates a new fixture object for
  // each test; a plain member would be lost between them.
  static Definitions definitions_;
};

Definitions FlowCheckTest::definitions_;

TEST_P(FlowCheckTest, TellsWhetherTheOutputDoesWhatTheScriptDoes) {
  const FlowCase& c = GetParam();
  const FlowDifference difference = Compare(c);
  EXPECT_EQ(difference.differs, c.differs) << difference.detail;
  // A reported difference must also say what it is, as the detail is the text shown when a verdict
  // is unexpected.
  if (c.differs) {
    EXPECT_FALSE(difference.detail.empty());
  }
}

const std::vector<std::string> kIfScript = {"IfEq, a, 1, Jump, L", "Say, x", "L:", "Say, y"};
// The inverse of the script's test: true when the jump is not taken, so the skipped lines can
// stand inside the if.
const std::string kIfLine = "if (__cmp($a, 1) <> 0) then";
// Never ends, so an output that leaves the loop is wrong even though it says x once.
const std::vector<std::string> kLoopScript = {"L:", "Say, x", "Jump, L"};
const std::vector<std::string> kCallScript = {"Call, F", "Quit", "F:", "Say, x", "Return"};

// Most wrong cases change one thing in a correct output. if_of_the_other_outcome has the same
// condition and blocks as if_kept, and only the note's flag is turned, so the verdict has to
// follow the note. In helper_variable_kept, a = 1 sets $__go to 1, which skips x, and the reset
// follows; a = 2 leaves it 0 and x is said. The wrong guard accepts both 0 and 1, so x would be
// said for a = 1 as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlowCheckTest,
    ::testing::Values(
        FlowCase{"if_kept",
                 kIfScript,
                 {{1, kIfLine}, {2, "    Say('x')"}, {3, "endif\t\t; L"}, {4, "Say('y')"}},
                 {{1, false}},
                 false},
        // The block after "then" would run when the jump is taken.
        FlowCase{"if_of_the_other_outcome",
                 kIfScript,
                 {{1, kIfLine}, {2, "    Say('x')"}, {3, "endif"}, {4, "Say('y')"}},
                 {{1, true}},
                 true},
        FlowCase{"skipped_line_after_the_if",
                 kIfScript,
                 {{1, kIfLine}, {3, "endif"}, {2, "Say('x')"}, {4, "Say('y')"}},
                 {{1, false}},
                 true},
        FlowCase{"loop_kept",
                 kLoopScript,
                 {{1, "while (1)\t\t; L"}, {2, "    Say('x')"}, {3, "wend\t\t; L"}},
                 {},
                 false},
        FlowCase{"loop_left",
                 kLoopScript,
                 {{1, "while (1)"}, {2, "    Say('x')"}, {3, "    exitloop"}, {3, "wend"}},
                 {},
                 true},
        FlowCase{
            "do_loop_kept",
            {"L:", "Say, x", "IfLt, i, 3, Jump, L", "Say, y"},
            {{1, "do"}, {2, "    Say('x')"}, {3, "until (__cmp($i, 3) >= 0)"}, {4, "Say('y')"}},
            {{3, false}},
            false},
        FlowCase{"helper_variable_kept",
                 kIfScript,
                 {{0, "$__go = 0"},
                  {1, "if (__cmp($a, 1) <> 0) = 0 then"},
                  {0, "    $__go = 1"},
                  {0, "endif"},
                  {0, "if $__go = 0 then"},
                  {2, "    Say('x')"},
                  {0, "endif"},
                  {0, "if $__go = 1 then $__go = 0"},
                  {4, "Say('y')"}},
                 {{1, true}},
                 false},
        FlowCase{"helper_variable_guard_of_the_wrong_value",
                 kIfScript,
                 {{0, "$__go = 0"},
                  {1, "if (__cmp($a, 1) <> 0) = 0 then"},
                  {0, "    $__go = 1"},
                  {0, "endif"},
                  {0, "if $__go = 0 or $__go = 1 then"},
                  {2, "    Say('x')"},
                  {0, "endif"},
                  {4, "Say('y')"}},
                 {{1, true}},
                 true},
        FlowCase{"function_kept",
                 kCallScript,
                 {{1, "F ( )"},
                  {2, "exit"},
                  {3, "Func F ( )"},
                  {4, "    Say('x')"},
                  {5, "    return"},
                  {5, "EndFunc\t\t; F"}},
                 {},
                 false},
        FlowCase{"function_not_written", kCallScript, {{1, "F ( )"}, {2, "exit"}}, {}, true},
        FlowCase{
            "function_falls_off_the_end_of_the_script",
            {"Call, F", "Quit", "F:", "Say, x"},
            {{1, "F ( )"}, {2, "exit"}, {3, "Func F ( )"}, {4, "    Say('x')"}, {4, "EndFunc"}},
            {},
            true},
        // A Return with no Call to go back to ends the script; the one
        // line is a return in the function and an end in the main part.
        FlowCase{"return_in_the_main_part_ends_the_script",
                 {"Call, F", "F:", "Say, x", "Return"},
                 {{1, "F ( )"},
                  {3, "Say('x')"},
                  {4, "exit\t\t; return"},
                  {2, "Func F ( )"},
                  {3, "    Say('x')"},
                  {4, "    return"},
                  {4, "EndFunc\t\t; F"}},
                 {},
                 false},
        FlowCase{"return_written_in_the_main_part",
                 {"Say, x", "Return"},
                 {{1, "Say('x')"}, {2, "return"}},
                 {},
                 true},
        FlowCase{
            "endless_loops_alike", {"L:", "Jump, L"}, {{1, "while (1)"}, {2, "wend"}}, {}, false},
        FlowCase{
            "block_never_closed", kIfScript, {{1, kIfLine}, {2, "Say('x')"}}, {{1, false}}, true}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

// Tests that nest a statement: in the command form (an if block around the
// nested statement) and in the call form (the call on the test's line).
const std::string kNestedDefinitions =
    (std::filesystem::path(YARSHIFT_SOURCE_DIR) / "tests" / "flow" / "nested.dat").string();

// Same set-up as the first fixture, with definitions whose tests carry a whole statement instead
// of only a jump.
class NestedFlowCheckTest : public ::testing::TestWithParam<FlowCase> {
 protected:
  static void SetUpTestSuite() {
    MessageLog log;
    testing::SystemHost files;
    ASSERT_EQ(LoadDefinitions(files, definitions_, log, false, kNestedDefinitions), 0);
  }
  static Definitions definitions_;
};

Definitions NestedFlowCheckTest::definitions_;

TEST_F(NestedFlowCheckTest, ATestIsModelledByWhatItsNestedStatementDoes) {
  const FlowGraph graph = GraphOf(
      definitions_, {"IfEq, a, 1, Return", "IfEq, a, 2, Quit", "IfEq, a, 3, Call, F",
                     "IfNe, a, 4, Call, G", "IfEq, a, 5, Say, x", "Repeat, 2, Return",
                     "IfEq, a, 6, IfEq, b, 7, Quit", "Quit", "F:", "Return", "G:", "Return"});
  // Expected kinds of the first eight lines. A test gets a kind of its own when it directly nests
  // a Return, Quit or Call; a nested Say, a Repeat, or a test inside a test stays a plain
  // statement, even with a Quit at its core.
  const std::vector<FlowLineKind> kinds = {FlowLineKind::kTestReturn, FlowLineKind::kTestExit,
                                           FlowLineKind::kTestCall,   FlowLineKind::kTestCall,
                                           FlowLineKind::kStatement,  FlowLineKind::kStatement,
                                           FlowLineKind::kStatement,  FlowLineKind::kExit};
  for (size_t i = 0; i < kinds.size(); ++i) {
    EXPECT_EQ(graph.lines[i].kind, kinds[i]) << "line " << i + 1;
  }
  EXPECT_EQ(graph.labels[static_cast<size_t>(graph.lines[2].label)], "F");
  EXPECT_EQ(graph.labels[static_cast<size_t>(graph.lines[3].label)], "G");
  // F and G are called only from inside tests, so both must be found through those nested calls.
  ASSERT_EQ(graph.functions.size(), 2u);
  // The test's end is inside its own if: the blocks stay as the jumps cut them.
  EXPECT_EQ(graph.blocks.front().end, FlowEnd::kExit);
  // Counted from 0, so this is the eighth line, the plain Quit: none of the seven tests before it
  // ends the block.
  EXPECT_EQ(graph.blocks.front().lastLine, 7);
}

// These cases carry no notes, so the verdict rests on where the nested statement is written. An
// exit after "then" agrees with the script; the same exit after "else" does not.
TEST_P(NestedFlowCheckTest, ReadsTheNestedStatementAgainstItsTest) {
  const FlowCase& c = GetParam();
  const FlowDifference difference = CompareWith(definitions_, c);
  EXPECT_EQ(difference.differs, c.differs) << difference.detail;
}

// True when a is 1, which is when IfEq runs its statement. This is the opposite sense of kIfLine,
// whose block holds what a jump skips.
const std::string kNestedIf = "if __cmp($a, 1) = 0 then";
const std::vector<std::string> kNestedQuit = {"IfEq, a, 1, Quit", "Say, x"};
const std::vector<std::string> kNestedReturn = {"IfEq, a, 1, Return", "Say, x"};
const std::vector<std::string> kSubReturn = {"Call, F", "Quit",  "F:", "IfEq, a, 1, Return",
                                             "Say, x",  "Return"};
const std::vector<std::string> kNestedCall = {"IfEq, a, 1, Call, F", "Quit", "F:", "Say, x",
                                              "Return"};
// Uses IfNe, whose conversion puts the call on the line of the if, where kNestedCall's IfEq opens
// a block around it.
const std::vector<std::string> kLineCall = {"IfNe, a, 1, Call, F", "Quit", "F:", "Say, x",
                                            "Return"};
const std::vector<Written> kFunctionF = {
    {3, "Func F ( )"}, {4, "    Say('x')"}, {5, "    return"}, {5, "EndFunc"}};

// Appends the tail after the head, so the function follows the main part's exit. The head is taken
// by value, which leaves shared lists such as kFunctionF unchanged.
std::vector<Written> With(std::vector<Written> head, const std::vector<Written>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Each kept form is paired with outputs that lose, move or replace the nested statement.
// call_made_unconditional drops the if, so F would run for a = 2 too;
// call_on_the_line_with_no_function keeps the call but never writes F.
INSTANTIATE_TEST_SUITE_P(
    Cases, NestedFlowCheckTest,
    ::testing::Values(
        FlowCase{"exit_kept",
                 kNestedQuit,
                 {{1, kNestedIf}, {1, "    exit"}, {1, "endif"}, {2, "Say('x')"}},
                 {},
                 false},
        FlowCase{
            "exit_lost", kNestedQuit, {{1, kNestedIf}, {1, "endif"}, {2, "Say('x')"}}, {}, true},
        FlowCase{"exit_after_the_if",
                 kNestedQuit,
                 {{1, kNestedIf}, {1, "endif"}, {1, "exit"}, {2, "Say('x')"}},
                 {},
                 true},
        FlowCase{"exit_in_an_else",
                 kNestedQuit,
                 {{1, kNestedIf}, {1, "else"}, {1, "    exit"}, {1, "endif"}, {2, "Say('x')"}},
                 {},
                 true},
        // A Return the main part reaches ends the script.
        FlowCase{"main_level_return_kept",
                 kNestedReturn,
                 {{1, kNestedIf}, {1, "    exit\t\t; return"}, {1, "endif"}, {2, "Say('x')"}},
                 {},
                 false},
        FlowCase{"main_level_return_written_as_return",
                 kNestedReturn,
                 {{1, kNestedIf}, {1, "    return"}, {1, "endif"}, {2, "Say('x')"}},
                 {},
                 true},
        FlowCase{"return_kept",
                 kSubReturn,
                 {{1, "F ( )"},
                  {2, "exit"},
                  {3, "Func F ( )"},
                  {4, "    " + kNestedIf},
                  {4, "        return"},
                  {4, "    endif"},
                  {5, "    Say('x')"},
                  {6, "    return"},
                  {6, "EndFunc"}},
                 {},
                 false},
        FlowCase{"return_on_the_line_kept",
                 kSubReturn,
                 {{1, "F ( )"},
                  {2, "exit"},
                  {3, "Func F ( )"},
                  {4, "    " + kNestedIf + " return"},
                  {5, "    Say('x')"},
                  {6, "    return"},
                  {6, "EndFunc"}},
                 {},
                 false},
        FlowCase{"return_written_as_exit",
                 kSubReturn,
                 {{1, "F ( )"},
                  {2, "exit"},
                  {3, "Func F ( )"},
                  {4, "    " + kNestedIf},
                  {4, "        exit"},
                  {4, "    endif"},
                  {5, "    Say('x')"},
                  {6, "    return"},
                  {6, "EndFunc"}},
                 {},
                 true},
        FlowCase{"call_kept",
                 kNestedCall,
                 With({{1, kNestedIf}, {1, "    F ( )"}, {1, "endif"}, {2, "exit"}}, kFunctionF),
                 {},
                 false},
        FlowCase{"call_made_unconditional",
                 kNestedCall,
                 With({{1, "F ( )"}, {2, "exit"}}, kFunctionF),
                 {},
                 true},
        FlowCase{"call_on_the_line_kept",
                 kLineCall,
                 With({{1, "if __cmp($a, 1) <> 0 then F ( )"}, {2, "exit"}}, kFunctionF),
                 {},
                 false},
        FlowCase{"call_on_the_line_with_no_function",
                 kLineCall,
                 {{1, "if __cmp($a, 1) <> 0 then F ( )"}, {2, "exit"}},
                 {},
                 true}),
    [](const ::testing::TestParamInfo<FlowCase>& info) { return info.param.name; });

}  // namespace
}  // namespace yarshift
