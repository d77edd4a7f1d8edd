// The flow harness: what its two interpreters, the generator and the
// comparison share. A version-2 script and its version-3 output are run with
// the same answers to every test; a test is known in both by its key, the
// call its version-3 form evaluates (`__cmp(t,17)`, `filefound(x3)`), so the
// output's test is matched to the script's line without any help from the
// converter. Only what a user would see is traced: every `Say` text, and how
// the script ends.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace yarshift::flow {

// Text as both interpreters read it: lower case (ASCII), without the blanks
// around it, and the letters, digits and "_" of names.
std::string Lower(std::string_view text);
std::string Trim(std::string_view text);
bool IsWordChar(char c);

// The tests of the shipped language, by what makes them hold.
enum class TestKind {
  kEq,
  kNe,
  kGt,
  kGe,
  kLt,
  kLe,
  kFile,
  kNoFile,
  kProcess,
  kNoProcess,
  kWindow,
  kNoWindow,
  kActive,
  kNotActive,
};

// How many operands a test statement takes before its form word (Jump, Call
// or a command), or -1 when `name` is no test. Names compare case-blind.
int TestOperands(std::string_view name, TestKind* kind);

// The value the version-3 call of a test of `kind` gives when the version-2
// test holds or not (`__cmp` gives -1, 0 or 1; the others 1 or 0). Boundary
// values are chosen, so that `<` written for `<=` shows.
long long AtomValue(TestKind kind, bool holds);

// A test key as both sides write it: the call with blanks, `$`, `%` and
// quotes removed, in lower case.
std::string NormalizeKey(std::string_view call);

// Every test of a script, by key.
using TestTable = std::map<std::string, TestKind>;

// The answer to every evaluation of every test: the `occurrence`-th
// evaluation (from 0) of the test `key`. The same seed gives the same
// answers to both interpreters. `fixed` overrides the seeded answers of a
// key (in tests); past its end the seeded ones follow.
struct Answers {
  uint64_t seed = 1;
  int holdsPercent = 50;
  std::map<std::string, std::vector<bool>> fixed;
};
bool Holds(const Answers& answers, const std::string& key, int occurrence);

// Bounds that make every run end: after `maxEvents` traced texts, after
// `maxSteps` statements, or at a call depth of `maxDepth`.
struct Limits {
  int maxEvents = 60;
  int maxSteps = 20000;
  int maxDepth = 64;
};

enum class RunEnd {
  kEnded,    // Quit, exit, return from the main part or the end of the script
  kBounded,  // a bound of Limits was reached
  kError,    // the interpreter could not go on (`error` says why)
};

// What one run showed: the `Say` texts in order and, when it ended, an
// event "end" or "end CODE".
struct Trace {
  std::vector<std::string> events;
  RunEnd end = RunEnd::kEnded;
  std::string error;
  int steps = 0;
};

// What both interpreters keep of a run as it goes: its trace, whether it has
// stopped, and the bounds it runs within.
class RunRecord {
 protected:
  explicit RunRecord(const Limits& limits) : limits_(limits) {}
  // A text shown; the run is bounded once Limits::maxEvents are shown.
  void Show(std::string shown);
  // The script ends, with its exit code or "".
  void End(const std::string& code);
  void Halt(RunEnd end, const std::string& error);

  const Limits& limits_;
  Trace trace_;
  bool halted_ = false;
};

// "" when the two traces show the same behaviour, else where they part.
// A bounded run is compared as a prefix of the other.
std::string CompareTraces(const Trace& script, const Trace& output);

// Source of choices for the generator: seeded, or read from fuzz bytes.
class Random {
 public:
  virtual ~Random() = default;
  // A number from 0 to bound - 1 (bound > 0).
  virtual uint32_t Below(uint32_t bound) = 0;
  bool Percent(uint32_t p) { return Below(100) < p; }
};

// A seeded generator (splitmix64).
class SeededRandom : public Random {
 public:
  explicit SeededRandom(uint64_t seed) : state_(seed) {}
  uint32_t Below(uint32_t bound) override;

 private:
  uint64_t state_;
};

uint64_t Mix(uint64_t value);

}  // namespace yarshift::flow
