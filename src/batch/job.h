// One script of a batch: its conversion in memory, what it would change on
// disk, and the report of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_system.h"
#include "batch/manifests.h"
#include "batch/options.h"
#include "batch/scripts.h"
#include "model/context.h"
#include "model/memory_host.h"

namespace yarshift::batch {

enum class Result { kConverted, kToCheck, kKept, kFailed };

// What the run does (or, writing nothing, would do) to a script's outputs.
enum class Change { kNone, kCreate, kReplace };

struct ScriptMessage {
  int32_t line = 0;   // 0: not at a line of the script
  bool error = true;  // false: a warning
  MessageKind kind = MessageKind::kNone;
  std::string text;
};

struct ScriptReport {
  std::string path;
  Result result = Result::kFailed;
  Change change = Change::kNone;
  int markers = 0;
  int32_t lines = 0;
  double seconds = 0;
  std::vector<ScriptMessage> messages;
  std::string diff;    // with --diff
  std::string output;  // with --stdout or --report: the version-3 script
  // With --report: the script's bytes, and where each of its lines' output
  // begins in `output` (MemoryConversion::outputLineOfSource).
  std::string source;
  std::vector<int32_t> outputLineOfSource;
};

// What every job of a batch shares; read-only while the jobs run.
struct BatchSetup {
  BatchOptions options;
  Options conversion;           // the switches of each conversion
  std::string definitionsPath;  // full path
  std::string versionText;
  // Loaded once; every conversion on every thread reads them.
  Definitions definitions;
  // Reference files as they were when the batch started: conversions read
  // them from here, so that none sees a file that another one wrote.
  const FrozenFiles* frozen = nullptr;
  // What the batch last wrote in each folder of outputs; null with
  // --stdout. Read by every job, and written only by runs that write.
  Manifests* manifests = nullptr;
  // Told the script's path, on the job's thread, when another run holds the
  // script's lock: before the job waits for it.
  std::function<void(const std::string&)> onWait;
};

// Converts one script and writes (or compares) its outputs as the options
// say, through `host` (whole or not at all), which this thread alone uses.
// The outputs are committed alone: a group of one.
ScriptReport RunJob(const BatchSetup& setup, const ScriptEntry& entry, Host& host);

// Why the outputs of `scripts` cannot all be written: two scripts whose
// outputs are one file, or an output that is the definitions file; empty
// when there is no such clash. Scripts with a problem are left out.
std::string OutputClash(const BatchSetup& setup, const std::vector<ScriptEntry>& scripts,
                        Host& host);

// The report of a job that ended with the exception `what` instead of a
// report: the script failed, the batch goes on.
ScriptReport InternalFailure(const ScriptEntry& entry, const char* what);
struct StagedJob;  // batch/group_commit.h

// Converts one script and decides what happens to its outputs, as RunJob
// does, but only writes what changes to temporary files: CommitGroup puts
// them in place, with the outputs of other jobs.
// `beforeWait` is called when the script's lock is held elsewhere, before
// the wait for it.
StagedJob StageJob(const BatchSetup& setup, const ScriptEntry& entry, Host& host,
                   const std::function<void()>& beforeWait = {});

// Marks the script failed, for the reason `text`.
void Fail(ScriptReport& report, MessageKind kind, std::string text);

// Records in the manifest of its folder that the output at `path` now
// holds the bytes with `digest`. Only with manifests.
void RecordWritten(const BatchSetup& setup, Host& host, const std::string& path,
                   const std::string& digest);

// The bytes of the regular file at `path`, read through `files` (never
// blocking on a FIFO or device); false when it is not a readable file.
bool ReadFileBytes(FileServices& files, const std::string& path, std::string& bytes);

// The marker lines of an output: errors, warnings and structure faults
// written into the script, lines that must be checked by hand.
int CountMarkers(std::string_view output);

// The error or warning that `record` reports, as one line of text, or
// nullopt for any other addition to the log.
std::optional<ScriptMessage> MessageOf(const LogRecord& record);

// The folder of the file at `path` as a full path, with its trailing
// separator: the key of the folder's manifest.
std::string OutputFolder(Host& host, const std::string& path);

// The file name of `path`, without its folder, as `host` splits paths.
std::string FileName(const std::string& path);

// The path of a script's output with extension `extension`: beside the
// script, or under `outputDir` at the script's place below its PATH.
std::string TargetPath(const BatchOptions& options, const ScriptEntry& entry,
                       const char* extension);

}  // namespace yarshift::batch
