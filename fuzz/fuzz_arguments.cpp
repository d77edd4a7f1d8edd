// The argument text: switches, quoted and unquoted file arguments, the
// phase-one child's argument text and the usage text. Loading and
// converting are replaced, so no file named by the input is touched.
#include <cstdint>
#include <string>

#include "app/run_control.h"
#include "fuzz_support.h"

using namespace yarshift;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  ConversionSteps steps;
  steps.loadDefinitions = [](Context&, const std::string&) { return 0; };
  steps.convertScript = [](Context& ctx, const std::string&) {
    ctx.log.lineNumber = 3;
    return 0;
  };

  fuzz::FuzzShell shell;
  if (mode & 1) shell.chosenScript = "chosen.yar";
  Context ctx(fuzz::FuzzHost());
  RunProgram(ctx, shell, text, steps);

  Context again(fuzz::FuzzHost());
  ReadArgumentText(again, text);
  return 0;
}
