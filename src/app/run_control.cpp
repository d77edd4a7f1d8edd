#include "app/run_control.h"

#include "convert/conversion_run.h"
#include "definitions/definitions.h"
#include "log/format.h"
#include "text/digest.h"
#include "text/manifest.h"
#include "text/text_file.h"

namespace yarshift {

void ShowBanner(Context& ctx) {
  LogFormat(ctx.log, "\tConverter Yarshift [Version %s]", ctx.versionText);
  LogFormat(ctx.log, "\tConverts Yarvik V2 scripts (.yar) into Yarvik V3 scripts (.ya3)", "");
}

namespace {

// The usage text after its first line.
constexpr const char* kUsage[] = {
    "  /C\tinsertion of Yarvik V2 source line",
    "  /R\tcreate/update Yarvik V2 label Reference file (*.ini)",
    "\t\twill be reused in the next conversion\r\n",
    "  /1\tDo only one phase conversion.",
    "\tBy default Converter is called twice first time forcing /R",
    "\tIf /R is not requested the *.ini will not be changed\r\n",
    "  /G\tforce code Generation for ERRORLEVEL checking",
    "\tor for SetEnv used for function call constant parameter\r\n",
    "  /Q\tQuit tconversion without stopping at completion\r\n",
    "  /P\ttrace Yarvik V2 Parameters (for trouble shooting)",
    "  /S\ttrace Yarvik V3 Statement  (for trouble shooting)\r\n",
    "  source\tfilename to be convertedted.",
    "\tYarvikV3 script will be created in the same directory suffixed by .YA3\r\n",
    "  deffile\tallow to override the standard Yarshift.dat",
    "\tlocated in the same directory as Yarshift.exe",
};

// What the help adds to the usage text: the switches the usage text leaves
// out, the answers of this program, the exit status and where to read on.
constexpr const char* kHelpMore[] = {
    "\r\n  /0\tRun the first phase only: convert once and write the *.in_",
    "\treference file (with /R); a two-phase run passes /0 /r /q to its child",
    "  /I\ttrace the reading of the definitions file and of the script",
    "  /X\tneutral header: no definitions title, version shown as x.x.x\r\n",
    "  --help\tshow this help (also -h), nothing converted",
    "  --version\tshow the version, nothing converted\r\n",
    "Exit status: 0 converted, nothing to check; 2 converted, the output needs",
    "checking; 1 nothing converted.",
    "Every error and warning is explained in docs/messages.md (its id is in the",
    "report of yarshift-batch), the reference file in docs/reference-file.md;",
    "with the package both stand under /usr/share/doc/yarshift.",
};

}  // namespace

void ShowUsage(Context& ctx, std::string_view argumentText) {
  LogFormat(ctx.log, "\r\nERROR : Bad Command line : %s\r\n", argumentText);
  LogFormat(ctx.log, "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [deffile]\r\n", "");
  for (const char* line : kUsage) LogFormat(ctx.log, line, "");
}

void ShowHelp(Context& ctx) {
  LogFormat(ctx.log,
            "Yarshift source [/C] [/R] [/1] [/Q] [/G] [/P] [/S] [/0] [/I] [/X] [deffile]\r\n", "");
  for (const char* line : kUsage) LogFormat(ctx.log, line, "");
  for (const char* line : kHelpMore) LogFormat(ctx.log, line, "");
}

InformationRequest InformationRequestOf(std::string_view argumentText) {
  if (argumentText == "--help" || argumentText == "-h") return InformationRequest::kHelp;
  if (argumentText == "--version") return InformationRequest::kVersion;
  return InformationRequest::kNone;
}

std::string ShownVersion(std::string_view fileVersion) {
  if (fileVersion.size() < 2) return std::string();
  return std::string(fileVersion.substr(0, fileVersion.size() - 2));
}

std::string VersionTextOf(Shell& shell, const std::string& executable) {
  std::string version;
  return shell.GetVersionText(executable, version) ? ShownVersion(version) : std::string();
}

ExitStatus AnswerInformationRequest(Context& ctx, Shell& shell, InformationRequest request) {
  if (request == InformationRequest::kHelp) {
    ShowHelp(ctx);
  } else {
    LogFormat(ctx.log, "yarshift %s", VersionTextOf(shell, shell.ExecutablePath()));
  }
  return ExitStatus::kConverted;
}

namespace {

// Something (a file, a directory, a dangling link) is at `path`.
bool Exists(FileServices& files, const std::string& path) {
  return !path.empty() && files.EntryKindOf(path) != EntryKind::kMissing;
}

}  // namespace

std::string ChooseDefinitionsPlace(FileServices& files, const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (Exists(files, place)) return place;
  }
  return places.empty() ? std::string() : places.front();
}

