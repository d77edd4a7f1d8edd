// The flow harness (tests/flow): its interpreters agree with each other on
// what is known to be right, catch what is known to be wrong, and the
// converter's outputs are run against their scripts.
#include "flow/flow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "app/memory_run.h"
#include "app/run_control.h"
#include "e2e_support.h"
#include "flow/check.h"
#include "flow/generator.h"
#include "flow/measure.h"
#include "flow/v2_flow.h"
#include "flow/v3_flow.h"

namespace yarshift::flow {
namespace {

namespace fs = std::filesystem;

const fs::path kFlow = fs::path(YARSHIFT_SOURCE_DIR) / "tests" / "flow";

TEST(FlowInterpreters, ScriptRunsWithFixedAnswers) {
  struct Case {
    const char* script;
    std::vector<bool> answers;  // of the test with key __cmp(t,1)
    std::vector<std::string> events;
  } cases[] = {
      // a loop left when the test fails; Repeat runs its command each time
      {"top:\nRepeat, 2, Say, a\nIfEq, t, 1, Jump, top\nSay, b\n",
       {true, false},
       {"a", "a", "a", "a", "b", "end"}},
      // Call and Return, Quit with its code, a test of command form
      {"Call, S\nIfEq, t, 1, Quit, 3\nSay, no\nQuit\nS:\nSay, in\nReturn\n",
       {true},
       {"in", "end 3"}},
      // Notice takes the next line, a label word is no statement
      {"Notice\nSay, hidden\nIfEq, t, 1, Call, S\nSay, x\nQuit\nS:\nSay, s\nReturn\n",
       {false},
       {"x", "end"}},
  };
  for (const Case& c : cases) {
    Answers answers;
    answers.fixed["__cmp(t,1)"] = c.answers;
    Trace trace = RunV2(ReadV2(c.script), answers, Limits());
    EXPECT_EQ(trace.end, RunEnd::kEnded) << c.script;
    EXPECT_EQ(trace.events, c.events) << c.script;
  }
}

TEST(FlowInterpreters, EndlessLoopsAreBoundedOnBothSides) {
  std::string script = "top:\nSay, a\nJump, top\n";
  std::string output = "while (1)\n    ShowMessage(0, @ScriptName, 'a')\nwend\n";
  EXPECT_TRUE(CheckFlow(script, output, 1).equivalent);
  // a silent loop in the output where the script ends is a difference
  EXPECT_FALSE(
      CheckFlow("Say, a\n", "ShowMessage(0, @ScriptName, 'a')\nwhile (1)\nwend\n", 1).equivalent);
}

TEST(FlowInterpreters, OutputsThatCannotRunAreDifferences) {
  struct Case {
    const char* output;
    const char* why;
  } cases[] = {
      {"if (__cmp($t, 1) <> 0) then\n    ShowMessage(0, @ScriptName, 'a')\n", "if is never closed"},
      {"ShowMessage(0, @ScriptName, 'a')\nwend\n", "wend without its block"},
      {"while (1)\nFunc f ( )\nEndFunc\nwend\n", "Func inside a block"},
      {"if __cmp($t, 1) <> 0 then exitloop 2\n", "a jump out of several loops"},
      {"if $__go = 1 then\nendif\n", "a condition the harness cannot evaluate"},
  };
  for (const Case& c : cases) {
    FlowVerdict verdict = CheckFlow("IfEq, t, 1, Jump, x\nSay, a\nx:\n", c.output, 1);
    EXPECT_FALSE(verdict.equivalent) << c.output;
    EXPECT_NE(verdict.difference.find(c.why), std::string::npos) << verdict.difference;
  }
}

// Every pattern has a hand-written output that does what the script does,
// as a structurer could write it.
TEST(FlowHarness, HandWrittenOutputsOfThePatternsAgree) {
  int pairs = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kFlow / "patterns")) {
    fs::path output = kFlow / "correct" / entry.path().filename().replace_extension(".ya3");
    ASSERT_TRUE(fs::exists(output)) << "no correct output for " << entry.path();
    FlowVerdict verdict = CheckFlow(ReadFile(entry.path()), ReadFile(output), 7, 16);
    EXPECT_TRUE(verdict.equivalent) << output << ": " << verdict.difference;
    EXPECT_TRUE(verdict.balanced) << output;
    ++pairs;
  }
  EXPECT_GE(pairs, 13);
}

