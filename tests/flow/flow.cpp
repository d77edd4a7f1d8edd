/*
 * Holds what both interpreters share: text helpers, the table of tests, repeatable answers, and
 * the record of a run with its comparison. An answer depends only on the seed, the test's key and
 * its occurrence, so script and output get the same one however differently they are laid out.
 * Runs write events through RunRecord, and CompareTraces returns an empty string when two of them
 * agree.
 */
#include "flow/flow.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace yarshift::flow {
std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast is needed because std::tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string Trim(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r");
  // Text of blanks alone has no last character to find, so it returns before the length is
  // computed.
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

namespace {

struct TestName {
  const char* name;
  TestKind kind;
  int operands;
};

constexpr TestName kTests[] = {
    {"ifeq", TestKind::kEq, 2},           {"ifne", TestKind::kNe, 2},
    {"ifgt", TestKind::kGt, 2},           {"ifge", TestKind::kGe, 2},
    {"iflt", TestKind::kLt, 2},           {"ifle", TestKind::kLe, 2},
    {"iffile", TestKind::kFile, 1},       {"ifnofile", TestKind::kNoFile, 1},
    {"ifprocess", TestKind::kProcess, 1}, {"ifnoprocess", TestKind::kNoProcess, 1},
    {"ifwindow", TestKind::kWindow, 2},   {"ifnowindow", TestKind::kNoWindow, 2},
    {"ifactive", TestKind::kActive, 2},   {"ifnotactive", TestKind::kNotActive, 2},
};

}  // namespace

// Returns -1 for a name that is no test and then leaves kind untouched; kind may be null.
int TestOperands(std::string_view name, TestKind* kind) {
  std::string lower = Lower(name);
  for (const TestName& test : kTests) {
    if (lower != test.name) continue;
    if (kind) *kind = test.kind;
    return test.operands;
  }
  return -1;
}

// Comparisons give a value whose sign fits the answer: a kGe that fails yields -1, a kLe that
// fails yields 1. The negated tests yield 0 when they hold.
long long AtomValue(TestKind kind, bool holds) {
  switch (kind) {
    case TestKind::kEq:
      return holds ? 0 : 1;
    case TestKind::kNe:
      return holds ? 1 : 0;
    case TestKind::kGt:
      return holds ? 1 : 0;
    case TestKind::kGe:
      return holds ? 0 : -1;
    case TestKind::kLt:
      return holds ? -1 : 0;
    case TestKind::kLe:
      return holds ? 0 : 1;
    case TestKind::kFile:
    case TestKind::kProcess:
    case TestKind::kWindow:
    case TestKind::kActive:
      return holds ? 1 : 0;
    case TestKind::kNoFile:
    case TestKind::kNoProcess:
    case TestKind::kNoWindow:
    case TestKind::kNotActive:
      return holds ? 0 : 1;
  }
  return 0;
}

// Drops blanks, sigils and quotes and ignores case, so "$A, 'b'" and "a,B" both become "a,b".
std::string NormalizeKey(std::string_view call) {
  std::string out;
  for (char c : call) {
    if (c == ' ' || c == '\t' || c == '$' || c == '%' || c == '\'' || c == '"') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

uint64_t Mix(uint64_t value) {
  // Adding first keeps an input of 0 from staying 0.
  value += 0x9e3779b97f4a7c15ULL;
  value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
  value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
  return value ^ (value >> 31);
}

bool Holds(const Answers& answers, const std::string& key, int occurrence) {
  auto fixed = answers.fixed.find(key);
  // Fixed answers serve the first occurrences; once the list is used up, the seeded ones take
  // over.
  if (fixed != answers.fixed.end() && occurrence < static_cast<int>(fixed->second.size()))
    return fixed->second[occurrence];
  uint64_t hash = 1469598103934665603ULL;
  for (char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  uint64_t value = Mix(answers.seed ^ Mix(hash ^ Mix(static_cast<uint64_t>(occurrence))));
  // With 25 percent the remainders 0 to 24 hold; 0 percent never holds and 100 always does.
  return static_cast<int>(value % 100) < answers.holdsPercent;
}

// The result lies between 0 and bound - 1, so bound must not be 0.
uint32_t SeededRandom::Below(uint32_t bound) {
  state_ = Mix(state_);
  return static_cast<uint32_t>(state_ % bound);
}

void RunRecord::Show(std::string shown) {
  trace_.events.push_back(std::move(shown));
  // The event is stored before the check, so a limit of 3 keeps three events and halts on the
  // third.
  if (static_cast<int>(trace_.events.size()) >= limits_.maxEvents) Halt(RunEnd::kBounded, "");
}

void RunRecord::End(const std::string& code) {
  trace_.events.push_back(code.empty() ? "end" : "end " + code);
  Halt(RunEnd::kEnded, "");
}

void RunRecord::Halt(RunEnd end, const std::string& error) {
  halted_ = true;
  trace_.end = end;
  trace_.error = error;
}

namespace {

std::string Shown(const Trace& trace, size_t at) {
  if (at < trace.events.size()) return "'" + trace.events[at] + "'";
  if (trace.end == RunEnd::kBounded) return "(bound reached)";
  if (trace.end == RunEnd::kError) return "(error: " + trace.error + ")";
  return "(nothing more)";
}

}  // namespace

// The order matters: a script that fails is reported before the output is judged at all.
std::string CompareTraces(const Trace& script, const Trace& output) {
  if (script.end == RunEnd::kError) return "the script cannot run: " + script.error;
  // A mismatch before the failure is the better report, so the shown events are compared first. An
  // output that failed after showing more than the script goes on to the general comparison.
  if (output.end == RunEnd::kError && output.events.size() <= script.events.size()) {
    for (size_t i = 0; i < output.events.size(); ++i)
      if (output.events[i] != script.events[i])
        return "at event " + std::to_string(i) + ": script " + Shown(script, i) + ", output " +
               Shown(output, i);
    return "the output cannot run: " + output.error;
  }
  size_t common = std::min(script.events.size(), output.events.size());
  for (size_t i = 0; i < common; ++i)
    if (script.events[i] != output.events[i])
      return "at event " + std::to_string(i) + ": script " + Shown(script, i) + ", output " +
             Shown(output, i);
  bool bothEnded = script.end == RunEnd::kEnded && output.end == RunEnd::kEnded;
  bool eitherBounded = script.end == RunEnd::kBounded || output.end == RunEnd::kBounded;
  if (bothEnded && script.events.size() == output.events.size()) return "";
  // Two runs cut by their bounds agree on what both showed; a run that ends
  // where the other runs on is a difference.
  if (eitherBounded && script.end == output.end) return "";
  // If the script ended after three events and the output was cut there, this says that the script
  // has nothing more and the output reached its bound.
  return "at event " + std::to_string(common) + ": script " + Shown(script, common) + ", output " +
         Shown(output, common);
}

}  // namespace yarshift::flow