std::vector<std::string> ShippedDefinitionsPlaces(
    const std::string& executable,
    const std::function<std::vector<std::string>(const std::string&)>& placesOf) {
  PathParts parts = SplitPath(executable);
  parts.base = "Yarshift";
  parts.extension = "dat";
  const std::string besideProgram = JoinPath(parts);
  std::vector<std::string> places = placesOf(besideProgram);
  if (places.empty()) places.push_back(besideProgram);
  return places;
}

std::string FindDefaultDefinitions(FileServices& files, Shell& shell, const std::string& executable,
                                   std::vector<std::string>* places) {
  std::vector<std::string> found = ShippedDefinitionsPlaces(
      executable, [&shell](const std::string& beside) { return shell.DefinitionsPlaces(beside); });
  std::string chosen = ChooseDefinitionsPlace(files, found);
  if (places) *places = std::move(found);
  return chosen;
}

namespace {

// After the default definitions file failed to load: when no place held one,
// names the places after the first, which the load error already names.
void NameOtherPlaces(Context& ctx, const std::vector<std::string>& places) {
  for (const std::string& place : places) {
    if (Exists(ctx.host, place)) return;
  }
  for (size_t i = 1; i < places.size(); ++i) {
    LogFormat(ctx.log, "\tnor the installed config file :  %s", places[i]);
  }
}

}  // namespace

namespace {

// Logs why `argument` is refused, waits for the user and gives the status
// of a run that converted nothing.
ExitStatus ReportUnreadableArgument(Context& ctx, Shell& shell, std::string_view argument) {
  if (argument.find('"') != std::string_view::npos) {
    ReportError(
        ctx.log, MessageKind::kArgumentUnreadable,
        "Argument with a double quote cannot be read as written, nothing converted : ", argument);
  } else {
    ReportError(ctx.log, MessageKind::kArgumentUnreadable,
                "Argument with blanks at its ends cannot be read as written, nothing converted : ",
                argument);
  }
  shell.MessageLoop();
  return ExitStatus::kFailed;
}

}  // namespace

ExitStatus RefuseArgument(Context& ctx, Shell& shell, std::string_view argument) {
  ShowBanner(ctx);
  return ReportUnreadableArgument(ctx, shell, argument);
}

int LoadContextDefinitions(Context& ctx, const std::string& path) {
  return LoadDefinitions(ctx.host, ctx.ownDefinitions, ctx.log, ctx.options.traceDefinitions, path);
}

ConversionSteps DefaultConversionSteps() { return {LoadContextDefinitions, ConvertScript}; }

ExitStatus StatusOfRun(const Context& ctx, bool converted) {
  if (!converted) return ExitStatus::kFailed;
  // Everything a run leaves undone (a reference file not written, a first
  // phase that failed) is reported as an error or a warning.
  if (ctx.state.outputHasMarkers || ctx.log.errorCount > 0 || ctx.log.warningCount > 0) {
    return ExitStatus::kNeedsChecking;
  }
  return ExitStatus::kConverted;
}

ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText) {
  return RunProgram(ctx, shell, argumentText, DefaultConversionSteps());
}