// Each change makes a correct output wrong in a way a structurer could.
TEST(FlowHarness, WrongOutputsOfThePatternsAreCaught) {
  struct Mutation {
    const char* pattern;
    const char* from;
    const char* to;
  } mutations[] = {
      {"error_exits_at_end", "exit 3", "exit 2"},
      {"code_after_then_jump", "'yes') <> 0)", "'yes') = 0)"},
      {"skip_test_as_continue", "then continueloop", "then exitloop"},
      {"menu_dispatched_by_jumps", "'adding')\n        continueloop", "'adding')"},
      {"loop_left_from_two_levels", "    if $__go = 1 then exitloop\n", ""},
      {"retry_leaves_further_down", "$__go = 1\n        exitloop", "exitloop"},
      {"unnamed_label_in_loop", "3) >= 0)", "3) > 0)"},
      {"subroutine_retries_itself", "until (ProcFound('server.exe') <> 0)",
       "until (ProcFound('server.exe') <> 0) and (ProcFound('server.exe') <> 0)"},
      {"shared_error_exit", "exit 9", "return"},
      {"jump_back_into_if", "    $__go = 0\nwend", "wend"},
      {"state_machine", "until (ProcFound('worker.exe') = 0)",
       "until (ProcFound('worker.exe') <> 0)"},
      {"several_jumps_back", "while (1)", "do"},
      {"quit_in_test_before_label", "exit 1", "exit"},
  };
  for (const Mutation& m : mutations) {
    std::string script = ReadFile(kFlow / "patterns" / (std::string(m.pattern) + ".yar"));
    std::string output = ReadFile(kFlow / "correct" / (std::string(m.pattern) + ".ya3"));
    size_t at = output.find(m.from);
    ASSERT_NE(at, std::string::npos) << m.pattern << ": " << m.from;
    output.replace(at, std::string(m.from).size(), m.to);
    if (std::string(m.pattern) ==
        "several_jumps_back")  // do ... until: continueloop runs the until test
      output.replace(output.find("wend"), 4, "until (WinIsActive('Setup', '') <> 0)");
    EXPECT_FALSE(CheckFlow(script, output, 7, 48).equivalent) << m.pattern << ": " << m.to;
  }
}

// Scripts without jumps are converted right today: the interpreters must
// agree on every one of them, in both modes.
TEST(FlowHarness, ScriptsWithoutJumpsAgreeWithTheirConversions) {
  testing::TempFolder work;
  std::vector<fs::path> scripts;
  for (int i = 0; i < 60; ++i) {
    SeededRandom random(Mix(23) + static_cast<uint64_t>(i));
    scripts.push_back(fs::path(work.path()) / ("s" + std::to_string(i) + ".yar"));
    WriteFile(scripts.back(), GenerateShapes(random, {Shape::kStraight, Shape::kStraight}).text);
  }
  for (const std::vector<std::string>& switches :
       {std::vector<std::string>{"/Q", "/X"}, std::vector<std::string>{"/Q", "/X", "/1"}}) {
    std::vector<ConversionResult> results =
        ConvertAndCheckAll(YARSHIFT_BINARY, scripts, switches, 5, 8);
    for (size_t i = 0; i < scripts.size(); ++i) {
      EXPECT_EQ(results[i].status, 0) << scripts[i] << " " << switches.back();
      EXPECT_EQ(results[i].outcome, Outcome::kClean)
          << scripts[i] << " " << switches.back() << ": " << results[i].difference << "\n"
          << ReadFile(scripts[i]);
    }
  }
}

