// The version-2 side of the flow harness: a script read into its flow
// statements (labels, Jump, the three forms of every test, Call, Return,
// Quit, Repeat, Say) and run with given answers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "flow/flow.h"

namespace yarshift::flow {

enum class V2Op { kLabel, kSay, kJump, kCall, kReturn, kQuit, kTest, kRepeat, kOther };

struct V2Step {
  V2Op op = V2Op::kOther;
  int line = 0;
  std::string text;  // Say: the text; Jump, Call: the label; Quit: the code
  std::string key;   // test: its key
  TestKind kind = TestKind::kEq;
  int count = 0;     // Repeat: the count
  int command = -1;  // test of command form, Repeat: index in `nested`
};

struct V2Script {
  std::vector<V2Step> steps;
  std::vector<V2Step> nested;            // commands of tests and of Repeat
  std::map<std::string, size_t> labels;  // lower-case name -> step
  TestTable tests;
  std::vector<std::string> duplicateKeys;  // keys that two test lines share
};

// Reads a script; never fails (a line it does not know does nothing).
V2Script ReadV2(const std::string& text);

// Runs the script from its first line.
Trace RunV2(const V2Script& script, const Answers& answers, const Limits& limits);

}  // namespace yarshift::flow
