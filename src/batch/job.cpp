#include "batch/job.h"

#include <chrono>
#include <iterator>

#include "app/memory_run.h"
#include "batch/diff.h"
#include "batch/group_commit.h"
#include "convert/structure_check.h"
#include "text/case_fold.h"
#include "text/digest.h"
#include "text/scanner.h"
#include "text/text_file.h"

namespace yarshift::batch {

namespace {

// One output file of a script: where it goes, what it would hold, what is
// there now.
struct Target {
  std::string path;
  std::string bytes;
  std::string current;  // what the file holds now, when it can be read
  bool exists = false;
  bool regular = false;
  bool readable = false;
  bool differs = true;
  bool newerThanScript = false;
  std::string failure;  // the system's reason when it cannot be read
};

// An output whose script's time is unknown counts as newer than it.
void Inspect(Host& host, Target& target, const std::optional<FileTime>& scriptTime) {
  FileKind kind = host.KindOf(target.path);
  target.exists = kind != FileKind::kMissing;
  target.regular = kind == FileKind::kRegular;
  target.readable = ReadFileBytes(host, target.path, target.current);
  if (!target.readable) {
    target.failure = host.LastFailure();
    return;
  }
  target.differs = target.current != target.bytes;
  FileTime time = 0;
  target.newerThanScript =
      host.ModificationTime(target.path, time) && (!scriptTime || time > *scriptTime);
}

// Whether the version-3 script there now is one that the run must keep.
enum class Edit { kNone, kByHand, kUnreadable };

// Told by the bytes where the folder's manifest records what the batch last
// wrote there: an output that is neither that nor the new conversion was
// edited by hand, whatever the file times say. An output the manifest does
// not know is judged by its time: written outputs get the time of their
// script, so one newer than its script was edited after its conversion. A
// reference file is never kept: it is edited to steer the next conversion,
// which reads it.
Edit JudgeEdit(const BatchSetup& setup, Host& host, const Target& script) {
  if (!script.exists || !script.differs) return Edit::kNone;
  // A file that cannot be read may hold an edit all the same; anything but
  // a regular file is refused when it is written.
  if (!script.readable) return script.regular ? Edit::kUnreadable : Edit::kNone;
  if (setup.manifests) {
    std::optional<std::string> recorded =
        setup.manifests->Recorded(host, OutputFolder(host, script.path), FileName(script.path));
    if (recorded) return Sha256Hex(script.current) == *recorded ? Edit::kNone : Edit::kByHand;
  }
  return script.newerThanScript ? Edit::kByHand : Edit::kNone;
}

// Records the version-3 script's bytes as what the batch wrote (or found
// already written) in its folder.
void RecordOutput(const BatchSetup& setup, Host& host, const Target& script) {
  if (setup.manifests) RecordWritten(setup, host, script.path, Sha256Hex(script.bytes));
}

// Writes the target's bytes to its temporary file; null with the reason in
// `error` when it cannot be created or written.
std::unique_ptr<OutputFile> WriteTemporary(Host& host, const Target& target, std::string& error) {
  OpenFault fault = OpenFault::kNone;
  std::unique_ptr<OutputFile> file = host.CreateOutput(target.path, fault);
  if (!file) {
    error = fault == OpenFault::kNotRegular ? "not a regular file" : "cannot be created";
    if (std::string reason = host.LastFailure(); !reason.empty() && fault != OpenFault::kNotRegular)
      error += " (" + reason + ")";
    return nullptr;
  }
  if (!file->Write(target.bytes.data(), target.bytes.size())) {
    error = "cannot be written";
    return nullptr;
  }
  return file;
}

// A definitions file named as a script would be converted as one and its
// output would sit beside it; it is refused before anything is read.
bool IsDefinitionsFile(const BatchSetup& setup, Host& host, const ScriptEntry& entry) {
  PathParts parts = SplitPath(entry.path);
  if (EqualsNoCase(parts.extension, "dat")) return true;
  return host.SamePath(host.FullPath(entry.path), setup.definitionsPath);
}

// Converts the script into memory; false (with the reason reported) when no
// output came of it.
bool Convert(const BatchSetup& setup, const ScriptEntry& entry, Host& host, ScriptReport& report,
             MemoryConversion& conversion) {
  auto prepare = [&](Context& ctx, bool finalPhase) {
    // The jobs are the batch's threads (--jobs); a conversion starts none
    // of its own (its writer keeps the output in memory, on this thread).
    ctx.input.SetReadAhead(false);
    ctx.versionText = setup.versionText;
    ctx.definitionsPath = setup.definitionsPath;
    if (finalPhase) {
      ctx.log.sink = [&report](const LogRecord& record) {
        if (std::optional<ScriptMessage> message = MessageOf(record)) {
          report.messages.push_back(std::move(*message));
        }
      };
    }
  };
  MessageLog log;
  conversion = ConvertInMemory(host, setup.definitions, setup.conversion, entry.path, prepare, log,
                               setup.frozen);
  report.lines = conversion.lines;
  if (conversion.status != 0) {
    report.result = Result::kFailed;
    if (report.messages.empty()) {
      report.messages.push_back({0, true, MessageKind::kBatchNotConverted, "not converted"});
    }
    return false;
  }
  return true;
}

// A kept output is reported as it stands: its own markers, and none of the
// messages of a conversion that did not reach it.
void Keep(const Target& script, ScriptReport& report) {
  report.result = Result::kKept;
  report.markers = CountMarkers(script.current);
  report.messages.clear();
}

// Writes every target that differs to its temporary file, for the group's
// commit; when one fails (reported), none is kept.
void StageTargets(const BatchSetup& setup, Host& host, const std::vector<Target>& targets,
                  StagedJob& job) {
  for (const Target& target : targets) {
    if (!target.differs) continue;
    if (!setup.options.outputDir.empty()) {
      // A folder that cannot be made is reported by the output's creation,
      // with the system's reason.
      PathParts parts = SplitPath(target.path);
      host.CreateFolders(parts.drive + parts.directory);
    }
    std::string reason;
    std::unique_ptr<OutputFile> file = WriteTemporary(host, target, reason);
    if (!file) {
      Fail(job.report, MessageKind::kBatchNotWritten, target.path + " " + reason + ", not written");
      job.outputs.clear();
      return;
    }
    job.outputs.push_back({target.path, std::move(file)});
  }
  if (setup.manifests) job.digest = Sha256Hex(targets.front().bytes);
}

// Decides what happens to the outputs, and writes what changes to
// temporary files for the group's commit.
void Deliver(const BatchSetup& setup, const ScriptEntry& entry, Host& host,
             std::vector<Target>& targets, StagedJob& job) {
  ScriptReport& report = job.report;
  const BatchOptions& o = setup.options;
  const bool writing = !o.check && !o.diff;
  FileTime time = 0;
  if (host.ModificationTime(entry.path, time)) job.scriptTime = time;
  bool changes = false, created = false;
  for (Target& target : targets) {
    Inspect(host, target, job.scriptTime);
    if (!target.differs) continue;
    changes = true;
    created = created || !target.exists;
  }
  const Target& script = targets.front();
  Edit edit = o.force ? Edit::kNone : JudgeEdit(setup, host, script);
  if (edit == Edit::kUnreadable) {
    std::string reason = script.failure.empty() ? "" : " (" + script.failure + ")";
    Fail(report, MessageKind::kBatchOutputUnreadable,
         script.path + " cannot be read" + reason + ", not replaced (--force replaces it)");
    return;
  }
  if (edit == Edit::kByHand) return Keep(script, report);
  // A diff records too: it shows the manifests a run would write.
  if (!changes) {
    if (writing || o.diff) RecordOutput(setup, host, script);
    return;
  }
  report.change = created ? Change::kCreate : Change::kReplace;
  if (o.diff) {
    for (const Target& target : targets) {
      if (target.differs)
        report.diff += UnifiedDiff(target.current, target.bytes, target.path, !target.exists);
    }
    RecordOutput(setup, host, script);
    if (setup.manifests) setup.manifests->NoteChange(OutputFolder(host, script.path));
  }
  if (writing) StageTargets(setup, host, targets, job);
}

// Takes the script's lock, the one the single-script program takes, so that
// neither converts a script while the other writes its files.
// Before it waits, `beforeWait` commits the thread's group, whose locks
// the wait might otherwise be for (a hard link to a script of the group),
// or another thread's wait on them.
std::unique_ptr<ScriptLock> LockFor(const BatchSetup& setup, const ScriptEntry& entry, Host& host,
                                    const std::function<void()>& beforeWait) {
  std::function<void()> onWait = [&setup, &entry, &beforeWait] {
    if (beforeWait) beforeWait();
    if (setup.onWait) setup.onWait(entry.path);
  };
  std::unique_ptr<ScriptLock> lock = host.LockScript(entry.path, onWait);
  const BatchOptions& o = setup.options;
  bool writesBeside = o.outputDir.empty() && !o.check && !o.diff && !o.toStdout;
  if (lock && writesBeside) host.RemoveTemporaries(entry.path);
  return lock;
}

}  // namespace

void Fail(ScriptReport& report, MessageKind kind, std::string text) {
  report.result = Result::kFailed;
  report.messages.push_back({0, true, kind, std::move(text)});
}

void RecordWritten(const BatchSetup& setup, Host& host, const std::string& path,
                   const std::string& digest) {
  std::string folder = OutputFolder(host, path), name = FileName(path);
  if (setup.manifests->Recorded(host, folder, name) != digest) {
    setup.manifests->Record(folder, name, digest);
  }
}

std::string OutputClash(const BatchSetup& setup, const std::vector<ScriptEntry>& scripts,
                        Host& host) {
  const BatchOptions& o = setup.options;
  if (o.toStdout) return std::string();
  std::vector<const char*> extensions{"ya3"};
  if (o.reference) extensions.push_back("ini");
  // Names that may be one file (they differ at most in case) are compared
  // as the system compares them.
  std::map<std::string, std::vector<std::pair<std::string, const ScriptEntry*>>> targets;
  for (const ScriptEntry& entry : scripts) {
    if (!entry.problem.empty() || IsDefinitionsFile(setup, host, entry)) continue;
    for (const char* extension : extensions) {
      std::string target = host.FullPath(TargetPath(o, entry, extension));
      if (host.SamePath(target, setup.definitionsPath)) {
        return TargetPath(o, entry, extension) + " of " + entry.path +
               " would replace the definitions file " + setup.definitionsPath;
      }
      auto& same = targets[LowerAscii(target)];
      for (const auto& [other, script] : same) {
        if (host.SamePath(other, target)) {
          return script->path + " and " + entry.path + " would both write " +
                 TargetPath(o, entry, extension);
        }
      }
      same.emplace_back(target, &entry);
    }
  }
  return std::string();
}

ScriptReport InternalFailure(const ScriptEntry& entry, const char* what) {
  ScriptReport report;
  report.path = entry.path;
  Fail(report, MessageKind::kBatchInternalError, std::string("internal error: ") + what);
  return report;
}

bool ReadFileBytes(FileServices& files, const std::string& path, std::string& bytes) {
  return ReadWholeFile(files, path, bytes);
}

int CountMarkers(std::string_view output) {
  int markers = 0;
  while (!output.empty()) {
    size_t end = output.find('\n');
    std::string_view line = output.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (IsMarkerLine(line)) ++markers;
    if (end == std::string_view::npos) break;
    output.remove_prefix(end + 1);
  }
  return markers;
}

std::optional<ScriptMessage> MessageOf(const LogRecord& record) {
  if (record.severity == Severity::kText) return std::nullopt;
  ScriptMessage message;
  message.error = record.severity == Severity::kError;
  message.kind = record.kind;
  message.line = record.line;
  // One message is one line of the report, whatever its text holds.
  for (std::string_view part : {record.text, std::string_view(" "), record.detail}) {
    for (char c : part) message.text.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  while (!message.text.empty() && (message.text.back() == ' ' || message.text.back() == '\t')) {
    message.text.pop_back();
  }
  return message;
}

std::string OutputFolder(Host& host, const std::string& path) {
  // Named two ways ("tree" and "./tree/a.yar"), a folder has one manifest:
  // kept apart, the one written last would lose the other's entries.
  PathParts parts = SplitPath(host.FullPath(path));
  return parts.drive + parts.directory;
}

std::string FileName(const std::string& path) {
  // Split by the system's path rules: on POSIX a backslash is part of a name,
  // and "x\\a.ya3" must not share the entry of "a.ya3".
  PathParts parts = SplitPath(path);
  parts.drive.clear();
  parts.directory.clear();
  return JoinPath(parts);
}

std::string TargetPath(const BatchOptions& options, const ScriptEntry& entry,
                       const char* extension) {
  std::string path = entry.path;
  if (!options.outputDir.empty()) {
    path = options.outputDir;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += entry.relative;
  }
  return ReplaceExtension(path, extension);
}

namespace {

// Converts the script under its lock and decides what happens to its
// outputs; what changes is written to temporary files, and the lock is
// kept with them until the group's commit puts them in place.
void ConvertAndDeliver(const BatchSetup& setup, const ScriptEntry& entry, Host& host,
                       const std::function<void()>& beforeWait, StagedJob& job) {
  ScriptReport& report = job.report;
  job.lock = LockFor(setup, entry, host, beforeWait);
  MemoryConversion conversion;
  if (!Convert(setup, entry, host, report, conversion)) return;
  report.markers = CountMarkers(conversion.output);
  // The single-script program's rule: it would exit 2 for this run.
  report.result = conversion.needsChecking ? Result::kToCheck : Result::kConverted;
  if (!setup.options.reportPath.empty()) {
    // The review page shows the script beside what it became.
    ReadFileBytes(host, entry.path, report.source);
    report.outputLineOfSource = std::move(conversion.outputLineOfSource);
    if (!setup.options.toStdout) report.output = conversion.output;
  }
  if (setup.options.toStdout) {
    report.output = std::move(conversion.output);
    return;
  }
  std::vector<Target> targets(1);
  targets[0].path = TargetPath(setup.options, entry, "ya3");
  targets[0].bytes = std::move(conversion.output);
  if (conversion.referenceWritten) {
    Target& reference = targets.emplace_back();
    reference.path = TargetPath(setup.options, entry, "ini");
    reference.bytes = std::move(conversion.reference);
  }
  Deliver(setup, entry, host, targets, job);
}

}  // namespace

StagedJob StageJob(const BatchSetup& setup, const ScriptEntry& entry, Host& host,
                   const std::function<void()>& beforeWait) {
  StagedJob job;
  job.start = std::chrono::steady_clock::now();
  ScriptReport& report = job.report;
  report.path = entry.path;
  job.folder = OutputFolder(host, TargetPath(setup.options, entry, "ya3"));
  if (!entry.problem.empty()) {
    Fail(report, MessageKind::kBatchNoScript, entry.problem);
  } else if (IsDefinitionsFile(setup, host, entry)) {
    Fail(report, MessageKind::kBatchDefinitionsAsScript,
         "a definitions file, not a script: not converted");
  } else {
    ConvertAndDeliver(setup, entry, host, beforeWait, job);
  }
  return job;
}

ScriptReport RunJob(const BatchSetup& setup, const ScriptEntry& entry, Host& host) {
  std::vector<StagedJob> group;
  group.push_back(StageJob(setup, entry, host));
  CommitGroup(setup, host, group);
  return std::move(group.front().report);
}

}  // namespace yarshift::batch