// Converts every script in memory as the program does with /Q /X (and /1
// when `single`), on eight threads sharing the shipped definitions, and
// runs each side by side with its output (answers from seed + i).
std::vector<ConversionResult> ConvertInMemoryAndCheck(const std::vector<fs::path>& scripts,
                                                      bool single, uint64_t seed) {
  const std::string shipped = (fs::path(YARSHIFT_SOURCE_DIR) / "data" / "Yarshift.dat").string();
  testing::SystemHost host;
  Context loaded(host);
  if (LoadContextDefinitions(loaded, shipped) != 0) return {};
  Options options;
  options.phase = single ? Phase::kSingle : Phase::kTwoPhases;
  options.quitWhenDone = true;
  options.neutralHeader = true;
  std::vector<ConversionResult> results(scripts.size());
  std::atomic<size_t> next{0};
  auto convert = [&] {
    testing::SystemHost own;
    for (size_t i = next++; i < scripts.size(); i = next++) {
      MessageLog log;
      MemoryConversion conversion = ConvertInMemory(
          own, loaded.definitions, options, scripts[i].string(),
          [&](Context& each, bool) { each.definitionsPath = shipped; }, log);
      ConversionResult& result = results[i];
      if (conversion.status != 0) continue;  // kFailed
      FlowVerdict verdict = CheckFlow(ReadFile(scripts[i]), conversion.output, seed + i);
      result.outcome = Classify(conversion.needsChecking, verdict);
      result.helpers = verdict.helpers;
      result.difference =
          verdict.balanced ? verdict.difference : "unbalanced: " + verdict.difference;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; ++t) pool.emplace_back(convert);
  for (std::thread& thread : pool) thread.join();
  return results;
}

// The differential run: generated scripts and the patterns through the
// converter in both modes, in memory. What it demands is kGeneratedDemand;
// it always demands that the harness itself holds (every generated script
// runs) and that every conversion ends.
TEST(FlowHarness, GeneratedScriptsThroughTheConverter) {
  testing::TempFolder work;
  std::vector<fs::path> scripts;
  for (int i = 0; i < 3000; ++i) {
    SeededRandom random(Mix(2026) + static_cast<uint64_t>(i));
    scripts.push_back(fs::path(work.path()) / ("g" + std::to_string(i) + ".yar"));
    std::string text = GenerateScript(random).text;
    WriteFile(scripts.back(), text);
    Trace trace = RunV2(ReadV2(text), Answers(), Limits());
    ASSERT_NE(trace.end, RunEnd::kError) << trace.error << "\n" << text;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(kFlow / "patterns")) {
    scripts.push_back(fs::path(work.path()) / entry.path().filename());
    fs::copy_file(entry.path(), scripts.back());
  }
  for (bool single : {false, true}) {
    std::vector<ConversionResult> results = ConvertInMemoryAndCheck(scripts, single, 11);
    ASSERT_EQ(results.size(), scripts.size()) << "the shipped definitions do not load";
    int counts[4] = {};
    for (size_t i = 0; i < scripts.size(); ++i) {
      const ConversionResult& result = results[i];
      ++counts[static_cast<int>(result.outcome)];
      EXPECT_TRUE(Meets(result.outcome, kGeneratedDemand))
          << scripts[i].filename().string() << (single ? " /1: " : ": ")
          << OutcomeName(result.outcome) << ": " << result.difference;
    }
    std::cout << "[ flow     ] " << (single ? "/1" : "default") << ": " << scripts.size()
              << " scripts, " << counts[0] << " clean, " << counts[1] << " marked, " << counts[2]
              << " wrong with exit 0, " << counts[3] << " failed\n";
  }
}

}  // namespace
}  // namespace yarshift::flow
