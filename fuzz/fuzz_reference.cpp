// The reference files of a conversion: the script's own and an included
// script's, both from the input:
//   option byte, script.ini, separator, lib.ini [, separator, script].
// The definitions are fixed and cover what reads the reference file:
// includes, calls, loops, globals, element references and ERRORLEVEL lines.
// Bit 7 of the option byte selects the second phase, which reads script.in_.
#include <cstdint>
#include <string>

#include "convert/conversion_run.h"
#include "definitions/definitions.h"
#include "fuzz_support.h"

using namespace yarshift;

namespace {

constexpr std::string_view kDefinitions =
    "Reference fuzz definitions\n"
    "free text\n"
    "<Vars>\n"
    "%ERRORLEVEL -> $__err\n"
    "\n"
    "<Op>\n"
    "eq -> =\n"
    "ne -> <>\n"
    "\n"
    "Include, <String>\n"
    "-> #include #?A1\n"
    "\n"
    "Gosub, <Func>\n"
    "-> #F\n"
    "\n"
    "Goto, <Label>\n"
    "-> #?1 #F\n"
    "\n"
    "If, <Value>, <Op>, <Value>, <Else>\n"
    "-> #I #1 #2 #3 #T\n"
    "\n"
    "Set, <Variable>, <Value>\n"
    "-> #1 = #2\n"
    "-> #?P\n"
    "\n"
    "Run, <String>\n"
    "-> #ERun(#1)#E\n"
    "-> #?E$__err = @error\n"
    "\n"
    "Check, <Variable>\n"
    "-> Check(#1)\n"
    "\n"
    "Return\n"
    "-> Return#R#)\n"
    "\n"
    "Exit\n"
    "-> Exit#)\n"
    "\n"
    "#StartCode\n"
    "-> __init()\n"
    "\n"
    "#EndCode\n"
    "-> ; helpers\n"
    "\n"
    "#Func__err\n"
    "-> Func __err($v)\n"
    "-> EndFunc\n"
    "\n"
    "#Func__idx\n"
    "-> Func __idx($i, $a)\n"
    "-> EndFunc\n"
    "\n"
    "#Func__init\n"
    "-> Func __init()\n";

constexpr std::string_view kScript =
    "Include, lib.yar\n"
    "Include, 'sub\\lib.yar'\n"
    "Set, Count, 1\n"
    "Set, arr%Count%, 2\n"
    "Set, a-b, %Count%\n"
    "Gosub, LibSub\n"
    "Gosub, Sub1\n"
    "Run, job\n"
    "Check, ERRORLEVEL\n"
    "Loop:\n"
    "If, %Count%, ne, 3, Loop\n"
    "Exit\n"
    "Sub1:\n"
    "Set, W, %arr%Count%%\n"
    "Return\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  std::vector<std::string> parts = fuzz::SplitParts(data + 1, size - 1, 3);
  const bool secondPhase = bits & 128;
  fuzz::ClearWorkFolder();
  fuzz::WriteWorkFile("Yarshift.dat", kDefinitions);
  fuzz::WriteWorkFile(secondPhase ? "script.in_" : "script.ini", parts[0]);
  fuzz::WriteWorkFile("lib.ini", parts[1]);
  fuzz::WriteWorkFile("script.yar", parts[2].empty() ? kScript : parts[2]);

  Context ctx(fuzz::FuzzHost());
  ctx.options.phase = secondPhase ? Phase::kTwoPhases : Phase::kSingle;
  fuzz::ApplyOptionBits(ctx.options, bits & 127);
  ctx.sourcePath = "script.yar";
  ctx.versionText = "1.0.5";
  if (LoadContextDefinitions(ctx, "Yarshift.dat") != 0) std::abort();
  if (ConvertScript(ctx, ctx.sourcePath) != 0) std::abort();
  return 0;
}
