#include "convert/flow_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"

namespace yarshift {
namespace {

const std::string kDefinitions = (std::filesystem::path(YARSHIFT_SOURCE_DIR) / "tests" / "e2e" /
                                  "flow_menu_dispatch" / "Yarshift.dat")
                                     .string();

// An output line: the script line whose conversion wrote it (0: none), and
// its text.
using Written = std::pair<int32_t, std::string>;

struct FlowCase {
  const char* name;
  std::vector<std::string> script;
  std::vector<Written> output;
  std::vector<ConditionNote> notes;
  bool differs;
};

class FlowCheckTest : public ::testing::TestWithParam<FlowCase> {
 protected:
  static void SetUpTestSuite() {
    MessageLog log;
    testing::SystemHost files;
    ASSERT_EQ(LoadDefinitions(files, definitions_, log, false, kDefinitions), 0);
  }

  static FlowDifference Compare(const FlowCase& c) {
    std::vector<LineSelection> selections;
    for (const std::string& line : c.script)
      selections.push_back(SelectLine(definitions_, line, 0));
    const FlowGraph graph = BuildFlowGraph(c.script, selections);
    OutputFlow flow;
    std::vector<int32_t> origins;
    for (size_t i = 0; i < c.output.size(); ++i) {
      const size_t before = flow.lines.size();
      ReadOutputLine(flow, c.output[i].second, static_cast<int32_t>(i + 1));
      if (flow.lines.size() > before) origins.push_back(c.output[i].first);
    }
    return CompareFlow(graph, flow, origins, c.notes);
  }

  static Definitions definitions_;
};

Definitions FlowCheckTest::definitions_;

TEST_P(FlowCheckTest, TellsWhetherTheOutputDoesWhatTheScriptDoes) {
  const FlowCase& c = GetParam();
  const FlowDifference difference = Compare(c);
  EXPECT_EQ(difference.differs, c.differs) << difference.detail;
  if (c.differs) {
    EXPECT_FALSE(difference.detail.empty());
  }
}

const std::vector<std::string> kIfScript = {"IfEq, a, 1, Jump, L", "Say, x", "L:", "Say, y"};
const std::string kIfLine = "if (__cmp($a, 1) <> 0) then";
const std::vector<std::string> kLoopScript = {"L:", "Say, x", "Jump, L"};
const std::vector<std::string> kCallScript = {"Call, F", "Quit", "F:", "Say, x", "Return"};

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

}  // namespace
}  // namespace yarshift
