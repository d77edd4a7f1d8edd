#include "batch/batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <istream>
#include <iterator>
#include <thread>

#include "app/run_control.h"
#include "batch/group_commit.h"
#include "batch/html_report.h"
#include "batch/job.h"
#include "batch/messages_document.h"
#include "batch/report.h"
#include "definitions/definitions.h"
#include "text/scanner.h"
#include "text/text_file.h"

namespace yarshift::batch {

namespace {

// `extension` is written in small letters.
bool HasExtension(const std::string& path, std::string_view extension) {
  return EqualsNoCase(SplitPath(path).extension, extension);
}

// The definitions file of the run: the one named, or the shipped one,
// looked for where the single-script program looks. `places` receives the
// places looked at, for the message when none holds it.
std::string DefinitionsPath(const BatchOptions& options, Host& host, BatchSystem& system,
                            std::vector<std::string>& places) {
  if (!options.definitionsPath.empty()) return host.FullPath(options.definitionsPath);
  places = ShippedDefinitionsPlaces(system.ExecutablePath(), [&system](const std::string& beside) {
    return system.DefinitionsPlaces(beside);
  });
  return ChooseDefinitionsPlace(host, places);
}

// Loads the definitions that every conversion shares, and reports their
// problems against the definitions file. False when they cannot be read.
bool LoadSharedDefinitions(BatchSetup& setup, Host& host, const std::vector<std::string>& places,
                           std::ostream& err) {
  MessageLog log;
  log.sink = [&](const LogRecord& record) {
    if (std::optional<ScriptMessage> message = MessageOf(record)) {
      err << DiagnosticLine(setup.definitionsPath, *message);
    }
  };
  if (LoadDefinitions(host, setup.definitions, log, false, setup.definitionsPath) != 0) {
    err << "yarshift-batch: cannot load the definitions file " << setup.definitionsPath;
    if (host.KindOf(setup.definitionsPath) == FileKind::kMissing) {
      for (size_t i = 1; i < places.size(); ++i) err << ", nor " << places[i];
    }
    err << "\n";
    return false;
  }
  return true;
}

Options ConversionOptions(const BatchOptions& o) {
  Options options;
  options.phase = o.onePhase ? Phase::kSingle : Phase::kTwoPhases;
  options.writeReference = o.reference;
  options.insertSource = o.insertSource;
  options.forceErrorLevel = o.forceErrorLevel;
  options.neutralHeader = o.neutralHeader;
  options.quitWhenDone = true;
  options.mapSourceLines = !o.reportPath.empty();
  return options;
}

// The reference files the conversions read, as they are when the run
// starts: with --reference in place, every script's own, so that no
// conversion sees what another one wrote. With --output-dir a script's
// reference file is the one beside its output, where the run writes it: it
// is read in place of the one beside the script (which is read as before
// when the output folder holds none yet).
FrozenFiles FreezeReferenceFiles(const std::vector<ScriptEntry>& scripts, const BatchOptions& o,
                                 Host& host) {
  FrozenFiles frozen;
  for (const ScriptEntry& entry : scripts) {
    if (!entry.problem.empty()) continue;
    std::string path = ReplaceExtension(host.FullPath(entry.path), "ini");
    std::string bytes;
    if (!o.outputDir.empty() && ReadFileBytes(host, TargetPath(o, entry, "ini"), bytes)) {
      frozen[path] = std::move(bytes);
    } else if (!o.outputDir.empty()) {
      continue;
    } else if (ReadFileBytes(host, path, bytes)) {
      frozen[path] = std::move(bytes);
    } else if (host.KindOf(path) == FileKind::kMissing) {
      frozen[path] = std::nullopt;
    }
  }
  return frozen;
}

// Whether the review page would be written over a script, an output, a
// reference file or the definitions file: a page named so, or named by a
// script or the definitions file of the run.
bool PageReplacesInput(const BatchSetup& setup, Host& host,
                       const std::vector<ScriptEntry>& scripts) {
  const BatchOptions& o = setup.options;
  if (o.reportPath.empty()) return false;
  for (const char* extension : {"yar", "ya3", "ini", "dat"}) {
    if (HasExtension(o.reportPath, extension)) return true;
  }
  if (host.KindOf(o.reportPath) == FileKind::kMissing) return false;
  const std::string page = host.FullPath(o.reportPath);
  if (host.SamePath(page, setup.definitionsPath)) return true;
  for (const ScriptEntry& entry : scripts) {
    if (host.SamePath(page, host.FullPath(entry.path))) return true;
  }
  return false;
}

// The paths that the --files-from list holds, one a line (a "\r" before
// the line end dropped, empty lines skipped) or NUL-separated.
std::vector<std::string> ListedPaths(const std::string& list, bool nulSeparated) {
  std::vector<std::string> paths;
  const char end = nulSeparated ? '\0' : '\n';
  for (size_t start = 0; start < list.size();) {
    size_t stop = std::min(list.find(end, start), list.size());
    std::string path = list.substr(start, stop - start);
    if (!nulSeparated && !path.empty() && path.back() == '\r') path.pop_back();
    if (!path.empty()) paths.push_back(std::move(path));
    start = stop + 1;
  }
  return paths;
}

// Adds the paths of the --files-from list to the options; false, with the
// reason on `err`, when the list cannot be read.
bool ReadFileList(BatchOptions& options, Host& host, std::istream& in, std::ostream& err) {
  if (options.filesFrom.empty()) return true;
  std::string list;
  if (options.filesFrom == "-") {
    list.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else if (!ReadFileBytes(host, options.filesFrom, list)) {
    err << "yarshift-batch: cannot read the list of scripts " << options.filesFrom << "\n";
    return false;
  }
  for (std::string& path : ListedPaths(list, options.nulSeparated)) {
    options.paths.push_back(std::move(path));
  }
  return true;
}

ExitStatus StatusOf(const BatchOptions& options, const Summary& summary) {
  if (summary.failed > 0) return ExitStatus::kFailed;
  if ((options.check || options.diff) && summary.changes > 0) return ExitStatus::kFailed;
  // As diff itself: a patch with nothing in it is a clean result.
  if (options.diff) return ExitStatus::kConverted;
  if (summary.toCheck > 0) return ExitStatus::kNeedsChecking;
  return ExitStatus::kConverted;
}

// The scripts each thread gathers into one group commit: the larger the
// groups, the fewer flushes. Each output of a group holds an open file
// until the group is in place, as does the script's lock: all threads
// together keep at most half of `openFiles`.
size_t GroupSize(unsigned jobs, size_t openFiles) {
  constexpr size_t kLargest = 64, kFilesPerScript = 3;  // two outputs and a lock
  return std::clamp<size_t>(openFiles / 2 / kFilesPerScript / jobs, 1, kLargest);
}

StagedJob FailedJob(const ScriptEntry& entry, const char* what) {
  StagedJob job;
  job.report = InternalFailure(entry, what);
  return job;
}

// A job that throws fails its script; the others go on.
StagedJob GuardedStage(const BatchSetup& setup, const ScriptEntry& entry, Host* host,
                       const std::function<void()>& beforeWait) {
  try {
    if (host == nullptr) return FailedJob(entry, "no file services for this thread");
    return StageJob(setup, entry, *host, beforeWait);
  } catch (const std::exception& e) {
    return FailedJob(entry, e.what());
  } catch (...) {
    return FailedJob(entry, "unknown exception");
  }
}

// Commits the group; when that throws, every script of it that had not
// failed yet fails (what was not put in place is removed).
void GuardedCommit(const BatchSetup& setup, Host* host, std::vector<StagedJob>& group,
                   const std::vector<ScriptEntry>& scripts, const std::vector<size_t>& indexes) {
  if (host == nullptr) return;
  const char* what = nullptr;
  try {
    CommitGroup(setup, *host, group);
    return;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
    what = "unknown exception";
  }
  for (size_t i = 0; i < group.size(); ++i) {
    group[i].outputs.clear();
    if (group[i].report.result != Result::kFailed) {
      group[i].report = InternalFailure(scripts[indexes[i]], what);
    }
  }
}

// Commits the thread's group and reports its scripts.
void CommitAndReport(const BatchSetup& setup, Host* host, std::vector<StagedJob>& group,
                     const std::vector<ScriptEntry>& scripts, std::vector<size_t>& indexes,
                     Reporter& reporter, ReviewPage* review) {
  GuardedCommit(setup, host, group, scripts, indexes);
  for (size_t i = 0; i < group.size(); ++i) {
    ScriptReport& report = group[i].report;
    if (review) {
      AddToReview(*review, indexes[i], report);
      // The page has what it shows; the texts need not wait for the report.
      report.source = std::string();
      report.output = std::string();
    }
    reporter.Done(indexes[i], std::move(report));
  }
  group.clear();
  indexes.clear();
}

// Runs the jobs on at most --jobs threads, this one included: the only
// threads the batch starts (a conversion starts none of its own). Each
// thread converts the next script not taken, writes what changes to
// temporary files and, every GroupSize scripts and at the end, puts its
// group's outputs in place together.
void RunPool(const BatchSetup& setup, const std::vector<ScriptEntry>& scripts,
             const std::function<std::unique_ptr<Host>()>& makeHost, Reporter& reporter,
             ReviewPage* review, size_t openFiles) {
  unsigned jobs = setup.options.jobs;
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, scripts.size()));
  const size_t groupSize = GroupSize(std::max(1u, jobs), openFiles);
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::unique_ptr<Host> host;
    try {
      host = makeHost();
    } catch (...) {
    }
    std::vector<StagedJob> group;
    std::vector<size_t> indexes;
    // A script whose lock is held elsewhere may wait for this group's own
    // locks (another name of one of its scripts), or another thread may
    // wait for them while this one waits for its: the group is put in
    // place first.
    auto commit = [&] {
      CommitAndReport(setup, host.get(), group, scripts, indexes, reporter, review);
    };
    for (size_t i = next++; i < scripts.size(); i = next++) {
      group.push_back(GuardedStage(setup, scripts[i], host.get(), commit));
      indexes.push_back(i);
      if (group.size() >= groupSize)
        CommitAndReport(setup, host.get(), group, scripts, indexes, reporter, review);
    }
    CommitAndReport(setup, host.get(), group, scripts, indexes, reporter, review);
  };
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < jobs; ++i) {
    // When the system gives no more threads, those there are do the work.
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
}

