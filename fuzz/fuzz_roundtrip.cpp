// A whole program run in two phases, the phase-one child in the same
// process:  option byte, definitions file, separator, script
// [, separator, script.ini]. The argument text is built from the option
// byte, so the switches vary with the files.
#include <cstdint>
#include <string>

#include "app/run_control.h"
#include "fuzz_support.h"

using namespace yarshift;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  std::vector<std::string> parts = fuzz::SplitParts(data + 1, size - 1, 3);
  fuzz::ClearWorkFolder();
  fuzz::WriteWorkFile("Yarshift.dat", parts[0]);
  fuzz::WriteWorkFile("script.yar", parts[1]);
  if (!parts[2].empty()) fuzz::WriteWorkFile("script.ini", parts[2]);

  std::string arguments = "script.yar /q";
  if (bits & 1) arguments += " /c";
  if (bits & 2) arguments += " /r";
  if (bits & 4) arguments += " /g";
  if (bits & 8) arguments += " /p /s";
  if (bits & 16) arguments += " /i";
  if (bits & 32) arguments += " /x";
  if (bits & 64) arguments += " /1";
  arguments += " Yarshift.dat";

  fuzz::FuzzShell shell;
  Context ctx(fuzz::FuzzHost());
  // Whatever the input, the conversion runs to its end (with or without
  // something to check in its output).
  if (RunProgram(ctx, shell, arguments) == ExitStatus::kFailed) std::abort();
  return 0;
}
