/*
 * Replays a script and its converted output under the same answers to their tests, and grades the
 * result. CheckFlow parses both once, runs them repeatedly and stops at the first run whose traces
 * differ; Classify turns its verdict into an outcome, which Meets holds against a demand.
 */
#include "flow/check.h"

#include "flow/flow.h"
#include "flow/v2_flow.h"
#include "flow/v3_flow.h"

namespace yarshift::flow {

FlowVerdict CheckFlow(const std::string& script, const std::string& output, uint64_t seed,
                      int runs) {
  static const int kShares[] = {50, 25, 75, 90, 10, 60, 40, 95};
  FlowVerdict verdict;
  V2Script v2 = ReadV2(script);
  V3Program v3 = ReadV3(output);
  verdict.markers = v3.markers;
  verdict.helpers = static_cast<int>(v3.helpers.size());
  verdict.balanced = v3.error.empty();
  // Answers are looked up by key, so two tests with one key could not be told apart.
  if (!v2.duplicateKeys.empty()) {
    verdict.checkable = false;
    verdict.difference = "two tests of the script share the key " + v2.duplicateKeys[0];
    return verdict;
  }
  Limits scriptLimits;
  Limits outputLimits = scriptLimits;
  outputLimits.maxSteps *= 8;  // blocks, helper variables and calls take steps of their own
  for (int run = 0; run < runs; ++run) {
    Answers answers;
    answers.seed = Mix(seed + static_cast<uint64_t>(run));
    // The shares repeat after eight runs: run 9 uses 25 percent again.
    answers.holdsPercent = kShares[run % 8];
    Trace left = RunV2(v2, answers, scriptLimits);
    Trace right = RunV3(v3, v2.tests, answers, outputLimits);
    std::string difference = CompareTraces(left, right);
    if (!difference.empty()) {
      verdict.difference = "run " + std::to_string(run) + " (" +
                           std::to_string(answers.holdsPercent) + "% holding): " + difference;
      // A script that cannot run itself says nothing about the output.
      if (left.end == RunEnd::kError) verdict.checkable = false;
      return verdict;
    }
  }
  verdict.equivalent = true;
  return verdict;
}

const char* OutcomeName(Outcome outcome) {
  static const char* const kNames[] = {"clean", "marked", "WRONG (exit 0)", "failed"};
  return kNames[static_cast<int>(outcome)];
}

Outcome Classify(bool flagged, const FlowVerdict& verdict) {
  // Being flagged comes first: an output with a marker counts as marked even if its flow differs.
  if (flagged || verdict.markers > 0) return Outcome::kMarked;
  return verdict.equivalent && verdict.balanced ? Outcome::kClean : Outcome::kWrong;
}

bool Meets(Outcome outcome, Demand demand) {
  switch (outcome) {
    case Outcome::kClean:
      return true;
    case Outcome::kMarked:
      return demand != Demand::kAllClean;
    case Outcome::kWrong:
      return demand == Demand::kReport;
    case Outcome::kFailed:
      return false;
  }
  return false;
}

}  // namespace yarshift::flow
