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

// Runs both `runs` times, each with answers from `seed` and a share of
// holding tests that changes from run to run.
FlowVerdict CheckFlow(const std::string& script, const std::string& output, uint64_t seed,
                      int runs = 24);

}  // namespace yarshift::flow