namespace {

std::string PassedReferencePath(Context& ctx) {
  return ReplaceExtension(ctx.host.FullPath(ctx.sourcePath), "in_");
}

// Why the first phase left nothing this run can build on, or empty when it
// did its work. Only an exit status of 1 means that it converted nothing.
std::string ChildFailure(const ChildResult& child, const std::string& executable) {
  if (!child.started) return "it could not be started : " + executable;
  if (child.signalled) return Printf("it was ended by signal %d", child.status);
  if (child.status != static_cast<int>(ExitStatus::kConverted) &&
      child.status != static_cast<int>(ExitStatus::kNeedsChecking)) {
    return Printf("it ended with exit status %d", child.status);
  }
  return std::string();
}

// Runs the first phase as a child and checks what it left. When it failed,
// the error says why, the child's messages follow, and this process converts
// in a single phase, leaving any kept reference file as it is.
void RunFirstPhase(Context& ctx, Shell& shell, const std::string& executable,
                   const std::string& childText) {
  std::string passed = PassedReferencePath(ctx);
  // A script or definitions file named like the reference file is neither
  // removed nor written by either phase: both refuse it with a warning.
  bool ownName = ctx.host.SamePath(passed, ctx.sourcePath) ||
                 IsDefinitionsFile(ctx.host, passed, ctx.definitionsPath);
  std::string failure;
  ChildResult child;
  if (!ownName && ctx.host.KindOf(passed) != FileKind::kMissing && !ctx.host.RemoveFile(passed)) {
    // A reference file left by an earlier run would be taken for this one's.
    failure = "the old reference file cannot be removed : " + passed;
  } else {
    child = shell.RunChildAndWait(executable, childText);
    failure = ChildFailure(child, executable);
    // The child writes its reference file whole or not at all, and none
    // stood there before it started.
    if (failure.empty() && !ownName && ctx.host.KindOf(passed) != FileKind::kRegular) {
      failure = "it left no reference file : " + passed;
    }
  }
  if (failure.empty()) return;
  // Stopped by the user, the child left nothing; the conversion below stops
  // before its first line and says so.
  if (ctx.stopRequested && ctx.stopRequested()) return;
  ReportError(ctx.log, MessageKind::kFirstPhaseFailed,
              "First phase failed, converting in a single phase : ", failure);
  if (!child.log.empty()) {
    std::string_view text(child.log);
    if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
    LogText(ctx.log, text, LogMode::kLine);
  }
  ctx.options.phase = Phase::kSingle;
  ctx.options.writeReference = false;
}

// The output of a run in a folder whose manifest records what the batch
// program (or this program) last wrote there.
struct RecordedOutput {
  std::string outputPath, manifestPath, name;
  std::optional<Manifest> manifest;   // none: the folder keeps no manifest
  std::optional<std::string> before;  // the output's digest before the run
};

std::optional<std::string> DigestOfFile(FileServices& files, const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(files, path, bytes)) return std::nullopt;
  return Sha256Hex(bytes);
}

// Looks at the manifest beside the output this run writes, if there is one.
RecordedOutput LookAtManifest(Context& ctx) {
  RecordedOutput recorded;
  // A first phase keeps no output.
  if (ctx.options.outputReplaced) return recorded;
  PathParts parts = SplitPath(ctx.host.FullPath(ctx.sourcePath));
  parts.extension = "ya3";
  recorded.outputPath = JoinPath(parts);
  recorded.name = parts.base + ".ya3";
  PathParts manifest = parts;
  SplitFileName(kManifestName, manifest);
  recorded.manifestPath = JoinPath(manifest);
  recorded.manifest = ReadManifest(ctx.host, recorded.manifestPath);
  if (recorded.manifest) recorded.before = DigestOfFile(ctx.host, recorded.outputPath);
  return recorded;
}

// After the output was written: an output that was neither what the
// manifest records nor what this run wrote was edited by hand, and is
// named, since this program replaces it all the same. The manifest then
// records the new output, so that the batch program knows it for its own.
void RecordOutput(Context& ctx, RecordedOutput& recorded) {
  if (!recorded.manifest) return;
  std::optional<std::string> after = DigestOfFile(ctx.host, recorded.outputPath);
  if (!after) return;
  std::optional<std::string> last = RecordedDigest(*recorded.manifest, recorded.name);
  if (last && recorded.before && *recorded.before != *last && *recorded.before != *after) {
    ReportWarning(ctx.log, MessageKind::kOutputEditedReplaced,
                  "Output script file was edited by hand, replaced : ", recorded.outputPath);
  }
  if (last == after) return;
  recorded.manifest->digests[recorded.name] = *after;
  if (!WriteManifest(ctx.host, recorded.manifestPath, *recorded.manifest)) {
    ReportWarning(ctx.log, MessageKind::kManifestNotWritten,
                  "Cannot write the manifest of the output folder : ", recorded.manifestPath);
  }
}

