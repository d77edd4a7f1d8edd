// Generated jump graphs through the structuring: the bytes of the input are
// the choices of the flow generator (tests/flow): the first one picks two
// phases or one, the rest build a script of jump patterns and arbitrary
// graphs, which is converted in memory with the shipped definitions and run
// side by side with its output. A crash, a conversion that does not run to
// its end, a generated script the harness cannot run, or an outcome that
// the flow harness's demand (kGeneratedDemand) does not allow ends the run.
// FLOW_FUZZ_DEMAND=no_silent_fault or all_clean in the environment demands
// more than that, to see what a structurer still gets wrong.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/memory_run.h"
#include "definitions/definitions.h"
#include "flow/check.h"
#include "flow/generator.h"
#include "fuzz_support.h"

using namespace yarshift;

namespace {

// Choices read from the input, one byte each (two for bounds above 256);
// zeros once it is used up, so every input makes a finite script.
class ByteRandom : public flow::Random {
 public:
  ByteRandom(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Below(uint32_t bound) override {
    uint32_t value = Next();
    if (bound > 256) value |= Next() << 8;
    return value % bound;
  }

 private:
  uint32_t Next() { return at_ < size_ ? data_[at_++] : 0; }
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

const Definitions& ShippedDefinitions() {
  static const Definitions& definitions = *[] {
    auto* loaded = new Definitions;
    MessageLog log;
    if (LoadDefinitions(fuzz::FuzzHost(), *loaded, log, false, YARSHIFT_SHIPPED_DEFINITIONS) != 0)
      std::abort();
    return loaded;
  }();
  return definitions;
}

flow::Demand DemandOfTheRun() {
  const char* named = std::getenv("FLOW_FUZZ_DEMAND");
  if (named && std::strcmp(named, "no_silent_fault") == 0) return flow::Demand::kNoSilentFault;
  if (named && std::strcmp(named, "all_clean") == 0) return flow::Demand::kAllClean;
  return flow::kGeneratedDemand;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const flow::Demand demand = DemandOfTheRun();
  ByteRandom random(data + 1, size - 1);
  flow::GeneratedScript script = flow::GenerateScript(random);
  fuzz::ClearWorkFolder();
  fuzz::WriteWorkFile("script.yar", script.text);

  Options options;
  options.phase = data[0] & 1 ? Phase::kSingle : Phase::kTwoPhases;
  options.quitWhenDone = true;
  options.neutralHeader = true;
  auto prepare = [](Context& ctx, bool) {
    ctx.versionText = "1.0.5";
    ctx.definitionsPath = YARSHIFT_SHIPPED_DEFINITIONS;
  };
  MessageLog log;
  MemoryConversion conversion =
      ConvertInMemory(fuzz::FuzzHost(), ShippedDefinitions(), options, "script.yar", prepare, log);
  if (conversion.status != 0) std::abort();

  flow::FlowVerdict verdict = flow::CheckFlow(script.text, conversion.output, size, 4);
  flow::Outcome outcome = flow::Classify(conversion.needsChecking, verdict);
  if (!verdict.checkable || !flow::Meets(outcome, demand)) {
    std::fprintf(stderr, "%s: %s\n--- script\n%s--- output\n%s\n",
                 verdict.checkable ? flow::OutcomeName(outcome) : "the harness cannot run it",
                 verdict.difference.c_str(), script.text.c_str(), conversion.output.c_str());
    std::abort();
  }
  return 0;
}