// Writes the review page whole or not at all; false, with a message, when
// it cannot be written.
bool WriteReview(const ReviewPage& review, const std::string& path, Host& host, std::ostream& err) {
  std::string page = RenderReview(review, MessagesDocument());
  OpenFault fault = OpenFault::kNone;
  std::unique_ptr<OutputFile> file = host.CreateOutput(path, fault);
  if (file && file->Write(page.data(), page.size()) && file->Commit(CommitMode::kSynced)) {
    return true;
  }
  err << "yarshift-batch: the review page " << path
      << (fault == OpenFault::kNotRegular ? " is not a regular file" : " cannot be written")
      << "\n";
  return false;
}

}  // namespace

int RunBatch(const std::vector<std::string>& arguments,
             const std::function<std::unique_ptr<Host>()>& makeHost, BatchSystem& system,
             std::istream& in, std::ostream& out, std::ostream& err) {
  auto start = std::chrono::steady_clock::now();
  BatchSetup setup;
  std::string text;
  switch (ParseCommandLine(arguments, setup.options, text)) {
    case ParseResult::kDone:
      out << text;
      return static_cast<int>(ExitStatus::kConverted);
    case ParseResult::kBad:
      err << text;
      return static_cast<int>(ExitStatus::kFailed);
    case ParseResult::kRun:
      break;
  }
  std::unique_ptr<Host> host = makeHost();
  if (!ReadFileList(setup.options, *host, in, err)) return static_cast<int>(ExitStatus::kFailed);
  const BatchOptions& o = setup.options;
  if (!o.definitionsPath.empty() && HasExtension(o.definitionsPath, "yar")) {
    err << "yarshift-batch: " << o.definitionsPath
        << " is a script, not a definitions file: nothing converted\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  std::vector<std::string> places;
  setup.definitionsPath = DefinitionsPath(o, *host, system, places);
  setup.versionText = VersionText();
  setup.conversion = ConversionOptions(o);
  if (!LoadSharedDefinitions(setup, *host, places, err))
    return static_cast<int>(ExitStatus::kFailed);

  std::vector<ScriptEntry> scripts =
      FindScripts(*host, o.paths, o.excludes, system.PathSeparator());
  if (o.toStdout && scripts.size() != 1) {
    err << "yarshift-batch: --stdout takes exactly one script, " << scripts.size() << " found\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  if (PageReplacesInput(setup, *host, scripts)) {
    err << "yarshift-batch: the review page " << o.reportPath
        << " would replace a script, an output or the definitions file: nothing converted\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  // Paths that hold no script convert and check nothing: a wrong PATH, or a
  // check in CI that would pass without looking at anything. (An empty
  // list of files names nothing, and is a run over nothing.)
  if (scripts.empty() && !o.paths.empty()) {
    err << "yarshift-batch: no scripts found: nothing converted\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  // Two scripts with one output would leave one of them lost, reported as
  // converted: nothing is written then.
  if (std::string clash = OutputClash(setup, scripts, *host); !clash.empty()) {
    err << "yarshift-batch: " << clash << ": nothing converted\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  FrozenFiles frozen;
  if (!o.outputDir.empty() || (o.reference && !o.check && !o.diff && !o.toStdout)) {
    frozen = FreezeReferenceFiles(scripts, o, *host);
    setup.frozen = &frozen;
  }

  Manifests manifests(!o.check && !o.diff);
  if (!o.toStdout) {
    setup.manifests = &manifests;
    for (const ScriptEntry& entry : scripts) {
      std::string target = TargetPath(o, entry, "ya3");
      PathParts shown = SplitPath(target);
      manifests.Expect(OutputFolder(*host, target), shown.drive + shown.directory);
    }
  }
  Reporter reporter(o, scripts.size(), out, err, !o.toStdout && system.StandardErrorIsTerminal());
  setup.onWait = [&reporter](const std::string& path) { reporter.Waiting(path); };
  std::unique_ptr<ReviewPage> review;
  if (!o.reportPath.empty()) {
    review = std::make_unique<ReviewPage>();
    StartReview(*review, scripts.size());
  }
  RunPool(setup, scripts, makeHost, reporter, review.get(), system.OpenFilesAllowed());
  // The patch also brings each manifest to what a run would write, so that
  // the outputs it changes are known for the batch's own afterwards.
  if (o.diff && o.format == ReportFormat::kText) out << manifests.Patch();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ExitStatus status = StatusOf(o, reporter.Finish(seconds));
  if (review && !WriteReview(*review, o.reportPath, *host, err)) status = ExitStatus::kFailed;
  // The report, the diff or the script on standard output is what was
  // asked for: when it did not all arrive, the run failed.
  out.flush();
  if (!out) {
    err << "yarshift-batch: standard output cannot be written, the report is incomplete\n";
    return static_cast<int>(ExitStatus::kFailed);
  }
  return static_cast<int>(status);
}

}  // namespace yarshift::batch
