// The structurer and the check of the control flow: the input is read as a
// jump graph (every byte one line of a small version-2 script: statements,
// tests, jumps, labels, calls, returns and ends), converted in one phase,
// and whatever the graph, the output must follow it. A marker of a control
// flow that differs from the script ends the run like a crash.
#include <cstdint>
#include <string>

#include "convert/conversion_run.h"
#include "definitions/definitions.h"
#include "fuzz_support.h"
#include "text/text_file.h"

using namespace yarshift;

namespace {

// The statements of the end-to-end structuring fixture.
const char* const kDefinitions =
    "Structuring fixture\n"
    "jumps the label counters cannot follow\n"
    "<Vars>\n"
    "%ERRORLEVEL -> $__err\n"
    "\n"
    "Say, <EOLString>\n"
    "-> Say(#1)\n"
    "\n"
    "Let, <Variable>, <EOLValue>\n"
    "-> #1 = #2\n"
    "\n"
    "Add, <Variable>, <Value>\n"
    "-> #1 = #1 + #2\n"
    "\n"
    "Jump, <Label>\n"
    "-> #?1\n"
    "-> #F\n"
    "\n"
    "IfEq#3Jump?, <Variable>, <Value>, <Goto>, <Else>\n"
    "-> #I (#__cmp(#1, #2) <> 0) #T\n"
    "\n"
    "IfNe#3Jump?, <Variable>, <Value>, <Goto>, <Else>\n"
    "-> #I (#__cmp(#1, #2) = 0) #T\n"
    "\n"
    "IfLt#3Jump?, <Variable>, <Value>, <Goto>, <Else>\n"
    "-> #I (#__cmp(#1, #2) >= 0) #T\n"
    "\n"
    "ReadLine, <Variable>, <String>, <Value>\n"
    "-> #1 = FileLineRead(#2, #3)\n"
    "-> #?E$__err = #__err(0)\n"
    "\n"
    "RunAndWait, <String>\n"
    "-> #EProcRunWait(#1)#E\n"
    "\n"
    "Quit\n"
    "-> exit#)\n"
    "\n"
    "Call, <Func>\n"
    "-> #F\n"
    "\n"
    "Return\n"
    "-> return#R#)\n"
    "\n"
    "IfNoFile#2Jump?, <String>, <Goto>, <Else>\n"
    "-> #I (FileFound(#1) <> 0) #T\n"
    "\n"
    "#LoopExit\n"
    "-> = 0 then exitloop\n"
    "\n"
    "#StartCode\n"
    "-> __init()\n"
    "\n"
    "#EndCode\n"
    "-> ; support\n"
    "\n"
    "#Func__cmp\n"
    "-> Func __cmp($a, $b)\n"
    "-> EndFunc\n"
    "\n"
    "#Func__err\n"
    "-> Func __err($r)\n"
    "-> EndFunc\n"
    "\n"
    "#Func__init\n"
    "-> Func __init()\n";

// One line of the script from one byte: its low three bits choose the
// statement, the rest the label, variable or text it names.
std::string LineOf(uint8_t byte) {
  const std::string label = "L" + std::to_string((byte >> 3) % 6);
  const std::string sub = "S" + std::to_string((byte >> 3) % 2);
  const std::string value = std::to_string((byte >> 6) % 3);
  switch (byte & 7) {
    case 0:
      return "Say, s" + std::to_string(byte >> 3);
    case 1:
      return "IfEq, v" + value + ", " + std::to_string((byte >> 3) & 1) + ", Jump, " + label;
    case 2:
      return "Jump, " + label;
    case 3:
      return label + ":";
    case 4:
      return "Call, " + sub;
    case 5:
      return (byte >> 3) & 1 ? "Return" : "Quit";
    case 6:
      return sub + ":";
    default:
      return "IfNoFile, f" + value + ", Jump, " + label;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 400) return 0;
  std::string script;
  for (size_t i = 0; i < size; ++i) script += LineOf(data[i]) + "\n";
  fuzz::ClearWorkFolder();
  fuzz::WriteWorkFile("Yarshift.dat", kDefinitions);
  fuzz::WriteWorkFile("script.yar", script);

  Context ctx(fuzz::FuzzHost());
  ctx.options.phase = Phase::kSingle;
  ctx.options.neutralHeader = true;
  ctx.sourcePath = "script.yar";
  ctx.versionText = "1.0.5";
  if (LoadContextDefinitions(ctx, "Yarshift.dat") != 0) std::abort();
  if (ConvertScript(ctx, ctx.sourcePath) != 0) std::abort();
  if (ctx.log.text.find("Control flow differs") != std::string::npos) std::abort();
  return 0;
}
