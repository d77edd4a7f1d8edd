// The batch program's command line: the input split at NUL bytes into
// arguments and parsed twice. The parsing never throws, gives the same
// result both times, and says why whenever it refuses a command line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/options.h"

using namespace yarshift::batch;

namespace {

bool Same(const BatchOptions& a, const BatchOptions& b) {
  return a.paths == b.paths && a.excludes == b.excludes && a.definitionsPath == b.definitionsPath &&
         a.jobs == b.jobs && a.onePhase == b.onePhase && a.reference == b.reference &&
         a.insertSource == b.insertSource && a.forceErrorLevel == b.forceErrorLevel &&
         a.neutralHeader == b.neutralHeader && a.outputDir == b.outputDir && a.check == b.check &&
         a.diff == b.diff && a.toStdout == b.toStdout && a.force == b.force &&
         a.format == b.format && a.filesFrom == b.filesFrom && a.nulSeparated == b.nulSeparated &&
         a.quiet == b.quiet && a.reportPath == b.reportPath;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  std::string argument;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.push_back(std::move(argument));
      argument.clear();
    } else {
      argument.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 0) arguments.push_back(std::move(argument));

  BatchOptions first, second;
  std::string firstText, secondText;
  ParseResult firstResult, secondResult;
  try {
    firstResult = ParseCommandLine(arguments, first, firstText);
    secondResult = ParseCommandLine(arguments, second, secondText);
  } catch (...) {
    std::abort();  // ParseCommandLine promises never to throw
  }
  if (firstResult != secondResult || firstText != secondText || !Same(first, second)) {
    std::abort();
  }
  if (firstResult != ParseResult::kRun && firstText.empty()) std::abort();
  // A run names its scripts, on the command line or in a list of files.
  if (firstResult == ParseResult::kRun && first.paths.empty() && first.filesFrom.empty()) {
    std::abort();
  }
  return 0;
}
