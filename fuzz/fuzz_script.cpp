// A script converted with a definitions file, both from the input:
//   option byte, definitions file, separator line, script.
// One phase, optionally writing the reference file.
#include <cstdint>
#include <string>

#include "convert/conversion_run.h"
#include "definitions/definitions.h"
#include "fuzz_support.h"

using namespace yarshift;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> parts = fuzz::SplitParts(data + 1, size - 1, 2);
  fuzz::ClearWorkFolder();
  fuzz::WriteWorkFile("Yarshift.dat", parts[0]);
  fuzz::WriteWorkFile("script.yar", parts[1]);

  Context ctx(fuzz::FuzzHost());
  ctx.options.phase = Phase::kSingle;
  fuzz::ApplyOptionBits(ctx.options, data[0]);
  ctx.sourcePath = "script.yar";
  ctx.versionText = "1.0.5";
  LoadContextDefinitions(ctx, "Yarshift.dat");
  if (ConvertScript(ctx, ctx.sourcePath) != 0) std::abort();
  return 0;
}
