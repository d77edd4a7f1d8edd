#include "batch/batch.h"

#include <atomic>
#include <chrono>
#include <istream>
#include <iterator>
#include <thread>

#include "app/run_control.h"
#include "batch/html_report.h"
#include "batch/job.h"
#include "batch/messages_document.h"
#include "batch/report.h"
#include "definitions/definitions.h"
#include "text/text_file.h"

namespace yarshift::batch {

namespace {

bool HasExtension(Host& host, const std::string& path, std::string_view extension) {
  std::string found = host.SplitPath(path).extension;
  if (found.size() != extension.size()) return false;
  for (size_t i = 0; i < found.size(); ++i) {
    char c = found[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != extension[i]) return false;
  }
  return true;
}

// The definitions file of the run: the one named, or the shipped one,
// looked for where the single-script program looks. `places` receives the
// places looked at, for the message when none holds it.
std::string DefinitionsPath(const BatchOptions& options, Host& host, BatchSystem& system,
                            std::vector<std::string>& places) {
  if (!options.definitionsPath.empty()) return host.FullPath(options.definitionsPath);
  PathParts parts = host.SplitPath(system.ExecutablePath());
  parts.base = "Yarshift";
  parts.extension = "dat";
  places = system.DefinitionsPlaces(host.JoinPath(parts));
  if (places.empty()) places.push_back(host.JoinPath(parts));
  return ChooseDefinitionsPlace(places);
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
    PathParts parts = host.SplitPath(host.FullPath(entry.path));
    parts.extension = "ini";
    std::string path = host.JoinPath(parts);
    std::string bytes;
    if (!o.outputDir.empty() && ReadFileBytes(host, TargetPath(host, o, entry, "ini"), bytes)) {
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
    if (HasExtension(host, o.reportPath, extension)) return true;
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

// A job that throws fails its script; the others go on.
ScriptReport GuardedJob(const BatchSetup& setup, const ScriptEntry& entry, Host* host) {
  try {
    if (host == nullptr) return InternalFailure(entry, "no file services for this thread");
    return RunJob(setup, entry, *host);
  } catch (const std::exception& e) {
    return InternalFailure(entry, e.what());
  } catch (...) {
    return InternalFailure(entry, "unknown exception");
  }
}

// Runs the jobs on at most --jobs threads, this one included: the only
// threads the batch starts (a conversion starts none of its own).
void RunPool(const BatchSetup& setup, const std::vector<ScriptEntry>& scripts,
             const std::function<std::unique_ptr<Host>()>& makeHost, Reporter& reporter,
             ReviewPage* review) {
  unsigned jobs = setup.options.jobs;
  if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, scripts.size()));
  std::atomic<size_t> next{0};
  auto work = [&] {
    std::unique_ptr<Host> host;
    try {
      host = makeHost();
    } catch (...) {
    }
    for (size_t i = next++; i < scripts.size(); i = next++) {
      ScriptReport report = GuardedJob(setup, scripts[i], host.get());
      if (review) {
        AddToReview(*review, i, report);
        // The page has what it shows; the texts need not wait for the report.
        report.source = std::string();
        report.output = std::string();
      }
      reporter.Done(i, std::move(report));
    }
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
  if (!o.definitionsPath.empty() && HasExtension(*host, o.definitionsPath, "yar")) {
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

  std::vector<ScriptEntry> scripts = FindScripts(o.paths, o.excludes, system.PathSeparator());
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
      std::string target = TargetPath(*host, o, entry, "ya3");
      PathParts shown = host->SplitPath(target);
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
  RunPool(setup, scripts, makeHost, reporter, review.get());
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