// Converts with the script's lock held (the first phase runs inside it: it
// is this run's own); true when the conversion ran to its end.
bool ConvertLocked(Context& ctx, Shell& shell, const ConversionSteps& steps,
                   const std::string& executable, const std::string& childText,
                   const std::vector<std::string>& places, const std::string& defaultDefinitions) {
  std::unique_ptr<ScriptLock> lock;
  if (ctx.options.phase != Phase::kPhaseOne) {
    lock = ctx.host.LockScript(ctx.sourcePath, [&ctx, &shell] {
      LogFormat(ctx.log, "Waiting for another conversion of %s to end", ctx.sourcePath);
      shell.ShowLog();
    });
    // No other run of this script can be writing its files now: whatever
    // temporary file of theirs stands beside it was left by a killed run.
    if (lock) ctx.host.RemoveTemporaries(ctx.sourcePath);
  }
  // Without a script to read the child could only fail the same way the
  // conversion below reports.
  if (ctx.options.phase == Phase::kTwoPhases &&
      ctx.host.KindOf(ctx.sourcePath) == FileKind::kRegular) {
    RunFirstPhase(ctx, shell, executable, childText);
  }
  const bool loaded = steps.loadDefinitions(ctx, ctx.definitionsPath) == 0;
  if (!loaded && ctx.definitionsPath == defaultDefinitions) NameOtherPlaces(ctx, places);
  if (!loaded) return false;
  RecordedOutput recorded = LookAtManifest(ctx);
  if (steps.convertScript(ctx, ctx.sourcePath) != 0) return false;
  RecordOutput(ctx, recorded);
  LogText(ctx.log,
          Printf("\r\nEnd of Conversion of %s (%d lines)", ctx.sourcePath.c_str(),
                 static_cast<int>(ctx.log.lineNumber)),
          LogMode::kLine);
  return true;
}

}  // namespace

ExitStatus RunProgram(Context& ctx, Shell& shell, std::string_view argumentText,
                      const ConversionSteps& steps) {
  // A command line ends at its first NUL on every system; reading on past it
  // would hide the switches appended for the phase-one child below, and the
  // child would start children of its own without end.
  argumentText = argumentText.substr(0, argumentText.find('\0'));
  const std::string executable = shell.ExecutablePath();
  ctx.versionText = VersionTextOf(shell, executable);
  std::vector<std::string> places;
  ctx.definitionsPath = FindDefaultDefinitions(ctx.host, shell, executable, &places);
  const std::string defaultDefinitions = ctx.definitionsPath;

  ShowBanner(ctx);

  ctx.options = Options{};
  ctx.sourcePath.clear();
  ResetProgramState(ctx.state);

  ArgumentReading reading;
  if (!argumentText.empty()) reading = ReadArgumentText(ctx, argumentText);
  // Read without its leading blanks, the name would be another file's,
  // whose output the run would replace.
  if (!reading.blankAtStart.empty()) {
    return ReportUnreadableArgument(ctx, shell, reading.blankAtStart);
  }
  ctx.options.outputReplaced =
      ctx.options.phase == Phase::kPhaseOne && ctx.host.EnvironmentHas(kFirstPhaseChildVariable);

  // The child converts once and leaves the .in_ reference file that this
  // process reads for its own, final conversion.
  std::string childText(argumentText);
  if (ctx.options.phase == Phase::kTwoPhases) {
    // An unclosed quote would swallow the child's switches into the script
    // name: the child would run in two phases too and start a child of its
    // own, without end. Closing it names the same script.
    if (reading.openQuote) childText += '"';
    childText += " /0 /r /q ";
    if (!reading.scriptNamed) {
      std::string chosen;
      if (!shell.AskForScript(chosen)) {
        ShowUsage(ctx, argumentText);
        shell.MessageLoop();
        return ExitStatus::kFailed;
      }
      ctx.sourcePath = ctx.host.FullPath(chosen);
      reading.scriptNamed = true;
      childText += '"';
      childText += ctx.sourcePath;
      childText += '"';
    }
  }

  if (!reading.scriptNamed || !reading.recognised) {
    ShowUsage(ctx, argumentText);
    shell.MessageLoop();
    return ExitStatus::kFailed;
  }

  shell.ShowScript(ctx.sourcePath);
  const ExitStatus status = StatusOfRun(
      ctx, ConvertLocked(ctx, shell, steps, executable, childText, places, defaultDefinitions));
  if (ctx.options.quitWhenDone) return status;
  shell.MessageLoop();
  return status;
}

}  // namespace yarshift
