// A version-2 script and its version-3 output, run side by side with the
// same answers to their tests.
#pragma once

#include <cstdint>
#include <string>

namespace yarshift::flow {

struct FlowVerdict {
  bool equivalent = false;  // every run showed the same in both
  std::string difference;   // else the first place where they part
  bool balanced = true;     // the output's blocks nest and balance
  int markers = 0;          // marker lines in the output
  int helpers = 0;          // $__ variables of the structuring in the output
  bool checkable = true;    // the script's tests have keys of their own
};

// What a conversion came to, as a user would see it.
enum class Outcome {
  kClean,   // exit 0, no marker, blocks balance and the flow is the script's
  kMarked,  // exit 2 or marker lines: the user is told to look
  kWrong,   // exit 0 without a marker, but the flow differs or blocks do not balance
  kFailed,  // exit 1, a crash, a time-out or no output
};

// "clean", "marked", "WRONG (exit 0)" or "failed".
const char* OutcomeName(Outcome outcome);

// The outcome of a conversion that ran to its end: `flagged` when it exited
// 2 (a marker, an error or a warning), `verdict` that of its output.
Outcome Classify(bool flagged, const FlowVerdict& verdict);

// How much the differential runs over generated scripts (the flow test and
// the fuzz target) demand of the converter: kReport (every conversion
// ends), kNoSilentFault (no wrong output with exit 0) or kAllClean (every
// output clean and equivalent). The structurer writes every generated
// jump graph clean and equivalent, so all of it is demanded.
enum class Demand { kReport, kNoSilentFault, kAllClean };
constexpr Demand kGeneratedDemand = Demand::kAllClean;

// Whether `outcome` is what `demand` allows; kFailed never is.
bool Meets(Outcome outcome, Demand demand);

// Runs both `runs` times, each with answers from `seed` and a share of
// holding tests that changes from run to run.
FlowVerdict CheckFlow(const std::string& script, const std::string& output, uint64_t seed,
                      int runs = 24);

}  // namespace yarshift::flow
