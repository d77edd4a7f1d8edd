#include "app/memory_run.h"

#include <memory>
#include <vector>

#include "app/run_control.h"
#include "convert/convert.h"
#include "log/message_log.h"

namespace yarshift {

namespace {

std::string WithExtension(Host& host, const std::string& path, const char* extension) {
  PathParts parts = host.SplitPath(host.FullPath(path));
  parts.extension = extension;
  return host.JoinPath(parts);
}

// Runs the first phase of a two-phase request, as the child of a two-phase
// run would: it always writes the reference file that the final phase
// reads. True when it did; else `pieces` holds what it logged.
bool ConvertFirstPhase(Host& host, const Definitions& definitions, const Options& options,
                       const std::string& scriptPath, const PrepareContext& prepare,
                       MemoryFiles& files, std::vector<std::string>& pieces) {
  auto first = std::make_unique<Context>(host, definitions);
  first->options = options;
  first->options.phase = Phase::kPhaseOne;
  first->options.writeReference = true;
  first->options.quitWhenDone = true;
  first->options.outputReplaced = true;
  first->sourcePath = scriptPath;
  first->memoryFiles = &files;
  prepare(*first, false);
  auto shown = std::move(first->log.sink);
  first->log.sink = [&pieces, &shown](std::string_view piece, bool replace) {
    if (shown) shown(piece, replace);
    pieces.emplace_back(piece);
  };
  return ConvertScript(*first, scriptPath) == 0;
}

}  // namespace

MemoryConversion ConvertInMemory(Host& host, const Definitions& definitions, const Options& options,
                                 const std::string& scriptPath, const PrepareContext& prepare,
                                 MessageLog& finalLog, const FrozenFiles* frozen) {
  MemoryConversion result;
  MemoryFiles files;
  files.frozen = frozen;
  std::vector<std::string> firstPieces;
  const bool firstFailed =
      options.phase == Phase::kTwoPhases &&
      !ConvertFirstPhase(host, definitions, options, scriptPath, prepare, files, firstPieces);
  auto last = std::make_unique<Context>(host, definitions);
  last->options = options;
  last->sourcePath = scriptPath;
  last->memoryFiles = &files;
  if (firstFailed) {
    // As the program does when its first phase fails: one phase, the kept
    // reference file left as it is, and the first phase's log told.
    last->options.phase = Phase::kSingle;
    last->options.writeReference = false;
  }
  prepare(*last, true);
  if (firstFailed) {
    ReportError(last->log,
                "First phase failed, converting in a single phase : ", "it converted nothing");
    for (const std::string& piece : firstPieces) LogText(last->log, piece, LogMode::kAppend);
  }
  result.status = ConvertScript(*last, scriptPath);
  result.lines = last->log.lineNumber;
  result.needsChecking = StatusOfRun(*last, result.status == 0) == ExitStatus::kNeedsChecking;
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
