#include "app/memory_run.h"

#include <memory>
#include <vector>

#include "app/run_control.h"
#include "convert/conversion_run.h"
#include "log/message_log.h"
#include "model/memory_host.h"

namespace yarshift {

namespace {

// An entry of a log, kept beyond the call of its sink.
struct KeptRecord {
  Severity severity;
  MessageKind kind;
  int32_t line;
  std::string text, detail, rendered;
};

// Adds `record` to `log` as it was first logged.
void Replay(MessageLog& log, const KeptRecord& record) {
  if (record.severity == Severity::kText) {
    LogText(log, record.rendered, LogMode::kAppend);
    return;
  }
  const int32_t line = log.lineNumber;
  log.lineNumber = record.line;
  if (record.severity == Severity::kError) {
    ReportError(log, record.kind, record.text, record.detail);
  } else {
    ReportWarning(log, record.kind, record.text, record.detail);
  }
  log.lineNumber = line;
}

// Runs the first phase of a two-phase request, as the child of a two-phase
// run would: it always writes the reference file that the final phase
// reads. True when it did; else `records` holds what it logged.
bool ConvertFirstPhase(Host& host, const Definitions& definitions, const Options& options,
                       const std::string& scriptPath, const PrepareContext& prepare,
                       std::vector<KeptRecord>& records) {
  auto first = std::make_unique<Context>(host, definitions);
  first->options = options;
  first->options.phase = Phase::kPhaseOne;
  first->options.writeReference = true;
  first->options.quitWhenDone = true;
  first->options.outputReplaced = true;
  first->sourcePath = scriptPath;
  prepare(*first, false);
  auto shown = std::move(first->log.sink);
  first->log.sink = [&records, &shown](const LogRecord& record) {
    if (shown) shown(record);
    records.push_back({record.severity, record.kind, record.line, std::string(record.text),
                       std::string(record.detail), std::string(record.rendered)});
  };
  return ConvertScript(*first, scriptPath) == 0;
}

}  // namespace

MemoryConversion ConvertInMemory(Host& host, const Definitions& definitions, const Options& options,
                                 const std::string& scriptPath, const PrepareContext& prepare,
                                 MessageLog& finalLog, const FrozenFiles* frozen) {
  MemoryConversion result;
  MemoryHost memory(host, frozen);
  std::vector<KeptRecord> firstRecords;
  const bool firstFailed =
      options.phase == Phase::kTwoPhases &&
      !ConvertFirstPhase(memory, definitions, options, scriptPath, prepare, firstRecords);
  auto last = std::make_unique<Context>(memory, definitions);
  last->options = options;
  last->sourcePath = scriptPath;
  if (firstFailed) {
    // As the program does when its first phase fails: one phase, the kept
    // reference file left as it is, and the first phase's log told.
    last->options.phase = Phase::kSingle;
    last->options.writeReference = false;
  }
  prepare(*last, true);
  if (firstFailed) {
    ReportError(last->log, MessageKind::kFirstPhaseFailed,
                "First phase failed, converting in a single phase : ", "it converted nothing");
    for (const KeptRecord& record : firstRecords) Replay(last->log, record);
  }
  result.status = ConvertScript(*last, scriptPath);
  result.lines = last->log.lineNumber;
  result.needsChecking = StatusOfRun(*last, result.status == 0) == ExitStatus::kNeedsChecking;
  result.outputLineOfSource = std::move(last->state.outputLineOfSource);
  finalLog = std::move(last->log);
  if (result.status != 0) return result;

  auto output = memory.files.find(ReplaceExtension(host.FullPath(scriptPath), "ya3"));
  if (output != memory.files.end()) result.output = std::move(output->second);
  if (options.writeReference) {
    auto reference = memory.files.find(ReplaceExtension(host.FullPath(scriptPath), "ini"));
    if (reference != memory.files.end()) {
      result.referenceWritten = true;
      result.reference = std::move(reference->second);
    }
  }
  return result;
}

}  // namespace yarshift
