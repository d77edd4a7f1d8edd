#include "app/memory_run.h"

#include <memory>

#include "app/run_control.h"
#include "convert/convert.h"

namespace yarshift {

namespace {

std::string WithExtension(Host& host, const std::string& path, const char* extension) {
  PathParts parts = host.SplitPath(host.FullPath(path));
  parts.extension = extension;
  return host.JoinPath(parts);
}

}  // namespace

MemoryConversion ConvertInMemory(Host& host, const Definitions& definitions, const Options& options,
                                 const std::string& scriptPath, const PrepareContext& prepare,
                                 MessageLog& finalLog, const FrozenFiles* frozen) {
  MemoryConversion result;
  MemoryFiles files;
  files.frozen = frozen;
  if (options.phase == Phase::kTwoPhases) {
    // The first phase runs as the child of a two-phase run would: it always
    // writes the reference file that the second phase reads.
    auto first = std::make_unique<Context>(host, definitions);
    first->options = options;
    first->options.phase = Phase::kPhaseOne;
    first->options.writeReference = true;
    first->options.quitWhenDone = true;
    first->options.outputReplaced = true;
    first->sourcePath = scriptPath;
    first->memoryFiles = &files;
    prepare(*first, false);
    ConvertScript(*first, scriptPath);
  }
  auto last = std::make_unique<Context>(host, definitions);
  last->options = options;
  last->sourcePath = scriptPath;
  last->memoryFiles = &files;
  prepare(*last, true);
  result.status = ConvertScript(*last, scriptPath);
  result.lines = last->log.lineNumber;
  result.needsChecking = StatusOfRun(*last, result.status == 0) == ExitStatus::kNeedsChecking;
  result.outputLineOfSource = std::move(last->state.outputLineOfSource);
  finalLog = std::move(last->log);
  if (result.status != 0) return result;

  auto output = files.files.find(WithExtension(host, scriptPath, "ya3"));
  if (output != files.files.end()) result.output = std::move(output->second);
  if (options.writeReference) {
    auto reference = files.files.find(WithExtension(host, scriptPath, "ini"));
    if (reference != files.files.end()) {
      result.referenceWritten = true;
      result.reference = std::move(reference->second);
    }
  }
  return result;
}

}  // namespace yarshift
